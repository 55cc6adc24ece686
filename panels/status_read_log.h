// SPDX-License-Identifier: MIT
#pragma once

#include "panels/read_panel.h"

#include <functional>
#include <string>

namespace panels {

// Tells a log when status reads start failing, with the reason, and when
// they work again: one line each, never one per tick. A poll in which either
// read failed counts as failing.
class StatusReadLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Writes each line, newline added, to the standard error stream.
    static Sink standardError();

    explicit StatusReadLog(Sink sink = standardError());

    void observe(const StatusReading& reading);

private:
    Sink sink_;
    bool failing_ = false;
};

} // namespace panels
