// SPDX-License-Identifier: MIT
// This build of the library reaches real ports through the kernel's ppdev driver.
#include "io/ppdev/ppdev_access.h"

namespace lptio {

std::unique_ptr<PortAccess> makePortAccess() {
    return std::make_unique<PpdevAccess>();
}

} // namespace lptio
