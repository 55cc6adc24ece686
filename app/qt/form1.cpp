// SPDX-License-Identifier: MIT
#include "app/qt/form1.h"

#include "app/qt/access_key_click.h"
#include "app/qt/entry_history.h"
#include "app/qt/text_fit.h"
#include "app/qt/utf16_text.h"
#include "form/form1_table.h"
#include "form/twips_grid.h"
#include "panels/decimal_text.h"
#include "panels/read_panel.h"
#include "panels/write_panel.h"
#include "port/port_library.h"
#include "port/registers.h"
#include "text/translate.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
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

Form1::Form1(port::PortLibrary& port, ProgramEnding ending, QWidget* parent)
    : QWidget(parent), port_(port), ending_(std::move(ending)) {
    setObjectName(fromLatin1(form::Form1.name));
    setWindowTitle(fromUtf16(form::Form1.caption));
    createControls();
    stackControls();
    placeControls();
    chainTabOrder();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(fromLatin1(form::Form1.timerName));
    timer1_->setTimerType(Qt::PreciseTimer);
    timer1_->setInterval(form::Form1.timerPeriodMs);
    connect(timer1_, &QTimer::timeout, this, [this] { runHandler([this] { timer1Timer(); }); });
    connect(&find<QPushButton>("Command1"), &QPushButton::clicked, this,
            [this] { runHandler([this] { command1Click(); }); });
    connect(&find<QPushButton>("Command2"), &QPushButton::clicked, this,
            [this] { runHandler([this] { command2Click(); }); });
    timer1_->start();
}

// Frames first, so that every control's parent exists when it is made.
void Form1::createControls() {
    for (const bool frames : {true, false}) {
        for (const form::Control& control : form::Form1Controls) {
            if ((control.kind == form::ControlKind::GroupFrame) != frames) {
                continue;
            }
            QWidget* parent = control.parent == form::Form1.name ? this : &widget(control.parent);
            QWidget* made = makeWidget(control, parent);
            made->setObjectName(fromLatin1(control.name));
            controls_.push_back({&control, made});
        }
    }
    for (const Placed& placed : controls_) {
        if (!placed.control->heading.empty()) {
            auto& heading = find<QLabel>(placed.control->heading);
            heading.setBuddy(placed.widget);
            placed.widget->setAccessibleName(heading.text());
        }
    }
    text1_ = &find<QLineEdit>("Text1");
    forgetHistoryOfLongTexts(*text1_);
    text2_ = &find<QLineEdit>("Text2");
    text3_ = &find<QLineEdit>("Text3");
    label5_ = &find<QLabel>("Label5");
}

// Raised bottom of the table first, so that the first control ends on top.
void Form1::stackControls() {
    for (auto control = form::Form1Controls.rbegin(); control != form::Form1Controls.rend();
         ++control) {
        widget(control->name).raise();
    }
}

// Fixed positions, no layout: resizing the window moves nothing.
void Form1::placeControls() {
    const double scale = form::fittingScale([this](double candidate) {
        for (const Placed& placed : controls_) {
            const QRect room = toQRect(form::toPixels(placed.control->twips, candidate));
            if (!textFits(*placed.widget, room.size())) {
                return false;
            }
        }
        return true;
    });
    for (const Placed& placed : controls_) {
        placed.widget->setGeometry(toQRect(form::toPixels(placed.control->twips, scale)));
    }
    const form::TwipsRect client{0, 0, form::Form1.clientWidthTwips, form::Form1.clientHeightTwips};
    resize(toQRect(form::toPixels(client, scale)).size());
}

void Form1::chainTabOrder() {
    const std::vector<const form::Control*> order = form::tabOrder();
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(&widget(order[i - 1]->name), &widget(order[i]->name));
    }
    widget(order.front()->name).setFocus();
}

QWidget& Form1::widget(std::string_view name) const {
    for (const Placed& placed : controls_) {
        if (placed.control->name == name) {
            return *placed.widget;
        }
    }
    throw std::logic_error("Form1 has no control " + std::string(name));
}

template <typename Widget> Widget& Form1::find(std::string_view name) const {
    return *qobject_cast<Widget*>(&widget(name));
}

void Form1::command1Click() {
    const QString snapshot = text1_->text();
    const std::uint8_t value = panels::runWritePanel(utf16View(snapshot), port_);
    label5_->setText(fromUtf16(panels::DecimalText(value)));
    // A write is where the user's edits have done their work: their record goes.
    forgetUndoHistory(*text1_);
}

void Form1::command2Click() {
    port_.PortOut(port::DataPort, 0);
    endProgram(0);
}

void Form1::timer1Timer() {
    const panels::StatusReading reading = panels::runReadPanel(port_);
    text2_->setText(reading.binary ? fromUtf16(*reading.binary) : QString());
    text3_->setText(reading.decimal ? fromUtf16(*reading.decimal) : QString());
    statusReadLog_.observe(reading);
}

// The top-level error report: Qt's event loop does not carry exceptions, so
// every handler runs here. Once the program is ending, no handler runs at all.
template <typename Handler> void Form1::runHandler(Handler handler) {
    if (ended_) {
        return;
    }
    QString failure;
    try {
        handler();
        return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QString::fromStdString(
            lptio::translate("Unexpected failure of unknown kind: please report it"));
    }
    ended_ = true;
    timer1_->stop();
    ending_.reportFailure(this, failure);
    ending_.exit(1);
}

void Form1::endProgram(int exitStatus) {
    ended_ = true;
    timer1_->stop();
    hide();
    ending_.exit(exitStatus);
}

// The close box ends the program without touching the port.
void Form1::closeEvent(QCloseEvent* event) {
    ended_ = true;
    timer1_->stop();
    event->accept();
}
