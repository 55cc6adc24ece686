// SPDX-License-Identifier: MIT
#include "io/ppdev/parport_registry.h"

#include "io/lpt_registers.h"
#include "io/posix_files.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <string_view>

namespace lptio {

namespace {

// Digits only, no sign and no leading zero, as the kernel writes them; nullopt
// for anything else or a value above limit.
std::optional<unsigned> decimalIn(std::string_view text, unsigned limit) {
    unsigned value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || end != last || value > limit ||
        (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> portNumberOf(std::string_view entry) {
    constexpr std::string_view prefix = "parport";
    if (!entry.starts_with(prefix)) {
        return std::nullopt;
    }
    const auto number = decimalIn(entry.substr(prefix.size()), INT_MAX);
    return number ? std::optional<int>(int(*number)) : std::nullopt;
}

// The first word of a small file of the kernel's, as the kernel writes one per line.
std::string firstWordOf(const std::filesystem::path& file) {
    const std::string text = readSmallFile(file);
    const std::size_t start = std::min(text.find_first_not_of(" \t\n"), text.size());
    return text.substr(start, text.find_first_of(" \t\n", start) - start);
}

// base-addr holds the base in decimal, a tab, then the ECP base: "888\t1912".
std::optional<std::uint16_t> baseAddressIn(const std::filesystem::path& file) {
    const std::string line = firstLineOf(file);
    const std::string_view text(line);
    const auto base = decimalIn(text.substr(0, text.find_first_of("\t ")), 0xFFFF);
    return base ? std::optional<std::uint16_t>(std::uint16_t(*base)) : std::nullopt;
}

} // namespace

std::string portModes(const std::string& root, int number) {
    return firstLineOf(parportDirectory(root) + "/parport" + std::to_string(number) + "/modes");
}

bool hasBidirectionalData(const std::string& modes) {
    for (std::size_t start = 0; start <= modes.size();) {
        const std::size_t end = std::min(modes.find(',', start), modes.size());
        if (modes.compare(start, end - start, "TRISTATE") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string parportDirectory(const std::string& root) {
    return root + "/proc/sys/dev/parport";
}

std::string deviceNode(const std::string& root, int number) {
    return root + "/dev/parport" + std::to_string(number);
}

std::vector<ParallelPort> listParallelPorts(const std::string& root) {
    std::vector<ParallelPort> ports;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(parportDirectory(root), error)) {
        const auto number = portNumberOf(entry.path().filename().string());
        const auto base = number ? baseAddressIn(entry.path() / "base-addr") : std::nullopt;
        if (base) {
            ports.push_back({*number, *base});
        }
    }
    std::sort(ports.begin(), ports.end(),
              [](const ParallelPort& a, const ParallelPort& b) { return a.number < b.number; });
    return ports;
}

std::optional<PortRegister> locateRegister(std::span<const ParallelPort> ports,
                                           std::uint16_t address) {
    for (const ParallelPort& port : ports) {
        if (address >= port.base && address - port.base < lpt::RegisterCount) {
            return PortRegister{port, address - port.base};
        }
    }
    if (!ports.empty() && address >= lpt::Base && address - lpt::Base < lpt::RegisterCount) {
        return PortRegister{ports.front(), address - lpt::Base};
    }
    return std::nullopt;
}

std::optional<UsbPrinter> findUsbPrinter(const std::string& root) {
    std::error_code ignored;
    const auto sorted = [&](const std::string& folder) {
        std::vector<std::filesystem::path> entries;
        for (const auto& entry : std::filesystem::directory_iterator(root + folder, ignored)) {
            entries.push_back(entry.path());
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    for (const char* folder : {"/dev/usb", "/sys/class/usbmisc"}) {
        for (const auto& entry : sorted(folder)) {
            if (const std::string name = entry.filename().string(); name.starts_with("lp")) {
                return UsbPrinter{"/dev/usb/" + name, {}, {}};
            }
        }
    }
    for (const auto& entry : sorted("/sys/bus/usb/devices")) {
        if (firstWordOf(entry / "bInterfaceClass") == "07") {
            // "1-2:1.0" is an interface of device "1-2", which names its product.
            const std::string name = entry.filename().string();
            return UsbPrinter{
                {},
                name,
                firstLineOf(entry.parent_path() / name.substr(0, name.find(':')) / "product")};
        }
    }
    return std::nullopt;
}

std::string activeDevice(const std::string& root, int number) {
    const std::string name = firstWordOf(parportDirectory(root) + "/parport" +
                                         std::to_string(number) + "/devices/active");
    return name == "none" ? std::string() : name;
}

} // namespace lptio
