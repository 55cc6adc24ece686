// SPDX-License-Identifier: MIT
#include "port/library_search_posix.h"

#include <filesystem>

namespace port {

std::vector<std::string> libraryFolders(std::string_view ldLibraryPath,
                                        std::string_view programFile,
                                        std::string_view privateLibDir) {
    std::vector<std::string> folders;
    while (!ldLibraryPath.empty()) {
        const std::size_t end = ldLibraryPath.find_first_of(":;");
        const std::string_view element = ldLibraryPath.substr(0, end);
        if (element.starts_with('/')) {
            folders.emplace_back(element);
        }
        ldLibraryPath.remove_prefix(end == std::string_view::npos ? ldLibraryPath.size() : end + 1);
    }
    if (programFile.starts_with('/')) {
        // programFile names the real file, links resolved, so ".." is its folder's parent.
        const std::filesystem::path program(programFile);
        folders.push_back(
            (program.parent_path() / ".." / privateLibDir).lexically_normal().string());
    }
    return folders;
}

} // namespace port
