// SPDX-License-Identifier: MIT
#pragma once

#include "io/port_access.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the kernel says about its parallel ports, under /proc/sys/dev/parport.
namespace lptio {

struct ParallelPort {
    int number; // N of parportN and /dev/parportN
    std::uint16_t base;
};

// A register of one port: 0 data, 1 status, 2 control.
struct PortRegister {
    ParallelPort port;
    int offset;
};

// root is "" on a real system; tests point it at a tree of their own.
std::vector<ParallelPort> listParallelPorts(const std::string& root);

// The register an address names. The legacy LPT1 block 0x378-0x37A means the
// first parallel port when no port sits at 0x378, as on add-in cards.
std::optional<PortRegister> locateRegister(std::span<const ParallelPort> ports,
                                           std::uint16_t address);

std::string parportDirectory(const std::string& root);
std::string deviceNode(const std::string& root, int number);

// The transfer modes the kernel found the port to have: "PCSPP,TRISTATE,EPP".
std::string portModes(const std::string& root, int number);

// Whether the port can stop driving its data lines, to read an outside
// circuit's: the kernel's TRISTATE mode (a PS/2, EPP or ECP port).
bool hasBidirectionalData(const std::string& modes);

// The kernel's name for the device that has the port claimed, or "" when none has.
std::string activeDevice(const std::string& root, int number);

// A USB printer, which is what a USB "parallel port" adapter is to the kernel.
struct UsbPrinter {
    std::string node;      // /dev/usb/lpN, or "" when no usblp driver serves it
    std::string interface; // its USB interface in sysfs ("1-2:1.0") when node is ""
    std::string product;   // the device's product string, if it gives one
};

// The first USB printer the machine has: a node of the usblp driver, in /dev
// or as sysfs lists it, else an interface of the printer class (07) that no
// driver serves. Outside text, raw.
std::optional<UsbPrinter> findUsbPrinter(const std::string& root);

} // namespace lptio
