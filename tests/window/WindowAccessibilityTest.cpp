// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers are told, offscreen: each new digest announced once, Tab onto the digest
// box, the window reported as a window, and the file-name label when no file is chosen.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "WindowFixture.h"

namespace {

// How a new digest came.
enum class Way {
    Calculate,   // Calculate pressed
    SelectFile,  // a file picked with Select File
    Drop,        // a file dropped, as the drop target hands it over
    Drag         // a file dragged for real from another program
};

// What the window tells screen readers while it lives: the accessibility events, recorded as
// they are sent. Qt sends them only while accessibility is active, as a screen reader makes it.
class ScreenReaderEvents {
  public:
    struct Announcement {
        QString text;
        bool polite = false;
    };

    ScreenReaderEvents() {
        announcements_.clear();
        before_ = QAccessible::installUpdateHandler(&Record);
        // A screen reader turns it on through the platform's accessibility bridge, as here.
        Platform()->setActive(true);
    }
    ~ScreenReaderEvents() {
        Platform()->setActive(false);
        QAccessible::installUpdateHandler(before_);
    }
    // Whether accessibility can be turned on on this platform.
    static bool Available() { return Platform() != nullptr; }
    ScreenReaderEvents(const ScreenReaderEvents&) = delete;
    ScreenReaderEvents& operator=(const ScreenReaderEvents&) = delete;

    // What was announced: with Qt 6.8 and later its announcements; before, the notifications
    // that showed (which Orca speaks as they appear).
    static const std::vector<Announcement>& Announcements() { return announcements_; }

  private:
    static QPlatformAccessibility* Platform() {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }
    static void Record(QAccessibleEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (event->type() == QAccessible::Announcement) {
            const auto* announcement = static_cast<QAccessibleAnnouncementEvent*>(event);
            announcements_.push_back(
                {announcement->message(),
                 announcement->politeness() == QAccessible::AnnouncementPoliteness::Polite});
        }
#else
        QAccessibleInterface* source = event->accessibleInterface();
        if (event->type() == QAccessible::ObjectShow && source != nullptr &&
            source->role() == QAccessible::Notification)
            // Orca says a notification after what it is saying.
            announcements_.push_back({source->text(QAccessible::Name), true});
#endif
    }

    static inline std::vector<Announcement> announcements_;
    QAccessible::UpdateHandler before_ = nullptr;
};

}  // namespace

Q_DECLARE_METATYPE(Way)

class WindowAccessibilityTest : public WindowFixture {
    Q_OBJECT
  private slots:
    // A screen reader hears each new digest once, however it came (Calculate, a file picked
    // with Select File, a file dropped as the drop target hands it over, or dragged for real
    // from another program where an X server is to be had), and what it is the digest of: the
    // text, or the file by the name the file-name label shows.
    void eachNewDigestIsAnnouncedOnce_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("name");
        QTest::newRow("Calculate pressed") << Way::Calculate << QString();
        QTest::newRow("a file picked with Select File")
            << Way::SelectFile << QStringLiteral("heard.txt");
        QTest::newRow("a file dropped") << Way::Drop << QStringLiteral("heard.txt");
        QTest::newRow("a file dragged from another program")
            << Way::Drag << QStringLiteral("heard.txt");
        // A name that holds what looks like a place for a text is said as it is.
        QTest::newRow("a file whose name has a percent sign, picked")
            << Way::SelectFile << QStringLiteral("50%2 off %1.txt");
        QTest::newRow("a file of a name in Greek, dropped")
            << Way::Drop << QStringLiteral("\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.txt");
    }
    void eachNewDigestIsAnnouncedOnce() {
        QFETCH(Way, way);
        QFETCH(QString, name);
        if (way == Way::Drag)
            if (const QString why = RealDrag::Unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        if (!ScreenReaderEvents::Available()) QSKIP("this platform has no accessibility bridge");
        QTemporaryDir dir;
        const QString path = name.isEmpty() ? QString() : WriteFile(dir, name, "heard");
        const ScreenReaderEvents events;
        std::unique_ptr<RealDrag> drag;
        if (way == Way::Calculate) {
            QTest::mouseClick(window->Button5, Qt::LeftButton);
        } else if (way == Way::SelectFile) {
            dialogs->openAnswers = {QUrl::fromLocalFile(path)};
            QTest::mouseClick(window->Button1, Qt::LeftButton);
        } else if (way == Way::Drop) {
            Drop({QFile::encodeName(path)});
        } else {
            drag = std::make_unique<RealDrag>(
                QStringList{path}, [this] { return window->mapToGlobal(window->rect().center()); });
            QTRY_VERIFY_WITH_TIMEOUT(drag->Finished(), 20000);
            QCOMPARE(drag->SourceCode(), 0);
        }
        QTRY_VERIFY(!window->Edit1->text().isEmpty());
        QTRY_VERIFY(!window->Busy());
        QCOMPARE(window->Edit1->text(),
                 way == Way::Calculate ? ExpectedHex("Insert Text here ..") : ExpectedHex("heard"));
        if (way == Way::SelectFile) QCOMPARE(window->Label1->text(), name);
        const auto& heard = ScreenReaderEvents::Announcements();
        QCOMPARE(heard.size(), size_t{1});
        const QString what = name.isEmpty() ? QStringLiteral("the text") : name;
        QCOMPARE(heard[0].text, QStringLiteral("MD5 digest of ") + what + QStringLiteral(": ") +
                                    window->Edit1->text());
        QVERIFY(heard[0].polite);
    }

    // After a drop of several files, each digest is heard once, in the order of the drop, with
    // the name of its file, so that a listener can tell them apart.
    void eachFileOfADropIsAnnouncedByName() {
        if (!ScreenReaderEvents::Available()) QSKIP("this platform has no accessibility bridge");
        QTemporaryDir dir;
        const QStringList names{QStringLiteral("first.iso"), QStringLiteral("second.iso"),
                                QStringLiteral("third.iso")};
        std::vector<QByteArray> paths;
        QStringList expected;
        for (const QString& name : names) {
            paths.push_back(QFile::encodeName(WriteFile(dir, name, name.toUtf8())));
            expected
                << QStringLiteral("MD5 digest of %1: %2").arg(name, ExpectedHex(name.toUtf8()));
        }
        const ScreenReaderEvents events;
        Drop(paths);
        QTRY_VERIFY(!window->Busy());
        QTRY_COMPARE(ScreenReaderEvents::Announcements().size(), size_t{3});
        QStringList heard;
        for (const auto& announcement : ScreenReaderEvents::Announcements())
            heard << announcement.text;
        QCOMPARE(heard, expected);
    }

    // Tab onto the digest box (Shift+Tab back onto it too), empty or with a digest, selects
    // nothing: the digest shows and is read once, the caret at its start. A selection the user
    // makes there is theirs.
    void tabOntoTheDigestBoxSelectsNothing() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        for (const bool withDigest : {false, true}) {
            if (withDigest) QTest::mouseClick(window->Button5, Qt::LeftButton);
            for (QWidget* from :
                 {static_cast<QWidget*>(window->Button1), static_cast<QWidget*>(window->Button2)}) {
                from->setFocus();
                QTRY_VERIFY(from->hasFocus());
                if (from == window->Button1)
                    QTest::keyClick(from, Qt::Key_Tab);
                else
                    QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
                QTRY_VERIFY(window->Edit1->hasFocus());
                QVERIFY2(!window->Edit1->hasSelectedText(), qPrintable(from->objectName()));
                QCOMPARE(window->Edit1->cursorPosition(), 0);
            }
        }
        QCOMPARE(window->Edit1->text(), ExpectedHex("Insert Text here .."));
        QTest::keyClick(window->Edit1, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(window->Edit1->selectedText(), window->Edit1->text());
    }

    // Screen readers report the main window as a frame, by its title, not as a filler.
    void theWindowIsAWindowToScreenReaders() {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Window);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Veritab"));
        QCOMPARE(accessible->parent()->role(), QAccessible::Application);
    }

    // The file-name label holds four blanks at start and nothing after Calculate; a listener
    // hears that no file is chosen, and the name once one is.
    void theFileNameLabelSaysWhenNoFileIsChosen() {
        auto name = [this] {
            return QAccessible::queryAccessibleInterface(window->Label1)->text(QAccessible::Name);
        };
        QCOMPARE(window->Label1->text(), QStringLiteral("    "));
        QCOMPARE(name(), QStringLiteral("No file chosen"));
        QTemporaryDir dir;
        dialogs->openAnswers = {QUrl::fromLocalFile(WriteFile(dir, QStringLiteral("a.txt"), "a"))};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(name(), QStringLiteral("a.txt"));
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        QCOMPARE(window->Label1->text(), QString());
        QCOMPARE(name(), QStringLiteral("No file chosen"));
        QCOMPARE(QAccessible::queryAccessibleInterface(window->Label1)->role(),
                 QAccessible::StaticText);
    }
};

WINDOW_SUITE_MAIN(WindowAccessibilityTest)
#include "WindowAccessibilityTest.moc"
