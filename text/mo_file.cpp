// SPDX-License-Identifier: MIT
#include "text/mo_file.h"

#include <utility>

#ifdef _WIN32
#include "text/windows_text.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lptio {

namespace {

constexpr std::uint32_t Magic = 0x950412de;
constexpr std::uint32_t SwappedMagic = 0xde120495;
// Magic, revision, count, the two table offsets, the hash table's size and offset.
constexpr std::size_t HeaderSize = 7 * 4;
// Far above any catalog of ours: anything larger is not one.
constexpr std::uint64_t LargestFile = 4 * 1024 * 1024;

std::uint32_t swapped(std::uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

// Through the system's own calls, not iostreams or std::filesystem: in the
// static Windows build those bring in most of libstdc++'s locale code.
#ifdef _WIN32

std::string readCatalogFile(const std::string& file) {
    const HANDLE handle = CreateFileW(wideFromUtf8(file).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string bytes;
    LARGE_INTEGER size{};
    // Only a file on a disk: a pipe or a device would block or read forever.
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) &&
        std::uint64_t(size.QuadPart) <= LargestFile) {
        bytes.resize(std::size_t(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(handle, bytes.data(), DWORD(bytes.size()), &got, nullptr) ||
            got != bytes.size()) {
            bytes.clear();
        }
    }
    CloseHandle(handle);
    return bytes;
}

#else

std::string readCatalogFile(const std::string& file) {
    // Opening a FIFO without O_NONBLOCK would wait for a writer.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    std::string bytes;
    struct stat info {};
    // Only a regular file: a FIFO or a device would block or read forever.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        std::uint64_t(info.st_size) <= LargestFile) {
        bytes.resize(std::size_t(info.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t part = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (part <= 0) {
                break;
            }
            got += std::size_t(part);
        }
        if (got != bytes.size()) {
            bytes.clear();
        }
    }
    close(fd);
    return bytes;
}

#endif

} // namespace

MoFile::MoFile(std::string bytes) : bytes_(std::move(bytes)) {
    if (!parse()) {
        *this = MoFile();
    }
}

MoFile MoFile::read(const std::string& file) {
    return MoFile(readCatalogFile(file));
}

std::uint32_t MoFile::word(std::size_t offset) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t(static_cast<unsigned char>(bytes_[offset + i])) << (8 * i);
    }
    return swapped_ ? swapped(value) : value;
}

// The index-th string of a table whose bounds parse() has checked.
std::string_view MoFile::entry(std::uint32_t table, std::uint32_t index) const {
    const std::size_t at = table + std::size_t(index) * 8;
    return std::string_view(bytes_).substr(word(at + 4), word(at));
}

bool MoFile::parse() {
    if (bytes_.size() < HeaderSize) {
        return false;
    }
    const std::uint32_t magic = word(0);
    if (magic != Magic && magic != SwappedMagic) {
        return false;
    }
    swapped_ = magic == SwappedMagic;
    // Major revisions 0 and 1 share the layout read here; a later one may not.
    if (word(4) >> 16 > 1) {
        return false;
    }
    const std::uint64_t count = word(8);
    const std::uint64_t size = bytes_.size();
    originals_ = word(12);
    translations_ = word(16);
    if (originals_ + count * 8 > size || translations_ + count * 8 > size) {
        return false;
    }
    // Every string, and the NUL that msgfmt writes after it, inside the file.
    for (const std::uint32_t table : {originals_, translations_}) {
        for (std::uint64_t at = table; at < table + count * 8; at += 8) {
            const std::uint64_t length = word(at);
            const std::uint64_t offset = word(at + 4);
            if (offset + length >= size || bytes_[offset + length] != '\0') {
                return false;
            }
        }
    }
    count_ = static_cast<std::uint32_t>(count);
    return true;
}

std::optional<std::string_view> MoFile::find(std::string_view msgid) const {
    // The empty original is the catalog's own header, no message.
    if (msgid.empty()) {
        return std::nullopt;
    }
    // Originals are sorted bytewise; one with a plural or a context never equals
    // a plain message, so it is simply never found.
    std::uint32_t low = 0;
    std::uint32_t high = count_;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const int order = entry(originals_, middle).compare(msgid);
        if (order == 0) {
            std::string_view translation = entry(translations_, middle);
            translation = translation.substr(0, translation.find('\0'));
            // An empty text would leave the user with no message at all.
            return translation.empty() ? std::nullopt : std::optional(translation);
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return std::nullopt;
}

} // namespace lptio
