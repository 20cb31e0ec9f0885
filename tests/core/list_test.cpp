/*
 * Tests the List container: positions for InsertAt, RemoveAt and Goto count from 1, Begin and Next
 * walk a cursor, Remove, CopyFrom and Clear change contents, Sort orders by a key function with
 * order 1 or -1, and FindMin picks the smallest key. Each changing call shown returns the element
 * count after it, or -1 for a refused position.
 */
#include "core/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvex {
namespace {

struct Tagged {
  double value = 0.0;
  char tag = ' ';
};

// Key function in the form Sort and FindMin take; the int argument is passed through from the call
// (0 here) and is ignored.
double ValueOf(const Tagged& t, const int&) { return t.value; }

std::string Contents(List<Tagged>& l) {
  std::string s;
  for (const Tagged& t : l) s += std::to_string(static_cast<int>(t.value)) + t.tag + " ";
  return s;
}

List<Tagged> Make(const std::vector<Tagged>& items) {
  List<Tagged> l;
  for (const Tagged& t : items) l.Add(t);
  return l;
}

// On an empty list only position 1 is taken; inserting at k puts the value before the old k-th
// element, so 20 at 2 lands between 10 and 30; with 4 elements position 6 is refused.
TEST(List, InsertAtPositions) {
  List<int> l;
  EXPECT_EQ(l.InsertAt(0, 5), -1);
  EXPECT_EQ(l.InsertAt(2, 5), -1);
  EXPECT_EQ(l.InsertAt(1, 10), 1);
  EXPECT_EQ(l.InsertAt(2, 30), 2);
  EXPECT_EQ(l.InsertAt(2, 20), 3);
  EXPECT_EQ(l.InsertAt(1, 0), 4);
  EXPECT_EQ(l.InsertAt(6, 99), -1);
  std::vector<int> got(l.begin(), l.end());
  EXPECT_EQ(got, (std::vector<int>{0, 10, 20, 30}));
  EXPECT_EQ(l.Last(), 30);
}

// Next returns a pointer, nullptr past the last element; after Goto(2) the next Next yields 2
// again, not 3.
TEST(List, CursorWalk) {
  List<int> l;
  for (int v : {1, 2, 3}) l.Add(v);
  EXPECT_EQ(l.Begin(), 1);
  EXPECT_EQ(*l.Next(), 2);
  EXPECT_EQ(*l.Next(), 3);
  EXPECT_EQ(l.Next(), nullptr);
  EXPECT_EQ(l.Goto(2), 2);
  EXPECT_EQ(*l.Next(), 2);
}

// Removing the tail moves Last back, so Add appends after 2; RemoveLast on an empty list gives -1,
// and the next Add is both first and last.
TEST(List, RemoveAtTailThenAdd) {
  List<int> l;
  for (int v : {1, 2, 3}) l.Add(v);
  EXPECT_EQ(l.RemoveAt(0), -1);
  EXPECT_EQ(l.RemoveAt(4), -1);
  EXPECT_EQ(l.RemoveAt(3), 2);
  EXPECT_EQ(l.Last(), 2);
  l.Add(7);
  std::vector<int> got(l.begin(), l.end());
  EXPECT_EQ(got, (std::vector<int>{1, 2, 7}));
  EXPECT_EQ(l.RemoveAt(1), 2);
  EXPECT_EQ(l.Begin(), 2);
  EXPECT_EQ(l.RemoveLast(), 1);
  EXPECT_EQ(l.RemoveLast(), 0);
  EXPECT_EQ(l.RemoveLast(), -1);
  l.Add(4);
  EXPECT_EQ(l.Begin(), 4);
  EXPECT_EQ(l.Last(), 4);
}

// Remove takes an element's address; CopyFrom replaces the 42 and returns 2, and clearing the
// source leaves the copy whole.
TEST(List, RemoveByElementAndCopy) {
  List<int> l;
  for (int v : {1, 2, 3}) l.Add(v);
  EXPECT_EQ(l.Remove(&l.Goto(3)), 2);
  EXPECT_EQ(l.Last(), 2);
  List<int> copy;
  copy.Add(42);
  EXPECT_EQ(copy.CopyFrom(l), 2);
  l.Clear();
  EXPECT_EQ(l.NumberOfElements(), 0);
  std::vector<int> got(copy.begin(), copy.end());
  EXPECT_EQ(got, (std::vector<int>{1, 2}));
}

// Ascending keeps ties in input order (1a before 1b); descending is the exact reverse, ties
// included, and Add after sorting still appends at the tail.
TEST(List, SortKeepsTiesStableAscendingAndReversedDescending) {
  List<Tagged> up = Make({{3, 'c'}, {1, 'a'}, {2, 'd'}, {1, 'b'}});
  EXPECT_EQ(up.Sort(ValueOf, 0, 1), 4);
  EXPECT_EQ(Contents(up), "1a 1b 2d 3c ");
  up.Add({0, 'z'});
  EXPECT_EQ(up.Last().tag, 'z');

  List<Tagged> down = Make({{3, 'c'}, {1, 'a'}, {2, 'd'}, {1, 'b'}});
  down.Sort(ValueOf, 0, -1);
  EXPECT_EQ(Contents(down), "3c 2d 1b 1a ");
  List<Tagged> empty;
  EXPECT_EQ(empty.Sort(ValueOf, 0, 1), 0);
}

// Among equal smallest keys the first wins (c over d); the 2e10 keys lie beyond int range.
TEST(List, FindMin) {
  List<Tagged> l = Make({{2e10, 'a'}, {3e10, 'b'}});
  EXPECT_EQ(l.FindMin(ValueOf, 0).tag, 'a');
  l.Add({5, 'c'});
  l.Add({5, 'd'});
  EXPECT_EQ(l.FindMin(ValueOf, 0).tag, 'c');
}

// Begin on an empty list and a sort order of 2 each end with kConsistencyStatus and a message
// naming the condition and its file.
TEST(ListDeath, ConsistencyConditionsEndWithStatus) {
  EXPECT_EXIT(
      {
        List<int> l;
        l.Begin();
      },
      testing::ExitedWithCode(kConsistencyStatus & 0xFF), "Begin!=0L.*list.h");
  EXPECT_EXIT(
      {
        List<Tagged> l = Make({{1, 'a'}});
        l.Sort(ValueOf, 0, 2);
      },
      testing::ExitedWithCode(kConsistencyStatus & 0xFF), "Order==1 \\|\\| Order ==-1.*list.cpp");
}

}  // namespace
}  // namespace morvex
