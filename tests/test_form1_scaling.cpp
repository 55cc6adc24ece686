// SPDX-License-Identifier: MIT
// The window on a dense screen or with a larger font. ctest runs this once per
// setting (QT_SCALE_FACTOR, QT_FONT_DPI), since both are fixed for a process.
#include "app/qt/error_report.h"
#include "app/qt/form1.h"
#include "port/port_library.h"
#include "tests/fakes/fake_port.h"
#include "tests/hang_guard.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <optional>

namespace {

// Checks that Form1 keeps its designed layout and shows its texts whole, whatever scale or font
// the process started with. A table of control rectangles in twips is the reference, and a Window
// builds a fresh form for each test run. The text test measures where a widget draws its text,
// then checks that rectangle against its ancestors and against whatever is painted later. The
// layout test compares the table pair by pair with the real pixel geometry. The fake port is
// shared by all runs, so it is reset before each one.
struct DesignedControl {
    const char* name;
    const char* parent; // nullptr: the window
    QRect twips;        // from the parent's top-left corner
};

// Every control as designed, in twips.
constexpr DesignedControl Design[] = {
    {"Command2", nullptr, {3105, 1845, 3165, 510}}, {"Frame2", nullptr, {2970, 45, 3435, 1095}},
    {"Text3", "Frame2", {765, 675, 555, 285}},      {"Text2", "Frame2", {765, 315, 1950, 285}},
    {"Label3", "Frame2", {45, 675, 645, 240}},      {"Label2", "Frame2", {90, 360, 600, 240}},
    {"Text1", nullptr, {315, 855, 2445, 330}},      {"Command1", nullptr, {270, 1845, 2445, 510}},
    {"Frame1", nullptr, {45, 45, 2850, 2580}},      {"Label5", "Frame1", {225, 1530, 2535, 240}},
    {"Label4", "Frame1", {270, 1170, 2445, 240}},   {"Label1", "Frame1", {270, 405, 2445, 375}},
};
// At 15 twips to the pixel the client area is 431 by 179 pixels. The width sets the scale in
// controlsKeepTheirPlaces, and the height is checked against it.
constexpr int ClientWidthTwips = 6465;
constexpr int ClientHeightTwips = 2685;

// Adds the direct parent's offset, so controls from different frames can be compared: Text3 at
// (765, 675) in Frame2 at (2970, 45) lands at (3735, 720). One level is enough because both frames
// sit directly in the window; a frame inside a frame would need the offsets summed further up.
QRect designInWindow(const DesignedControl& control) {
    QRect rect = control.twips;
    for (const DesignedControl& other : Design) {
        if (control.parent && qstrcmp(other.name, control.parent) == 0) {
            rect.translate(other.twips.topLeft());
        }
    }
    return rect;
}

// One window on the recording fake, with the program's end recorded instead of carried out.
struct Window {
    Window()
        : library(FAKE_PORT_PATH), form(library, {[](QWidget*, const QString&) {}, [](int) {}}) {}

    // A missing name aborts the whole run through qFatal, so callers may use the reference without
    // a check.
    QWidget& control(const QString& name) {
        auto* found = form.findChild<QWidget*>(name);
        if (!found) {
            qFatal("no control %s", qPrintable(name));
        }
        return *found;
    }
    // mapTo climbs through the parents, which makes the result comparable with designInWindow for
    // nested controls too.
    QRect inWindow(const QString& name) {
        QWidget& widget = control(name);
        return {widget.mapTo(&form, QPoint(0, 0)), widget.size()};
    }

    // The library must stay declared before the form, which takes it in its constructor. Members
    // are built in this order and destroyed in reverse, so the form goes first.
    port::PortLibrary library;
    Form1 form;
};

// Where the widget draws its text, in its own coordinates, as Qt's paint code
// places it; nullopt when the widget's room cuts the text.
std::optional<QRect> textRect(const QWidget& widget) {
    const QFontMetrics metrics(widget.font());
    QStyle& style = *widget.style();
    auto within = [](const QRect& needed, const QRect& room) {
        return room.contains(needed) ? std::optional<QRect>(needed) : std::nullopt;
    };
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        // With word wrap the text is broken at the room's width, so a label that is too narrow
        // shows up as a rectangle that is too tall.
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect room = label->contentsRect();
        return within(metrics.boundingRect(room, flags, label->text()), room);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room = style.subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return within(
            metrics.boundingRect(room, Qt::AlignCenter | Qt::TextShowMnemonic, button->text()),
            room);
    }
    if (const auto* box = qobject_cast<const QLineEdit*>(&widget)) {
        QStyleOptionFrame option;
        option.initFrom(box);
        // initFrom fills in only the general widget state. The frame width and the sunken look are
        // added by hand, since the style may use them to work out the contents rectangle.
        option.lineWidth = style.pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
        option.state |= QStyle::State_Sunken;
        // QLineEdit keeps 2 pixels free on either side of its line and centres the
        // line's height in its contents; what is wider scrolls, what is taller is cut.
        const QRect room = style.subElementRect(QStyle::SE_LineEditContents, &option, box)
                               .marginsRemoved(box->textMargins())
                               .adjusted(2, 0, -2, 0);
        QRect needed(0, 0, metrics.horizontalAdvance(box->text()), metrics.height());
        // Centring settles the vertical place; the next line then moves the rectangle back to the
        // left edge, where the text is taken to start.
        needed.moveCenter(room.center());
        needed.moveLeft(room.left());
        return within(needed, room);
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(&widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.lineWidth = 1;
        option.textAlignment = frame->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title =
            style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        return within(title, frame->rect());
    }
    // Any other kind of widget also ends here, so the calling test fails for it rather than
    // passing unmeasured.
    return std::nullopt;
}

// The controls in the order they are painted: a later one lies above an earlier one.
QList<QWidget*> paintOrder(QWidget& parent) {
    // Depth first, parent before children, relying on Qt keeping children in stacking order. A
    // widget without an object name is skipped together with everything inside it.
    QList<QWidget*> order;
    for (QObject* child : parent.children()) {
        if (auto* widget = qobject_cast<QWidget*>(child);
            widget && !widget->objectName().isEmpty()) {
            order << widget << paintOrder(*widget);
        }
    }
    return order;
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

class TestForm1Scaling : public QObject {
    Q_OBJECT

    FakePort fake_{FAKE_PORT_PATH};

private slots:
    void initTestCase() {
        qInfo("QT_SCALE_FACTOR=%s QT_FONT_DPI=%s: device pixel ratio %.2f, font %d px high",
              qgetenv("QT_SCALE_FACTOR").constData(), qgetenv("QT_FONT_DPI").constData(),
              qApp->devicePixelRatio(), QFontMetrics(QApplication::font()).height());
    }

    void init() { fake_.reset(); }

    // The start-up texts, and the longest ones a write of 255 and a read of 255 leave.
    void everyTextIsWholeAndUncovered_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("afterUse");
        for (const char* name : {"Command2", "Frame2", "Label3", "Label2", "Command1", "Frame1",
                                 "Label5", "Label4", "Label1"}) {
            QTest::addRow("%s at start-up", name) << name << false;
        }
        // Label5 is measured in both states because its text changes with use.
        for (const char* name : {"Text1", "Text2", "Text3", "Label5"}) {
            QTest::addRow("%s after use", name) << name << true;
        }
    }
    void everyTextIsWholeAndUncovered() {
        QFETCH(QString, name);
        QFETCH(bool, afterUse);
        Window window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form, HangGuardMs));
        if (afterUse) {
            auto& text1 = static_cast<QLineEdit&>(window.control("Text1"));
            text1.setFocus();
            // Eight binary ones make 255, the value of the write.
            QTest::keyClicks(&text1, "11111111");
            QTest::mouseClick(&window.control("Command1"), Qt::LeftButton);
            // The status has to be set before the tick below, which is what brings it into Label5
            // and Text3.
            fake_.setStatus(255);
            auto* timer = window.form.findChild<QTimer*>("Timer1");
            // QTimer emits its timeout only for an event carrying its own id. Sending one directly
            // runs the tick at once, without waiting for the interval.
            QTimerEvent tick(timer->timerId());
            QCoreApplication::sendEvent(timer, &tick);
            QCOMPARE(static_cast<QLabel&>(window.control("Label5")).text(), QString("255"));
            QCOMPARE(static_cast<QLineEdit&>(window.control("Text3")).text(), QString("255"));
        }

        QWidget& widget = window.control(name);
        QVERIFY(widget.isVisibleTo(&window.form));
        const std::optional<QRect> text = textRect(widget);
        QVERIFY2(text, "the text does not fit its control");
        // A blank text would fit anywhere and prove nothing.
        QVERIFY(!text->isEmpty());
        const QRect shown = text->translated(widget.mapTo(&window.form, QPoint(0, 0)));
        // A child is clipped by each of its ancestors, so the walk goes up to and including the
        // window itself.
        for (QWidget* ancestor = widget.parentWidget(); ancestor;
             ancestor = ancestor->parentWidget()) {
            const QRect clip(ancestor->mapTo(&window.form, QPoint(0, 0)), ancestor->size());
            QVERIFY2(clip.contains(shown), qPrintable(ancestor->objectName() + " cuts the text"));
        }
        const QList<QWidget*> order = paintOrder(window.form);
        // Starting just after the widget takes in its own children as well, so a control lying
        // over its frame's title is caught.
        for (qsizetype i = order.indexOf(&widget) + 1; i < order.size(); ++i) {
            QVERIFY2(!window.inWindow(order[i]->objectName()).intersects(shown),
                     qPrintable(order[i]->objectName() + " covers the text"));
        }
    }

    // Whatever the scale, the window is the designed one, larger: every pair of controls
    // keeps its order, overlaps only where designed, and frames still hold their controls.
    void controlsKeepTheirPlaces() {
        Window window;
        const double pixelsPerTwip = window.form.width() / double(ClientWidthTwips);
        // A window 431 pixels wide gives exactly 1/15; anything narrower fails.
        QVERIFY(pixelsPerTwip >= 1.0 / 15);
        QVERIFY(std::abs(window.form.height() - ClientHeightTwips * pixelsPerTwip) <= 1.0);
        // Below this the rounding of a position to whole pixels may tie or swap two edges.
        const int closeTwips = 30;
        for (const DesignedControl& a : Design) {
            const QRect designA = designInWindow(a);
            const QRect shownA = window.inWindow(a.name);
            QVERIFY2(window.form.rect().contains(shownA), a.name);
            // Each pair is visited both ways round, which the containment check needs because it
            // is not symmetric.
            for (const DesignedControl& b : Design) {
                if (&a == &b) {
                    continue;
                }
                const QRect designB = designInWindow(b);
                const QRect shownB = window.inWindow(b.name);
                const QByteArray pair = QByteArray(a.name) + " and " + b.name;
                const std::pair<int, int> edges[] = {
                    {designA.left() - designB.left(), shownA.left() - shownB.left()},
                    {designA.top() - designB.top(), shownA.top() - shownB.top()},
                    {designA.right() - designB.right(), shownA.right() - shownB.right()},
                    {designA.bottom() - designB.bottom(), shownA.bottom() - shownB.bottom()},
                };
                for (const auto& [designed, shown] : edges) {
                    // Command1 and Command2 share the top 1845, a difference of 0, so their tops
                    // are not compared. The left edges of Label2 and Label3 are 45 twips apart, 3
                    // pixels at the smallest scale, and must keep their order.
                    if (std::abs(designed) >= closeTwips) {
                        QVERIFY2(sign(shown) == sign(designed), pair + ": order changed");
                    }
                }
                // One way only: controls that overlap by design may come apart here, unless one
                // contains the other.
                if (shownA.intersects(shownB)) {
                    QVERIFY2(designA.intersects(designB), pair + ": overlap");
                }
                // This goes by geometry, not by parent: Text1 and Command1 belong to the window,
                // yet lie inside Frame1's rectangle and must stay there.
                if (designA.contains(designB)) {
                    QVERIFY2(shownA.contains(shownB), pair + ": no longer contains");
                }
            }
        }
    }
};

QTEST_MAIN(TestForm1Scaling)
#include "test_form1_scaling.moc"
