// SPDX-License-Identifier: MIT
// This build of the library serves the virtual port, for machines without a real one.
#include "io/virtual/virtual_access.h"

namespace lptio {

std::unique_ptr<PortAccess> makePortAccess() {
    return std::make_unique<VirtualAccess>();
}

} // namespace lptio
