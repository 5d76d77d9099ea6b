/*
 * Converts in two passes: the first call, given no buffer, returns the length needed, and the
 * second fills a string of that length.
 */
#pragma once
// UTF-8 to and from the UTF-16 of the Windows calls. Windows only.
#include <windows.h>

#include <string>
#include <string_view>

namespace quibor {

inline std::wstring wide_from_utf8(std::string_view text) {
  // The Windows call fails on a length of 0, so an empty text returns before it.
  if (text.empty()) return {};
  // With the length passed explicitly, n counts no terminating null.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

inline std::string utf8_from_wide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr,
                      nullptr);
  return text;
}

}  // namespace quibor
