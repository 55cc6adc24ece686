// SPDX-License-Identifier: MIT
#include "text/catalog_location.h"

#include <optional>

#ifdef _WIN32
#include "text/windows_text.h"

#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#endif

namespace lptio {

namespace {

#ifdef _WIN32
// Follows the platform being built for, while the path helpers below take the layout as an
// argument.
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

// Windows takes either separator.
std::string_view separators(Layout layout) {
    return layout == Layout::Windows ? "\\/" : "/";
}

// The folder that holds path: all before its last separator.
std::string_view parentOf(std::string_view path, Layout layout) {
    const std::size_t end = path.find_last_of(separators(layout));
    if (end == std::string_view::npos) {
        return {};
    }
    // Cutting at 0 would turn "/lib" into an empty, relative path instead of "/".
    return path.substr(0, end == 0 ? 1 : end); // the root keeps its separator
}

std::string_view lastComponent(std::string_view path, Layout layout) {
    const std::size_t end = path.find_last_of(separators(layout));
    return end == std::string_view::npos ? path : path.substr(end + 1);
}

// The folder without its last components when they are tail's ('/'-separated).
std::optional<std::string_view> withoutTail(std::string_view folder, std::string_view tail,
                                            Layout layout) {
    // An empty tail never matches; installPrefix passes one as the private folder of the Windows
    // layout.
    if (tail.empty()) {
        return std::nullopt;
    }
    // Compares from the right, one component a turn: folder "/usr/lib/app" with tail "lib/app"
    // drops "app", then "lib", and gives "/usr". Whole components must match, so "myapp" does not
    // pass for "app". The result is a view into the caller's path and can be empty for a relative
    // folder.
    for (std::string_view rest = tail;;) {
        const std::size_t end = rest.find_last_of('/');
        const std::string_view part = end == std::string_view::npos ? rest : rest.substr(end + 1);
        if (lastComponent(folder, layout) != part) {
            return std::nullopt;
        }
        folder = parentOf(folder, layout);
        if (end == std::string_view::npos) {
            return folder;
        }
        rest = rest.substr(0, end);
    }
}

// Something of this module whose address the system can place.
const char anchor = 0;

} // namespace

// Strips the library folders from the module's folder when it ends in one of them, and otherwise
// falls back on where an executable lies.
std::string installPrefix(std::string_view moduleFile, Layout layout) {
    const std::string_view folder = parentOf(moduleFile, layout);
    const std::string privateFolder = layout == Layout::Posix ? LPTPANEL_PRIVATE_LIBDIR : "";
    const std::string virtualFolder =
        layout == Layout::Posix ? privateFolder + "/virtual" : "virtual";
    for (const std::string& tail : {virtualFolder, privateFolder}) {
        if (const auto prefix = withoutTail(folder, tail, layout)) {
            return std::string(*prefix);
        }
    }
    // Under Posix the program's folder is one level below the prefix, so "/usr/bin/prog" gives
    // "/usr"; under Windows the program's own folder is the prefix.
    return std::string(layout == Layout::Posix ? parentOf(folder, layout) : folder);
}

std::string catalogFile(std::string_view prefix, Language language) {
    std::string file(prefix);
    for (const std::string_view part :
         {std::string_view(LPTPANEL_LOCALE_DIR), languageCode(language),
          std::string_view("LC_MESSAGES"), std::string_view(LPTPANEL_TEXT_DOMAIN ".mo")}) {
        // An empty prefix gives a relative path, and a prefix such as "/" gets no second
        // separator.
        if (!file.empty() && file.back() != Separator) {
            file += Separator;
        }
        file += part;
    }
#ifdef _WIN32
    // The prefix and the configured locale folder may contain '/', so the whole path is converted.
    for (char& c : file) {
        c = c == '/' ? Separator : c;
    }
#endif
    return file;
}

#ifdef _WIN32

std::string thisModuleFile() {
    HMODULE module = nullptr;
    // The address of anchor finds the module that holds this code, be it a DLL or the executable.
    // The reference count stays as it was, so nothing has to be released.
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
        // A result that fills the buffer was cut short, so only a smaller length is accepted;
        // otherwise the buffer doubles, from 260 to 520 and on.
        if (length < name.size()) {
            name.resize(length);
            return utf8FromWide(name);
        }
        name.resize(name.size() * 2);
    }
}

#else

std::string thisModuleFile() {
    Dl_info info{};
    link_map* map = nullptr;
    std::error_code error;
    // A shared library's link map names the file it was loaded from; the
    // executable's name there is empty, and /proc names it.
    if (dladdr1(&anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && map &&
        map->l_name && *map->l_name) {
        // Resolves symbolic links to an absolute path; with the error code passed, a failure gives
        // an empty string instead of an exception.
        return std::filesystem::canonical(map->l_name, error).string();
    }
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

#endif

} // namespace lptio
