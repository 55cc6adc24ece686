#include "parport_registry.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace lptio {

namespace {

std::optional<int> portNumberOf(const std::string& entry) {
    constexpr std::string_view prefix = "parport";
    if (!entry.starts_with(prefix) || entry.size() == prefix.size()) {
        return std::nullopt;
    }
    int number = 0;
    const char* first = entry.data() + prefix.size();
    const char* last = entry.data() + entry.size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return number;
}

// base-addr holds the base in decimal, then the ECP base: "888\t1912".
std::optional<std::uint16_t> baseAddressIn(const std::filesystem::path& file) {
    std::ifstream in(file);
    unsigned long base = 0;
    if (!(in >> base) || base > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(base);
}

} // namespace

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
        if (address >= port.base && address - port.base <= 2) {
            return PortRegister{port, address - port.base};
        }
    }
    if (!ports.empty() && address >= LegacyLpt1Base && address - LegacyLpt1Base <= 2) {
        return PortRegister{ports.front(), address - LegacyLpt1Base};
    }
    return std::nullopt;
}

std::string activeDevice(const std::string& root, int number) {
    std::ifstream in(parportDirectory(root) + "/parport" + std::to_string(number) +
                     "/devices/active");
    std::string name;
    if (!(in >> name) || name == "none") {
        return {};
    }
    return name;
}

} // namespace lptio
