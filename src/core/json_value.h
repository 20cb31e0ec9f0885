// A JSON document read into memory: what a program needs to read back the
// results another run wrote (summary.json), without a library of its own.
#pragma once

#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvex {

class JsonValue {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  // Reads a whole document; throws JsonError naming the byte where it stops.
  static JsonValue Parse(const std::string& text);

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::kNull; }
  // The member `key` of an object; a null value when absent or not an object.
  const JsonValue& operator[](const std::string& key) const;
  const std::vector<JsonValue>& Items() const { return items_; }  // of an array
  bool Bool() const { return kind_ == Kind::kBool && number_ != 0.0; }
  double Number() const { return number_; }  // of a number; NaN otherwise
  const std::string& Text() const { return text_; }  // of a string

 private:
  friend class JsonReader;
  Kind kind_ = Kind::kNull;
  double number_ = std::numeric_limits<double>::quiet_NaN();
  std::string text_;
  std::vector<JsonValue> items_;
  std::map<std::string, JsonValue> members_;
};

struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace morvex
