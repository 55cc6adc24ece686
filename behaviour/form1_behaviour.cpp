// SPDX-License-Identifier: MIT
#include "behaviour/form1_behaviour.h"

#include "panels/decimal_text.h"
#include "panels/read_panel.h"
#include "panels/write_panel.h"
#include "port/port_library.h"
#include "port/registers.h"
#include "text/translate.h"

#include <exception>
#include <utility>

namespace behaviour {

std::string withVirtualPortAdvice(const std::string& message) {
    return lptio::translate("%1, or work on the virtual port instead by starting "
                            "'lptpanel-virtual' (or the menu entry's action \"On the Virtual "
                            "Port\")",
                            message);
}

using form::ControlId;

std::string currentFailureText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return lptio::translate("Unexpected failure of unknown kind: please report it");
    }
}

Form1Behaviour::Form1Behaviour(Form1View& view, port::PortLibrary& port,
                               panels::StatusReadLog::Sink log)
    : view_(view), port_(port), statusReadLog_(std::move(log)) {}

void Form1Behaviour::load() {
    run([this] {
        for (const ControlId id :
             {ControlId::Text1, ControlId::Text2, ControlId::Text3, ControlId::Label5}) {
            show(id, form::control(id).caption);
        }
    });
}

void Form1Behaviour::command1Click() {
    run([this] {
        const std::u16string snapshot = view_.text(ControlId::Text1);
        const std::uint8_t value = panels::runWritePanel(snapshot, port_);
        show(ControlId::Label5, panels::DecimalText(value));
        view_.entryEditsDone();
    });
}

void Form1Behaviour::command2Click() {
    run([this] {
        port_.PortOut(port::DataPort, 0);
        end(0);
    });
}

void Form1Behaviour::timer1Timer() {
    run([this] {
        const panels::StatusReading reading = panels::runReadPanel(port_);
        show(ControlId::Text2, reading.binary.value_or(u""));
        show(ControlId::Text3, reading.decimal.value_or(u""));
        statusReadLog_.observe(reading);
        const bool failing = !reading.binary || !reading.decimal;
        note(!failing                   ? std::string()
             : !reading.failure.empty() ? reading.failure
                                        : lptio::translate("no reason given"));
    });
}

void Form1Behaviour::closeBox() {
    run([this] { end(0); });
}

// The top-level error report: neither toolkit's event loop carries an
// exception, so every handler runs here.
template <typename Handler> void Form1Behaviour::run(Handler handler) {
    if (ended_) {
        return;
    }
    std::string failure;
    try {
        handler();
        return;
    } catch (...) {
        failure = currentFailureText();
    }
    ended_ = true;
    view_.stopTimer();
    view_.reportFailure(failure);
    view_.end(1);
}

void Form1Behaviour::show(ControlId control, std::u16string_view text) {
    if (view_.text(control) != text) {
        view_.setText(control, text);
    }
}

// A user who started the program from a menu sees no standard error: the
// boxes themselves say why they are empty, and say it only when it changes.
void Form1Behaviour::note(const std::string& text) {
    if (text != note_) {
        note_ = text;
        for (const ControlId box : {ControlId::Text2, ControlId::Text3}) {
            view_.setNote(box, text);
        }
    }
}

void Form1Behaviour::end(int exitStatus) {
    ended_ = true;
    view_.stopTimer();
    view_.end(exitStatus);
}

} // namespace behaviour
