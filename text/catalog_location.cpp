// SPDX-License-Identifier: MIT
#include "text/catalog_location.h"

#include <algorithm>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace lptio {

namespace {

// Whether folder's last components are those of tail.
bool endsWith(const std::filesystem::path& folder, const std::filesystem::path& tail) {
    const auto tailLength = std::distance(tail.begin(), tail.end());
    if (tailLength == 0 || std::distance(folder.begin(), folder.end()) < tailLength) {
        return false;
    }
    auto start = folder.end();
    std::advance(start, -tailLength);
    return std::equal(start, folder.end(), tail.begin());
}

std::filesystem::path withoutTail(std::filesystem::path folder, const std::filesystem::path& tail) {
    for (auto part = tail.begin(); part != tail.end(); ++part) {
        folder = folder.parent_path();
    }
    return folder;
}

// Something of this module whose address the system can place.
const char anchor = 0;

} // namespace

std::filesystem::path installPrefix(const std::filesystem::path& moduleFile, Layout layout) {
    const std::filesystem::path folder = moduleFile.parent_path();
    const std::filesystem::path privateFolder =
        layout == Layout::Posix ? std::filesystem::path(LPTPANEL_PRIVATE_LIBDIR) : "";
    for (const auto& tail : {privateFolder / "virtual", privateFolder}) {
        if (endsWith(folder, tail)) {
            return withoutTail(folder, tail);
        }
    }
    return layout == Layout::Posix ? folder.parent_path() : folder;
}

std::filesystem::path catalogFile(const std::filesystem::path& prefix, Language language) {
    return prefix / LPTPANEL_LOCALE_DIR / languageCode(language) / "LC_MESSAGES" /
           (std::string(LPTPANEL_TEXT_DOMAIN) + ".mo");
}

#ifdef _WIN32

std::filesystem::path thisModuleFile() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&anchor), &module)) {
        return {};
    }
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, name.data(), DWORD(name.size()));
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

#else

std::filesystem::path thisModuleFile() {
    Dl_info info{};
    link_map* map = nullptr;
    std::error_code error;
    // A shared library's link map names the file it was loaded from; the
    // executable's name there is empty, and /proc names it.
    if (dladdr1(&anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && map &&
        map->l_name && *map->l_name) {
        return std::filesystem::canonical(map->l_name, error);
    }
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

#endif

} // namespace lptio
