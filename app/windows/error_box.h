// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The program's error report: a modal message box over owner (or none) that
// always fits owner's screen, so that its OK button stays within reach;
// extraStyle adds to its MB_ style.
void showErrorBox(HWND owner, std::string_view message, const std::wstring& caption,
                  UINT extraStyle = 0);

// As much of text as a message box shows within owner's screen: the whole, or
// its beginning marked with "…".
std::wstring fittingScreen(const std::wstring& text, HWND owner);
