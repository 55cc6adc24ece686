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

using console::allOf;
using console::shownWord;
using console::valueOf;
using lptio::translate;

constexpr std::array<std::pair<std::string_view, Command>, 10> CommandNames{{
    {"write", Command::Write},
    {"read", Command::Read},
    {"wait", Command::Wait},
    {"pulse", Command::Pulse},
    {"data", Command::Data},
    {"control", Command::Control},
    {"set", Command::Set},
    {"clear", Command::Clear},
    {"toggle", Command::Toggle},
    {"trace", Command::Trace},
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

enum class Option {
    Help,
    Version,
    Virtual,
    Port,
    Address,
    Reset,
    Watch,
    All,
    Time,
    Format,
    Every,
    Timeout,
    For,
    Repeat,
    Output,
    Input
};

// Every option of the command line, once.
struct OptionRow {
    std::string_view name;
    Option option;
    bool takesValue;
    unsigned commands;
};

constexpr unsigned Shown = With({Command::Read, Command::Data, Command::Control});

constexpr std::array<OptionRow, 17> OptionTable{{
    {"--help", Option::Help, false, AnyCommand},
    {"-h", Option::Help, false, AnyCommand},
    {"--version", Option::Version, false, AnyCommand},
    {"--virtual", Option::Virtual, false, AnyCommand},
    {"--port", Option::Port, true, AnyCommand},
    {"--address", Option::Address, true, AnyCommand},
    {"--reset", Option::Reset, false, With({Command::Write, Command::Pulse})},
    {"--watch", Option::Watch, false, Shown},
    {"--all", Option::All, false, Shown},
    {"--time", Option::Time, false, Shown},
    {"--format", Option::Format, true, Shown},
    {"--every", Option::Every, true,
     With({Command::Write, Command::Read, Command::Data, Command::Control, Command::Trace})},
    {"--timeout", Option::Timeout, true, With({Command::Wait})},
    {"--for", Option::For, true, With({Command::Pulse, Command::Trace})},
    {"--output", Option::Output, true, With({Command::Trace})},
    {"--input", Option::Input, false, With({Command::Data})},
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

// --port: the N-th parallel port, 0 to 99.
int portNumberFrom(const std::string& word) {
    if (!word.empty() && word.size() <= 2 && allOf(word, "0123456789") &&
        (word == "0" || word[0] != '0')) {
        return int(valueOf(word, 10));
    }
    throw UsageError(translate("'%1' is no port number: give 0 for the first port, 1 for the "
                               "second, up to 99",
                               shownWord(word)));
}

// --address: a base address, 0x100-0xFFFD in hexadecimal (0x278) or decimal (632).
std::uint16_t addressFrom(const std::string& word) {
    std::optional<unsigned> value;
    if ((word.starts_with("0x") || word.starts_with("0X")) && word.size() >= 3 &&
        word.size() <= 6 && allOf(word.substr(2), "0123456789abcdefABCDEF")) {
        value = valueOf(std::string_view(word).substr(2), 16);
    } else if (word.size() <= 5 && allOf(word, "0123456789") && word[0] != '0') {
        value = valueOf(word, 10);
    }
    if (value && *value >= 0x100 && *value <= 0xFFFD) {
        return std::uint16_t(*value);
    }
    throw UsageError(translate("'%1' is no base address of a port: give its data register's "
                               "address, 0x100 to 0xFFFD, as 0x278 or 0xD010",
                               shownWord(word)));
}

Format formatFrom(const std::string& word) {
    if (word == "bits") {
        return Format::Bits;
    }
    if (word == "names") {
        return Format::Names;
    }
    if (word == "json") {
        return Format::Json;
    }
    throw UsageError(translate("'%1' is no format: give bits, names or json", shownWord(word)));
}

Line driven(const std::string& word) {
    const std::optional<Line> line = console::lineNamed(word);
    if (!line) {
        throw UsageError(console::notALine(word));
    }
    if (!line->driven()) {
        throw UsageError(console::notDriven(*line));
    }
    return *line;
}

} // namespace

std::string lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
    }
    return lower;
}

int shownRegister(Command command) {
    return command == Command::Data      ? lptio::lpt::DataOffset
           : command == Command::Control ? lptio::lpt::ControlOffset
                                         : lptio::lpt::StatusOffset;
}

std::string registerLine(const Options& options, int offset, std::uint8_t value,
                         std::optional<std::uint8_t> before,
                         std::chrono::system_clock::time_point when) {
    if (options.format == Format::Json) {
        std::string line = "{\"time\":\"" + isoTime(when) + "\",\"register\":\"";
        line.append(console::registerName(offset));
        line += "\",\"value\":" + std::to_string(value) + ",\"lines\":{";
        const char* separator = "";
        for (const Line& each : console::linesOf(offset)) {
            line += separator;
            line += '"';
            line.append(each.name);
            line += each.highIn(value) ? "\":1" : "\":0";
            separator = ",";
        }
        line += "},\"changed\":[";
        separator = "";
        if (before) {
            for (const std::string_view name : console::changedLines(offset, *before, value)) {
                line += separator;
                line += '"';
                line.append(name);
                line += '"';
                separator = ",";
            }
        }
        return line + "]}";
    }
    const std::string stamp = options.time ? isoTime(when) + " " : std::string();
    return stamp + (options.format == Format::Names ? console::namedLevels(offset, value)
                                                    : console::bitsAndDecimal(value));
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
        case Option::Port:
            options.portNumber = portNumberFrom(*value);
            break;
        case Option::Address:
            options.address = addressFrom(*value);
            break;
        case Option::Format:
            options.format = formatFrom(*value);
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
        case Option::Input:
            options.input = true;
            break;
        case Option::Output:
            if (value->empty()) {
                throw UsageError(translate("--output needs a file, or - for standard output"));
            }
            options.output = *value;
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
    const bool shows = (Shown & (1u << unsigned(*command))) != 0;
    if (shows && !options.watch && (options.everyGiven || options.all)) {
        throw UsageError(translate("%1 goes with --watch only", options.all ? "--all" : "--every"));
    }
    if (options.portNumber && options.address) {
        throw UsageError(translate("--port and --address name the port twice: give one"));
    }
    if (options.virtualPort && ((options.portNumber && *options.portNumber != 0) ||
                                (options.address && *options.address != lptio::lpt::Base))) {
        throw UsageError(translate("the virtual port is the first port only, at 0x378: leave "
                                   "--port and --address out with --virtual"));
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
            throw UsageError(translate("pulse takes one value or one line"));
        }
        // A byte for the data lines; else one line, pulsed to its other level.
        if (const auto value = console::parseByte(operands[0])) {
            options.values.push_back(*value);
        } else if (console::lineNamed(operands[0])) {
            options.lines.push_back(driven(operands[0]));
        } else {
            throw UsageError(console::notAByte(operands[0]));
        }
        if (!wasGiven(Option::For)) {
            throw UsageError(translate("pulse needs --for and how long, as --for 5ms"));
        }
        break;
    case Command::Set:
    case Command::Clear:
    case Command::Toggle:
        if (operands.empty()) {
            throw UsageError(translate("%1 needs a line, as %1 D0 or %1 strobe", name));
        }
        for (const std::string& operand : operands) {
            options.lines.push_back(driven(operand));
        }
        break;
    case Command::Wait: {
        // wait LINE high|low|change, or wait change: any line of the port.
        if (operands.size() == 1 && lowered(operands[0]) == "change") {
            options.until = Until::Change;
            break;
        }
        if (operands.size() != 2) {
            throw UsageError(
                translate("wait takes a line and a level, as wait error low, or change"));
        }
        const std::optional<Line> line = console::lineNamed(operands[0]);
        if (!line) {
            throw UsageError(console::notALine(operands[0]));
        }
        options.lines.push_back(*line);
        const std::string level = lowered(operands[1]);
        if (level != "high" && level != "low" && level != "change") {
            throw UsageError(
                translate("'%1' is no level: give high, low or change", shownWord(operands[1])));
        }
        options.until = level == "high" ? Until::High : level == "low" ? Until::Low : Until::Change;
        break;
    }
    case Command::Read:
    case Command::Data:
    case Command::Control:
        if (!operands.empty()) {
            throw UsageError(translate("%1 takes no value", name));
        }
        if (options.watch && !options.everyGiven) {
            options.every = DefaultWatchInterval;
        }
        if (options.watch && options.every < ShortestWatchInterval) {
            throw UsageError(translate("--every is below 1ms, the shortest time between two looks "
                                       "of a watch: give 1ms or more"));
        }
        break;
    case Command::Trace:
        if (!operands.empty()) {
            throw UsageError(translate("%1 takes no value", name));
        }
        if (!options.everyGiven) {
            options.every = DefaultTraceInterval;
        }
        if (options.every < ShortestWatchInterval) {
            throw UsageError(translate("--every is below 1ms, the shortest time between two looks "
                                       "of a watch: give 1ms or more"));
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
Drive a parallel port from a shell or a script, through lptpanel's port
library: no root needed.

  lptport write VALUE...     write to the data lines; several values are a
                             sequence
      --every TIME           space the writes (100ms, 5ms, 30s, 1m, 0)
      --repeat N|forever     write the sequence N times (1)
  lptport set LINE...        drive the lines high, the others as they are
  lptport clear LINE...      drive the lines low, the others as they are
  lptport toggle LINE...     drive each line to its other level
  lptport pulse VALUE|LINE --for TIME
                             hold VALUE on the data lines, or LINE at its
                             other level, then put back what they had
  lptport read               print the status register: 01111000 120
  lptport data               print the data register: 10100101 165
      --input                the data lines as inputs: what a circuit drives
                             on them (a bidirectional port), then outputs again
  lptport control            print the control register: 00001100 12
      --watch                the register now, then a line whenever a line
                             changes, until Ctrl+C
      --every TIME           look this often while watching (100ms; 1ms or
                             more)
      --all                  a line at every look
      --format bits|names|json
                             01111000 120, ERROR=1 SELECT=1 ..., or one JSON
                             object a line
      --time                 an ISO 8601 time stamp first (UTC)
  lptport wait LINE high|low|change
                             wait until a line is at that level, or changes
  lptport wait change        wait until any line of the port changes
      --timeout TIME         give up after TIME: exit status 124
  lptport trace              record every line as a value change dump (VCD)
                             for PulseView, sigrok-cli or GTKWave
      --output FILE          into FILE (- for standard output, the default)
      --for TIME             for TIME, else until Ctrl+C
      --every TIME           look this often (1ms; 1ms or more)

  --port N     the N-th parallel port: 0, the first, unless given
  --address A  the port whose data register is at A (0x278, 0xD010)
  --reset      write 0 at the end (write, pulse), also when ended by a signal
  --virtual    use lptpanel's virtual port (see lptsim)
  --help       show this help
  --version    show the version

LINE: D0-D7 (pins 2-9); ERROR, SELECT, PAPER-OUT, ACK, BUSY (status inputs,
pins 15, 13, 12, 10, 11); STROBE, AUTOFEED, INIT, SELECT-IN (control lines,
pins 1, 14, 16, 17); in any case, or by the pin's number. A line is high at
about 5 V on its pin, whatever its register shows: the port inverts BUSY,
STROBE, AUTOFEED and SELECT-IN.
VALUE: exactly eight binary digits (00000101), a number 0-255 without leading
zeros (5), or 0x00-0xFF (0x05).
TIME: a number and its unit, us, ms, s or m (250us, 1.5s), up to a week
(10080m).

Ctrl+C, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT end a command: a
pulse puts back what the lines had, --reset then writes 0, and otherwise the
lines stay as they are. A watch, write --repeat forever and wait ride through
a port that fails for a while: they say so on stderr, once, and once when it
answers again.

Exit status: 0 done, 1 the port or the output failed, 2 a wrong command line,
124 wait timed out, 130 wait ended by a signal.
)");
}

} // namespace lptport
