// SPDX-License-Identifier: MIT
#include "panels/status_read_log.h"

#include "text/translate.h"

#include <cstdio>
#include <utility>

namespace panels {

StatusReadLog::Sink StatusReadLog::standardError() {
    return [](const std::string& line) {
        std::fputs((line + '\n').c_str(), stderr);
        std::fflush(stderr);
    };
}

StatusReadLog::StatusReadLog(Sink sink) : sink_(std::move(sink)) {}

void StatusReadLog::observe(const StatusReading& reading) {
    const bool failing = !reading.binary || !reading.decimal;
    if (failing == failing_) {
        return;
    }
    failing_ = failing;
    if (failing) {
        // The reason comes from the port library: outside text on a terminal,
        // which the message shows printable.
        sink_("lptpanel: " + lptio::translate("reading the status lines fails: %1",
                                              reading.failure.empty()
                                                  ? lptio::translate("no reason given")
                                                  : reading.failure));
    } else {
        sink_("lptpanel: " + lptio::translate("reading the status lines works again"));
    }
}

} // namespace panels
