#pragma once
// The JSON the commands print for scripts: strings that are always valid UTF-8, whatever bytes a
// file name holds.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibor::cli {

// A JSON string of any bytes. A byte that is not part of well-formed UTF-8 (a file name is
// bytes) is written as \udcXX, XX the byte, as Python's surrogateescape reads it, so the output
// stays valid UTF-8 and the name can be had back exactly.
std::string json_string(std::string_view text);

// A JSON list of strings, and one of JSON values already written.
std::string json_strings(const std::vector<std::string>& texts);
std::string json_list(const std::vector<std::string>& values);

// A number with two decimals, or null.
std::string json_number(std::optional<double> value);

}  // namespace quibor::cli
