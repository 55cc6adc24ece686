// SPDX-License-Identifier: MIT
#pragma once

// The desktop entry lptboard's windows belong to, and its icon: the theme's,
// or the one built in where no theme has it (run from a build tree).
void setBoardIdentity();
