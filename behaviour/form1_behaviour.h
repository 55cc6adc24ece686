// SPDX-License-Identifier: MIT
#pragma once

#include "behaviour/form1_view.h"
#include "panels/status_read_log.h"

#include <string>
#include <string_view>

namespace port {
class PortLibrary;
}

namespace behaviour {

// A "no parallel port" failure with the window's way on: the same window on
// the virtual port (for port::PortLibrary, on Linux, where lptpanel-virtual is).
std::string withVirtualPortAdvice(const std::string& message);

// The sentence for the failure being handled: an exception's what(), or the
// unknown kind's message. Only inside a catch block.
std::string currentFailureText();

// What Form1 does, whatever draws it: the handlers of its events, each run
// inside the one top-level catch, which reports a failure and ends the
// program with status 1. Once the program is ending, no handler runs.
class Form1Behaviour {
public:
    Form1Behaviour(Form1View& view, port::PortLibrary& port,
                   panels::StatusReadLog::Sink log = panels::StatusReadLog::standardError());

    // Form Load: the entry, the read boxes and Label5 show their first texts.
    void load();
    // Escribir: the entry's pattern to the data register, its value in Label5.
    void command1Click();
    // Salir y reestablecer: every data line low, then the end.
    void command2Click();
    // The poll: the status register in Text2 and Text3. While reads fail, both
    // boxes carry the reason as their note, as the status-read log gives it.
    void timer1Timer();
    // The close box: the end, without touching the port.
    void closeBox();

    bool ended() const { return ended_; }

private:
    template <typename Handler> void run(Handler handler);
    // A box whose text has not changed is left alone: no repaint for it.
    void show(form::ControlId control, std::u16string_view text);
    void note(const std::string& text);
    void end(int exitStatus);

    Form1View& view_;
    port::PortLibrary& port_;
    panels::StatusReadLog statusReadLog_;
    std::string note_; // what the read boxes carry now
    bool ended_ = false;
};

} // namespace behaviour
