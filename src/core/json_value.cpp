/*
 * Reads JSON text into a JsonValue tree by recursive descent. Parse builds a JsonReader, and
 * Document reads one value and rejects trailing text. Value dispatches on the value's first
 * character and recurses one level deeper into members and items. Any error throws JsonError with
 * the byte offset reached.
 */
#include "core/json_value.h"

#include <cstdlib>

namespace morvex {

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  JsonValue Document() {
    JsonValue v = Value(0);
    Space();
    if (at_ != s_.size()) Fail("text after the document");
    return v;
  }

 private:
  // Deeper nesting than any result file has: a hostile file cannot exhaust the stack.
  static constexpr int kMaxDepth = 64;

  [[noreturn]] void Fail(const std::string& what) const {
    throw JsonError(what + " at byte " + std::to_string(at_));
  }
  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  bool Take(char c) {
    Space();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // No whitespace skip and no check of what follows; a short tail simply fails to compare.
  bool Word(const char* w) {
    const std::string word(w);
    if (s_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }

  JsonValue Value(int depth) {
    if (depth > kMaxDepth) Fail("nesting too deep");
    Space();
    JsonValue v;
    if (at_ >= s_.size()) Fail("end of text where a value belongs");
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      v.kind_ = JsonValue::Kind::kObject;
      if (Take('}')) return v;
      do {
        Space();
        if (at_ >= s_.size() || s_[at_] != '"') Fail("a member name expected");
        const std::string key = String();
        if (!Take(':')) Fail("':' expected");
        // A repeated key keeps its last value, and std::map orders members by name, not by their
        // order in the text.
        v.members_[key] = Value(depth + 1);
      } while (Take(','));
      if (!Take('}')) Fail("'}' or ',' expected");
    } else if (c == '[') {
      ++at_;
      v.kind_ = JsonValue::Kind::kArray;
      if (Take(']')) return v;
      // A trailing comma fails, since the ']' after it is no value.
      do v.items_.push_back(Value(depth + 1));
      while (Take(','));
      if (!Take(']')) Fail("']' or ',' expected");
    } else if (c == '"') {
      v.kind_ = JsonValue::Kind::kString;
      v.text_ = String();
    } else if (Word("true") || Word("false")) {
      v.kind_ = JsonValue::Kind::kBool;
      // Only "true" ends in "ue" ("false" ends in "se"), so the last two bytes consumed tell which
      // word matched.
      v.number_ = s_[at_ - 1] == 'e' && s_[at_ - 2] == 'u' ? 1.0 : 0.0;
    } else if (Word("null")) {
    } else {
      const char* begin = s_.c_str() + at_;
      char* end = nullptr;
      // Zero bytes consumed by strtod means no value starts here.
      v.number_ = std::strtod(begin, &end);
      if (end == begin) Fail("a value expected");
      v.kind_ = JsonValue::Kind::kNumber;
      at_ += static_cast<size_t>(end - begin);
    }
    return v;
  }

  // A string at `at_` (its opening quote); escapes beyond ASCII are kept as written.
  std::string String() {
    ++at_;
    std::string out;
    while (at_ < s_.size() && s_[at_] != '"') {
      char c = s_[at_++];
      if (c == '\\' && at_ < s_.size()) {
        const char e = s_[at_++];
        switch (e) {
          case 'n': c = '\n'; break;
          case 't': c = '\t'; break;
          case 'r': c = '\r'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'u': {
            const std::string hex = s_.substr(at_, 4);
            at_ += hex.size();
            const long code = std::strtol(hex.c_str(), nullptr, 16);
            if (code < 0x80) {
              c = static_cast<char>(code);
            } else {
              out += "\\u" + hex;
              continue;
            }
            break;
          }
          default: c = e;
        }
      }
      out += c;
    }
    // A lone backslash as the last byte also ends here.
    if (at_ >= s_.size()) Fail("unterminated string");
    ++at_;
    return out;
  }

  // A reference: the text must outlive the reader, as it does within Parse's call.
  const std::string& s_;
  size_t at_ = 0;
};

JsonValue JsonValue::Parse(const std::string& text) { return JsonReader(text).Document(); }

const JsonValue& JsonValue::operator[](const std::string& key) const {
  // A shared null lets lookups chain through absent members, as doc["a"]["b"], with no check at
  // each step.
  static const JsonValue kNullValue;
  const auto it = members_.find(key);
  return it == members_.end() ? kNullValue : it->second;
}

}  // namespace morvex
