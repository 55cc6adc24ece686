// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Removes folder and everything below it.
void removeTree(const std::wstring& folder);

// A fresh folder under the temporary folder, removed with what it holds.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};
