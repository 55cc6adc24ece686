#pragma once

#include <string>

namespace lptio {

// Who holds a claimed port, as well as this user can see: the programs with the
// device open (other users' are hidden by the kernel) and the kernel's device name.
std::string describeHolder(const std::string& root, const std::string& device,
                           const std::string& kernelDevice);

} // namespace lptio
