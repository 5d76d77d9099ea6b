/*
 * Parses JSON by recursive descent into a tree of JsonValue, and gives checked access to that
 * tree. One cursor moves forward through the text: each parsing method starts at its construct and
 * leaves the cursor just after it. The first character that is not white space decides which
 * method reads a value, and objects and arrays call back into the same choice for what they hold.
 * Errors in the text and accesses of the wrong kind both surface as std::runtime_error, so a test
 * needs no checks of its own.
 */
#include "support/json_value.h"

#include <cstdlib>

namespace quibor::testing {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Requires the text to end after one value, so "1 2" fails at the 2.
  JsonValue document() {
    JsonValue v = value();
    skip_space();
    if (pos_ != text_.size()) fail("text after the document");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("not JSON at " + std::to_string(pos_) + ": " + what);
  }
  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\t' || text_[pos_] == '\r'))
      ++pos_;
  }
  // Skips white space but leaves the character it returns unread. At the end of the text it
  // throws, so callers may use the result without a bounds check.
  char peek() {
    skip_space();
    if (pos_ >= text_.size()) fail("unexpected end");
    return text_[pos_];
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }
  // Moves the cursor only on a full match, which lets value() try one word after another from the
  // same place.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  JsonValue value() {
    const char c = peek();
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') return {string()};
    if (literal("true")) return {true};
    if (literal("false")) return {false};
    if (literal("null")) return {nullptr};
    // The fallback: a character that starts no value ends up here and is reported as unexpected.
    return {number()};
  }

  // Members keep their order in the text, and repeated keys are all stored.
  JsonValue object() {
    expect('{');
    JsonValue::Object members;
    // The empty object is handled before the loop, so inside it a key is required after each
    // comma: {"a":1,} fails with "expected a key".
    if (peek() == '}') {
      ++pos_;
      return {std::move(members)};
    }
    while (true) {
      if (peek() != '"') fail("expected a key");
      std::string key = string();
      expect(':');
      members.emplace_back(std::move(key), value());
      if (peek() == '}') {
        ++pos_;
        return {std::move(members)};
      }
      expect(',');
    }
  }

  JsonValue array() {
    expect('[');
    JsonValue::Array items;
    if (peek() == ']') {
      ++pos_;
      return {std::move(items)};
    }
    while (true) {
      // A closing bracket right after a comma is read as a value and rejected, so [1,] fails.
      items.push_back(value());
      if (peek() == ']') {
        ++pos_;
        return {std::move(items)};
      }
      expect(',');
    }
  }

  std::string string() {
    expect('"');
    std::string out;
    while (true) {
      // Reads the text directly rather than through peek(), which would swallow spaces inside the
      // string.
      if (pos_ >= text_.size()) fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      // Without the cast, bytes of UTF-8 text from 0x80 up would be negative where char is signed,
      // and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (pos_ + 4 > text_.size()) fail("short \\u escape");
          const long code = std::strtol(std::string(text_.substr(pos_, 4)).c_str(), nullptr, 16);
          pos_ += 4;
          if (code >= 0x80) fail("only \\u escapes below 0x80 are read here");
          out += static_cast<char>(code);
          break;
        }
        default:
          fail("unknown escape");
      }
    }
  }

  // Gathers the characters a number may contain, then lets strtod judge them. For "1-2" strtod
  // stops after the 1, short of the end, and the number is refused.
  double number() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           std::string_view("+-0123456789.eE").find(text_[pos_]) != std::string_view::npos)
      ++pos_;
    if (pos_ == start) fail("unexpected character");
    // A copy, because strtod needs a terminating null and a string_view has none.
    const std::string digits(text_.substr(start, pos_ - start));
    char* end = nullptr;
    const double v = std::strtod(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size()) fail("bad number");
    return v;
  }

  // A view of the caller's text, which must outlive the parser. The values produced own their
  // strings.
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The reference points into `v` and lasts only as long as it does.
template <class T>
const T& get(const JsonValue& v, const char* kind) {
  if (const T* p = std::get_if<T>(&v.value)) return *p;
  throw std::runtime_error(std::string("JSON value is not ") + kind);
}

}  // namespace

bool JsonValue::boolean() const {
  return get<bool>(*this, "a boolean");
}
double JsonValue::number() const {
  return get<double>(*this, "a number");
}
const std::string& JsonValue::string() const {
  return get<std::string>(*this, "a string");
}
const JsonValue::Array& JsonValue::array() const {
  return get<Array>(*this, "an array");
}

// Searches in stored order, so for a repeated key the first one is returned.
const JsonValue& JsonValue::operator[](std::string_view key) const {
  for (const auto& [k, v] : get<Object>(*this, "an object")) {
    if (k == key) return v;
  }
  throw std::runtime_error("JSON object has no key " + std::string(key));
}

// Throws for a value that is not an object, rather than answering false.
bool JsonValue::has(std::string_view key) const {
  for (const auto& [k, v] : get<Object>(*this, "an object")) {
    if (k == key) return true;
  }
  return false;
}

JsonValue parse_json(std::string_view text) {
  return Parser(text).document();
}

}  // namespace quibor::testing
