// SPDX-License-Identifier: MIT
// An io.dll for tests of the whole program: it logs every call that reaches
// the port to the file that LPTPANEL_FAKE_LOG names, one "out PORT VALUE" or
// "in PORT VALUE" line each, and reads the status that LPTPANEL_FAKE_READS
// scripts: values in turn, over and over ("120", or "fail,7" for a first
// read that fails and a second that gives 7). LPTPANEL_FAKE_WRITE_FAILURE
// makes every write fail with its text, repeated to LPTPANEL_FAKE_FAILURE_BYTES
// bytes when that is set: longer than the environment can hold.
#include "io/port_io.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void log(const char* operation, uint16_t port, unsigned value) {
    const std::string path = environment("LPTPANEL_FAKE_LOG");
    if (std::FILE* file = std::fopen(path.c_str(), "a")) {
        std::fprintf(file, "%s %u %u\n", operation, port, value);
        std::fclose(file);
    }
}

// A read as scripted: a value, or -1 for a failure.
int nextRead() {
    static std::vector<int> script;
    static std::size_t next = 0;
    if (script.empty()) {
        std::string text = environment("LPTPANEL_FAKE_READS") + ",";
        for (std::size_t comma; (comma = text.find(',')) != std::string::npos;
             text.erase(0, comma + 1)) {
            const std::string item = text.substr(0, comma);
            if (!item.empty()) {
                script.push_back(item == "fail" ? -1 : std::atoi(item.c_str()));
            }
        }
        if (script.empty()) {
            script.push_back(0);
        }
    }
    return script[next++ % script.size()];
}

std::string lastError;

} // namespace

extern "C" {

void PORT_IO_CALL PortOut(uint16_t port, uint8_t value) {
    lastError = environment("LPTPANEL_FAKE_WRITE_FAILURE");
    const std::size_t bytes =
        std::strtoul(environment("LPTPANEL_FAKE_FAILURE_BYTES").c_str(), nullptr, 10);
    for (const std::string once = lastError; !once.empty() && lastError.size() < bytes;) {
        lastError += once;
    }
    if (lastError.empty()) {
        log("out", port, value);
    }
}

uint8_t PORT_IO_CALL PortIn(uint16_t port) {
    const int value = nextRead();
    lastError = value < 0 ? "Cannot read the status: the scripted read fails: none" : "";
    if (value < 0) {
        return 0;
    }
    log("in", port, unsigned(value));
    return uint8_t(value);
}

const char* PORT_IO_CALL PortLastError(void) {
    return lastError.c_str();
}
}
