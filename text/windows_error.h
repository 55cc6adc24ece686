// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace lptio {

// The system's own sentence for a GetLastError code, with the code, in UTF-8.
std::string windowsErrorText(unsigned long error);

} // namespace lptio
