// SPDX-License-Identifier: MIT
#pragma once

#include "app/windows/noted_accessible.h"
#include "behaviour/form1_behaviour.h"
#include "form/form1_table.h"

#include <windows.h>

#include <array>
#include <optional>
#include <vector>

namespace port {
class PortLibrary;
}

// The program's one window, rendered from the control table with native
// controls: the write panel on the left, the read panel on the right, the
// reset-and-exit button, and the timer that polls the status lines. What
// each does is the behaviour core's.
class Form1Window : private behaviour::Form1View {
public:
    // Control ids: the table's index from here, clear of IDOK and IDCANCEL,
    // which the dialog manager sends for Enter and Esc.
    static constexpr int FirstControlId = 100;
    static constexpr int controlId(form::ControlId id) {
        return FirstControlId + static_cast<int>(form::indexOf(id));
    }
    // The id of the control of this object name, for tests that find
    // controls from outside.
    static int controlId(std::string_view name);

    // The most characters a text box takes, typed, pasted or set from another
    // program: the system's edit control slows down with the square of its
    // text's length (under Wine a keystroke takes 0.6 s at 32,000 characters),
    // and only the entry's first eight count.
    static constexpr int TextLimit = 4096;

    Form1Window(HINSTANCE instance, port::PortLibrary& port);
    ~Form1Window();
    Form1Window(const Form1Window&) = delete;
    Form1Window& operator=(const Form1Window&) = delete;

    // Shows the window and serves its events until the program ends; gives
    // the exit status.
    int run(int show);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The text boxes' own procedure, before the edit control's.
    static LRESULT CALLBACK textBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    struct Layout {
        HFONT font;
        double scale;
        int dpi;
    };
    static Layout layoutAt(int dpi);
    static RECT placeOf(const form::Control& control, const Layout& layout);
    static SIZE windowSize(const Layout& layout);

    void createControls(const Layout& layout);
    void createNotes();
    void wrapNotesAt(int dpi);
    bool pressAccessKey(WPARAM character);
    void placeControls(int dpi, const RECT* suggested);
    // Top first.
    static std::vector<const form::Control*> stackingOrder();

    void formLoad();

    HWND control(form::ControlId id) const { return controls_[form::indexOf(id)]; }

    // The view the core drives.
    std::u16string text(form::ControlId control) const override;
    void setText(form::ControlId control, std::u16string_view text) override;
    void setNote(form::ControlId box, const std::string& note) override;
    void stopTimer() override;
    void entryEditsDone() override {} // an edit control's undo holds one step only
    void reportFailure(const std::string& message) override;
    void end(int exitStatus) override;

    HINSTANCE instance_;
    behaviour::Form1Behaviour behaviour_;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HWND focused_ = nullptr;
    std::array<HWND, form::Form1Controls.size()> controls_{};
    // The text each text box was last given, while it holds it.
    std::array<std::optional<std::u16string>, form::Form1Controls.size()> given_;
    // The read boxes' notes: a tooltip each, and their accessible descriptions;
    // none until the first note.
    HWND tooltip_ = nullptr;
    std::array<std::optional<NotedAccessible>, form::Form1Controls.size()> described_;
    int exitStatus_ = 0;
};
