// SPDX-License-Identifier: MIT
// Form1's behaviour, without a toolkit: a recording view in place of the
// window, and the recording fake port library loaded by the real binding.
#include "behaviour/form1_behaviour.h"
#include "form/form1_table.h"
#include "port/port_library.h"
#include "tests/fakes/fake_port.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "text/windows_text.h"

#include <windows.h>
#endif

#include <array>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using form::ControlId;

namespace {

using Writes = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
using Events = std::vector<std::string>;

#ifdef _WIN32
// The fake io.dll, copied beside this program by the build.
std::string fakePortPath() {
    wchar_t path[MAX_PATH];
    // The buffer's first characters, as many as the call says it wrote, become the string.
    // Everything after the last backslash is then replaced by the fake's name: "C:\b\test.exe"
    // gives "C:\b\io.dll".
    std::wstring program(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return lptio::utf8FromWide(program.substr(0, program.find_last_of(L'\\') + 1) + L"io.dll");
}
const std::string MissingLibrary = "no_such_io.dll";
#else
std::string fakePortPath() {
    return FAKE_PORT_PATH;
}
const std::string MissingLibrary = "/nonexistent/libio.so";
#endif

// The tests' texts are ASCII, which is all this keeps.
std::string ascii(std::u16string_view text) {
    // Works on UTF-16 units, not characters: a character outside ASCII shows as one question mark,
    // or as two if it takes a surrogate pair.
    std::string shown;
    for (const char16_t unit : text) {
        shown += unit < 0x80 ? char(unit) : '?';
    }
    return shown;
}

// A window that starts as the control table says and records what the core asks of it.
class RecordingView : public behaviour::Form1View {
public:
    // The captions go straight into the array, without an event, so a new view holds the table's
    // texts and its record is still empty.
    RecordingView() {
        for (const form::Control& control : form::Form1Controls) {
            texts_[form::indexOf(control.id)] = control.caption;
        }
    }

    // What a user typed, or a box showed, before the core acts.
    void holds(ControlId control, std::u16string text) {
        // Unlike setText, this records nothing and doesn't trigger the failure hook: it is the
        // user's side of the window, not a request from the core.
        texts_[form::indexOf(control)] = std::move(text);
    }

    std::u16string text(ControlId control) const override { return texts_[form::indexOf(control)]; }
    void setText(ControlId control, std::u16string_view text) override {
        // Runs before the text is stored or the event recorded. When the hook throws, the box
        // keeps its old text and no "set" line appears in the events.
        if (failOnSetText) {
            failOnSetText();
        }
        texts_[form::indexOf(control)] = text;
        // The text follows a space even when it is empty, so clearing a box is recorded as "set
        // Text2 " with the trailing space the expectations have.
        events.push_back("set " + std::string(form::control(control).name) + " " + ascii(text));
    }
    void setNote(ControlId box, const std::string& note) override {
        events.push_back("note " + std::string(form::control(box).name) + " " + note);
    }
    void stopTimer() override { events.push_back("stop timer"); }
    void entryEditsDone() override { events.push_back("entry edits done"); }
    void reportFailure(const std::string& message) override {
        events.push_back("report " + message);
    }
    void end(int exitStatus) override { events.push_back("end " + std::to_string(exitStatus)); }

    Events events;
    // Empty unless a test assigns it; an empty std::function tests as false, so ordinary tests
    // pass straight through setText.
    std::function<void()> failOnSetText;

private:
    std::array<std::u16string, form::Form1Controls.size()> texts_;
};

// The core on a port library, with its view and its status-read log recorded.
struct Program {
    explicit Program(const std::string& libraryPath = fakePortPath()) : library(libraryPath) {}

    std::string shown(ControlId control) const { return ascii(view.text(control)); }
    // Every event since the last call.
    Events events() { return std::exchange(view.events, {}); }

    port::PortLibrary library;
    RecordingView view;
    std::vector<std::string> logged;
    behaviour::Form1Behaviour form{view, library,
                                   [this](const std::string& line) { logged.push_back(line); }};
};

// The base of the test groups below. The fake's record and its queued answers are inspected
// through fake_, while the core reaches the same fake through its own binding.
class Form1Behaviour : public testing::Test {
protected:
    // Starts each test from a fake without earlier calls, failures or queued reads, since the
    // loaded module can outlive a single test.
    void SetUp() override { fake_.reset(); }

    // After the end, nothing the window could still deliver reaches the port or the view.
    void expectNothingRunsAfterTheEnd(Program& program) {
        // The calls made before the end are counted, not assumed to be none: after a reset there
        // is already one write. Only an increase would be a failure.
        const std::size_t calls = fake_.calls().size();
        // A nonzero entry, so that a write that did get through would also change Label5 and show
        // up in the events.
        program.view.holds(ControlId::Text1, u"11111111");
        program.form.command1Click();
        for (int tick = 0; tick < 3; ++tick) {
            program.form.timer1Timer();
        }
        program.form.command2Click();
        program.form.closeBox();
        program.form.load();
        EXPECT_EQ(fake_.calls().size(), calls);
        EXPECT_EQ(program.events(), Events{});
        EXPECT_TRUE(program.form.ended());
    }

    // Loaded before any binding, so that the binding finds the same module.
    FakePort fake_{fakePortPath()};
};

} // namespace

TEST_F(Form1Behaviour, LoadShowsTheTableTextsAndTouchesNoPort) {
    Program program;
    // The stale texts differ from the captions, which forces load to set all four. Without them
    // the first call would record nothing, as the second one does.
    for (const ControlId box : {ControlId::Text1, ControlId::Text2, ControlId::Text3}) {
        program.view.holds(box, u"stale");
    }
    program.view.holds(ControlId::Label5, u"stale");
    program.form.load();
    EXPECT_EQ(program.events(), (Events{"set Text1 ", "set Text2 ", "set Text3 ",
                                        "set Label5 Esperando una Entrada"}));
    // A window made from the table already shows them: nothing to set.
    program.form.load();
    EXPECT_EQ(program.events(), Events{});
    EXPECT_TRUE(fake_.calls().empty());
}

namespace {
// One entry and the byte it should write. The byte is an int so that it prints as a number; a
// std::uint8_t would print as a character.
struct Write {
    const char16_t* entry;
    int byte;
};
// GoogleTest finds this overload by the argument's type and uses it to describe the row in its
// output. Without it the struct would be printed as raw bytes.
void PrintTo(const Write& write, std::ostream* out) {
    *out << '"' << ascii(write.entry) << "\" -> " << write.byte;
}
class Form1BehaviourWrite : public Form1Behaviour, public testing::WithParamInterface<Write> {};
} // namespace

TEST_P(Form1BehaviourWrite, WritesTheEntrysByteAndShowsItInLabel5) {
    Program program;
    program.view.holds(ControlId::Text1, GetParam().entry);
    program.form.command1Click();
    // Exactly one write is expected, to port 888. For "x1" the x counts as a zero in the highest
    // position and the 1 stands in the next, so the byte is 64, and Label5 is then set to "64".
    EXPECT_EQ(fake_.writes(), (Writes{{888, std::uint8_t(GetParam().byte)}}));
    EXPECT_EQ(program.events(),
              (Events{"set Label5 " + std::to_string(GetParam().byte), "entry edits done"}));
    EXPECT_EQ(program.view.text(ControlId::Text1), GetParam().entry);
    // The same entry again writes again; Label5 already shows its value.
    program.form.command1Click();
    // The fake keeps its writes for the whole test, so the count is 2 here, while the events were
    // emptied by the check above.
    EXPECT_EQ(fake_.writes().size(), 2u);
    EXPECT_EQ(program.events(), Events{"entry edits done"});
    EXPECT_FALSE(program.form.ended());
}

INSTANTIATE_TEST_SUITE_P(Entries, Form1BehaviourWrite,
                         testing::Values(Write{u"00000010", 2}, Write{u"", 0},
                                         Write{u"11111111", 255}, Write{u"x1", 64}));

namespace {
// The two reads of one tick: a value, or -1 for a read that fails.
struct Tick {
    int first;
    int second;
    const char* binary;
    const char* decimal;
    bool failing;
};
void PrintTo(const Tick& tick, std::ostream* out) {
    *out << "reads " << tick.first << ", " << tick.second << " (-1 fails)";
}
class Form1BehaviourTick : public Form1Behaviour, public testing::WithParamInterface<Tick> {};

// Puts one answer in the fake's queue. Two calls in a row prepare one tick, the binary read first;
// swapping them would swap the boxes.
void queueRead(FakePort& fake, int read) {
    if (read < 0) {
        fake.queueFailure("read failed");
    } else {
        fake.queueStatus(std::uint8_t(read));
    }
}
} // namespace

TEST_P(Form1BehaviourTick, ShowsTheFirstReadInBinaryAndTheSecondInDecimal) {
    Program program;
    // Typed text in both boxes makes every row produce two "set" events, even where a failed read
    // leaves a box empty; a box already empty would not be set.
    program.view.holds(ControlId::Text2, u"typed");
    program.view.holds(ControlId::Text3, u"typed");
    queueRead(fake_, GetParam().first);
    queueRead(fake_, GetParam().second);
    program.form.timer1Timer();
    EXPECT_EQ(program.shown(ControlId::Text2), GetParam().binary);
    EXPECT_EQ(program.shown(ControlId::Text3), GetParam().decimal);
    EXPECT_TRUE(fake_.writes().empty());
    Events expected{std::string("set Text2 ") + GetParam().binary,
                    std::string("set Text3 ") + GetParam().decimal};
    if (GetParam().failing) {
        // Both boxes get the note even if only one read failed, and after both texts. Reads of -1
        // and 7 give "set Text2 ", "set Text3 7", then the two notes.
        expected.insert(expected.end(), {"note Text2 read failed", "note Text3 read failed"});
    }
    EXPECT_EQ(program.events(), expected);
}

INSTANTIATE_TEST_SUITE_P(Reads, Form1BehaviourTick,
                         testing::Values(Tick{120, 120, "01111000", "120", false},
                                         Tick{15, 240, "00001111", "240", false},
                                         Tick{-1, 7, "", "7", true},
                                         Tick{7, -1, "00000111", "", true},
                                         Tick{-1, -1, "", "", true}));

TEST_F(Form1Behaviour, ABoxWhoseTextStaysIsNotSetAgain) {
    Program program;
    // A standing status, answered to every read while nothing is queued. Both reads of the tick
    // see 9: "00001001" in binary and "9" in decimal.
    fake_.setStatus(9);
    program.form.timer1Timer();
    EXPECT_EQ(program.events(), (Events{"set Text2 00001001", "set Text3 9"}));
    program.form.timer1Timer();
    program.form.timer1Timer();
    EXPECT_EQ(program.events(), Events{});
    // Only the decimal read differs.
    fake_.queueStatus(9);
    // Queued answers go before the standing status and are used up by the next tick: 9 for the
    // binary read, which changes nothing, and 10 for the decimal one. The tick after that reads 9
    // twice again.
    fake_.queueStatus(10);
    program.form.timer1Timer();
    EXPECT_EQ(program.events(), Events{"set Text3 10"});
    // A text typed into a box is replaced at the next tick, as ever.
    program.view.holds(ControlId::Text2, u"typed");
    program.form.timer1Timer();
    EXPECT_EQ(program.events(), (Events{"set Text2 00001001", "set Text3 9"}));
    // Five ticks with two reads each: a box that is not set again has still been read.
    EXPECT_EQ(fake_.readCount(), 10u);
}

namespace {
// Each tick: "ok", "fail N" (every call fails with "port busy N"), or
// "second fails" (only the decimal read fails).
struct LogCase {
    std::vector<std::string> ticks;
    std::vector<std::string> logged;
    std::vector<std::string> notes; // each as both read boxes are given it
};
void PrintTo(const LogCase& log, std::ostream* out) {
    for (const std::string& tick : log.ticks) {
        *out << '[' << tick << ']';
    }
}
class Form1BehaviourLog : public Form1Behaviour, public testing::WithParamInterface<LogCase> {};

const std::string Fails = "lptpanel: reading the status lines fails: ";
const std::string Works = "lptpanel: reading the status lines works again";
} // namespace

TEST_P(Form1BehaviourLog, SaysOnceWhenReadsFailAndOnceWhenTheyWorkAgain) {
    Program program;
    for (const std::string& tick : GetParam().ticks) {
        // Finding "fail " at position 0 is a prefix test. The five characters are then cut off, so
        // "fail 2" makes each call fail with "port busy 2".
        if (tick.rfind("fail ", 0) == 0) {
            fake_.fail(("port busy " + tick.substr(5)).c_str());
        } else if (tick == "second fails") {
            // The first read of the tick succeeds and only the second fails, which shows that one
            // failed read is enough for the tick to count as failing.
            fake_.queueStatus(1);
            fake_.queueFailure("the decimal read failed");
        }
        program.form.timer1Timer();
        // Takes the failure back after each tick, so an "ok" tick needs no branch of its own. In
        // "ok, fail 1, fail 1, fail 2, ok, ok" the log gets two lines, but the notes change three
        // times: to the first reason, to the second, and to empty.
        fake_.fail(nullptr);
    }
    EXPECT_EQ(program.logged, GetParam().logged);
    Events notes;
    // Only the notes are kept, as the "set" events are covered by the tests above; the order among
    // the notes still counts.
    for (const std::string& event : program.events()) {
        if (event.starts_with("note ")) {
            notes.push_back(event);
        }
    }
    Events expected;
    for (const std::string& note : GetParam().notes) {
        expected.insert(expected.end(), {"note Text2 " + note, "note Text3 " + note});
    }
    EXPECT_EQ(notes, expected);
    EXPECT_FALSE(program.form.ended());
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, Form1BehaviourLog,
    testing::Values(LogCase{{"ok", "ok"}, {}, {}},
                    // The note follows the reason; the log says only the first.
                    LogCase{{"ok", "fail 1", "fail 1", "fail 2", "ok", "ok"},
                            {Fails + "port busy 1", Works},
                            {"port busy 1", "port busy 2", ""}},
                    LogCase{{"fail 1", "fail 1"}, {Fails + "port busy 1"}, {"port busy 1"}},
                    LogCase{{"second fails", "second fails", "ok"},
                            {Fails + "the decimal read failed", Works},
                            {"the decimal read failed", ""}},
                    LogCase{{"fail 1", "ok", "fail 2", "ok"},
                            {Fails + "port busy 1", Works, Fails + "port busy 2", Works},
                            {"port busy 1", "", "port busy 2", ""}}));

TEST_F(Form1Behaviour, WithoutALibraryTicksShowNothingKeepTryingAndSayItOnce) {
    Program program(MissingLibrary);
    // Typed text in Text2 but none in Text3: the first tick has to clear one and leaves the other
    // alone, which is why the expected events have a single "set".
    program.view.holds(ControlId::Text2, u"typed");
    for (int tick = 0; tick < 3; ++tick) {
        program.form.timer1Timer();
        EXPECT_EQ(program.shown(ControlId::Text2), "");
        EXPECT_EQ(program.shown(ControlId::Text3), "");
    }
    ASSERT_EQ(program.logged.size(), 1u);
    EXPECT_EQ(
        program.logged.front().rfind(Fails + "Cannot reach the parallel port: the port library", 0),
        0u)
        << program.logged.front();
    // The boxes carry the same reason, cure included, set once.
    const std::string reason = program.logged.front().substr(Fails.size());
    EXPECT_EQ(program.events(),
              (Events{"set Text2 ", "note Text2 " + reason, "note Text3 " + reason}));
    EXPECT_FALSE(program.form.ended());
}

TEST_F(Form1Behaviour, ResetAndExitWritesZeroThenEnds) {
    Program program;
    program.form.command2Click();
    // The reset is an ordinary write of 0 to the port that entries go to, and a successful one
    // ends with status 0.
    EXPECT_EQ(fake_.writes(), (Writes{{888, 0}}));
    EXPECT_EQ(program.events(), (Events{"stop timer", "end 0"}));
    expectNothingRunsAfterTheEnd(program);
}

TEST_F(Form1Behaviour, CloseBoxEndsWithoutTouchingThePort) {
    Program program;
    program.form.closeBox();
    EXPECT_TRUE(fake_.calls().empty());
    EXPECT_EQ(program.events(), (Events{"stop timer", "end 0"}));
    expectNothingRunsAfterTheEnd(program);
}

namespace {
// One way for a button to fail. Without the library the message comes from the binding that
// couldn't load it; with it, the fake is told to fail with that same text.
struct Failing {
    const char* name;
    bool withLibrary;
    ControlId button;
    const char* message; // what the report starts with
};
void PrintTo(const Failing& failing, std::ostream* out) {
    *out << failing.name;
}
class Form1BehaviourFailure : public Form1Behaviour, public testing::WithParamInterface<Failing> {};
} // namespace

TEST_P(Form1BehaviourFailure, IsReportedOnceThenTheProgramEndsWithStatus1) {
    Program program(GetParam().withLibrary ? fakePortPath() : MissingLibrary);
    fake_.fail(GetParam().message);
    program.view.holds(ControlId::Text1, u"11111111");
    if (GetParam().button == ControlId::Command1) {
        program.form.command1Click();
    } else {
        program.form.command2Click();
    }
    const Events events = program.events();
    // Stops the test here if the count is wrong, as the lines below index the three events.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "stop timer");
    EXPECT_EQ(events[1].rfind(std::string("report ") + GetParam().message, 0), 0u) << events[1];
    EXPECT_EQ(events[2], "end 1");
    // A failed write must not show its value: Label5 keeps the table's text and doesn't go to 255.
    EXPECT_EQ(program.shown(ControlId::Label5), "Esperando una Entrada");
    // The fake would accept calls again from here on, so an empty call list shows that the ended
    // program makes none, not that they fail. The failed call itself is not expected in the list
    // either.
    fake_.fail(nullptr);
    expectNothingRunsAfterTheEnd(program);
    EXPECT_TRUE(fake_.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, Form1BehaviourFailure,
    testing::Values(Failing{"write", true, ControlId::Command1,
                            "Cannot write: port busy: close the other program"},
                    Failing{"reset", true, ControlId::Command2,
                            "Cannot write: port busy: close the other program"},
                    Failing{"reset_without_library", false, ControlId::Command2,
                            "Cannot reach the parallel port: the port library"}),
    [](const testing::TestParamInfo<Failing>& info) { return std::string(info.param.name); });

namespace {
// One kind of exception and the text it is reported with. The function throws when the view is
// asked to set a text.
struct Thrown {
    const char* name;
    std::function<void()> raise;
    const char* report;
};
void PrintTo(const Thrown& thrown, std::ostream* out) {
    *out << thrown.name;
}
class Form1BehaviourThrown : public Form1Behaviour, public testing::WithParamInterface<Thrown> {};
} // namespace

// Whatever a handler throws ends in the one report.
TEST_P(Form1BehaviourThrown, EndsInTheOneReport) {
    Program program;
    program.view.failOnSetText = GetParam().raise;
    // A status of 1 makes Text2 go from empty to "00000001", so the tick does call setText and
    // reaches the hook. No "set" event is expected, because the throw comes first.
    fake_.setStatus(1);
    program.form.timer1Timer();
    EXPECT_EQ(program.events(),
              (Events{"stop timer", std::string("report ") + GetParam().report, "end 1"}));
    // With the hook removed, a text set after the end would be recorded as an event and fail the
    // check, where a throwing hook would hide it.
    program.view.failOnSetText = nullptr;
    expectNothingRunsAfterTheEnd(program);
}

// A standard exception is reported with its own message. An int has none, so it takes the fixed
// text for unknown kinds; both end with status 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Form1BehaviourThrown,
    testing::Values(Thrown{"standard", [] { throw std::runtime_error("the view broke"); },
                           "the view broke"},
                    Thrown{"unknown", [] { throw 42; },
                           "Unexpected failure of unknown kind: please report it"}),
    [](const testing::TestParamInfo<Thrown>& info) { return std::string(info.param.name); });
