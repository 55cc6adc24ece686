// SPDX-License-Identifier: MIT
// What the binding's tests do differently on each system: where a test puts a
// library for the binding to find, by which name, and how it sees that a
// library is loaded. binding_platform_posix.cpp and binding_platform_win32.cpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace binding_test {

// The file name of a library called stem: libstem.so, stem.dll.
std::string libraryFile(std::string_view stem);

enum class Made {
    Nothing, // no file at all
    Fake,    // the recording fake
    FakeWithoutPortIn,
    FakeWithoutLastError, // the fake with only PortOut and PortIn
#ifdef _WIN32
    FakeCdecl, // the fake with __cdecl entry points, as some users' io.dll has
#endif
};

// A library for one test, removed after it. On Linux it is in a private folder
// and the binding is given its absolute path; on Windows it is beside the test
// program and the binding is given its bare name, as it finds a user's io.dll.
class PlacedLibrary {
public:
    PlacedLibrary(std::string_view fileName, Made made);
    // A file that is no library.
    PlacedLibrary(std::string_view fileName, std::string_view contents);
    ~PlacedLibrary();
    PlacedLibrary(const PlacedLibrary&) = delete;
    PlacedLibrary& operator=(const PlacedLibrary&) = delete;

    // What the binding is given.
    const std::string& name() const { return name_; }
    // The file's absolute path, UTF-8.
    std::string path() const;
    void place(Made made);
    // Renames the file, so that no search finds it any more.
    void moveAway();

private:
    std::filesystem::path file_;
    std::filesystem::path movedTo_;
    std::string name_;
};

// Whether the library file at path is loaded in this process.
bool isLoaded(const std::string& path);

// The recording fake under the default name, where the binding takes the default
// from: the program's own library folder (Linux) or its own folder (Windows).
std::string defaultLibraryPath();

// The variable of the folders the system's own loader searches: LD_LIBRARY_PATH
// (set to value; unset for nullopt) or PATH (value put first).
class ScopedSearchPath {
public:
    explicit ScopedSearchPath(const std::optional<std::string>& value);
    ~ScopedSearchPath();
    ScopedSearchPath(const ScopedSearchPath&) = delete;
    ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;

private:
    std::optional<std::string> previous_;
};

// A new empty folder, removed with what it holds.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Makes folder the current one for a scope, and puts the previous one back.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder() { std::filesystem::current_path(previous_); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace binding_test
