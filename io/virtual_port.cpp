#include "virtual_port.h"

#include "port_access.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lptio {

// The file's layout; every field is read and written atomically, since other
// processes map the same bytes.
struct VirtualPort::Registers {
    std::uint8_t data;
    std::uint8_t status;
    std::uint8_t control;
    std::uint8_t reserved;
    std::uint32_t statusReads;
};

namespace {

constexpr const char* FileName = "lptpanel-virtual-port";

[[noreturn]] void fail(const std::string& path, const std::string& why, const std::string& fix) {
    throw PortAccessError("Cannot open the virtual parallel port " + path + ": " + why + ": " +
                          fix);
}

template <typename Field> Field load(const Field& field) {
    return std::atomic_ref<Field>(const_cast<Field&>(field)).load(std::memory_order_relaxed);
}

template <typename Field> void store(Field& field, Field value) {
    std::atomic_ref<Field>(field).store(value, std::memory_order_relaxed);
}

} // namespace

// Writes a complete fresh port beside the final name, then links it into
// place: a second process that races us sees either no file or a whole one.
void VirtualPort::createFresh(const std::string& path) {
    std::string scratch = path + ".XXXXXX";
    const int fd = mkostemp(scratch.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        fail(path, std::strerror(errno), "check that XDG_RUNTIME_DIR is a folder you can write");
    }
    const Registers fresh{0x00, IdleStatus, IdleControl, 0, 0};
    const bool written = write(fd, &fresh, sizeof fresh) == ssize_t(sizeof fresh);
    close(fd);
    if (written && link(scratch.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        const int error = errno;
        unlink(scratch.c_str());
        fail(path, std::strerror(error), "check that XDG_RUNTIME_DIR is a folder you can write");
    }
    unlink(scratch.c_str());
    if (!written) {
        fail(path, "cannot write the fresh port's registers", "check the free space there");
    }
}

std::string VirtualPort::defaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        fail(FileName, "XDG_RUNTIME_DIR is not set to a folder",
             "start the program from a desktop session, or set XDG_RUNTIME_DIR to a private "
             "folder of yours");
    }
    return std::string(runtime) + "/" + FileName;
}

VirtualPort::VirtualPort(const std::string& path) : path_(path), registers_(nullptr) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        createFresh(path);
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        fail(path, std::strerror(errno), "remove it, and it is made afresh at the next call");
    }
    struct stat info {};
    const bool private_ = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                          info.st_uid == geteuid() && (info.st_mode & 077) == 0 &&
                          info.st_size >= off_t(sizeof(Registers));
    void* mapped = private_
                       ? mmap(nullptr, sizeof(Registers), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    close(fd);
    if (!private_) {
        fail(path, "it is not a private file of yours, of the size a virtual port has",
             "remove it, and it is made afresh at the next call");
    }
    if (mapped == MAP_FAILED) {
        fail(path, std::strerror(errno), "remove it, and it is made afresh at the next call");
    }
    registers_ = static_cast<Registers*>(mapped);
}

VirtualPort::~VirtualPort() {
    munmap(registers_, sizeof(Registers));
}

std::uint8_t VirtualPort::data() const {
    return load(registers_->data);
}
std::uint8_t VirtualPort::status() const {
    return load(registers_->status);
}
std::uint8_t VirtualPort::control() const {
    return load(registers_->control);
}
void VirtualPort::setData(std::uint8_t value) {
    store(registers_->data, value);
}
void VirtualPort::setStatus(std::uint8_t value) {
    store(registers_->status, value);
}
void VirtualPort::setControl(std::uint8_t value) {
    store(registers_->control, value);
}

std::uint8_t VirtualPort::readStatus() {
    std::atomic_ref<std::uint32_t>(registers_->statusReads).fetch_add(1, std::memory_order_relaxed);
    return status();
}

std::uint32_t VirtualPort::statusReads() const {
    return load(registers_->statusReads);
}

} // namespace lptio
