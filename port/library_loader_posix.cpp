// SPDX-License-Identifier: MIT
#include "port/library_loader.h"

#include "port/library_search_posix.h"
#include "port/port_error.h"
#include "text/printable_text.h"
#include "text/translate.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace port::platform {

namespace {

std::string lastDlError() {
    const char* text = dlerror();
    return text ? lptio::printableCut(text) : lptio::translate("unknown loader error");
}

std::string listed(const std::vector<std::string>& folders) {
    std::string list;
    for (const std::string& folder : folders) {
        list += (list.empty() ? "" : ", ") + folder;
    }
    return list.empty() ? lptio::translate("no folder at all") : lptio::printableCut(list);
}

// A bare name is looked up here, by the program, and the library loaded by its
// absolute path: the loader's own search would take empty and relative
// LD_LIBRARY_PATH elements from the current directory.
std::string locate(const std::string& fileName) {
    if (fileName.find('/') != std::string::npos) {
        return fileName;
    }
    const char* ldLibraryPath = std::getenv("LD_LIBRARY_PATH");
    const std::vector<std::string> folders =
        libraryFolders(ldLibraryPath ? ldLibraryPath : "", programFile(), LPTPANEL_PRIVATE_LIBDIR);
    for (const std::string& folder : folders) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate.string();
        }
    }
    throw PortError(lptio::Reason::LibraryMissing,
                    lptio::translate("Cannot reach the parallel port: the port library %1 is in "
                                     "none of the folders searched (%2): install lptpanel's port "
                                     "library, or start lptpanel with LD_LIBRARY_PATH naming the "
                                     "folder that holds it",
                                     fileName, listed(folders)));
}

} // namespace

std::string programFile() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || std::size_t(length) >= path.size()) {
        return {};
    }
    path.resize(std::size_t(length));
    return path;
}

LibraryHandle loadLibrary(const std::string& fileName) {
    const std::string path = locate(fileName);
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        throw PortError(lptio::Reason::LibraryMissing,
                        lptio::translate("Cannot reach the parallel port: the port library %1 "
                                         "could not be loaded (%2): install lptpanel's port "
                                         "library, or start lptpanel with LD_LIBRARY_PATH naming "
                                         "the folder that holds it",
                                         path, lastDlError()));
    }
    return handle;
}

void* findEntryPoint(LibraryHandle library, const char* name, std::string& why) {
    dlerror();
    void* address = dlsym(library, name);
    if (!address) {
        why = lastDlError();
    }
    return address;
}

void unloadLibrary(LibraryHandle library) noexcept {
    dlclose(library);
}

} // namespace port::platform
