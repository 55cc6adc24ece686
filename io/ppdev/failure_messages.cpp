// SPDX-License-Identifier: MIT
#include "io/ppdev/failure_messages.h"

#include "text/printable_text.h"
#include "text/translate.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace lptio {

namespace {

// Outside text (a path, a name from the system or from sysfs) as a message
// shows it: printable, and cut where it would swamp the message.
std::string shown(const std::string& outside) {
    return printableCut(outside);
}

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string userName() {
    const passwd* user = getpwuid(geteuid());
    return user ? shown(user->pw_name) : "$USER";
}

std::string groupName(gid_t gid) {
    const group* entry = getgrgid(gid);
    return entry ? shown(entry->gr_name) : std::to_string(gid);
}

std::string permissionAdvice(const std::string& raw) {
    const std::string device = shown(raw);
    struct stat info {};
    if (stat(raw.c_str(), &info) != 0) {
        return translate("ask the administrator for access to %1", device);
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    const std::string group = groupName(info.st_gid);
    const std::string owner = translate("(it belongs to group %1, mode %2)", group, mode);
    if (info.st_gid == 0 || (info.st_mode & S_IRWXG) != (S_IRGRP | S_IWGRP)) {
        return owner + ": " +
               translate("let group lp use it (Debian's udev does: sudo chgrp lp %1 && sudo chmod "
                         "0660 %1), then join group lp (sudo adduser %2 lp) and log out and back "
                         "in",
                         device, userName());
    }
    return owner + ": " +
           translate("join group %1 with 'sudo adduser %2 %1', then log out and back in so that "
                     "the new group applies",
                     group, userName());
}

} // namespace

std::string deviceFailure(const std::string& action, const std::string& raw, int error) {
    const std::string device = shown(raw);
    const auto because = [&](const std::string& why) { return action + ": " + why; };
    switch (error) {
    case ENOENT:
        return because(translate("%1 does not exist, so the kernel's ppdev driver is not loaded: "
                                 "load it with 'sudo modprobe ppdev'",
                                 device));
    case EACCES:
    case EPERM:
        return because(translate("permission denied %1", permissionAdvice(raw)));
    case ENXIO:
    case ENODEV:
        return because(translate("no parallel port answers behind %1 (its driver was unloaded or "
                                 "the card removed): load it with 'sudo modprobe parport_pc "
                                 "ppdev' and check the card",
                                 device));
    case EBUSY:
        return portBusy(raw, translate("another program"));
    case ENOTTY:
    case EINVAL:
        return because(translate("%1 is not a parallel-port device of the kernel's ppdev driver: "
                                 "check that the name belongs to a parallel port",
                                 device));
    case EINTR:
        return because(translate("interrupted by a signal: try again"));
    default:
        return because(translate("%1: check the port's driver messages with 'sudo dmesg'",
                                 std::strerror(error)));
    }
}

std::string noParallelPort(const std::string& root) {
    const bool supportLoaded = std::filesystem::exists(parportDirectory(root));
    if (const std::optional<UsbPrinter> usb = findUsbPrinter(root)) {
        std::string adapter = shown(usb->node);
        if (adapter.empty()) {
            adapter = usb->product.empty() ? translate("the USB printer %1", shown(usb->interface))
                                           : translate("the USB printer %1 (%2)",
                                                       shown(usb->interface), shown(usb->product));
        }
        return supportLoaded
                   ? translate("No parallel port: the kernel found none, and %1 is a USB printer "
                               "adapter, which can only print and cannot set or read single lines: "
                               "fit a PCI or PCIe parallel-port card or use a machine that has a "
                               "parallel port",
                               adapter)
                   : translate(
                         "No parallel port: the kernel's parallel-port support is not loaded, "
                         "and %1 is a USB printer adapter, which can only print and cannot set "
                         "or read single lines: fit a PCI or PCIe parallel-port card or use a "
                         "machine that has a parallel port (if this one has, load its support "
                         "with 'sudo modprobe parport_pc ppdev')",
                         adapter);
    }
    if (!supportLoaded) {
        return translate("No parallel port: the kernel's parallel-port support is not loaded: "
                         "load it with 'sudo modprobe parport_pc ppdev'");
    }
    return translate("No parallel port: the kernel found none: enable the port in the firmware "
                     "setup or fit a PCI or PCIe parallel-port card, then load 'sudo modprobe "
                     "parport_pc ppdev'");
}

std::string noBidirectionalData(const std::string& device, const std::string& modes) {
    return translate("Cannot turn the data lines of %1 into inputs: the port drives them only "
                     "(the kernel finds it to have %2, no TRISTATE): set it to PS/2, EPP or ECP in "
                     "the firmware setup, or use a port card that reads its data lines",
                     printableCut(device), printableCut(modes.empty() ? "?" : modes, 200));
}

std::string notARegister(std::uint16_t address, std::span<const ParallelPort> ports) {
    std::string known;
    for (const ParallelPort& port : ports) {
        known += (known.empty() ? "" : ", ") +
                 translate("parport%1 at %2", std::to_string(port.number), hex(port.base));
    }
    return translate("Cannot reach I/O port %1: it is no data, status or control register of the "
                     "parallel ports the kernel has (%2): use a port's base address, base+1 or "
                     "base+2",
                     hex(address), known);
}

std::string portBusy(const std::string& device, const std::string& holder) {
    return translate("Cannot claim the parallel port %1: port busy, held by %2: close that "
                     "program, then try again",
                     shown(device), holder);
}

} // namespace lptio
