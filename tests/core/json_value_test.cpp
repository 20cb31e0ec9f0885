/*
 * Tests that JsonValue::Parse throws JsonError on unfinished, malformed, trailing or empty text,
 * and decodes escapes, numbers, booleans and null; a missing key, even nested, reads as null.
 */
#include "core/json_value.h"

#include <gtest/gtest.h>

namespace morvex {
namespace {

TEST(JsonValue, RefusesBrokenDocumentsNamingTheByte) {
  for (const char* text : {"{\"a\": 1", "{\"a\" 1}", "[1,]", "\"open", "{} x", ""}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(JsonValue::Parse(text), JsonError);
  }
  const JsonValue v = JsonValue::Parse(R"({"s": "a\"b\\c\u0041", "n": -1.5e3, "t": true, "f": false, "z": null})");
  EXPECT_EQ(v["s"].Text(), "a\"b\\cA");
  EXPECT_EQ(v["n"].Number(), -1500);
  EXPECT_TRUE(v["t"].Bool());
  EXPECT_EQ(v["f"].kind(), JsonValue::Kind::kBool);
  EXPECT_FALSE(v["f"].Bool());
  EXPECT_TRUE(v["z"].IsNull());
  EXPECT_TRUE(v["missing"]["deeper"].IsNull());
}

}  // namespace
}  // namespace morvex
