#pragma once
// A small JSON reader, so tests can check what the program prints for scripts.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quibor::testing {

struct JsonValue {
  using Array = std::vector<JsonValue>;
  using Object = std::vector<std::pair<std::string, JsonValue>>;
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(value); }
  bool is_array() const { return std::holds_alternative<Array>(value); }
  bool is_object() const { return std::holds_alternative<Object>(value); }
  // Each throws std::runtime_error when the value is of another kind or the key is missing.
  bool boolean() const;
  double number() const;
  const std::string& string() const;
  const Array& array() const;
  const JsonValue& operator[](std::string_view key) const;
  bool has(std::string_view key) const;
  const JsonValue& operator[](std::size_t i) const { return array().at(i); }
};

// Parses one JSON document (surrounding white space allowed). Throws std::runtime_error naming
// the position of the first thing that is not JSON.
JsonValue parse_json(std::string_view text);

}  // namespace quibor::testing
