// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace lptio {

// Who holds a claimed port, as well as this user can see: the programs with the
// device open (other users' are hidden by the kernel), the first few by name,
// and the kernel's device name ("" when unknown). The result is printable text.
std::string describeHolder(const std::string& root, const std::string& device,
                           const std::string& kernelDevice);

} // namespace lptio
