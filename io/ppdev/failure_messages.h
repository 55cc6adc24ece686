// SPDX-License-Identifier: MIT
#pragma once

#include "io/ppdev/parport_registry.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Every message the ppdev back end gives, shaped "what failed: why: what to do",
// in the user's language.
namespace lptio {

// Outside text in the arguments (device paths) is made printable and cut here.

// action is the message's first part, what failed on device ("Cannot open
// /dev/parport0"); error is its errno.
std::string deviceFailure(const std::string& action, const std::string& device, int error);

// Why the kernel shows no parallel port at all, and what to load or fit. The
// way on without one (the virtual port) is the program's to offer, as each
// program starts it its own way: a failure of Reason::NoPort.
std::string noParallelPort(const std::string& root);

std::string notARegister(std::uint16_t address, std::span<const ParallelPort> ports);

// The port cannot turn its data lines into inputs; modes as the kernel lists them.
std::string noBidirectionalData(const std::string& device, const std::string& modes);

// holder is a description already made printable, as describeHolder gives it.
std::string portBusy(const std::string& device, const std::string& holder);

} // namespace lptio
