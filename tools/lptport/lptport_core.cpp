// SPDX-License-Identifier: MIT
#include "tools/lptport/lptport_core.h"

#include "io/lpt_registers.h"
#include "text/printable_text.h"
#include "text/translate.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

namespace lptport {

namespace {

using lptio::printable;
using lptio::translate;

bool allOf(std::string_view text, std::string_view characters) {
    return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

unsigned long fromDigits(std::string_view digits, int base) {
    unsigned long value = 0;
    for (const char c : digits) {
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * base + unsigned(digit);
    }
    return value;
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

// The command line read word by word; an option's value is the next word or
// follows '=' in the same one.
class Words {
public:
    explicit Words(const std::vector<std::string>& words) : words_(words) {}
    bool done() const { return next_ >= words_.size(); }
    const std::string& take() { return words_[next_++]; }
    std::string valueOf(const std::string& option, std::optional<std::string>& inlineValue) {
        if (inlineValue) {
            return *std::exchange(inlineValue, std::nullopt);
        }
        if (done()) {
            throw UsageError(translate("%1 needs a value", option));
        }
        return take();
    }

private:
    const std::vector<std::string>& words_;
    std::size_t next_ = 0;
};

std::optional<Command> commandNamed(const std::string& word) {
    static constexpr std::array<std::pair<std::string_view, Command>, 5> names{{
        {"write", Command::Write},
        {"read", Command::Read},
        {"wait", Command::Wait},
        {"pulse", Command::Pulse},
        {"data", Command::Data},
    }};
    for (const auto& [name, command] : names) {
        if (word == name) {
            return command;
        }
    }
    return std::nullopt;
}

std::uint8_t byteFrom(const std::string& word) {
    if (const auto value = parseValue(word)) {
        return *value;
    }
    throw UsageError(
        translate("'%1' is no byte: give eight binary digits, a number 0-255 or 0x00 to 0xFF",
                  printable(word)));
}

Duration durationFrom(const std::string& word) {
    if (const auto duration = parseDuration(word)) {
        return *duration;
    }
    throw UsageError(translate("'%1' is no duration: give a number and its unit, as 100ms, 30s "
                               "or 1m",
                               printable(word)));
}

// Which options each command takes.
struct Allowed {
    bool every, repeat, watch, time, timeout, hold, reset;
};

Allowed allowedFor(Command command) {
    switch (command) {
    case Command::Write:
        return {true, true, false, false, false, false, true};
    case Command::Read:
        return {true, false, true, true, false, false, false};
    case Command::Wait:
        return {false, false, false, false, true, false, false};
    case Command::Pulse:
        return {false, false, false, false, false, true, true};
    case Command::Data:
        return {false, false, false, true, false, false, false};
    default:
        return {};
    }
}

} // namespace

std::optional<std::uint8_t> parseValue(std::string_view text) {
    if (text.size() == 8 && allOf(text, "01")) {
        return std::uint8_t(fromDigits(text, 2));
    }
    if ((text.starts_with("0x") || text.starts_with("0X")) && text.size() <= 4 &&
        allOf(text.substr(2), "0123456789abcdefABCDEF")) {
        return std::uint8_t(fromDigits(text.substr(2), 16));
    }
    if (text.size() <= 3 && allOf(text, "0123456789")) {
        const unsigned long value = fromDigits(text, 10);
        return value <= 255 ? std::optional<std::uint8_t>(std::uint8_t(value)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<Duration> parseDuration(std::string_view text) {
    if (text == "0") {
        return Duration::zero();
    }
    const std::size_t unitAt = text.find_first_not_of("0123456789.");
    if (unitAt == 0 || unitAt == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view number = text.substr(0, unitAt);
    const std::string_view unit = text.substr(unitAt);
    const std::size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    if (whole.empty() || whole.size() > 9 || fraction.size() > 9 ||
        fraction.find('.') != std::string_view::npos ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    std::int64_t scale = 0; // nanoseconds a unit
    if (unit == "us") {
        scale = 1000;
    } else if (unit == "ms") {
        scale = 1000 * 1000;
    } else if (unit == "s") {
        scale = 1000 * 1000 * 1000;
    } else if (unit == "m") {
        scale = std::int64_t(60) * 1000 * 1000 * 1000;
    } else {
        return std::nullopt;
    }
    std::int64_t nanoseconds = std::int64_t(fromDigits(whole, 10)) * scale;
    std::int64_t part = scale;
    for (const char digit : fraction) {
        part /= 10;
        nanoseconds += (digit - '0') * part;
    }
    return Duration(nanoseconds);
}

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

std::string formatByte(std::uint8_t value) {
    std::string text;
    for (int bit = 7; bit >= 0; --bit) {
        text += (value >> bit) & 1 ? '1' : '0';
    }
    return text + " " + std::to_string(value);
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

Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    std::optional<Command> command;
    std::vector<std::string> operands;
    bool help = false;
    bool version = false;
    bool holdGiven = false;
    std::vector<std::string> given; // the options, to check against the command
    Words words(arguments);
    while (!words.done()) {
        const std::string& word = words.take();
        if (!word.starts_with("-") || word == "-" || word.size() < 2) {
            if (!command) {
                command = commandNamed(word);
                if (!command) {
                    throw UsageError(translate("unknown command '%1'", printable(word)));
                }
            } else {
                operands.push_back(word);
            }
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string option = word.substr(0, equals);
        std::optional<std::string> inlineValue;
        if (equals != std::string::npos) {
            inlineValue = word.substr(equals + 1);
        }
        const bool takesValue = option == "--every" || option == "--repeat" ||
                                option == "--timeout" || option == "--for";
        if (inlineValue && !takesValue) {
            throw UsageError(translate("%1 takes no value", printable(option)));
        }
        if (option == "--help" || option == "-h") {
            help = true;
        } else if (option == "--version") {
            version = true;
        } else if (option == "--virtual") {
            options.virtualPort = true;
        } else if (option == "--reset") {
            options.reset = true;
        } else if (option == "--watch") {
            options.watch = true;
        } else if (option == "--all") {
            options.all = true;
        } else if (option == "--time") {
            options.time = true;
        } else if (option == "--every") {
            options.every = durationFrom(words.valueOf(option, inlineValue));
            options.everyGiven = true;
        } else if (option == "--timeout") {
            options.timeout = durationFrom(words.valueOf(option, inlineValue));
        } else if (option == "--for") {
            options.hold = durationFrom(words.valueOf(option, inlineValue));
            holdGiven = true;
        } else if (option == "--repeat") {
            const std::string count = words.valueOf(option, inlineValue);
            if (count == "forever") {
                options.repeat = std::nullopt;
            } else if (count.size() <= 9 && allOf(count, "0123456789") &&
                       fromDigits(count, 10) > 0) {
                options.repeat = fromDigits(count, 10);
            } else {
                throw UsageError(translate("'%1' is no repeat count: give a whole number from 1 "
                                           "up, or forever",
                                           printable(count)));
            }
        } else {
            throw UsageError(translate("unknown option '%1'", printable(option)));
        }
        given.push_back(option);
    }
    if (help) {
        options.command = Command::Help;
        return options;
    }
    if (version) {
        options.command = Command::Version;
        return options;
    }
    if (!command) {
        throw UsageError(translate("no command given"));
    }
    options.command = *command;
    const std::string name = [&] {
        for (const char* candidate : {"write", "read", "wait", "pulse", "data"}) {
            if (commandNamed(candidate) == command) {
                return std::string(candidate);
            }
        }
        return std::string();
    }();

    const Allowed allowed = allowedFor(*command);
    for (const std::string& option : given) {
        const bool fits =
            option == "--virtual" || (option == "--every" && allowed.every) ||
            (option == "--repeat" && allowed.repeat) ||
            ((option == "--watch" || option == "--all") && allowed.watch) ||
            (option == "--time" && allowed.time) || (option == "--timeout" && allowed.timeout) ||
            (option == "--for" && allowed.hold) || (option == "--reset" && allowed.reset);
        if (!fits) {
            throw UsageError(translate("%1 does not go with %2", option, name));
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
        if (!holdGiven) {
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
                                       printable(operands[0])));
        }
        const std::string level = lowered(operands[1]);
        if (level != "high" && level != "low") {
            throw UsageError(
                translate("'%1' is no level: give high or low", printable(operands[1])));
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
    default:
        break;
    }
    return options;
}

std::string helpText() {
    return translate(R"(Usage: lptport COMMAND [OPTION...]
Drive the parallel port LPT1 from a shell or a script, through lptpanel's port
library: no root needed.

  lptport write VALUE...     write to the data lines; several values are a
                             sequence. VALUE: eight binary digits (10100101),
                             0-255 or 0x00-0xFF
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
      --timeout TIME         give up after TIME: exit status 1
  lptport pulse VALUE --for TIME
                             hold VALUE on the data lines, then put back what
                             they had
  lptport data               print the data register: 10100101 165
      --time                 an ISO 8601 time stamp first (UTC)

  --reset      write 0 at the end (write, pulse), also on Ctrl+C
  --virtual    use lptpanel's virtual port (see lptsim)
  --help       show this help
  --version    show the version

Ctrl+C or SIGTERM end a command and leave the data lines as they are.
Exit status: 0 done, 1 the port failed or wait timed out, 2 a wrong command line.
)");
}

} // namespace lptport
