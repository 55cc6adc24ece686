// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The program's one window as data: every front end builds its window from
// this table, and the tests compare each window against it.
namespace form {

enum class ControlKind { PushButton, GroupFrame, Label, TextBox };

enum class Alignment { None, Left, Right, Centre };

// Form1's controls, in the table's order: the code names a control by its id,
// so that a misspelt control is a compile error, not a failed lookup.
enum class ControlId {
    Command2,
    Frame2,
    Text3,
    Text2,
    Label3,
    Label2,
    Text1,
    Command1,
    Frame1,
    Label5,
    Label4,
    Label1,
};

// A rectangle in twips (1/1440 inch), measured from the top-left corner of
// the parent: the window's client area, or the outer rectangle of a frame.
struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

struct Control {
    ControlId id;
    std::string_view name; // the control's object name
    ControlKind kind;
    std::optional<ControlId> parent; // its frame; none for the window's own controls
    std::u16string_view caption;     // shown from start-up; "&" marks a button's access key
    TwipsRect twips;
    int tabIndex;                     // focus order among the controls that take focus
    Alignment alignment;              // labels only
    bool wordWrap;                    // a label whose text takes more than one line
    std::optional<ControlId> heading; // a text box's label, which names it
};

struct Window {
    std::string_view name;
    std::u16string_view caption;
    int clientWidthTwips;
    int clientHeightTwips;
    int timerPeriodMs; // the status poll, running from start-up
    std::string_view timerName;
};

inline constexpr Window Form1{"Form1", u"Form1", 6465, 2685, 100, "Timer1"};

// In stacking order from the top: a control listed earlier lies above the
// ones after it where they overlap. Text1 and Command1 belong to the window,
// not to Frame1, and lie above the frame inside its rectangle.
//
// Each control: id and name, kind, parent, caption; then twips, tab index,
// alignment, word wrap, heading.
// An id and the name it stands for, written once.
#define LPTPANEL_CONTROL(id) ControlId::id, #id
// clang-format off
inline constexpr std::array<Control, 12> Form1Controls{{
    {LPTPANEL_CONTROL(Command2), ControlKind::PushButton, {},  u"&Salir y reestablecer a 0 LPT1",
        {3105, 1845, 3165, 510}, 11, Alignment::None,   false, {}},
    {LPTPANEL_CONTROL(Frame2),   ControlKind::GroupFrame, {},  u"Lectura del Puerto",
        {2970, 45, 3435, 1095},  4,  Alignment::None,   false, {}},
    {LPTPANEL_CONTROL(Text3),    ControlKind::TextBox,    ControlId::Frame2, u"",
        {765, 675, 555, 285},    8,  Alignment::None,   false, ControlId::Label3},
    {LPTPANEL_CONTROL(Text2),    ControlKind::TextBox,    ControlId::Frame2, u"",
        {765, 315, 1950, 285},   5,  Alignment::None,   false, ControlId::Label2},
    {LPTPANEL_CONTROL(Label3),   ControlKind::Label,      ControlId::Frame2, u"Decimal",
        {45, 675, 645, 240},     7,  Alignment::Right,  false, {}},
    {LPTPANEL_CONTROL(Label2),   ControlKind::Label,      ControlId::Frame2, u"Binario",
        {90, 360, 600, 240},     6,  Alignment::Right,  false, {}},
    {LPTPANEL_CONTROL(Text1),    ControlKind::TextBox,    {},  u"",
        {315, 855, 2445, 330},   1,  Alignment::None,   false, ControlId::Label1},
    {LPTPANEL_CONTROL(Command1), ControlKind::PushButton, {},  u"&Escribir",
        {270, 1845, 2445, 510},  0,  Alignment::None,   false, {}},
    {LPTPANEL_CONTROL(Frame1),   ControlKind::GroupFrame, {},  u"Escribir en el Puerto",
        {45, 45, 2850, 2580},    2,  Alignment::None,   false, {}},
    {LPTPANEL_CONTROL(Label5),   ControlKind::Label,      ControlId::Frame1, u"Esperando una Entrada",
        {225, 1530, 2535, 240},  10, Alignment::Left,   false, {}},
    {LPTPANEL_CONTROL(Label4),   ControlKind::Label,      ControlId::Frame1, u"Decimal",
        {270, 1170, 2445, 240},  9,  Alignment::Centre, false, {}},
    {LPTPANEL_CONTROL(Label1),   ControlKind::Label,      ControlId::Frame1, u"Escibe un número de 8 Bits. Ej. 00000010",
        {270, 405, 2445, 375},   3,  Alignment::Centre, true,  {}},
}};
// clang-format on
#undef LPTPANEL_CONTROL

constexpr std::size_t indexOf(ControlId id) {
    return static_cast<std::size_t>(id);
}

// The ids follow the table row by row, so an id indexes the table.
constexpr bool idsFollowTheTable() {
    for (std::size_t i = 0; i < Form1Controls.size(); ++i) {
        if (indexOf(Form1Controls[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(idsFollowTheTable(), "ControlId lists Form1's controls in the table's order");

constexpr const Control& control(ControlId id) {
    return Form1Controls[indexOf(id)];
}

// The object name of a control's parent: its frame's, or the window's.
constexpr std::string_view parentName(const Control& control) {
    return control.parent ? form::control(*control.parent).name : Form1.name;
}

// The control of this object name, for tests that find controls as a user's
// tools do; the program itself names them by ControlId.
const Control& control(std::string_view name);

// Whether the user can move the focus to a control of this kind.
constexpr bool takesFocus(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::TextBox;
}

// The controls that take focus, in tab-index order: where Tab moves next.
std::vector<const Control*> tabOrder();

} // namespace form
