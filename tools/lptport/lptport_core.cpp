// SPDX-License-Identifier: MIT
#include "tools/lptport/lptport_core.h"

#include "io/lpt_registers.h"
#include "text/translate.h"
#include "tools/console/byte_value.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

namespace lptport {

namespace {

using console::shownWord;
using lptio::translate;

bool allOf(std::string_view text, std::string_view characters) {
    return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

std::string lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
    }
    return lower;
}

constexpr std::array<Pin, 5> Pins{{
    {10, lptio::lpt::AckBit, false, "ack"},
    {11, lptio::lpt::BusyBit, true, "busy"},
    {12, lptio::lpt::PaperOutBit, false, "paper-out"},
    {13, lptio::lpt::SelectBit, false, "select"},
    {15, lptio::lpt::ErrorBit, false, "error"},
}};

constexpr std::array<std::pair<std::string_view, Command>, 5> CommandNames{{
    {"write", Command::Write},
    {"read", Command::Read},
    {"wait", Command::Wait},
    {"pulse", Command::Pulse},
    {"data", Command::Data},
}};

std::optional<Command> commandNamed(std::string_view word) {
    for (const auto& [name, command] : CommandNames) {
        if (word == name) {
            return command;
        }
    }
    return std::nullopt;
}

std::string_view nameOf(Command command) {
    for (const auto& [name, named] : CommandNames) {
        if (named == command) {
            return name;
        }
    }
    return {};
}

// Which commands an option goes with, as bits of (1 << Command).
constexpr unsigned With(std::initializer_list<Command> commands) {
    unsigned bits = 0;
    for (const Command command : commands) {
        bits |= 1u << unsigned(command);
    }
    return bits;
}
constexpr unsigned AnyCommand = ~0u;

enum class Option { Help, Version, Virtual, Reset, Watch, All, Time, Every, Timeout, For, Repeat };

// Every option of the command line, once.
struct OptionRow {
    std::string_view name;
    Option option;
    bool takesValue;
    unsigned commands;
};

constexpr std::array<OptionRow, 12> OptionTable{{
    {"--help", Option::Help, false, AnyCommand},
    {"-h", Option::Help, false, AnyCommand},
    {"--version", Option::Version, false, AnyCommand},
    {"--virtual", Option::Virtual, false, AnyCommand},
    {"--reset", Option::Reset, false, With({Command::Write, Command::Pulse})},
    {"--watch", Option::Watch, false, With({Command::Read})},
    {"--all", Option::All, false, With({Command::Read})},
    {"--time", Option::Time, false, With({Command::Read, Command::Data})},
    {"--every", Option::Every, true, With({Command::Write, Command::Read})},
    {"--timeout", Option::Timeout, true, With({Command::Wait})},
    {"--for", Option::For, true, With({Command::Pulse})},
    {"--repeat", Option::Repeat, true, With({Command::Write})},
}};

const OptionRow* optionNamed(std::string_view name) {
    for (const OptionRow& row : OptionTable) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

std::uint8_t byteFrom(const std::string& word) {
    if (const auto value = console::parseByte(word)) {
        return *value;
    }
    throw UsageError(console::notAByte(word));
}

Duration durationFrom(const std::string& word) {
    if (const auto duration = console::parseDuration(word)) {
        return *duration;
    }
    throw UsageError(console::notADuration(word));
}

std::uint64_t repeatFrom(const std::string& count) {
    // Nine digits: a count no run reaches, and no overflow on the way.
    if (count.size() <= 9 && allOf(count, "0123456789") && count[0] != '0') {
        std::uint64_t value = 0;
        for (const char c : count) {
            value = value * 10 + std::uint64_t(c - '0');
        }
        return value;
    }
    throw UsageError(translate("'%1' is no repeat count: give a whole number from 1 to 999999999, "
                               "or forever",
                               shownWord(count)));
}

} // namespace

std::optional<Pin> parsePin(std::string_view text) {
    const std::string lower = lowered(text);
    for (const Pin& pin : Pins) {
        if (lower == pin.name || lower == std::to_string(pin.number)) {
            return pin;
        }
    }
    return std::nullopt;
}

bool lineHigh(const Pin& pin, std::uint8_t status) {
    return (((status >> pin.bit) & 1) != 0) != pin.inverted;
}

std::string isoTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto milliseconds = floor<std::chrono::milliseconds>(when.time_since_epoch());
    const std::time_t seconds = std::time_t(floor<std::chrono::seconds>(milliseconds).count());
    std::tm utc{};
#ifdef _WIN32
    utc = *std::gmtime(&seconds); // gmtime_s is not in XP's msvcrt
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[80]; // room for any int the format may see
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  int(milliseconds.count() % 1000));
    return text;
}

Duration Pace::slack() const {
    return std::min<Duration>(interval_ / 2, std::chrono::milliseconds(2));
}

bool Pace::made(Clock::time_point madeAt) {
    if (interval_ <= Duration::zero()) {
        next_ = madeAt;
        return false;
    }
    const Clock::time_point due = next_;
    const bool late = madeAt >= console::after(due, interval_);
    const bool onGrid = madeAt <= console::after(due, slack());
    next_ = console::after(onGrid ? due : madeAt, interval_);
    return late;
}

Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    std::optional<Command> command;
    std::vector<std::string> operands;
    std::vector<const OptionRow*> given;
    for (std::size_t next = 0; next < arguments.size();) {
        const std::string& word = arguments[next++];
        if (!word.starts_with("-") || word.size() < 2) {
            if (!command) {
                command = commandNamed(word);
                if (!command) {
                    throw UsageError(translate("unknown command '%1'", shownWord(word)));
                }
            } else {
                operands.push_back(word);
            }
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionRow* row = optionNamed(name);
        if (!row) {
            throw UsageError(translate("unknown option '%1'", shownWord(name)));
        }
        for (const OptionRow* before : given) {
            if (before->option == row->option) {
                throw UsageError(translate("%1 is given twice: give it once", shownWord(name)));
            }
        }
        given.push_back(row);
        std::optional<std::string> value;
        if (equals != std::string::npos) {
            if (!row->takesValue) {
                throw UsageError(translate("%1 takes no value", row->name));
            }
            value = word.substr(equals + 1);
        } else if (row->takesValue) {
            if (next >= arguments.size()) {
                throw UsageError(translate("%1 needs a value", row->name));
            }
            value = arguments[next++];
        }
        switch (row->option) {
        case Option::Help:
        case Option::Version:
            break;
        case Option::Virtual:
            options.virtualPort = true;
            break;
        case Option::Reset:
            options.reset = true;
            break;
        case Option::Watch:
            options.watch = true;
            break;
        case Option::All:
            options.all = true;
            break;
        case Option::Time:
            options.time = true;
            break;
        case Option::Every:
            options.every = durationFrom(*value);
            options.everyGiven = true;
            break;
        case Option::Timeout:
            options.timeout = durationFrom(*value);
            break;
        case Option::For:
            options.hold = durationFrom(*value);
            break;
        case Option::Repeat:
            options.repeat = *value == "forever" ? std::nullopt
                                                 : std::optional<std::uint64_t>(repeatFrom(*value));
            break;
        }
    }
    const auto wasGiven = [&](Option option) {
        return std::any_of(given.begin(), given.end(),
                           [&](const OptionRow* row) { return row->option == option; });
    };
    // Help and version win over anything else on the line.
    if (wasGiven(Option::Help)) {
        options.command = Command::Help;
        return options;
    }
    if (wasGiven(Option::Version)) {
        options.command = Command::Version;
        return options;
    }
    if (!command) {
        throw UsageError(translate("no command given"));
    }
    options.command = *command;
    const std::string name(nameOf(*command));
    for (const OptionRow* row : given) {
        if ((row->commands & (1u << unsigned(*command))) == 0) {
            throw UsageError(translate("%1 does not go with %2", row->name, name));
        }
    }
    if (*command == Command::Read && !options.watch && (options.everyGiven || options.all)) {
        throw UsageError(
            translate("%1 goes with read --watch only", options.all ? "--all" : "--every"));
    }

    switch (*command) {
    case Command::Write:
        if (operands.empty()) {
            throw UsageError(translate("write needs a value"));
        }
        for (const std::string& operand : operands) {
            options.values.push_back(byteFrom(operand));
        }
        break;
    case Command::Pulse:
        if (operands.size() != 1) {
            throw UsageError(translate("pulse takes one value"));
        }
        options.values.push_back(byteFrom(operands[0]));
        if (!wasGiven(Option::For)) {
            throw UsageError(translate("pulse needs --for and how long, as --for 5ms"));
        }
        break;
    case Command::Wait: {
        if (operands.size() != 2) {
            throw UsageError(translate("wait takes a pin and a level, as wait error low"));
        }
        options.pin = parsePin(operands[0]);
        if (!options.pin) {
            throw UsageError(translate("'%1' is no status pin: give 10, 11, 12, 13, 15, ack, "
                                       "busy, paper-out, select or error",
                                       shownWord(operands[0])));
        }
        const std::string level = lowered(operands[1]);
        if (level != "high" && level != "low") {
            throw UsageError(
                translate("'%1' is no level: give high or low", shownWord(operands[1])));
        }
        options.high = level == "high";
        break;
    }
    case Command::Read:
    case Command::Data:
        if (!operands.empty()) {
            throw UsageError(translate("%1 takes no value", name));
        }
        if (*command == Command::Read && options.watch && !options.everyGiven) {
            options.every = DefaultWatchInterval;
        }
        break;
    case Command::Help:
    case Command::Version:
        break;
    }
    return options;
}

std::string helpText() {
    return translate(R"(Usage: lptport COMMAND [OPTION...]
Drive the parallel port LPT1 from a shell or a script, through lptpanel's port
library: no root needed.

  lptport write VALUE...     write to the data lines; several values are a
                             sequence
      --every TIME           space the writes (100ms, 5ms, 30s, 1m, 0)
      --repeat N|forever     write the sequence N times (1)
  lptport read               print the status register once: 01111000 120
      --watch                a line whenever it changes, until Ctrl+C
      --every TIME           look this often (100ms)
      --all                  a line at every look
      --time                 an ISO 8601 time stamp first (UTC)
  lptport wait PIN high|low  wait until a status pin is at that level
                             PIN: 10 ack, 11 busy, 12 paper-out, 13 select,
                             15 error
      --timeout TIME         give up after TIME: exit status 124
  lptport pulse VALUE --for TIME
                             hold VALUE on the data lines, then put back what
                             they had
  lptport data               print the data register: 10100101 165
      --time                 an ISO 8601 time stamp first (UTC)

  --reset      write 0 at the end (write, pulse), also when ended by a signal
  --virtual    use lptpanel's virtual port (see lptsim)
  --help       show this help
  --version    show the version

VALUE: exactly eight binary digits (00000101), a number 0-255 without leading
zeros (5), or 0x00-0xFF (0x05).
TIME: a number and its unit, us, ms, s or m (250us, 1.5s), up to a week
(10080m).

Ctrl+C, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT end a command: a
pulse puts back what the lines had, --reset then writes 0, and otherwise the
data lines stay as they are. read --watch, write --repeat forever and wait
ride through a port that fails for a while: they say so on stderr, once, and
once when it answers again.

Exit status: 0 done, 1 the port or the output failed, 2 a wrong command line,
124 wait timed out, 130 wait ended by a signal.
)");
}

} // namespace lptport
