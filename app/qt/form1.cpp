// SPDX-License-Identifier: MIT
#include "app/qt/form1.h"

#include "app/qt/access_key_click.h"
#include "app/qt/entry_history.h"
#include "app/qt/focus_style.h"
#include "app/qt/text_fit.h"
#include "app/qt/utf16_text.h"
#include "form/form1_table.h"
#include "form/twips_grid.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <limits>
#include <utility>

namespace {

Qt::Alignment horizontal(form::Alignment alignment) {
    switch (alignment) {
    case form::Alignment::Right:
        return Qt::AlignRight;
    case form::Alignment::Centre:
        return Qt::AlignHCenter;
    case form::Alignment::Left:
    case form::Alignment::None:
        break;
    }
    return Qt::AlignLeft;
}

QWidget* makeWidget(const form::Control& control, QWidget* parent) {
    const QString caption = fromUtf16(control.caption);
    switch (control.kind) {
    case form::ControlKind::PushButton: {
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(false); // Enter presses no button
        button->setDefault(false);
        clickOnEveryAccessKeyPress(*button);
        return button;
    }
    case form::ControlKind::GroupFrame:
        return new QGroupBox(caption, parent);
    case form::ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setAlignment(horizontal(control.alignment) | Qt::AlignTop);
        label->setWordWrap(control.wordWrap);
        return label;
    }
    case form::ControlKind::TextBox: {
        // Any text of any length, kept exactly as typed or pasted.
        auto* box = new QLineEdit(caption, parent);
        box->setMaxLength(std::numeric_limits<int>::max());
        return box;
    }
    }
    return nullptr;
}

QRect toQRect(const form::PixelRect& pixels) {
    return {pixels.left, pixels.top, pixels.width, pixels.height};
}

} // namespace

using form::ControlId;

Form1::Form1(port::PortLibrary& port, ProgramEnding ending, QWidget* parent)
    : QWidget(parent), ending_(std::move(ending)), behaviour_(*this, port) {
    setObjectName(fromLatin1(form::Form1.name));
    setWindowTitle(fromUtf16(form::Form1.caption));
    createControls();
    showFocusAlways();
    stackControls();
    placeControls();
    chainTabOrder();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(fromLatin1(form::Form1.timerName));
    timer1_->setTimerType(Qt::PreciseTimer);
    timer1_->setInterval(form::Form1.timerPeriodMs);
    connect(timer1_, &QTimer::timeout, this, [this] { behaviour_.timer1Timer(); });
    connect(&find<QPushButton>(ControlId::Command1), &QPushButton::clicked, this,
            [this] { behaviour_.command1Click(); });
    connect(&find<QPushButton>(ControlId::Command2), &QPushButton::clicked, this,
            [this] { behaviour_.command2Click(); });
    behaviour_.load();
    timer1_->start();
}

// Frames first, so that every control's parent exists when it is made.
void Form1::createControls() {
    for (const bool frames : {true, false}) {
        for (const form::Control& control : form::Form1Controls) {
            if ((control.kind == form::ControlKind::GroupFrame) != frames) {
                continue;
            }
            QWidget* parent = control.parent ? &widget(*control.parent) : this;
            QWidget* made = makeWidget(control, parent);
            made->setObjectName(fromLatin1(control.name));
            controls_[form::indexOf(control.id)] = made;
        }
    }
    for (const form::Control& control : form::Form1Controls) {
        if (control.heading) {
            auto& heading = find<QLabel>(*control.heading);
            heading.setBuddy(&widget(control.id));
            widget(control.id).setAccessibleName(heading.text());
        }
    }
    forgetHistoryOfLongTexts(find<QLineEdit>(ControlId::Text1));
}

// Every control that takes the focus draws it in a style that always shows it.
void Form1::showFocusAlways() {
    auto* style = new FocusShownStyle;
    style->setParent(this);
    for (QWidget* control : controls_) {
        if (control->focusPolicy() != Qt::NoFocus) {
            control->setStyle(style);
        }
    }
}

// Raised bottom of the table first, so that the first control ends on top.
void Form1::stackControls() {
    for (auto control = form::Form1Controls.rbegin(); control != form::Form1Controls.rend();
         ++control) {
        widget(control->id).raise();
    }
}

// Fixed positions, no layout: resizing the window moves nothing.
void Form1::placeControls() {
    const double scale = form::fittingScale([this](double candidate) {
        for (const form::Control& control : form::Form1Controls) {
            const QRect room = toQRect(form::toPixels(control.twips, candidate));
            if (!textFits(widget(control.id), room.size())) {
                return false;
            }
        }
        return true;
    });
    for (const form::Control& control : form::Form1Controls) {
        widget(control.id).setGeometry(toQRect(form::toPixels(control.twips, scale)));
    }
    const form::TwipsRect client{0, 0, form::Form1.clientWidthTwips, form::Form1.clientHeightTwips};
    resize(toQRect(form::toPixels(client, scale)).size());
}

void Form1::chainTabOrder() {
    const std::vector<const form::Control*> order = form::tabOrder();
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(&widget(order[i - 1]->id), &widget(order[i]->id));
    }
    widget(order.front()->id).setFocus();
}

template <typename Widget> Widget& Form1::find(ControlId id) const {
    return *qobject_cast<Widget*>(&widget(id));
}

// The core reads and sets text boxes and labels only.
std::u16string Form1::text(ControlId control) const {
    if (form::control(control).kind == form::ControlKind::TextBox) {
        return std::u16string(utf16View(find<QLineEdit>(control).text()));
    }
    return std::u16string(utf16View(find<QLabel>(control).text()));
}

void Form1::setText(ControlId control, std::u16string_view text) {
    if (form::control(control).kind == form::ControlKind::TextBox) {
        find<QLineEdit>(control).setText(fromUtf16(text));
    } else {
        find<QLabel>(control).setText(fromUtf16(text));
    }
}

// Escaped rich text: a reason that holds markup shows as written, and a long
// one wraps, as only rich tooltips do.
void Form1::setNote(ControlId box, const std::string& note) {
    const QString text = QString::fromStdString(note);
    widget(box).setToolTip(text.isEmpty() ? QString()
                                          : QStringLiteral("<p>") + text.toHtmlEscaped() +
                                                QStringLiteral("</p>"));
    widget(box).setAccessibleDescription(text);
}

void Form1::stopTimer() {
    timer1_->stop();
}

// A write is where the user's edits have done their work: their record goes.
void Form1::entryEditsDone() {
    forgetUndoHistory(find<QLineEdit>(ControlId::Text1));
}

void Form1::reportFailure(const std::string& message) {
    ending_.reportFailure(this, QString::fromStdString(message));
}

void Form1::end(int exitStatus) {
    hide();
    ending_.exit(exitStatus);
}

// The close box ends the program without touching the port.
void Form1::closeEvent(QCloseEvent* event) {
    behaviour_.closeBox();
    event->accept();
}
