// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Windows speaks UTF-16; the program's messages are UTF-8.
namespace lptio {

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

} // namespace lptio
