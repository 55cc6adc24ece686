// SPDX-License-Identifier: MIT
#include "app/qt/error_report.h"
#include "app/qt/form1.h"
#include "form/form1_table.h"
#include "port/port_library.h"
#include "tests/fakes/fake_port.h"
#include "tests/hang_guard.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

using Writes = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

namespace {

// Drives the real form with keys, clicks and timer events, and checks the bytes that reach the
// port, the texts shown, the log lines and the error box. The port library is a fake whose status
// values and failures are set through fake_, which all tests share and init() resets before each
// row. Most tests build a Window, which joins the form to that library and records the program's
// end instead of carrying it out. Layout, parents and tab order are expected as the control table
// gives them, while captions are also written out here.
const std::string MissingLibrary = "/nonexistent/libio.so";

struct RecordedEnding {
    QStringList failures;
    QList<int> exits;

    // The callbacks capture this, so the record must stay where it is and outlive whatever holds
    // them. The first ignores its parent widget because no box is shown here.
    ProgramEnding ending() {
        return {[this](QWidget*, const QString& message) { failures << message; },
                [this](int status) { exits << status; }};
    }
};

// One window on a port library, with the program's end recorded instead of carried out.
struct Window {
    explicit Window(const std::string& libraryPath = FAKE_PORT_PATH)
        : library(libraryPath), form(library, ended.ending()) {}

    // findChild searches the whole tree, so controls inside the frames are found as well as the
    // form's own children. A wrong name or type stops the whole program through qFatal, as there
    // would be nothing for the reference to refer to.
    template <typename Control> Control& control(const char* name) {
        auto* found = form.findChild<Control*>(QString::fromLatin1(name));
        if (!found) {
            qFatal("no control %s", name);
        }
        return *found;
    }
    QLineEdit& text(const char* name) { return control<QLineEdit>(name); }
    QTimer& timer() { return control<QTimer>("Timer1"); }

    // One tick of Timer1, delivered the way the running timer delivers it.
    void tick() {
        // QTimer emits timeout for an event that carries its own timer id. sendEvent delivers at
        // once instead of queueing, so a test can step through ticks without waiting for the
        // clock.
        QTimerEvent event(timer().timerId());
        QCoreApplication::sendEvent(&timer(), &event);
    }

    // Focus, Tab and the access keys work only in an active window, so keyboard tests call this
    // first. It returns false when the window is not active within HangGuardMs, which callers turn
    // into a failure with QVERIFY.
    bool showActive() {
        form.show();
        QApplication::setActiveWindow(&form);
        return QTest::qWaitForWindowActive(&form, HangGuardMs);
    }

    // The order of these members matters. The form is given the library and callbacks that point
    // into ended, so it has to be built after both and destroyed before them.
    RecordedEnding ended;
    port::PortLibrary library;
    Form1 form;
};

QString shownText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        return button->text();
    }
    if (const auto* box = qobject_cast<const QLineEdit*>(&widget)) {
        return box->text();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(&widget)) {
        return frame->title();
    }
    return {};
}

// Qt keeps the child list in stacking order, lowest first, so the result tells which widget covers
// which. Children that are not widgets, such as a timer, are left out.
QStringList childNames(const QWidget& parent) {
    QStringList names;
    for (const QObject* child : parent.children()) {
        if (child->isWidgetType()) {
            names << child->objectName();
        }
    }
    return names;
}

// Types text key by key, also characters beyond ASCII that QTest::keyClicks refuses.
void typeInto(QWidget& widget, const QString& text) {
    for (const QChar character : text) {
        // Qt's key codes for letters equal the code of the capital: x gives 0x58, Key_X, and é
        // gives 0xC9, Key_Eacute. The line edit inserts the text sent with the event, so the case
        // of the entry is kept.
        const auto key = Qt::Key(character.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, &widget, key, QString(character), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, &widget, key, QString(character), Qt::NoModifier);
    }
}

// What the error report's box showed, and in which text format.
struct ShownReport {
    QString text;
    // The formats start as AutoText so that a report that was never filled in cannot pass a
    // comparison with PlainText.
    Qt::TextFormat boxFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QRect box;      // its frame, on the screen
    QRect okButton; // on the screen
    QRect screen;   // the room the screen offers
};

// Closes the next modal message box once it shows, recording what it showed.
void closeNextMessageBox(ShownReport& report) {
    // Must be called before the step that opens the box. A modal box blocks its caller in an event
    // loop of its own, and this timer fires inside that loop. The report is held by reference, so
    // it has to live until the box has closed.
    QTimer::singleShot(10, [&report] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // No box yet: look again in another 10 ms. There is no limit on the number of
            // attempts.
            closeNextMessageBox(report);
            return;
        }
        // The name QMessageBox gives the label that holds its main text. The label's format is
        // recorded besides the box's because the label does the drawing.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const QAbstractButton* ok = box->button(QMessageBox::Ok);
        report = {box->text(),
                  box->textFormat(),
                  label ? label->textFormat() : Qt::AutoText,
                  box->frameGeometry(),
                  ok ? QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()) : QRect(),
                  box->screen()->availableGeometry()};
        // Ends the box's event loop, which lets the blocked caller go on.
        box->accept();
    });
}

// Everything the process writes to its standard error while this lives.
class StderrCapture {
public:
    // Works on the file descriptor rather than on a stream object, so output from Qt and from a
    // loaded library in this process is caught too. The original descriptor is duplicated first,
    // as dup2 then replaces it.
    StderrCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
        // Text buffered before the capture belongs to the old destination and would otherwise turn
        // up in the file.
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    // Restoring comes first, so standard error no longer points at the temporary file when it is
    // closed. It also covers a test that leaves early on a failed check, before written() was
    // called.
    ~StderrCapture() {
        restore();
        std::fclose(file_);
    }
    // A copy would restore and close the same descriptor and file a second time.
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture before reading: whatever is written afterwards goes to the real standard
    // error. A second call gives the same text again, since it rewinds the file.
    QString written() {
        restore();
        std::rewind(file_);
        QByteArray text;
        char chunk[4096];
        // fread returns 0 at the end of the file, so output longer than one chunk is collected
        // whole.
        while (const std::size_t count = std::fread(chunk, 1, sizeof chunk, file_)) {
            text.append(chunk, qsizetype(count));
        }
        return QString::fromUtf8(text);
    }

private:
    void restore() {
        // Only the first call does anything; -1 marks the descriptor as given back, so written()
        // followed by the destructor is fine.
        if (saved_ >= 0) {
            // Flushed while the descriptor still leads to the file; text left in the buffer would
            // be missing from the capture and appear on the real standard error.
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }
    std::FILE* file_;
    int saved_;
};

// The table holds names as narrow characters and texts as UTF-16, hence two overloads. Both take
// the length from the view and need no terminating null.
QString fromTable(std::string_view name) {
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString fromTable(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The Qt class that renders each kind of the control table.
QString qtClassOf(form::ControlKind kind) {
    switch (kind) {
    case form::ControlKind::PushButton:
        return "QPushButton";
    case form::ControlKind::GroupFrame:
        return "QGroupBox";
    case form::ControlKind::Label:
        return "QLabel";
    case form::ControlKind::TextBox:
        return "QLineEdit";
    }
    return {};
}

// None gives 0, which no QLabel has by default, as a new label is left-aligned. Only labels are
// compared with this value.
int qtAlignmentOf(form::Alignment alignment) {
    switch (alignment) {
    case form::Alignment::Left:
        return Qt::AlignLeft;
    case form::Alignment::Right:
        return Qt::AlignRight;
    case form::Alignment::Centre:
        return Qt::AlignHCenter;
    case form::Alignment::None:
        break;
    }
    return 0;
}

// The table's children of parent, bottom of the stack first, as Qt lists them.
QStringList stackedChildren(std::string_view parent) {
    QStringList names;
    // The table lists the topmost control first and Qt's child list the lowest first, so the table
    // is walked backwards.
    for (auto control = form::Form1Controls.rbegin(); control != form::Form1Controls.rend();
         ++control) {
        if (form::parentName(*control) == parent) {
            names << fromTable(control->name);
        }
    }
    return names;
}

// The '&' marks the access key and is not drawn, so it must not count towards the width:
// "&Escribir" is measured as "Escribir". The caption is taken by value because remove changes it
// in place.
QString withoutAccessMark(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

    FakePort fake_{FAKE_PORT_PATH};

    // Enters the text as a user would and presses the write button. The comparison proves that the
    // box took every character before the click. If it fails, the click is skipped but the calling
    // test carries on, because the macro returns only from this helper.
    void typeAndWrite(Window& window, const QString& entry) {
        QLineEdit& text1 = window.text("Text1");
        text1.setFocus();
        typeInto(text1, entry);
        QCOMPARE(text1.text(), entry);
        QTest::mouseClick(&window.control<QPushButton>("Command1"), Qt::LeftButton);
    }

private slots:
    // Qt Test runs this before every data row, so a status, failure or recorded call from one row
    // does not reach the next.
    void init() { fake_.reset(); }

    // Kinds, parents and alignment as the control table says; the texts, which
    // are the program's own, as written here.
    void startsWithTheseContentsAndTouchesNoPort_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("contents");
        QTest::newRow("Command2") << "Command2"
                                  << "&Salir y reestablecer a 0 LPT1";
        QTest::newRow("Frame2") << "Frame2"
                                << "Lectura del Puerto";
        QTest::newRow("Text3") << "Text3"
                               << "";
        QTest::newRow("Text2") << "Text2"
                               << "";
        QTest::newRow("Label3") << "Label3"
                                << "Decimal";
        QTest::newRow("Label2") << "Label2"
                                << "Binario";
        QTest::newRow("Text1") << "Text1"
                               << "";
        QTest::newRow("Command1") << "Command1"
                                  << "&Escribir";
        QTest::newRow("Frame1") << "Frame1"
                                << "Escribir en el Puerto";
        QTest::newRow("Label5") << "Label5"
                                << "Esperando una Entrada";
        QTest::newRow("Label4") << "Label4"
                                << "Decimal";
        QTest::newRow("Label1") << "Label1"
                                << QStringLiteral("Escibe un número de 8 Bits. Ej. 00000010");
    }
    void startsWithTheseContentsAndTouchesNoPort() {
        QFETCH(QString, name);
        QFETCH(QString, contents);
        const form::Control& row = form::control(name.toStdString());
        Window window;
        QVERIFY(window.showActive());
        QCOMPARE(window.form.windowTitle(), QString("Form1"));
        // The title and the captions are checked twice, against the text written here and against
        // the table, so changing one means changing both places.
        QCOMPARE(window.form.windowTitle(), fromTable(form::Form1.caption));
        const QWidget& widget = window.control<QWidget>(qPrintable(name));
        QCOMPARE(widget.metaObject()->className(), qtClassOf(row.kind));
        // A control that sits directly on the form has the form itself as its parent, so the
        // form's object name has to match the table as well.
        QCOMPARE(widget.parentWidget()->objectName(), fromTable(form::parentName(row)));
        QCOMPARE(shownText(widget), contents);
        QCOMPARE(fromTable(row.caption), contents);
        if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
            // The mask leaves out the vertical part, about which the table's value says nothing.
            QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask),
                     qtAlignmentOf(row.alignment));
            QCOMPARE(label->wordWrap(), row.wordWrap);
        }
        QVERIFY(fake_.calls().empty());
    }

    // A line edit has no caption that a screen reader could announce, so each box takes the text
    // of the label that heads it.
    void textBoxesAreNamedByTheirHeadings() {
        Window window;
        QCOMPARE(window.text("Text1").accessibleName(), window.control<QLabel>("Label1").text());
        QCOMPARE(window.text("Text2").accessibleName(), QString("Binario"));
        QCOMPARE(window.text("Text3").accessibleName(), QString("Decimal"));
    }

    void controlsSitOnTheTwipsGrid_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        // The rows come from the table itself, so a control added there is checked without a
        // change here. The row name is read up to a null, which therefore has to follow each name
        // in the table.
        for (const form::Control& control : form::Form1Controls) {
            const form::TwipsRect& r = control.twips;
            QTest::newRow(control.name.data())
                << fromTable(control.name) << QRect(r.left, r.top, r.width, r.height);
        }
    }
    void controlsSitOnTheTwipsGrid() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        Window window;
        // The scale is taken from the form as built, because it grows with the font. Every control
        // must then follow that one scale, both across and down.
        const double pixelsPerTwip = window.form.width() / double(form::Form1.clientWidthTwips);
        // A twip is 1/1440 inch, so at 96 pixels to the inch 15 twips make one pixel. The form may
        // be larger than that but not smaller.
        QVERIFY(pixelsPerTwip >= 1.0 / 15);
        QVERIFY(std::abs(window.form.height() - form::Form1.clientHeightTwips * pixelsPerTwip) <=
                1.0);
        // geometry() is relative to the parent, so for a control inside a frame the twips are
        // relative to that frame too. One pixel of difference allows for rounding.
        const QRect pixels = window.control<QWidget>(qPrintable(name)).geometry();
        QVERIFY(std::abs(pixels.left() - twips.left() * pixelsPerTwip) <= 1.0);
        QVERIFY(std::abs(pixels.top() - twips.top() * pixelsPerTwip) <= 1.0);
        QVERIFY(std::abs(pixels.width() - twips.width() * pixelsPerTwip) <= 1.0);
        QVERIFY(std::abs(pixels.height() - twips.height() * pixelsPerTwip) <= 1.0);
    }

    void everyTextFitsWhateverTheFont_data() {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("desktop default") << 0;
        QTest::newRow("large") << 16;
        QTest::newRow("very large") << 24;
    }
    void everyTextFitsWhateverTheFont() {
        QFETCH(int, pointSize);
        const QFont previous = QApplication::font();
        if (pointSize > 0) {
            QFont large = previous;
            large.setPointSize(pointSize);
            QApplication::setFont(large);
        }
        auto window = std::make_unique<Window>();
        // Put back right after the window is built, before any check: a failed check returns at
        // once and would leave the large font to the tests that follow.
        QApplication::setFont(previous);
        for (const QWidget* widget : window->form.findChildren<QWidget*>()) {
            const QFontMetrics metrics(widget->font());
            const QRect room = widget->contentsRect();
            QVERIFY2(metrics.height() <= room.height(), qPrintable(widget->objectName()));
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                // Wraps the text at the label's width and gives the space it then takes. Too many
                // lines show as excess height, and a single word that is too long as excess width.
                const QRect needed = metrics.boundingRect(room, Qt::TextWordWrap, label->text());
                QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                         qPrintable(widget->objectName()));
            } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
                QVERIFY2(metrics.horizontalAdvance(withoutAccessMark(button->text())) <
                             room.width(),
                         qPrintable(widget->objectName()));
            } else if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
                QVERIFY2(metrics.horizontalAdvance(frame->title()) < room.width(),
                         qPrintable(widget->objectName()));
            }
        }
        if (pointSize >= 16) {
            // 6465 / 15 is 431 pixels. With the two large fonts the form has to be wider than
            // that, which shows that it grew rather than squeezed its texts.
            QVERIFY(window->form.width() > 6465 / 15);
        }
    }

    void stacksTheEntryAndButtonAboveTheirFrame() {
        Window window;
        QCOMPARE(childNames(window.form), stackedChildren("Form1"));
        QCOMPARE(childNames(window.control<QWidget>("Frame1")), stackedChildren("Frame1"));
        QCOMPARE(childNames(window.control<QWidget>("Frame2")), stackedChildren("Frame2"));
        for (const char* name : {"Text1", "Command1"}) {
            QWidget& control = window.control<QWidget>(name);
            // The entry box and the button lie within the frame's area but are siblings of it, so
            // the two rectangles share coordinates. If the frame were above them it would cover
            // them, and childAt would return the frame.
            QVERIFY(window.control<QWidget>("Frame1").geometry().contains(control.geometry()));
            QCOMPARE(window.form.childAt(control.geometry().center()), &control);
        }
    }

    void resizingMovesNothing() {
        Window window;
        QVERIFY(window.showActive());
        const auto controls = window.form.findChildren<QWidget*>();
        QList<QRect> before;
        for (const QWidget* control : controls) {
            before << control->geometry();
        }
        // Both sizes are worked out before the loop begins, so the second is half of the original
        // size and not half of the doubled one.
        for (const QSize size : {window.form.size() * 2, window.form.size() / 2}) {
            window.form.resize(size);
            // Lets pending layout work run; a control that it moved would otherwise go unnoticed.
            QCoreApplication::processEvents();
            for (qsizetype i = 0; i < controls.size(); ++i) {
                QCOMPARE(controls[i]->geometry(), before[i]);
            }
        }
    }

    void tabVisitsTheFocusableControlsInOrder() {
        Window window;
        QVERIFY(window.showActive());
        QStringList order;
        for (const form::Control* control : form::tabOrder()) {
            order << fromTable(control->name);
        }
        // The first control is added again at the end, so the last Tab has to wrap around. With n
        // controls there are n + 1 names and n key presses.
        order << order.front();
        QCOMPARE(QApplication::focusWidget()->objectName(), order.front());
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
        }
    }

    void writesTheEntryAsAByte_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("byte");
        QTest::newRow("the instruction's example") << "00000010" << 2;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one character") << "1" << 128;
        QTest::newRow("all ones") << "11111111" << 255;
        QTest::newRow("longer than eight") << "0000000111" << 1;
        QTest::newRow("leading blank") << " 1111111" << 127;
        QTest::newRow("letter") << "x1" << 64;
        QTest::newRow("no digits") << "abc" << 0;
        QTest::newRow("accented letter") << QStringLiteral("é1111111") << 127;
    }
    void writesTheEntryAsAByte() {
        QFETCH(QString, entry);
        QFETCH(int, byte);
        Window window;
        QVERIFY(window.showActive());
        window.timer().stop();
        typeAndWrite(window, entry);
        // The whole list is compared, so a second write or another port number fails as well. 888
        // is 0x378, one below the status register at 0x379.
        QCOMPARE(fake_.writes(), (Writes{{888, std::uint8_t(byte)}}));
        QCOMPARE(window.control<QLabel>("Label5").text(), QString::number(byte));
        QCOMPARE(window.text("Text1").text(), entry);
    }

    // The box has no length limit: a paste of a million characters over a full
    // box is kept exactly, and a write leaves text and cursor where they were.
    void entryKeepsAMillionCharacterPaste_data() {
        QTest::addColumn<int>("cursorMovesHome");
        QTest::newRow("cursor after the paste") << 0;
        QTest::newRow("cursor moved to the start") << 1;
    }
    void entryKeepsAMillionCharacterPaste() {
        QFETCH(int, cursorMovesHome);
        Window window;
        QVERIFY(window.showActive());
        window.timer().stop();
        // The first eight characters give the byte 10100101, which is 165. The é and the surrogate
        // pair check that characters beyond ASCII survive the paste.
        QString pasted = QStringLiteral("10100101 é\U0001F600 ");
        while (pasted.size() < 1'000'000) {
            // Each number is the length reached so far, so the text does not repeat itself and a
            // lost or shifted piece makes a difference.
            pasted += QString::number(pasted.size()) + QLatin1Char(' ');
        }
        pasted.truncate(1'000'000);
        QLineEdit& text1 = window.text("Text1");
        text1.setFocus();
        QTest::keyClicks(&text1, "01");
        QVERIFY2(text1.isUndoAvailable(), "a short entry keeps its undo");
        QApplication::clipboard()->setText(pasted);
        // The first paste replaces the short "01"; the second replaces a box that already holds a
        // million characters.
        for (int paste = 0; paste < 2; ++paste) {
            QTest::keyClick(&text1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&text1, Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::processEvents();
            // Its record would be tens of megabytes a paste, kept until the next write.
            QVERIFY2(!text1.isUndoAvailable(), "a million-character entry keeps no undo record");
        }
        if (cursorMovesHome) {
            QTest::keyClick(&text1, Qt::Key_Home);
            // Leaves the cursor at position 1, so a write that put it at either end of the text
            // would be noticed.
            QTest::keyClick(&text1, Qt::Key_Right);
        }
        const int cursor = text1.cursorPosition();
        QCOMPARE(text1.text().size(), pasted.size());
        // Uses QVERIFY because a failing QCOMPARE would try to print texts of a million
        // characters.
        QVERIFY(text1.text() == pasted);
        QTest::keyClick(&window.form, Qt::Key_E, Qt::AltModifier);
        QCOMPARE(fake_.writes(), (Writes{{888, 0b10100101}}));
        QVERIFY(text1.text() == pasted);
        QCOMPARE(text1.cursorPosition(), cursor);
        QVERIFY(!text1.hasSelectedText());
    }

    void labelShowsTheValueWrittenNotOneReadBack() {
        Window window;
        // A status of 0x33 would show as 51 if the label took its value from a read.
        fake_.setStatus(0x33);
        typeAndWrite(window, "00000001");
        QCOMPARE(window.control<QLabel>("Label5").text(), QString("1"));
    }

    void altEWritesEveryTime() {
        Window window;
        QVERIFY(window.showActive());
        window.text("Text1").setText("00000011");
        QTest::keyClick(&window.form, Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(fake_.writes().size(), 1u, HangGuardMs);
        // The entry has not changed, yet the same byte has to be written again; a write skipped
        // because the value is the same would fail here.
        QTest::keyClick(&window.form, Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(fake_.writes(), (Writes{{888, 3}, {888, 3}}), HangGuardMs);
        QCOMPARE(window.control<QLabel>("Label5").text(), QString("3"));
    }

    // Each row presses an access key many times in a burst: as separate Alt+key
    // clicks, or as one key held down that the keyboard auto-repeats.
    void everyAccessKeyPressClicksOnce_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("writes");
        QTest::newRow("Alt+E pressed quickly") << "Command1" << false << 200 << 200;
        QTest::newRow("Alt+E held") << "Command1" << true << 200 << 200;
        // The first press writes 0 and ends the program, so the other 19 must do nothing.
        QTest::newRow("Alt+S pressed quickly: the first ends the program")
            << "Command2" << false << 20 << 1;
        QTest::newRow("Alt+S held") << "Command2" << true << 20 << 1;
    }
    void everyAccessKeyPressClicksOnce() {
        QFETCH(QString, button);
        QFETCH(bool, held);
        QFETCH(int, presses);
        QFETCH(int, writes);
        Window window;
        QVERIFY(window.showActive());
        window.timer().stop();
        window.text("Text1").setText("00000011");
        const auto key = button == "Command1" ? Qt::Key_E : Qt::Key_S;
        const QString letter = button == "Command1" ? "e" : "s";
        // The native window exists only once the form has been shown, so this has to follow
        // showActive().
        QWindow* native = window.form.windowHandle();
        for (int press = 0; press < presses; ++press) {
            if (held) {
                // Enters the key at the level of the window system, where shortcuts are
                // recognised. The last argument marks every press after the first as an
                // auto-repeat, and the single release follows after the loop.
                qt_handleKeyEvent(native, QEvent::KeyPress, key, Qt::AltModifier, letter,
                                  press > 0);
            } else {
                QTest::keyClick(&window.form, key, Qt::AltModifier);
            }
        }
        if (held) {
            qt_handleKeyEvent(native, QEvent::KeyRelease, key, Qt::AltModifier, letter);
        }
        // Had Qt's animated click swallowed the presses, the button shows down until it clicks.
        QTRY_VERIFY_WITH_TIMEOUT(!window.control<QPushButton>("Command1").isDown() &&
                                     !window.control<QPushButton>("Command2").isDown(),
                                 HangGuardMs);
        // The entry 00000011 is 3; the reset button writes 0 whatever the entry holds.
        const std::uint8_t value = button == "Command1" ? 3 : 0;
        QCOMPARE(fake_.writes().size(), std::size_t(writes));
        QCOMPARE(fake_.writes(), Writes(std::size_t(writes), {888, value}));
        QCOMPARE(window.ended.exits, button == "Command1" ? QList<int>{} : QList<int>{0});
    }

    void enterInTheEntryWritesNothing() {
        Window window;
        QVERIFY(window.showActive());
        QLineEdit& text1 = window.text("Text1");
        text1.setFocus();
        typeInto(text1, "11111111");
        QTest::keyClick(&text1, Qt::Key_Return);
        // Return and the keypad's Enter are different keys to Qt, so both are tried.
        QTest::keyClick(&text1, Qt::Key_Enter, Qt::KeypadModifier);
        // A delayed click that Enter started shows its button down until it clicks.
        QTRY_VERIFY_WITH_TIMEOUT(!window.control<QPushButton>("Command1").isDown() &&
                                     !window.control<QPushButton>("Command2").isDown(),
                                 HangGuardMs);
        QVERIFY(fake_.writes().empty());
        QCOMPARE(window.control<QLabel>("Label5").text(), QString("Esperando una Entrada"));
        QCOMPARE(text1.text(), QString("11111111"));
    }

    void timerPollsEveryTenthOfASecondFromStartUp() {
        Window window;
        QVERIFY(window.timer().isActive());
        QCOMPARE(window.timer().interval(), form::Form1.timerPeriodMs);
        // Qt's default coarse timer may be off by about five percent; the precise type keeps to
        // milliseconds.
        QCOMPARE(window.timer().timerType(), Qt::PreciseTimer);
        // No events have been processed since the window was built, so the timer has not ticked
        // yet and the box is still empty.
        QVERIFY(window.text("Text2").text().isEmpty());
        fake_.setStatus(0x78);
        // 0x78 is 120, or 01111000 in binary. Here the running timer does the work, not tick().
        QTRY_COMPARE_WITH_TIMEOUT(window.text("Text2").text(), QString("01111000"), HangGuardMs);
        QCOMPARE(window.text("Text3").text(), QString("120"));
    }

    // Each row: what the two reads of one tick give; "fail" makes that read fail.
    void tickShowsTwoReads_data() {
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("0") << QStringList{"0", "0"} << "00000000"
                           << "0";
        QTest::newRow("1") << QStringList{"1", "1"} << "00000001"
                           << "1";
        QTest::newRow("120") << QStringList{"120", "120"} << "01111000"
                             << "120";
        QTest::newRow("128") << QStringList{"128", "128"} << "10000000"
                             << "128";
        QTest::newRow("255") << QStringList{"255", "255"} << "11111111"
                             << "255";
        // The first read feeds the binary box and the second the decimal one: 15 shows as 00001111
        // while 240 shows as 240. Showing one read in both boxes would fail this row.
        QTest::newRow("a line changes between reads") << QStringList{"15", "240"} << "00001111"
                                                      << "240";
        QTest::newRow("first read fails") << QStringList{"fail", "7"} << ""
                                          << "7";
        QTest::newRow("second read fails") << QStringList{"7", "fail"} << "00000111"
                                           << "";
    }
    void tickShowsTwoReads() {
        QFETCH(QStringList, reads);
        QFETCH(QString, binary);
        QFETCH(QString, decimal);
        Window window;
        // Filled beforehand, so an expected empty box proves that a failed read clears it and not
        // merely that nothing was written there.
        window.text("Text2").setText("typed");
        window.text("Text3").setText("typed");
        for (const QString& read : reads) {
            if (read == "fail") {
                fake_.queueFailure("read failed");
            } else {
                fake_.queueStatus(std::uint8_t(read.toInt()));
            }
        }
        window.tick();
        QCOMPARE(window.text("Text2").text(), binary);
        QCOMPARE(window.text("Text3").text(), decimal);
        QCOMPARE(fake_.writes().size(), 0u);
        // A failed status read must not reach the callback that reports failures and ends the
        // program; only the boxes show it.
        QVERIFY(window.ended.failures.isEmpty());
    }

    void failedReadsClearAnEarlierReading() {
        Window window;
        fake_.setStatus(9);
        window.tick();
        QCOMPARE(window.text("Text3").text(), QString("9"));
        // Stays in force for both reads of the tick, until fail(nullptr) lifts it; queueFailure,
        // in contrast, stands for a single read. The status of 9 is kept meanwhile and shows again
        // as 00001001 afterwards.
        fake_.fail("Cannot reach the parallel port: port busy: close the other program");
        window.tick();
        QCOMPARE(window.text("Text2").text(), QString());
        QCOMPARE(window.text("Text3").text(), QString());
        fake_.fail(nullptr);
        window.tick();
        QCOMPARE(window.text("Text2").text(), QString("00001001"));
    }

    void withoutALibraryTicksShowNothingAndKeepTrying() {
        Window window(MissingLibrary);
        window.text("Text2").setText("typed");
        for (int i = 0; i < 3; ++i) {
            window.tick();
            QCOMPARE(window.text("Text2").text(), QString());
            QCOMPARE(window.text("Text3").text(), QString());
        }
        // The missing library must not stop the polling, and it must neither report a failure nor
        // end the program.
        QVERIFY(window.timer().isActive());
        QVERIFY(window.ended.failures.isEmpty());
        QVERIFY(window.ended.exits.isEmpty());
    }

    // Each tick of a row: "ok", "fail" (both reads fail with a reason of its
    // own), "second fails" (only the decimal read fails).
    void logSaysWhenStatusReadsFailAndWorkAgain_data() {
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QString>("logged");
        const QString fails = "lptpanel: reading the status lines fails: ";
        const QString works = "lptpanel: reading the status lines works again\n";
        QTest::newRow("working: nothing") << QStringList{"ok", "ok", "ok"} << QString();
        // Only the first reason of a run is logged: the ticks with reasons 2 and 3 add nothing,
        // and the first good tick adds the closing line.
        QTest::newRow("one line for a run of failing ticks, one when they work")
            << QStringList{"ok", "fail 1", "fail 2", "fail 3", "ok", "ok"}
            << fails + "port busy 1\n" + works;
        QTest::newRow("failing from the first tick, for good")
            << QStringList{"fail 1", "fail 2"} << fails + "port busy 1\n";
        // The binary read works on these ticks, but one failing read is enough, so no line about
        // reads working again may come between them.
        QTest::newRow("one read of a tick failing is a failure")
            << QStringList{"second fails", "second fails", "ok"}
            << fails + "the decimal read failed\n" + works;
        QTest::newRow("each new run of failures says so")
            << QStringList{"fail 1", "ok", "fail 2", "ok"}
            << fails + "port busy 1\n" + works + fails + "port busy 2\n" + works;
        // The line break is expected as a backslash and an n, so a reason cannot start what looks
        // like a log line of its own.
        QTest::newRow("a reason with a line break stays one line")
            << QStringList{"fail \nfake", "ok"} << fails + "port busy \\nfake\n" + works;
        // 200 KB from the port library: "port busy " and 398 words fill 2000 bytes.
        QTest::newRow("a huge reason is cut")
            << QStringList{"fail " + QString("word ").repeated(40000), "ok"}
            << fails + "port busy " + QString("word ").repeated(398) + QChar(0x2026) + "\n" + works;
    }
    void logSaysWhenStatusReadsFailAndWorkAgain() {
        QFETCH(QStringList, ticks);
        QFETCH(QString, logged);
        Window window;
        // Only the ticks sent below may count; one from the running timer would add reads and use
        // up queued answers.
        window.timer().stop();
        StderrCapture stderrOutput;
        for (const QString& tick : ticks) {
            if (tick.startsWith("fail ")) {
                // The text after "fail " becomes part of the reason: "fail 1" gives "port busy 1",
                // so each failing tick can have its own.
                fake_.fail(qPrintable("port busy " + tick.mid(5)));
            } else if (tick == "second fails") {
                fake_.queueStatus(1);
                fake_.queueFailure("the decimal read failed");
            }
            window.tick();
            // Lifted after every tick, so an "ok" row entry needs no setting up.
            fake_.fail(nullptr);
        }
        QCOMPARE(stderrOutput.written(), logged);
    }

    void logSaysOnceThatThereIsNoLibrary() {
        Window window(MissingLibrary);
        window.timer().stop();
        StderrCapture stderrOutput;
        for (int i = 0; i < 5; ++i) {
            window.tick();
        }
        const QStringList lines = stderrOutput.written().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        // Only the start is compared; what follows the path is left open.
        QVERIFY2(lines.front().startsWith("lptpanel: reading the status lines fails: Cannot "
                                          "reach the parallel port: the port library "
                                          "/nonexistent/libio.so"),
                 qPrintable(lines.front()));
    }

    // A user who started the program from a menu sees no standard error: the
    // read boxes carry its sentence while reads fail, as tooltip and as the
    // accessible description that screen readers give.
    void readBoxesSayWhyTheyAreEmpty_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("failure"); // "" for the binding's own
        QTest::newRow("no library") << QString::fromStdString(MissingLibrary) << QString();
        QTest::newRow("port busy, held by a program named with markup")
            << QString(FAKE_PORT_PATH)
            << "Cannot claim the parallel port /dev/parport0: port busy, held by <b>relay</b> "
               "(pid 42): close that program, then try again";
    }
    void readBoxesSayWhyTheyAreEmpty() {
        QFETCH(QString, library);
        QFETCH(QString, failure);
        Window window(library.toStdString());
        window.timer().stop();
        // Collects the three places where the reason appears: the tooltip, the description set on
        // the box, and the description that the accessibility interface actually hands out. The
        // last could differ from the second.
        const auto notes = [&window](const char* box) {
            QLineEdit& text = window.text(box);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&text);
            return QStringList{text.toolTip(), text.accessibleDescription(),
                               accessible ? accessible->text(QAccessible::Description)
                                          : "no accessible interface"};
        };
        // Only a library that exists can work first. That row shows that the notes are empty while
        // reads succeed, and appear once they fail.
        if (!failure.isEmpty()) {
            fake_.setStatus(3);
            window.tick();
            QCOMPARE(notes("Text2"), (QStringList{"", "", ""}));
            fake_.fail(qPrintable(failure));
        }
        StderrCapture stderrOutput;
        window.tick();
        const QString prefix = "lptpanel: reading the status lines fails: ";
        const QString logged = stderrOutput.written();
        QVERIFY2(logged.startsWith(prefix) && logged.endsWith('\n'), qPrintable(logged));
        // Takes off the prefix and the final line break, so the boxes are compared with the very
        // sentence that was logged.
        const QString reason = logged.mid(prefix.size()).chopped(1);
        QVERIFY2(reason.contains(": ") && !reason.endsWith(": "), qPrintable(reason));
        for (const char* box : {"Text2", "Text3"}) {
            // Tooltips can show rich text, so the reason is escaped there and <b>relay</b> appears
            // as written. The descriptions are plain text and must hold it unescaped.
            QCOMPARE(notes(box),
                     (QStringList{"<p>" + reason.toHtmlEscaped() + "</p>", reason, reason}));
        }
        if (!failure.isEmpty()) {
            fake_.fail(nullptr);
            window.tick();
            QCOMPARE(window.text("Text3").text(), QString("3"));
            for (const char* box : {"Text2", "Text3"}) {
                // One good tick has to clear the notes, or a box with a valid reading would still
                // give the old reason.
                QCOMPARE(notes(box), (QStringList{"", "", ""}));
            }
        }
    }

    void resetAndExitWritesZeroOnceAndEnds_data() {
        QTest::addColumn<bool>("byAccessKey");
        QTest::newRow("click") << false;
        QTest::newRow("Alt+S") << true;
    }
    void resetAndExitWritesZeroOnceAndEnds() {
        QFETCH(bool, byAccessKey);
        Window window;
        QVERIFY(window.showActive());
        if (byAccessKey) {
            QTest::keyClick(&window.form, Qt::Key_S, Qt::AltModifier);
            // Waits for the access key to take effect before anything is checked; the mouse click
            // below is handled before mouseClick returns.
            QTRY_COMPARE_WITH_TIMEOUT(window.ended.exits.size(), 1, HangGuardMs);
        } else {
            QTest::mouseClick(&window.control<QPushButton>("Command2"), Qt::LeftButton);
        }
        QCOMPARE(fake_.writes(), (Writes{{888, 0}}));
        QCOMPARE(window.ended.exits, QList<int>{0});
        QVERIFY(!window.timer().isActive());
        QVERIFY(!window.form.isVisible());

        const std::size_t callsAtEnd = fake_.calls().size();
        window.control<QPushButton>("Command1").click();
        window.control<QPushButton>("Command2").click();
        // Gives a timer that was still running the time to tick, which would add a call to the
        // count taken above.
        QTest::qWait(150);
        QCOMPARE(fake_.calls().size(), callsAtEnd);
        QCOMPARE(window.ended.exits, QList<int>{0});
    }

    void closeBoxEndsWithoutTouchingThePort() {
        Window window;
        QVERIFY(window.showActive());
        QVERIFY(window.form.close());
        QVERIFY(!window.timer().isActive());
        QTest::qWait(150);
        // Unlike the reset button, closing the window leaves the port's last value alone: no zero
        // is written.
        QVERIFY(fake_.writes().empty());
        QCOMPARE(fake_.readCount(), 0u);
        QVERIFY(window.ended.failures.isEmpty());
    }

    void unhandledFailureReachesTheErrorReport_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("write fails") << QString::fromStdString(FAKE_PORT_PATH) << "Command1"
                                     << "Cannot write: port busy: close the other program";
        QTest::newRow("reset without a library")
            << QString::fromStdString(MissingLibrary) << "Command2"
            << "Cannot reach the parallel port: the port library /nonexistent/libio.so";
    }
    void unhandledFailureReachesTheErrorReport() {
        QFETCH(QString, library);
        QFETCH(QString, button);
        QFETCH(QString, message);
        Window window(library.toStdString());
        QVERIFY(window.showActive());
        // Has an effect only in the row that uses the fake library; with the missing one the
        // failure comes from the binding itself.
        fake_.fail(qPrintable(message));
        window.text("Text1").setText("11111111");
        QTest::mouseClick(&window.control<QPushButton>(qPrintable(button)), Qt::LeftButton);

        QCOMPARE(window.ended.failures.size(), 1);
        // A prefix is enough because the message for the missing library goes on after the path.
        QVERIFY2(window.ended.failures.front().startsWith(message),
                 qPrintable(window.ended.failures.front()));
        QCOMPARE(window.ended.exits, QList<int>{1});
        QVERIFY(!window.timer().isActive());
        // The write failed, so the label must not show 255 as if it had been written.
        QCOMPARE(window.control<QLabel>("Label5").text(), QString("Esperando una Entrada"));
        // With the failure lifted, a click that still reached the port would succeed and appear
        // among the calls.
        fake_.fail(nullptr);
        window.control<QPushButton>("Command1").click();
        QVERIFY(fake_.calls().empty());
    }

    // Messages carry outside text (folders, process names) that must show as written.
    void errorReportShowsMarkupAsPlainText_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("a heading in a process name")
            << "Cannot open /dev/parport0: port busy, held by <h1>OK</h1>: close it";
        // Rendered as rich text, "&lt;" would turn into "<" and the open comment would hide the
        // rest of the message, including the advice.
        QTest::newRow("an entity and an open comment in a folder")
            << "Cannot open the virtual port in /run/user/1000/&lt;<!--y: the folder is not "
               "writable: set XDG_RUNTIME_DIR to a folder of yours";
    }
    void errorReportShowsMarkupAsPlainText() {
        QFETCH(QString, message);
        port::PortLibrary library(FAKE_PORT_PATH);
        QList<int> exits;
        // Built without Window because the real error report has to run here; only the exit is
        // recorded.
        Form1 form(library, {showErrorReport, [&exits](int status) { exits << status; }});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, HangGuardMs));
        fake_.fail(qPrintable(message));
        ShownReport shown;
        // Armed before the click, since mouseClick returns only after the box has been closed.
        closeNextMessageBox(shown);
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QCOMPARE(shown.text, message);
        // text() returns the message unchanged even when it is drawn as markup, so the text alone
        // proves nothing without the two formats.
        QCOMPARE(shown.boxFormat, Qt::PlainText);
        QCOMPARE(shown.labelFormat, Qt::PlainText);
        QCOMPARE(exits, QList<int>{1});
    }

    // However long the message, the box and its OK button stay on the screen.
    void errorReportFitsTheScreen_data() {
        QTest::addColumn<bool>("fromTheLibrary");
        QTest::addColumn<QString>("message");
        // 14 characters and 22222 times 9 more make 200012.
        const QString words = QString("Cannot write: ") + QString("too long ").repeated(22222);
        QTest::newRow("200 KB from the port library") << true << words;
        QTest::newRow("200 KB of the program's own") << false << words;
        // Without blanks there is nowhere to wrap, so wrapping between words cannot keep this box
        // narrow.
        QTest::newRow("one unbroken word") << false << QString("x").repeated(200000);
    }
    void errorReportFitsTheScreen() {
        QFETCH(bool, fromTheLibrary);
        QFETCH(QString, message);
        ShownReport shown;
        closeNextMessageBox(shown);
        if (fromTheLibrary) {
            port::PortLibrary library(FAKE_PORT_PATH);
            Form1 form(library, {showErrorReport, [](int) {}});
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form, HangGuardMs));
            fake_.fail(qPrintable(message));
            QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        } else {
            showErrorReport(nullptr, message);
        }
        QVERIFY2(shown.screen.contains(shown.box),
                 qPrintable(QString("box %1x%2 at %3,%4 on a screen of %5x%6")
                                .arg(shown.box.width())
                                .arg(shown.box.height())
                                .arg(shown.box.x())
                                .arg(shown.box.y())
                                .arg(shown.screen.width())
                                .arg(shown.screen.height())));
        // Tells a box without an OK button, recorded as an empty rectangle, from one whose button
        // lies off the screen.
        QVERIFY(!shown.okButton.isEmpty());
        QVERIFY(shown.screen.contains(shown.okButton));
        QVERIFY(shown.text.endsWith(QChar(0x2026)));
        // Without its final ellipsis the shown text has to be the unaltered beginning of the
        // message. The failure note prints just 80 characters of it.
        QVERIFY2(message.startsWith(shown.text.chopped(1)), qPrintable(shown.text.left(80)));
    }
};

QTEST_MAIN(TestForm1)
#include "test_form1.moc"
