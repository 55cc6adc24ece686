// SPDX-License-Identifier: MIT
#pragma once

#include "text/failure.h"

namespace port {

// A port call that did not reach the port; what() says what failed, why and what to do.
class PortError : public lptio::Failure {
public:
    using lptio::Failure::Failure;
};

} // namespace port
