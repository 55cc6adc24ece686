// SPDX-License-Identifier: MIT
#pragma once

#include "form/form1_table.h"

#include <string>
#include <string_view>

namespace behaviour {

// What the behaviour core asks of a window: a front end implements it over
// its toolkit's controls. Text is UTF-16, as the control table's.
class Form1View {
public:
    // The text a text box or label shows now.
    virtual std::u16string text(form::ControlId control) const = 0;
    virtual void setText(form::ControlId control, std::u16string_view text) = 0;
    // The note a read box carries beside its text, as its tooltip and its
    // accessible description (UTF-8); "" takes it away.
    virtual void setNote(form::ControlId box, const std::string& note) = 0;
    virtual void stopTimer() = 0;
    // A write took the entry's text: what its edits were kept for is done,
    // so a front end may drop their undo record.
    virtual void entryEditsDone() = 0;
    // Shows a failure that no handler dealt with (UTF-8) and returns once the
    // user has seen it.
    virtual void reportFailure(const std::string& message) = 0;
    // Closes the window and ends the program with exitStatus.
    virtual void end(int exitStatus) = 0;

protected:
    ~Form1View() = default;
};

} // namespace behaviour
