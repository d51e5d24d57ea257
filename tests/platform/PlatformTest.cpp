// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer: drop handles and drops, opening an address, the application object.
#include <QDesktopServices>
#include <QDialog>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

#include "ScriptedBrowser.h"
#include "ScriptedDialogs.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "platform/Strings.h"

using Paths = std::vector<QByteArray>;
// Test data columns are stored as QVariant, so addColumn and QFETCH need this type declared to
// Qt's meta-type system first. The macro specialises a Qt template, which is why it stands outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Paths)

namespace {

// Records the drop messages a window receives.
class DropReceiver : public QWidget {
  public:
    std::vector<DroppedFiles> drops;

  protected:
    // The type is compared before the cast, because the cast itself checks nothing. Every other
    // event goes on to QWidget, so the window otherwise behaves as a plain one.
    bool event(QEvent* event) override {
        if (event->type() != DropFilesEvent::EventType()) return QWidget::event(event);
        drops.push_back(static_cast<DropFilesEvent*>(event)->TakeFiles());
        return true;
    }
};

// Mime data that counts how often its list is read.
class CountingMimeData : public QMimeData {
  public:
    // Mutable because retrieveData, which counts, is const.
    mutable int reads = 0;

  protected:
    // QMimeData's own getters fetch their contents through this virtual function, so a read is
    // counted whichever getter is used. Asking which formats there are, or calling setData, does
    // not come through here and leaves the count alone.
    QVariant retrieveData(const QString& type, QMetaType preferred) const override {
        if (type == QStringLiteral("text/uri-list")) ++reads;
        return QMimeData::retrieveData(type, preferred);
    }
};

// The bytes of a literal, with the zero bytes it holds.
template <std::size_t N>
QByteArray Raw(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

// Throws for whatever event it is sent, so the exception leaves an event handler in the middle of
// Qt's delivery. The message has no full stop, which lets the test below see that one is added.
class Thrower : public QObject {
  protected:
    bool event(QEvent*) override { throw std::runtime_error("The disk is on fire"); }
};

}  // namespace

class PlatformTest : public QObject {
    Q_OBJECT
  private slots:
    void uriListToLocalPaths_data() {
        QTest::addColumn<QByteArray>("uriList");
        QTest::addColumn<Paths>("paths");
        QTest::addColumn<Paths>("unusable");  // entries that name a file no name can have
        QTest::newRow("one file") << QByteArray("file:///home/u/a.txt\r\n")
                                  << Paths{"/home/u/a.txt"} << Paths{};
        QTest::newRow("percent-encoded name that is not UTF-8")
            << QByteArray("file:///tmp/%FF%fe%20x.bin") << Paths{"/tmp/\xff\xfe x.bin"} << Paths{};
        QTest::newRow("localhost, comments and several files in order")
            << QByteArray("# from a file manager\r\nfile://localhost/a\r\nfile:///b\r\n")
            << Paths{"/a", "/b"} << Paths{};
        QTest::newRow("a web link is refused")
            << QByteArray("https://example.org/x") << Paths{} << Paths{};
        QTest::newRow("the files among web links are kept")
            << QByteArray("file:///a\r\nhttp://example.org/\r\nfile:///b\r\n") << Paths{"/a", "/b"}
            << Paths{};
        QTest::newRow("a file on another host is refused")
            << QByteArray("file://server/share/a") << Paths{} << Paths{};
        // A name cannot hold a "/" or a NUL byte: escaped, they make no other name, and the drop
        // reports the entry.
        QTest::newRow("an escaped zero byte names no file")
            << QByteArray("file:///a%00b\r\nfile:///c\r\n") << Paths{"/c"}
            << Paths{"file:///a%00b"};
        // Nor does one that comes as it is, which would end the name there: one that names
        // another file.
        QTest::newRow("a zero byte names no file")
            << Raw("file:///srv/a.bin\0.txt\r\nfile:///c\r\n") << Paths{"/c"}
            << Paths{Raw("file:///srv/a.bin\0.txt")};
        QTest::newRow("a zero byte at an entry's end names no file")
            << Raw("file:///srv/a.bin\0") << Paths{} << Paths{Raw("file:///srv/a.bin\0")};
        QTest::newRow("a zero byte after this machine's name names no file")
            << Raw("file://localhost/a\0/b") << Paths{} << Paths{Raw("file://localhost/a\0/b")};
        QTest::newRow("an escaped slash names no file")
            << QByteArray("file:///tmp/a%2f..%2f..%2fetc%2fpasswd") << Paths{}
            << Paths{"file:///tmp/a%2f..%2f..%2fetc%2fpasswd"};
        QTest::newRow("an escaped upper-case slash names no file")
            << QByteArray("file:///tmp/a%2Fb") << Paths{} << Paths{"file:///tmp/a%2Fb"};
        // Forms of a local file's address that programs send.
        QTest::newRow("this machine's name as host")
            << QByteArray("file://") + QSysInfo::machineHostName().toUtf8() + "/tmp/a\r\n"
            << Paths{"/tmp/a"} << Paths{};
        QTest::newRow("this machine's name in capitals")
            << QByteArray("file://") + QSysInfo::machineHostName().toUpper().toUtf8() + "/tmp/a"
            << Paths{"/tmp/a"} << Paths{};
        QTest::newRow("no authority")
            << QByteArray("file:/tmp/b%20c") << Paths{"/tmp/b c"} << Paths{};
        QTest::newRow("a relative path is no file")
            << QByteArray("file:tmp/a") << Paths{} << Paths{};
        QTest::newRow("an empty list") << QByteArray("") << Paths{} << Paths{};
        // Some programs send names unencoded: a "%" without two hexadecimal digits after it is
        // itself, and never makes the name of another file.
        QTest::newRow("a % before a letter and a digit")
            << QByteArray("file:///tmp/f/%g1x") << Paths{"/tmp/f/%g1x"} << Paths{};
        QTest::newRow("a % in the middle of a word")
            << QByteArray("file:///tmp/100%sure.txt") << Paths{"/tmp/100%sure.txt"} << Paths{};
        QTest::newRow("a % with one digit before a slash")
            << QByteArray("file:///tmp/a%0/b") << Paths{"/tmp/a%0/b"} << Paths{};
        QTest::newRow("a % before two letters that are not hexadecimal")
            << QByteArray("file:///tmp/%zz") << Paths{"/tmp/%zz"} << Paths{};
        QTest::newRow("a % at the very end")
            << QByteArray("file:///tmp/50%") << Paths{"/tmp/50%"} << Paths{};
        QTest::newRow("a % and one digit at the end")
            << QByteArray("file:///tmp/5%a") << Paths{"/tmp/5%a"} << Paths{};
        QTest::newRow("an encoded % beside a bare one")
            << QByteArray("file:///tmp/%25%2") << Paths{"/tmp/%%2"} << Paths{};
        // The same programs send the other characters of a name as they are: a "#" is part of
        // the name (a file's address has no fragment), and so are blanks at its end.
        QTest::newRow("a # in a name that comes unencoded")
            << QByteArray("file:///tmp/report#1.txt\r\n") << Paths{"/tmp/report#1.txt"} << Paths{};
        QTest::newRow("a blank at the end of a name that comes unencoded")
            << QByteArray("file:///tmp/notes \r\nfile:///tmp/tab\t\r\n")
            << Paths{"/tmp/notes ", "/tmp/tab\t"} << Paths{};
    }
    void uriListToLocalPaths() {
        QFETCH(QByteArray, uriList);
        QFETCH(Paths, paths);
        QFETCH(Paths, unusable);
        const DroppedFiles files = LocalPathsFromUriList(uriList);
        QCOMPARE(files.paths, paths);
        QCOMPARE(files.unusable, unusable);
    }

    // The open dialog hands back a URL; the path's bytes come out of it as from a drop, and
    // go back in for the next time.
    void fileUrlToLocalPathAndBack_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QByteArray>("path");
        // A lone E9 or FF byte is not valid UTF-8, so QUrl keeps it percent-encoded. The path has
        // to be taken from the encoded form to get the byte back.
        QTest::newRow("bytes that are not UTF-8") << QUrl::fromEncoded("file:///tmp/caf%E9/%FF.bin")
                                                  << QByteArray("/tmp/caf\xe9/\xff.bin");
        // fromLocalFile encodes "#", "?" and "%", so they stay in the path and do not start a
        // fragment, a query or an escape.
        QTest::newRow("UTF-8, blanks and characters that mean something in a URL")
            << QUrl::fromLocalFile(QStringLiteral("/tmp/Grüße #1 ?%.txt"))
            << QStringLiteral("/tmp/Grüße #1 ?%.txt").toUtf8();
    }
    void fileUrlToLocalPathAndBack() {
        QFETCH(QUrl, url);
        QFETCH(QByteArray, path);
        QCOMPARE(LocalPathFromUrl(url), std::optional<QByteArray>(path));
        // The round trip compares paths and not URLs, because one path can be spelled as several
        // URLs.
        QCOMPARE(LocalPathFromUrl(UrlFromLocalPath(path)), std::optional<QByteArray>(path));
        // An address that is no local file gives no value at all, which a caller can tell from an
        // empty path.
        QCOMPARE(LocalPathFromUrl(QUrl(QStringLiteral("https://example.org/a"))), std::nullopt);
    }

    // The open dialog tells a file's type by its name, never by reading it.
    void theOpenDialogTellsTypesByNameAlone() {
        QTemporaryDir dir;
        // Both files get the same PDF header and differ only in name, so a different answer can
        // come only from the name. Each QFile is closed at the end of its turn, which puts the
        // bytes on disk before any type is asked for.
        for (const QString& name : {QStringLiteral("report"), QStringLiteral("report.pdf")}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n");
        }
        const FileTypeByName types;
        const QString pdf = types.type(QFileInfo(dir.filePath(QStringLiteral("report.pdf"))));
        QVERIFY2(pdf.contains(QStringLiteral("PDF")), qPrintable(pdf));
        const QString unread = types.type(QFileInfo(dir.filePath(QStringLiteral("report"))));
        QVERIFY2(!unread.contains(QStringLiteral("PDF")), qPrintable(unread));
        // Qt's own provider reads the file, which is what could block.
        QVERIFY(QFileIconProvider()
                    .type(QFileInfo(dir.filePath(QStringLiteral("report"))))
                    .contains(QStringLiteral("PDF")));
    }

    // The desktop's chooser shows the title it is given and none of its own: "Open", as Qt's
    // own dialog shows. Cancelled, it hands back nothing.
    void theOpenDialogIsTitledOpen() {
        QWidget owner;
        QString title;
        // OpenFile does not return until the dialog is closed, so the closing is queued beforehand
        // and runs in the dialog's own event loop. The title is read before reject(), while the
        // dialog is sure to exist.
        QTimer::singleShot(0, &owner, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            title = QApplication::activeModalWidget()->windowTitle();
            static_cast<QDialog*>(QApplication::activeModalWidget())->reject();
        });
        QtDialogs dialogs;
        QUrl file;
        QVERIFY(!dialogs.OpenFile(&owner, file));
        QCOMPARE(title, QStringLiteral("Open"));
        QVERIFY(file.isEmpty());
    }

    void windowTakesFileDropsAnywhereAndRefusesText() {
        DropReceiver window;
        auto* box = new QPlainTextEdit(&window);
        DragAcceptFiles(&window, true);
        QVERIFY(window.acceptDrops());
        QVERIFY(!box->acceptDrops() && !box->viewport()->acceptDrops());

        QMimeData text;
        text.setText(QStringLiteral("just text"));
        QDragEnterEvent textEnter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton,
                                  Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &textEnter);
        QVERIFY(!textEnter.isAccepted());

        QMimeData files;
        files.setData(QStringLiteral("text/uri-list"),
                      "file:///tmp/one\r\nfile:///tmp/tw%C3%B6\r\n");
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        QVERIFY(drop.isAccepted());
        // The drop arrives as a posted message, after the drag has ended.
        QVERIFY(window.drops.empty());
        QTRY_COMPARE(window.drops.size(), size_t{1});
        QCOMPARE(window.drops[0].paths, (Paths{"/tmp/one", "/tmp/tw\xc3\xb6"}));

        DragAcceptFiles(&window, false);
        QVERIFY(!window.acceptDrops());
    }

    // The list of a drag is read from its source once, as it enters: not on every move, and
    // not again at the drop, when some sources no longer hand it over.
    void aDragIsReadOnceAsItEnters() {
        DropReceiver window;
        DragAcceptFiles(&window, true);
        CountingMimeData files;
        files.setData(QStringLiteral("text/uri-list"), "file:///tmp/one\r\n");
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        for (int x = 2; x < 6; ++x) {
            QDragMoveEvent move(QPoint(x, 1), Qt::CopyAction, &files, Qt::LeftButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &move);
            QVERIFY(move.isAccepted());
        }
        files.setData(QStringLiteral("text/uri-list"), QByteArray());  // gone at the drop
        QDropEvent drop(QPointF(5, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(files.reads, 1);
        QTRY_COMPARE(window.drops.size(), size_t{1});
        QCOMPARE(window.drops[0].paths, Paths{"/tmp/one"});

        // A drag that left takes nothing with it into the next.
        QDragEnterEvent again(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &again);
        QVERIFY(!again.isAccepted());
    }

    void shellExecuteOpensOnlyHttpsWithTheOpenVerb() {
        ScriptedBrowser recorder;
        // Qt hands addresses of a scheme to the named slot of the recorder, so no browser starts.
        // http is caught too: if such a link were let through, it would show up in the recorder's
        // list.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
        QVERIFY(ShellExecute(nullptr, "OPEN", QStringLiteral("https://example.org/a")));
        QVERIFY(!ShellExecute(nullptr, "OPEN", QStringLiteral("http://example.org/")));
        QVERIFY(!ShellExecute(nullptr, "OPEN", QStringLiteral("file:///etc/passwd")));
        // The address alone would pass, so this refusal is down to the verb.
        QVERIFY(!ShellExecute(nullptr, "PRINT", QStringLiteral("https://example.org/")));
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a"))});
        // Handlers are registered for the whole process, while the recorder lives only as long as
        // this test.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void applicationTitle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        // The first letter stays as it is: a small one is not made a capital.
        QTest::newRow("plain name")
            << QStringLiteral("/usr/bin/veritab") << QStringLiteral("veritab");
        // The folder goes first, then everything from the first dot on: "My.Tool.bin" gives "My",
        // not "My.Tool".
        QTest::newRow("cut at the first dot")
            << QStringLiteral("/opt/My.Tool.bin") << QStringLiteral("My");
        QTest::newRow("the rest in lower case")
            << QStringLiteral("/opt/VERITAB.EXE") << QStringLiteral("Veritab");
        // Full Unicode lower-casing would turn the second letter around and give "Äöx".
        QTest::newRow("only ASCII letters change")
            << QStringLiteral("/opt/ÄÖx") << QStringLiteral("ÄÖx");
    }
    void applicationTitle() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(path), title);
    }

    void exceptionMessageText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a letter at the end gets a full stop")
            << QStringLiteral("Out of memory") << QStringLiteral("Out of memory.");
        QTest::newRow("a full stop stays alone")
            << QStringLiteral("Done.") << QStringLiteral("Done.");
        // The last character's code decides: "!" is 0x21 and ")" is 0x29, both below the full
        // stop's 0x2E, so nothing is added. Letters and the "5" of "Error 5" (0x35) lie above it
        // and get one.
        QTest::newRow("marks that sort before the full stop stay")
            << QStringLiteral("Stop!") << QStringLiteral("Stop!");
        QTest::newRow("a closing parenthesis stays")
            << QStringLiteral("Failed (disk)") << QStringLiteral("Failed (disk)");
        QTest::newRow("a digit gets a full stop")
            << QStringLiteral("Error 5") << QStringLiteral("Error 5.");
        // There is no last character to look at here, so this case must be told apart before the
        // comparison.
        QTest::newRow("empty stays empty") << QStringLiteral("") << QStringLiteral("");
    }
    void exceptionMessageText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ExceptionMessageText(message), shown);
    }

    void escapedExceptionShowsAnErrorBoxAndTheProgramGoesOn() {
        // The cast holds because main creates the application object as a TApplication.
        auto* application = static_cast<TApplication*>(QCoreApplication::instance());
        ScriptedDialogs dialogs;
        application->SetDialogs(&dialogs);
        Thrower thrower;
        QEvent event(QEvent::User);
        // sendEvent delivers at once, through the application object. The exception has to be
        // caught there; otherwise it would come out of this call and end the test.
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(dialogs.asked.size(), size_t{1});
        QCOMPARE(dialogs.asked[0].text, QStringLiteral("The disk is on fire."));
        QCOMPARE(dialogs.asked[0].caption, QStringLiteral("platform_tests"));
        QCOMPARE(dialogs.asked[0].icon, MB_ICONERROR);

        // The program goes on: a posted event still reaches its receiver, and fails again.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // The posted event is delivered only while the event loop runs, which happens inside this
        // wait. A second box shows that the first exception did not stop delivery.
        QTRY_COMPARE(dialogs.asked.size(), size_t{2});
        // The application outlives the scripted dialogs, which are local to this test, so it must
        // let go of them here.
        application->SetDialogs(nullptr);
    }

    void asciiCaseMappingLeavesOtherLettersAlone() {
        // Unicode rules would make "SS" of "ß" and "I" of the dotless "ı", changing the length of
        // the text or its meaning.
        QCOMPARE(AsciiUpper(QStringLiteral("abz ä ß ı")), QStringLiteral("ABZ ä ß ı"));
        QCOMPARE(AsciiLower(QStringLiteral("ABZ Ä İ")), QStringLiteral("abz Ä İ"));
    }
};

// The application object comes first because widgets cannot be created without one. qExec returns
// the number of failed tests, so the exit code is 0 only if none failed.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    PlatformTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PlatformTest.moc"
