// SPDX-License-Identifier: MIT
#include "tools/lptboard/timing_strip.h"

#include "io/lpt_registers.h"
#include "text/translate.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <string>

using lptboard::Clock;
using lptboard::Level;
using lptboard::LineCount;

namespace {

// Scrolling need not be smoother than a screen shows.
constexpr auto FastestScroll = std::chrono::milliseconds(16);
// Room above the first row, so that its label is not cut.
constexpr int Top = 3;
// Pixels a row has at least, and below which its name is not drawn.
constexpr int MinimumRow = 3;
constexpr int LegibleRow = 7;

QString inLanguage(const std::string& text) {
    return QString::fromStdString(text);
}

QString lineName(std::size_t line) {
    const std::string_view name = lptio::lpt::Lines[line].name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString secondsAgo(int seconds) {
    return inLanguage(lptio::translate("-%1 s", std::to_string(seconds)));
}

// A picture to screen readers: a graphic with a name and a description, no
// text of its own and never focused.
class StripAccessible : public QAccessibleWidget {
public:
    explicit StripAccessible(QWidget* strip) : QAccessibleWidget(strip, QAccessible::Graphic) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.focusable = false;
        return state;
    }
};

QAccessibleInterface* stripAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String("TimingStrip") && object && object->isWidgetType()) {
        return new StripAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

TimingStrip::TimingStrip(QWidget* parent) : QWidget(parent) {
    static const bool accessible = (QAccessible::installFactory(stripAccessibility), true);
    Q_UNUSED(accessible);
    const std::string seconds = std::to_string(Shown.count());
    setAccessibleName(inLanguage(lptio::translate("Timing diagram of the lines")));
    setAccessibleDescription(inLanguage(lptio::translate(
        "A picture of every line's level over the last %1 seconds, scrolling. The lamps and "
        "switches above tell each line as it is now.",
        seconds)));
    setToolTip(accessibleDescription());
    // Smaller than the board's text: seventeen rows must fit below it on a small screen.
    QFont smaller = font();
    if (smaller.pointSizeF() > 0) {
        smaller.setPointSizeF(smaller.pointSizeF() * 0.85);
    } else {
        smaller.setPixelSize(std::max(6, smaller.pixelSize() * 85 / 100));
    }
    setFont(smaller);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&scroll_, &QTimer::timeout, this, &TimingStrip::scroll);
}

void TimingStrip::record(std::optional<lptboard::Levels> levels) {
    if (history_.record(Clock::now(), levels)) {
        update();
        scroll(); // the timer runs again while this change is in sight
    }
}

void TimingStrip::scroll() {
    if (!isVisible() || !lptboard::stillMoving(history_, axis(), Clock::now())) {
        scroll_.stop();
        update(); // once more, where the last edge has just left
        return;
    }
    const auto every =
        std::max(FastestScroll, std::chrono::ceil<std::chrono::milliseconds>(axis().perPixel()));
    if (!scroll_.isActive() || scroll_.intervalAsDuration() != every) {
        scroll_.start(every);
    }
    update();
}

// The lines' names as large as their rows let them be, up to the strip's font.
QFont TimingStrip::nameFont() const {
    QFont names = font();
    const int row = rowHeight();
    if (QFontMetrics(names).height() > row) {
        names.setPixelSize(std::max(1, row * 9 / 10));
    }
    return names;
}

int TimingStrip::labelWidth(const QFont& names) const {
    const QFontMetrics metrics(names);
    int widest = 0;
    for (std::size_t line = 0; line < LineCount; ++line) {
        widest = std::max(widest, metrics.horizontalAdvance(lineName(line)));
    }
    return widest + metrics.averageCharWidth() * 2;
}

int TimingStrip::axisHeight() const {
    return fontMetrics().height() + 4;
}

int TimingStrip::rowHeight() const {
    return std::max(1, (height() - Top - axisHeight()) / int(LineCount));
}

lptboard::TimeAxis TimingStrip::axis() const {
    const int left = labelWidth(nameFont());
    const int margin = fontMetrics().averageCharWidth();
    return {Shown, double(left), double(std::max(0, width() - left - margin))};
}

lptboard::Rows TimingStrip::rows() const {
    return {double(Top), double(rowHeight())};
}

QSize TimingStrip::sizeHint() const {
    return {labelWidth(font()) + fontMetrics().averageCharWidth() * 60,
            Top + std::max(1, fontMetrics().height() * 4 / 5) * int(LineCount) + axisHeight()};
}

QSize TimingStrip::minimumSizeHint() const {
    // Squeezed, as a long problem message on a small screen may, the rows
    // still show the waves; the names go below a legible size.
    return {labelWidth(font()) + fontMetrics().averageCharWidth() * 20,
            Top + MinimumRow * int(LineCount) + axisHeight()};
}

void TimingStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scroll();
}

void TimingStrip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    scroll_.stop(); // nothing to move while no one sees it
}

void TimingStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scroll(); // a pixel stands for another time now
}

void TimingStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Clock::time_point now = Clock::now();
    const lptboard::TimeAxis timeAxis = axis();
    const lptboard::Rows lines = rows();
    painter.fillRect(rect(), palette().base());

    // A grid line every second, labelled as far as the labels fit.
    const QColor grid = palette().mid().color();
    const int labelAt =
        lptboard::labelEverySeconds(fontMetrics().horizontalAdvance(secondsAgo(int(Shown.count()))),
                                    (timeAxis.right() - timeAxis.left()) / double(Shown.count()));
    const int labelTop = int(lines.bottom()) + 2;
    for (int ago = 0; ago <= int(Shown.count()); ++ago) {
        const double x = timeAxis.xAgo(std::chrono::seconds(ago));
        painter.setPen(grid);
        painter.drawLine(QPointF(x, lines.top), QPointF(x, lines.bottom()));
        if (ago % labelAt == 0) {
            const QString label = ago == 0 ? QStringLiteral("0") : secondsAgo(ago);
            const int wide = fontMetrics().horizontalAdvance(label);
            const int leftOf =
                std::clamp(int(x) - wide / 2, int(timeAxis.left()) - wide / 2, width() - wide);
            painter.setPen(palette().text().color());
            painter.drawText(QRect(leftOf, labelTop, wide, fontMetrics().height()), Qt::AlignCenter,
                             label);
        }
    }

    const QFont names = nameFont();
    const QColor trace = palette().text().color();
    QColor highFill = palette().highlight().color();
    highFill.setAlpha(70);
    const QColor unknown = palette().mid().color();
    for (std::size_t line = 0; line < LineCount; ++line) {
        const double high = lines.high(line);
        const double low = lines.low(line);
        painter.setPen(trace);
        painter.setFont(names);
        if (lines.height >= LegibleRow) {
            painter.drawText(QRectF(0, lines.top + double(line) * lines.height,
                                    timeAxis.left() - QFontMetrics(names).averageCharWidth(),
                                    lines.height),
                             Qt::AlignRight | Qt::AlignVCenter, lineName(line));
        }
        const std::vector<lptboard::Run> runs =
            lptboard::runsOf(history_.stretches(line, now - Shown), timeAxis, now);
        for (std::size_t at = 0; at < runs.size(); ++at) {
            const lptboard::Run& run = runs[at];
            if (run.level == Level::Unknown) {
                painter.fillRect(QRectF(run.from, high, run.to - run.from, low - high),
                                 QBrush(unknown, Qt::BDiagPattern));
                continue;
            }
            const double y = run.level == Level::High ? high : low;
            if (run.level == Level::High) {
                painter.fillRect(QRectF(run.from, high, run.to - run.from, low - high), highFill);
            }
            painter.setPen(QPen(trace, 1.5));
            painter.drawLine(QPointF(run.from, y), QPointF(run.to, y));
            if (at > 0 && runs[at - 1].level != Level::Unknown) {
                painter.drawLine(QPointF(run.from, high), QPointF(run.from, low)); // the edge
            }
        }
    }
}
