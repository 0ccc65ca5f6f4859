/*
 * Converts text between UTF-8 and UTF-16 by length, not by terminator, so embedded nulls pass
 * through, and an empty or failed conversion gives an empty string.
 */
#pragma once
// The program's text is UTF-8; Windows's wide functions take UTF-16.

#include <windows.h>

#include <string>

inline std::wstring wideOf(const std::string& utf8) {
    // UTF-16 never needs more units than UTF-8 has bytes, so this size suffices without a
    // measuring call.
    std::wstring text(utf8.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      text.data(), static_cast<int>(text.size()));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

inline std::string narrowOf(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string utf8(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                        nullptr, nullptr);
    return utf8;
}
