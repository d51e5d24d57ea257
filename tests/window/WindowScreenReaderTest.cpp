// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader hears through the real AT-SPI bridge, recorded as it listens: the focus
// of each Tab after a file is picked in Qt's own open dialog, and the digest box reached with
// nothing selected. Run through tests/window/atspi_session.sh, which gives it a desktop with a
// window manager, a session bus and the AT-SPI bus; elsewhere it skips, saying why.
#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "ReferenceMD5.h"
#include "TestHelpers.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "window/PressGuard.h"
#include "window/Unit1.h"

namespace {

const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");

// The events that AT-SPI passes on to a listener, as a screen reader registers for them.
class AtSpiListener : public QObject {
    Q_OBJECT
  public:
    struct Event {
        QString member;  // StateChanged, TextSelectionChanged, TextCaretMoved, Activate
        QString kind;    // for StateChanged: the state, such as "focused"
        int detail1 = 0;
        QString path;    // the object's path: Qt's ends in the accessible's unique id
        QString sender;  // the program's name on the bus
    };

    // Empty once it listens; otherwise why it cannot.
    QString Listen() {
        const QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(ask);
        if (!address.isValid())
            return QStringLiteral("no AT-SPI bus: ") + address.error().message();
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address.value(), QStringLiteral("veritab-listener")));
        if (!bus_->isConnected()) return QStringLiteral("the AT-SPI bus does not answer");
        for (const char* event : {"object:state-changed:focused", "object:text-selection-changed",
                                  "object:text-caret-moved", "window:activate"}) {
            const QString why = Register(QString::fromLatin1(event));
            if (!why.isEmpty()) return why;
        }
        struct Signal {
            const char* interface;
            const char* member;
        };
        for (const Signal& signal : {Signal{"org.a11y.atspi.Event.Object", "StateChanged"},
                                     Signal{"org.a11y.atspi.Event.Object", "TextSelectionChanged"},
                                     Signal{"org.a11y.atspi.Event.Object", "TextCaretMoved"},
                                     Signal{"org.a11y.atspi.Event.Window", "Activate"}})
            if (!bus_->connect(QString(), QString(), QString::fromLatin1(signal.interface),
                               QString::fromLatin1(signal.member), this,
                               SLOT(Record(QDBusMessage))))
                return QStringLiteral("cannot listen to AT-SPI's events");
        return {};
    }
    ~AtSpiListener() override {
        if (bus_) QDBusConnection::disconnectFromBus(QStringLiteral("veritab-listener"));
    }

    std::vector<Event> events;

    // Whether `widget` was reported as focused since the events were last cleared.
    bool Focused(QWidget* widget) const {
        return Has(QStringLiteral("StateChanged"), widget, true);
    }
    // Whether a change of `widget`'s selection was reported.
    bool SelectionChanged(QWidget* widget) const {
        return Has(QStringLiteral("TextSelectionChanged"), widget, false);
    }
    bool Activated(QWidget* widget) const { return Has(QStringLiteral("Activate"), widget, false); }

    // Asks the program, through the bus, what a screen reader asks `widget`'s text: `method` of
    // AT-SPI's Text interface. The program answers from its event loop, which runs meanwhile.
    QList<QVariant> AskText(QWidget* widget, const QString& method,
                            const QList<QVariant>& arguments) const {
        const QString path = PathOf(widget);
        QString sender;
        for (const Event& event : events)
            if (event.path == path) sender = event.sender;
        if (sender.isEmpty()) return {};
        QDBusMessage call = QDBusMessage::createMethodCall(
            sender, path, QStringLiteral("org.a11y.atspi.Text"), method);
        call.setArguments(arguments);
        const QDBusMessage reply = bus_->call(call, QDBus::BlockWithGui);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QList<QVariant>{};
    }

  private slots:
    void Record(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        Event event;
        event.member = message.member();
        event.path = message.path();
        event.sender = message.service();
        if (!arguments.isEmpty()) event.kind = arguments[0].toString();
        if (arguments.size() > 1) event.detail1 = arguments[1].toInt();
        events.push_back(event);
    }

  private:
    // Registers for `event` with the registry, in the form its version takes.
    QString Register(const QString& event) {
        QString error;
        for (const QList<QVariant>& arguments :
             {QList<QVariant>{event}, QList<QVariant>{event, QStringList{}},
              QList<QVariant>{event, QStringList{}, QString()}}) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                kRegistry, QStringLiteral("/org/a11y/atspi/registry"), kRegistry,
                QStringLiteral("RegisterEvent"));
            call.setArguments(arguments);
            const QDBusMessage reply = bus_->call(call);
            if (reply.type() == QDBusMessage::ReplyMessage) return {};
            error = reply.errorMessage();
        }
        return QStringLiteral("the AT-SPI registry refused a listener: ") + error;
    }
    static QString PathOf(QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return QStringLiteral("/org/a11y/atspi/accessible/") +
               QString::number(QAccessible::uniqueId(accessible));
    }
    bool Has(const QString& member, QWidget* widget, bool focused) const {
        const QString path = PathOf(widget);
        for (const Event& event : events)
            if (event.member == member && event.path == path &&
                (!focused || (event.kind == QStringLiteral("focused") && event.detail1 == 1)))
                return true;
        return false;
    }

    std::unique_ptr<QDBusConnection> bus_;
};

// Presses keys on the real keyboard of the X server, as a person does: xdotool's `keys`
// (`xdotool key ...`), to whichever window has the focus.
void PressKeys(const QStringList& keys) {
    QCOMPARE(
        QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys), 0);
}

}  // namespace

class WindowScreenReaderTest : public QObject {
    Q_OBJECT
  private:
    QtDialogs dialogs;  // the real ones: Qt's own open dialog, driven by the keyboard
    std::unique_ptr<TOstrelveritab> window;
    std::unique_ptr<AtSpiListener> listener;

  private slots:
    void init() {
        if (!qEnvironmentVariableIsSet("VERITAB_ATSPI_SESSION"))
            QSKIP("needs a desktop with AT-SPI: run through tests/window/atspi_session.sh");
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the AT-SPI bridge is the X11 platform's");
        listener = std::make_unique<AtSpiListener>();
        if (const QString why = listener->Listen(); !why.isEmpty()) QSKIP(qPrintable(why));
        // Qt asks the bus whether a screen reader runs, and hears back a moment later.
        QTRY_VERIFY2(QAccessible::isActive(), "Qt did not hear that a screen reader runs");
        window = std::make_unique<TOstrelveritab>(dialogs);
        window->show();
        // The window manager activates it, and the focus on Select File is reported.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(listener->Focused(window->Button1), 10000);
    }
    void cleanup() {
        window.reset();
        listener.reset();
    }

    // A file picked in Qt's own open dialog by typing its path and Return (the dialog's list
    // of completions open as a path is typed): afterwards each Tab reports the newly focused
    // control, and the window is reported active again.
    void eachTabIsHeardAfterAFileIsPicked() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("picked.txt"), "picked");
        // Select File by its key, then the path typed into the dialog once it is active.
        QProcess driver;
        driver.start(
            QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "xdotool key Return && "
                 "dialog=$(xdotool search --sync --onlyvisible --name '^Open$' | head -n 1) && "
                 "xdotool windowactivate --sync \"$dialog\" && "
                 "xdotool type --delay 20 \"$1\" && xdotool key Return"),
             QStringLiteral("drive"), path});
        QTRY_VERIFY_WITH_TIMEOUT(driver.state() == QProcess::NotRunning, 30000);
        QCOMPARE(driver.exitCode(), 0);
        QTRY_VERIFY(!window->Busy());
        QCOMPARE(window->Edit1->text(),
                 QString::fromStdString(ReferenceMD5Hex("picked", 6)).toUpper());
        QCOMPARE(window->Label1->text(), QStringLiteral("picked.txt"));

        // A person's first Tab comes after the moment in which the window keeps presses off
        // after a dialog (a press meant for the dialog must not land on the window).
        const QDeadlineTimer guardPassed(PressGuard::kAfterDialogMs);
        QTRY_VERIFY(guardPassed.hasExpired());
        listener->events.clear();
        for (QWidget* next :
             {static_cast<QWidget*>(window->Edit1), static_cast<QWidget*>(window->Button2),
              static_cast<QWidget*>(window->Button3)}) {
            PressKeys({QStringLiteral("Tab")});
            // The focus moves on the screen (the window's focused control), and is heard.
            QTRY_VERIFY(window->focusWidget() == next);
            QTRY_VERIFY2(listener->Focused(next),
                         qPrintable(next->objectName() + QStringLiteral(" got the focus unheard")));
        }
    }

    // Tab onto the digest box, empty and then with a digest: its focus is reported, with no
    // selection that the user did not make, and its text reads whole; a selection the user
    // makes is theirs.
    void theDigestBoxIsReachedWithNothingSelected() {
        for (const bool withDigest : {false, true}) {
            if (withDigest) {
                QTest::mouseClick(window->Button5, Qt::LeftButton);
                QTRY_VERIFY(!window->Edit1->text().isEmpty());
            }
            window->Button1->setFocus();
            QTRY_VERIFY(window->Button1->hasFocus());
            listener->events.clear();
            PressKeys({QStringLiteral("Tab")});
            QTRY_VERIFY(window->Edit1->hasFocus());
            QTRY_VERIFY2(listener->Focused(window->Edit1), "the digest box got the focus unheard");
            QVERIFY(!window->Edit1->hasSelectedText());
            QCOMPARE(window->Edit1->cursorPosition(), 0);
            // A bus keeps the order of one sender's signals, and Qt reports a selection made by
            // the focus before the focus itself.
            QVERIFY(!listener->SelectionChanged(window->Edit1));
        }
        // Its text, as a screen reader reads the line: whole, and one run without attributes,
        // whichever character it asks about.
        const QString digest = window->Edit1->text();
        QCOMPARE(digest.size(), 32);
        const QList<QVariant> text =
            listener->AskText(window->Edit1, QStringLiteral("GetText"), {0, -1});
        QVERIFY(!text.isEmpty());
        QCOMPARE(text[0].toString(), digest);
        for (const int offset : {0, 16, 31}) {
            const QList<QVariant> run =
                listener->AskText(window->Edit1, QStringLiteral("GetAttributes"), {offset});
            QCOMPARE(run.size(), 3);
            QCOMPARE(run[1].toInt(), 0);
            QCOMPARE(run[2].toInt(), 32);
        }
        PressKeys({QStringLiteral("shift+End")});
        QTRY_COMPARE(window->Edit1->selectedText(), window->Edit1->text());
        QTRY_VERIFY(listener->SelectionChanged(window->Edit1));
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    WindowScreenReaderTest suite;
    return QTest::qExec(&suite, argc, argv);
}
#include "WindowScreenReaderTest.moc"
