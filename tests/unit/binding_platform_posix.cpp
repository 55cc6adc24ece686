// SPDX-License-Identifier: MIT
#include "tests/unit/binding_platform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace binding_test {

namespace {

// Returns null for Made::Nothing, and place() then copies no file.
const char* madeFrom(Made made) {
    switch (made) {
    case Made::Fake:
        return FAKE_PORT_PATH;
    case Made::FakeWithoutPortIn:
        return FAKE_PORT_WITHOUT_PORTIN_PATH;
    case Made::FakeWithoutLastError:
        return FAKE_PORT_WITHOUT_LAST_ERROR_PATH;
    case Made::Nothing:
        break;
    }
    return nullptr;
}

// A nullopt removes the variable instead of emptying it, so the destructor can bring back the
// state where it was not set at all.
void set(const std::optional<std::string>& value) {
    if (value) {
        setenv("LD_LIBRARY_PATH", value->c_str(), 1);
    } else {
        unsetenv("LD_LIBRARY_PATH");
    }
}

// One private folder for the run's libraries: each test's file has a name of its own.
const TemporaryFolder& libraryFolder() {
    // Made on the first call and removed with its contents when the program exits.
    static const TemporaryFolder folder;
    return folder;
}

} // namespace

std::string libraryFile(std::string_view stem) {
    return "lib" + std::string(stem) + ".so";
}

// name_ is built from file_, so file_ must stay declared before it in the class.
PlacedLibrary::PlacedLibrary(std::string_view fileName, Made made)
    : file_(libraryFolder().path() / fileName), name_(file_.string()) {
    place(made);
}

// The delegated constructor has finished by the time the body runs, so the destructor still
// removes the file if the body throws.
PlacedLibrary::PlacedLibrary(std::string_view fileName, std::string_view contents)
    : PlacedLibrary(fileName, Made::Nothing) {
    FILE* file = std::fopen(file_.c_str(), "wb");
    if (!file || std::fwrite(contents.data(), 1, contents.size(), file) != contents.size()) {
        throw std::runtime_error("cannot write " + file_.string());
    }
    std::fclose(file);
}

PlacedLibrary::~PlacedLibrary() {
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
    std::filesystem::remove(movedTo_, ignored);
}

std::string PlacedLibrary::path() const {
    return file_.string();
}

// Without overwrite_existing, a second place() on the same name would throw instead of replacing
// the file.
void PlacedLibrary::place(Made made) {
    if (const char* source = madeFrom(made)) {
        std::filesystem::copy_file(source, file_,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

void PlacedLibrary::moveAway() {
    // file_ keeps the old name, so path() still gives it and place() can put a new library there.
    movedTo_ = file_.string() + ".moved";
    std::filesystem::rename(file_, movedTo_);
}

bool isLoaded(const std::string& path) {
    // RTLD_NOLOAD loads nothing and gives a handle only for a library already in the process. That
    // handle adds a reference, which dlclose gives back; otherwise asking would keep the library
    // loaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

std::string defaultLibraryPath() {
    return PROGRAM_FOLDER_FAKE_PATH;
}

ScopedSearchPath::ScopedSearchPath(const std::optional<std::string>& value) {
    // Copied into a string at once, as the pointer from getenv may not outlive the change made by
    // set().
    if (const char* previous = std::getenv("LD_LIBRARY_PATH")) {
        previous_ = previous;
    }
    set(value);
}

ScopedSearchPath::~ScopedSearchPath() {
    set(previous_);
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lptpanel-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the XXXXXX in place, so afterwards pattern is the
    // folder's real path.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace binding_test
