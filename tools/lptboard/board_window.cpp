// SPDX-License-Identifier: MIT
#include "tools/lptboard/board_window.h"

#include "io/lpt_registers.h"
#include "io/port_access.h"
#include "io/virtual/virtual_port.h"
#include "text/printable_text.h"
#include "text/translate.h"
#include "tools/lptboard/connector.h"
#include "tools/lptboard/lamp.h"
#include "tools/lptboard/port_watch.h"
#include "tools/lptboard/timing_strip.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <string_view>
#include <utility>

using lptboard::StatusInput;
using lptboard::StatusInputs;

namespace {

constexpr std::uint16_t DataRegister = lptio::lpt::DataAddress;
constexpr std::uint16_t StatusRegister = lptio::lpt::StatusAddress;
constexpr std::uint16_t ControlRegister = lptio::lpt::ControlAddress;

// How soon a port that did not answer is asked again. Counted from the end of
// the attempt, which waits for a busy lock: the window stays usable meanwhile.
constexpr auto RetryAfter = std::chrono::milliseconds(250);

QString shown(const std::string& outside) {
    return QString::fromStdString(lptio::printable(outside));
}

// A text of the board in the user's language: the catalog's messages are UTF-8.
QString inLanguage(const std::string& text) {
    return QString::fromStdString(text);
}

QString binary(std::uint8_t value) {
    return QStringLiteral("%1").arg(value, 8, 2, QLatin1Char('0'));
}

QString registerText(std::uint16_t address, std::uint8_t value) {
    const std::string at = std::to_string(address);
    const std::string bits = binary(value).toStdString();
    // The decimal padded to three places, so the window keeps its size.
    const std::string decimal = QStringLiteral("%1").arg(value, 3).toStdString();
    return inLanguage(address == DataRegister
                          ? lptio::translate("Data register (%1):  %2 = %3", at, bits, decimal)
                      : address == ControlRegister
                          ? lptio::translate("Control register (%1):  %2 = %3", at, bits, decimal)
                          : lptio::translate("Status register (%1):  %2 = %3", at, bits, decimal));
}

QString unknownRegisterText(std::uint16_t address) {
    const std::string at = std::to_string(address);
    return inLanguage(address == DataRegister ? lptio::translate("Data register (%1):  unknown", at)
                      : address == ControlRegister
                          ? lptio::translate("Control register (%1):  unknown", at)
                          : lptio::translate("Status register (%1):  unknown", at));
}

QString levelText(const StatusInput& input, bool high) {
    const std::string bit = std::to_string(input.bit);
    const std::string reads = std::to_string(int(lptboard::registerBit(input, high)));
    return inLanguage(high ? lptio::translate("high, bit %1 reads %2", bit, reads)
                           : lptio::translate("low, bit %1 reads %2", bit, reads));
}

// Pixels that a long path asks of the window at most.
constexpr int Widest = 600;

// Each word wider than that, elided in the middle: a message naming a long
// path wraps to a few lines, not to the height of the screen.
QString elideLongWords(const QString& text, const QFontMetrics& metrics) {
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (metrics.horizontalAdvance(word) > Widest) {
            word = metrics.elidedText(word, Qt::ElideMiddle, Widest);
        }
    }
    return words.join(QLatin1Char(' '));
}

// A path shown on one line, elided in the middle to the width the window
// gives it, whole in its tooltip and accessible description: a path of
// thousands of characters must not make the window wider than the screen.
class PathLabel : public QLabel {
public:
    PathLabel(const QString& text, QWidget* parent) : QLabel(parent), whole_(text) {
        setTextFormat(Qt::PlainText);
        setToolTip(whole_);
        setAccessibleDescription(whole_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setText(whole_);
    }
    QSize sizeHint() const override {
        return {std::min(fontMetrics().horizontalAdvance(whole_), Widest),
                QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Whole where it fits by whole pixels: elidedText counts fractions of one.
        const int room = contentsRect().width();
        setText(fontMetrics().horizontalAdvance(whole_) <= room
                    ? whole_
                    : fontMetrics().elidedText(whole_, Qt::ElideMiddle, room));
    }

private:
    QString whole_;
};

QString lineName(const lptio::lpt::Line& line) {
    return QString::fromLatin1(line.name.data(), qsizetype(line.name.size()));
}

// The control lines that the register shows inverted, by name, from the table.
QString invertedControlLines() {
    QStringList names;
    for (const lptio::lpt::Line& line : lptboard::ControlLines) {
        if (line.inverted) {
            names << lineName(line);
        }
    }
    return names.join(QStringLiteral(", "));
}

QString dataLinesTitle(bool inputs) {
    return inLanguage(inputs ? lptio::translate("Data lines: inputs, a switch on each")
                             : lptio::translate("Data lines: outputs, an LED on each"));
}

// Who drives the data lines, and the byte a write left for when the port does again.
QString directionText(bool inputs, std::uint8_t written) {
    return inLanguage(inputs ? lptio::translate("Driven from outside (control bit 5 set); "
                                                "written: %1",
                                                binary(written).toStdString())
                             : lptio::translate("Driven by the port (control bit 5 clear)"));
}

QLabel* centred(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

BoardWindow::BoardWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(inLanguage(lptio::translate("lptboard: virtual port test board")));
    try {
        path_ = lptio::VirtualPort::defaultPath();
    } catch (const lptio::PortAccessError&) {
        // Shown by the first refresh below, the one place problems appear.
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(createHeading());
    auto* outputs = new QHBoxLayout;
    outputs->addWidget(createDataLines());
    outputs->addWidget(createControlLines());
    layout->addLayout(outputs);
    layout->addWidget(createStatusInputs());
    strip_ = new TimingStrip(this);
    strip_->setObjectName(QStringLiteral("timingStrip"));
    layout->addWidget(strip_, 1);

    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(RetryAfter);
    connect(retry_, &QTimer::timeout, this, &BoardWindow::refresh);
    if (!path_.empty()) {
        watch_ = new PortWatch(path_, this);
        connect(watch_, &PortWatch::changed, this, &BoardWindow::refresh);
    }
    refresh();
    // The size is settled with the first texts, before a native window is made:
    // a later change of the window's minimum is one a platform may not take.
    layout->activate();
    // Shown at its size, within the screen: Qt's own first size of two thirds
    // of the screen would squeeze the timing strip on a small one.
    if (const QScreen* shownOn = screen()) {
        resize(sizeHint().boundedTo(shownOn->availableGeometry().size()));
    }
}

BoardWindow::~BoardWindow() = default;

QWidget* BoardWindow::createHeading() {
    auto* heading = new QWidget(this);
    auto* layout = new QVBoxLayout(heading);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(inLanguage(lptio::translate(
                                 "<b>Virtual parallel port</b>, shared with lptpanel-virtual and "
                                 "lptsim")),
                             heading);
    layout->addWidget(title);
    if (!path_.empty()) {
        auto* file = new PathLabel(inLanguage(lptio::translate("Port file: %1", path_)), heading);
        file->setObjectName(QStringLiteral("portFile"));
        file->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(file);
    }
    problem_ = new QLabel(heading);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    problem_->hide();
    problem_->installEventFilter(this);
    layout->addWidget(problem_);
    return heading;
}

QWidget* BoardWindow::createDataLines() {
    auto* group = new QGroupBox(dataLinesTitle(false), this);
    dataLines_ = group;
    // As wide as its wider title, so that the window keeps its size when it changes.
    group->setMinimumWidth(std::max(group->fontMetrics().horizontalAdvance(dataLinesTitle(false)),
                                    group->fontMetrics().horizontalAdvance(dataLinesTitle(true))) +
                           2 * group->fontMetrics().height());
    auto* grid = new QGridLayout(group);
    for (int bit = 7; bit >= 0; --bit) {
        const int column = 7 - bit;
        const int pin = lptboard::dataLinePin(bit);
        auto* lamp = new Lamp(QStringLiteral("D%1, pin %2").arg(bit).arg(pin), group);
        lamp->setObjectName(QStringLiteral("lampD%1").arg(bit));
        connect(lamp, &Lamp::flipRequested, this, [this, bit] { flipInput(bit); });
        lamps_[std::size_t(bit)] = lamp;
        grid->addWidget(lamp, 0, column, Qt::AlignCenter);
        grid->addWidget(centred(QStringLiteral("<b>D%1</b>").arg(bit), group), 1, column);
        grid->addWidget(centred(QString::number(1 << bit), group), 2, column);
        grid->addWidget(centred(QStringLiteral("pin %1").arg(pin), group), 3, column);
    }
    dataRegister_ = new QLabel(group);
    dataRegister_->setObjectName(QStringLiteral("dataRegister"));
    dataRegister_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid->addWidget(dataRegister_, 4, 0, 1, 8);
    dataDirection_ = new QLabel(group);
    dataDirection_->setObjectName(QStringLiteral("dataDirection"));
    dataDirection_->setMinimumWidth(
        std::max(dataDirection_->fontMetrics().horizontalAdvance(directionText(false, 0)),
                 dataDirection_->fontMetrics().horizontalAdvance(directionText(true, 0))));
    grid->addWidget(dataDirection_, 5, 0, 1, 8);
    return group;
}

QWidget* BoardWindow::createControlLines() {
    auto* group =
        new QGroupBox(inLanguage(lptio::translate("Control lines: outputs, an LED on each")), this);
    auto* grid = new QGridLayout(group);
    // Most significant bit first, as the register reads and the data lines stand.
    for (std::size_t at = 0; at < lptboard::ControlLines.size(); ++at) {
        const lptio::lpt::Line& line =
            lptboard::ControlLines[lptboard::ControlLines.size() - 1 - at];
        const int column = int(at);
        const QString name = lineName(line);
        auto* lamp = new Lamp(QStringLiteral("%1, pin %2").arg(name).arg(line.pin), group);
        lamp->setObjectName(QStringLiteral("lamp") + name);
        controlLamps_[std::size_t(line.bit)] = lamp;
        grid->addWidget(lamp, 0, column, Qt::AlignCenter);
        grid->addWidget(centred(QStringLiteral("<b>%1</b>").arg(name), group), 1, column);
        grid->addWidget(centred(QString::number(1 << line.bit), group), 2, column);
        grid->addWidget(centred(QStringLiteral("pin %1").arg(line.pin), group), 3, column);
    }
    controlRegister_ = new QLabel(group);
    controlRegister_->setObjectName(QStringLiteral("controlRegister"));
    controlRegister_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid->addWidget(controlRegister_, 4, 0, 1, int(lptboard::ControlLines.size()));
    // One line, as the data lines' group has none more; the tooltip says what it means.
    auto* inverted = new QLabel(
        inLanguage(lptio::translate("Inverted: %1", invertedControlLines().toStdString())), group);
    inverted->setObjectName(QStringLiteral("controlInversion"));
    inverted->setToolTip(inLanguage(
        lptio::translate("%1 are inverted in the control register: a 1 there drives the line low.",
                         invertedControlLines().toStdString())));
    inverted->setAccessibleDescription(inverted->toolTip());
    grid->addWidget(inverted, 5, 0, 1, int(lptboard::ControlLines.size()));
    return group;
}

QWidget* BoardWindow::createStatusInputs() {
    auto* group = new QGroupBox(
        inLanguage(lptio::translate("Status inputs: switches, checked is high (keys 1-5)")), this);
    auto* grid = new QGridLayout(group);
    for (std::size_t row = 0; row < StatusInputs.size(); ++row) {
        const StatusInput& input = StatusInputs[row];
        const QString name = QString::fromLatin1(input.name.data(), qsizetype(input.name.size()));
        const QString key = QString::number(row + 1);
        auto* toggle =
            new QCheckBox(QStringLiteral("%1   %2, pin %3").arg(key, name).arg(input.pin), group);
        toggle->setObjectName(QStringLiteral("switch") + name);
        toggle->setAccessibleName(QStringLiteral("%1, pin %2").arg(name).arg(input.pin));
        const std::string bit = std::to_string(input.bit);
        toggle->setAccessibleDescription(inLanguage(
            input.inverted ? lptio::translate("Checked is line high. Status bit %1, inverted in "
                                              "the register. Key %2.",
                                              bit, key.toStdString())
                           : lptio::translate("Checked is line high. Status bit %1. Key %2.", bit,
                                              key.toStdString())));
        // toggled, not clicked: a screen reader's toggle action clicks nothing.
        connect(toggle, &QCheckBox::toggled, this,
                [this, &input](bool high) { setLine(input, high); });
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys({QKeySequence(Qt::Key_0 + int(row) + 1),
                           QKeySequence(Qt::KeypadModifier | (Qt::Key_0 + int(row) + 1))});
        connect(shortcut, &QShortcut::activated, toggle, [toggle] {
            if (toggle->isEnabled()) {
                toggle->click();
            }
        });
        switches_[row] = toggle;
        levels_[row] = new QLabel(group);
        levels_[row]->setMinimumWidth(
            std::max(levels_[row]->fontMetrics().horizontalAdvance(levelText(input, false)),
                     levels_[row]->fontMetrics().horizontalAdvance(levelText(input, true))));
        grid->addWidget(toggle, int(row), 0);
        grid->addWidget(levels_[row], int(row), 1);
    }
    grid->setColumnStretch(2, 1); // the switches and their levels stay side by side
    statusRegister_ = new QLabel(group);
    statusRegister_->setObjectName(QStringLiteral("statusRegister"));
    statusRegister_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid->addWidget(statusRegister_, int(StatusInputs.size()), 0, 1, 3);
    grid->addWidget(new QLabel(inLanguage(lptio::translate(
                                   "Bits 2-0 are not wired; BUSY reads inverted, as on a real "
                                   "port.")),
                               group),
                    int(StatusInputs.size()) + 1, 0, 1, 3);
    return group;
}

void BoardWindow::refresh() {
    retry_->stop();
    try {
        if (path_.empty()) {
            lptio::VirtualPort::defaultPath(); // throws: says why there is no port
        }
        if (!port_) {
            port_ = std::make_unique<lptio::VirtualPort>(path_);
        }
        const lptio::VirtualPort::Snapshot look = port_->snapshot(); // one look, never torn
        showPort(look.data, look.outside, look.status, look.control);
        strip_->record(lptboard::levelsOf(look.dataLines(), look.status, look.control));
        showProblem({});
    } catch (const lptio::PortAccessError& error) {
        showProblem(shown(error.what()));
        retry_->start();
    }
}

void BoardWindow::setLine(const StatusInput& input, bool high) {
    try {
        if (port_) {
            port_->setStatusBits(std::uint8_t(1u << input.bit), lptboard::withLine(0, input, high));
        }
    } catch (const lptio::PortAccessError& error) {
        // The switch has moved but the line has not: the board shows it unknown
        // until the port answers, then as it is. Once the switch's own toggle
        // is over, which would otherwise settle its state after this.
        QMetaObject::invokeMethod(
            this,
            [this, message = shown(error.what())] {
                showProblem(message);
                retry_->start();
            },
            Qt::QueuedConnection);
        return;
    }
    refresh();
}

// A data switch turns its line over from outside: to the other level of the
// one it shows, in one change that keeps what another program does to the
// other lines meanwhile.
void BoardWindow::flipInput(int bit) {
    const auto mask = std::uint8_t(1u << bit);
    try {
        if (port_) {
            port_->setOutsideBits(mask, lamps_[std::size_t(bit)]->isLit() ? 0 : mask);
        }
    } catch (const lptio::PortAccessError& error) {
        showProblem(shown(error.what()));
        retry_->start();
        return;
    }
    refresh();
}

void BoardWindow::showPort(std::uint8_t written, std::uint8_t outside, std::uint8_t status,
                           std::uint8_t control) {
    const bool inputs = (control & lptio::lpt::DirectionBit) != 0;
    const std::uint8_t data = lptio::lpt::dataRead(written, outside, control);
    for (int bit = 0; bit < 8; ++bit) {
        lamps_[std::size_t(bit)]->setSwitch(inputs);
        lamps_[std::size_t(bit)]->setLit(lptboard::dataLineIsHigh(data, bit));
    }
    dataLines_->setTitle(dataLinesTitle(inputs));
    dataRegister_->setText(registerText(DataRegister, data));
    dataDirection_->setText(directionText(inputs, written));
    for (std::size_t row = 0; row < StatusInputs.size(); ++row) {
        const bool high = lptboard::lineIsHigh(status, StatusInputs[row]);
        const QSignalBlocker showingOnly(switches_[row]);
        switches_[row]->setTristate(false);
        switches_[row]->setChecked(high);
        levels_[row]->setText(levelText(StatusInputs[row], high));
    }
    statusRegister_->setText(registerText(StatusRegister, status));
    for (const lptio::lpt::Line& line : lptboard::ControlLines) {
        controlLamps_[std::size_t(line.bit)]->setLit(line.highIn(control));
    }
    controlRegister_->setText(registerText(ControlRegister, control));
}

// What the board cannot read it shows as unknown, not as it last was.
void BoardWindow::showUnknown() {
    for (Lamp* lamp : lamps_) {
        lamp->setUnknown();
    }
    dataRegister_->setText(unknownRegisterText(DataRegister));
    dataDirection_->setText(inLanguage(lptio::translate("unknown")));
    for (std::size_t row = 0; row < StatusInputs.size(); ++row) {
        const QSignalBlocker showingOnly(switches_[row]);
        switches_[row]->setTristate(true); // neither checked nor not, to screen readers too
        switches_[row]->setCheckState(Qt::PartiallyChecked);
        levels_[row]->setText(inLanguage(lptio::translate("unknown")));
    }
    statusRegister_->setText(unknownRegisterText(StatusRegister));
    for (Lamp* lamp : controlLamps_) {
        lamp->setUnknown();
    }
    controlRegister_->setText(unknownRegisterText(ControlRegister));
    strip_->record(std::nullopt);
}

// The one place a problem with the port is shown; an empty message clears it.
// The board cannot show what it cannot read, so it greys out meanwhile.
void BoardWindow::showProblem(const QString& message) {
    const QString fitted = elideLongWords(message, problem_->fontMetrics());
    const bool changed = fitted != problem_->text() || problem_->isHidden() != message.isEmpty();
    const int heightWas = height();
    problem_->setText(fitted);
    problem_->setToolTip(message); // whole, where a long path was elided
    problem_->setAccessibleDescription(message);
    if (!message.isEmpty()) {
        showUnknown();
    }
    problem_->setVisible(!message.isEmpty());
    if (changed) {
        // The layouts would learn of the label shown or hidden only later.
        problem_->parentWidget()->updateGeometry();
        layout()->activate(); // and the label has the width it is shown at
    }
    if (changed && !message.isEmpty()) {
        fitProblem();
        layout()->activate();
        // Shown, the window grows to room for the message with the board
        // as roomy as before; the first show sizes it so by itself.
        if (isVisible()) {
            int room = std::max(height(), heightForWidth(width()));
            if (const QScreen* shownOn = screen()) {
                room = std::min(room, std::max(height(), shownOn->availableGeometry().height()));
            }
            resize(width(), room);
            if (height() > heightWas && heightBeforeProblem_ < 0) {
                heightBeforeProblem_ = heightWas;
            }
            grownTo_ = height();
        }
    } else if (changed && heightBeforeProblem_ >= 0) {
        // The room the message took goes again, unless the user has sized
        // the window meanwhile.
        if (height() == grownTo_) {
            resize(width(), std::max(heightBeforeProblem_, minimumHeight()));
        }
        heightBeforeProblem_ = -1;
    }
    for (Lamp* lamp : lamps_) {
        lamp->setEnabled(message.isEmpty());
    }
    for (Lamp* lamp : controlLamps_) {
        lamp->setEnabled(message.isEmpty());
    }
    for (QCheckBox* toggle : switches_) {
        toggle->setEnabled(message.isEmpty());
    }
}

// A window does not grow to the lines of a wrapped label by itself, and the
// switches below would give up their room: the label asks for its lines as
// its least height, which the window then makes room for.
void BoardWindow::fitProblem() {
    problem_->setMinimumHeight(problem_->heightForWidth(problem_->width()));
}

bool BoardWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == problem_ && event->type() == QEvent::Resize && !problem_->isHidden()) {
        fitProblem(); // narrower, it may wrap to more lines
    }
    return QWidget::eventFilter(watched, event);
}

void BoardWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWindow* window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, &BoardWindow::followScreen,
                Qt::UniqueConnection);
    }
    followScreen();
}

// The lamps need not change faster than the screen can show them.
void BoardWindow::followScreen() {
    const QScreen* shownOn = screen();
    if (watch_ && shownOn && shownOn->refreshRate() > 0) {
        watch_->setFrameInterval(
            std::chrono::milliseconds(std::lround(1000.0 / shownOn->refreshRate())));
    }
}
