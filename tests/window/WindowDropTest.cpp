// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped onto the window: each digested in order, the drop's failures in one box at
// its end, drops that wait their turn, and real drags from another program.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "WindowFixture.h"
#include "platform/Dialogs.h"
#include "window/FileFailures.h"
#include "window/ProgressDialog.h"

class WindowDropTest : public WindowFixture {
    Q_OBJECT
  private slots:
    void aDropOfThreeFilesDigestsEachInOrderAndShowsTheLast() {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        const std::vector<QByteArray> paths = {base + "/one", base + "/two\xff\xfe",
                                               base + "/three"};
        for (const QByteArray& path : paths) WriteFileAtBytes(path, path);
        Drop(paths);
        QCOMPARE(ServicePaths(), paths);
        ExpectDigestOf(paths.back());
        QCOMPARE(window->Hint(), QFile::decodeName(paths.back()));
        QCOMPARE(window->Label1->text(), QStringLiteral("    "));  // a drop leaves it alone
        QCOMPARE(Memo1Lines().size(), 4);
        QVERIFY(dialogs->MessageBoxes().empty());
        std::remove(paths[1].constData());  // QTemporaryDir cannot remove a name that is not UTF-8
    }

    void aFailingFileInADropDoesNotStopTheRest() {
        QTemporaryDir dir;
        const QString good = WriteFile(dir, QStringLiteral("good"), "fine");
        Drop({QFile::encodeName(dir.filePath(QStringLiteral("gone"))), QFile::encodeName(good)});
        QCOMPARE(dialogs->MessageBoxes().size(), size_t{1});
        ExpectDigestOf("fine");
    }

    // The files of a drop that cannot be digested are reported at its end, in one box: one
    // answer however many failed. Each file's result still shows as it comes, so the display
    // ends with the last file's.
    void aDropsFailuresComeInOneBoxAtItsEnd_data() {
        QTest::addColumn<QStringList>("names");   // "-" names a file that is not there
        QTest::addColumn<QStringList>("listed");  // what the box's text names
        QTest::addColumn<bool>("details");        // whether the rest is in the details
        QTest::newRow("one failure among good files names that file")
            << QStringList{QStringLiteral("a"), QStringLiteral("-gone"), QStringLiteral("b")}
            << QStringList{QStringLiteral("Cannot digest the file \"{}/gone\": No such file")}
            << false;
        QTest::newRow("several failures are listed together")
            << QStringList{QStringLiteral("-x"), QStringLiteral("a"), QStringLiteral("-y")}
            << QStringList{QStringLiteral("Cannot digest 2 of the 3 files:"),
                           QStringLiteral("\"{}/x\": No such file"),
                           QStringLiteral("\"{}/y\": No such file")}
            << false;
        QStringList many;
        for (int i = 0; i < 8; ++i) many << QStringLiteral("-missing%1").arg(i);
        QTest::newRow("more failures than the box lists")
            << many
            << QStringList{QStringLiteral("Cannot digest 8 of the 8 files:"),
                           QStringLiteral("{}/missing4\": No such file"),
                           QStringLiteral("and 3 more, listed in the details.")}
            << true;
    }
    void aDropsFailuresComeInOneBoxAtItsEnd() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, listed);
        QFETCH(bool, details);
        QTemporaryDir dir;
        std::vector<QByteArray> paths;
        for (const QString& name : names) {
            const bool missing = name.startsWith(QLatin1Char('-'));
            const QString file = missing ? name.mid(1) : name;
            if (!missing) WriteFile(dir, file, file.toUtf8());
            paths.push_back(QFile::encodeName(dir.filePath(file)));
        }
        Drop(paths);
        QCOMPARE(ServicePaths(), paths);
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        for (QString line : listed) {
            line.replace(QStringLiteral("{}"), dir.path());
            QVERIFY2(boxes[0].text.contains(line), qPrintable(boxes[0].text));
        }
        QCOMPARE(!boxes[0].details.isEmpty(), details);
        if (details)
            for (const QByteArray& path : paths)
                QVERIFY2(boxes[0].details.contains(QFile::decodeName(path)),
                         qPrintable(boxes[0].details));
        if (names.back().startsWith(QLatin1Char('-')))
            ExpectNoDigest();
        else
            ExpectDigestOf(names.back().toUtf8());
    }

    // A dropped entry that names a local file by a name no file can have (an escaped "/" or NUL)
    // is a failure of the drop, named in its box; the drop's other files are digested.
    void aDroppedNameThatNoFileCanHaveIsReported() {
        QTemporaryDir dir;
        const QByteArray good = QFile::encodeName(WriteFile(dir, QStringLiteral("good"), "good"));
        DroppedFiles drop(std::vector<QByteArray>{good});
        drop.unusable = {"file:///tmp/a%2f..%2f..%2fetc%2fpasswd"};
        DropFilesEvent event(std::move(drop));
        QCoreApplication::sendEvent(window, &event);
        QCOMPARE(ServicePaths(), std::vector<QByteArray>{good});
        ExpectDigestOf("good");
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QVERIFY2(boxes[0].text.contains(QStringLiteral("file:///tmp/a%2f..%2f..%2fetc%2fpasswd")) &&
                     boxes[0].text.contains(QStringLiteral("escaped \"/\"")),
                 qPrintable(boxes[0].text));
    }

    // A file cut short while it is read gets no digest: the error box names it and says why.
    void aFileTruncatedWhileItIsReadShowsAnError() {
        QTemporaryDir dir;
        const QString path =
            WriteFile(dir, QStringLiteral("growing.log"), QByteArray(8 << 20, 'x'));
        bool truncated = false;
        service = [&](const char* file, std::uint32_t options, MSIFILEHASHINFO* record,
                      const FileHashProgress* progress) {
            FileHashProgress cutter = *progress;
            cutter.report = [&](std::uint64_t done, std::uint64_t total) {
                if (done > 0 && !truncated) truncated = ::truncate(file, 1000) == 0;
                progress->report(done, total);
            };
            return MsiGetFileHash(file, options, record, &cutter);
        };
        MakeWindow();
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        Drop({QFile::encodeName(path)});
        QVERIFY(truncated);
        ExpectNoDigest();
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        QVERIFY2(boxes[0].text.contains(path) &&
                     boxes[0].text.contains(QStringLiteral("changed while it was being read")),
                 qPrintable(boxes[0].text));
    }

    // Out of threads (the user's process limit reached) a file cannot be digested: like any file
    // that fails, the drop's box names it and says why, and the rest of the drop goes on.
    void aFileThatGetsNoThreadFailsAloneAndTheDropGoesOn() {
        QTemporaryDir dir;
        std::vector<QByteArray> paths;
        for (const char* name : {"one", "two", "three"})
            paths.push_back(QFile::encodeName(WriteFile(dir, QString::fromLatin1(name), name)));
        {
            const NoNewThreads limit;
            if (!limit.Holds()) QSKIP("threads can still be started here");
            Drop(paths);
        }
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        for (const QByteArray& path : paths)
            QVERIFY2(
                boxes[0].text.contains(QStringLiteral("\"%1\": Resource temporarily unavailable")
                                           .arg(QFile::decodeName(path))),
                qPrintable(boxes[0].text));
        ExpectNoDigest();
        // With threads again, files are digested as before.
        Drop({paths[0]});
        ExpectDigestOf("one");
    }

    void aDropWhileAFileIsDigestedWaitsItsTurn() {
        QTemporaryDir dir;
        const QByteArray later =
            QFile::encodeName(WriteFile(dir, QStringLiteral("later"), "later"));
        MakeWindowHolding(HeldFile(), "slow.iso");
        // Dropped while the first file is digested.
        When busy([this] { return window->Busy(); },
                  [&] {
                      QCoreApplication::postEvent(
                          window, new DropFilesEvent(std::vector<QByteArray>{later}));
                  });
        QVERIFY(DropWithProgress({"/nowhere/slow.iso"}, ClickCancel));
        QTRY_COMPARE(ServicePaths().size(), size_t{2});
        QCOMPARE(ServicePaths()[1], later);
        ExpectDigestOf("later");
    }

    // A file dragged from another program onto the window while a drop is digested is taken
    // (the drag source is told so) and digested after the current file and the rest of its drop.
    void aFileDraggedInDuringADigestWaitsItsTurn_data() {
        QTest::addColumn<bool>("ontoTheProgress");
        QTest::newRow("onto a corner of the window") << false;
        QTest::newRow("onto the progress dialog over it") << true;
    }
    void aFileDraggedInDuringADigestWaitsItsTurn() {
        QFETCH(bool, ontoTheProgress);
        if (const QString why = RealDrag::Unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir dir;
        const QByteArray second = QFile::encodeName(WriteFile(dir, QStringLiteral("second"), "2"));
        const QString later = WriteFile(dir, QStringLiteral("later"), "later");
        const HeldFile held;
        MakeWindowHolding(held, "slow.iso");
        const auto releaseTheFirstFile = [&held] { held.LetGo(); };

        std::unique_ptr<RealDrag> drag;
        // The first file ends once the drag is over, or after a while if it never ends.
        QTimer ends;
        connect(&ends, &QTimer::timeout, window, [&] {
            if (drag && drag->Finished()) releaseTheFirstFile();
        });
        ends.start(20);
        QTimer::singleShot(20000, window, releaseTheFirstFile);  // never hang
        const auto said = DropWithProgress({"/nowhere/slow.iso", second}, [&](TProgressDialog*) {
            // The middle of the progress dialog, or a corner of the window that it leaves free.
            drag = std::make_unique<RealDrag>(QStringList{later}, [&] {
                const QWidget* dialog = ShownProgress(window);
                return ontoTheProgress && dialog != nullptr
                           ? dialog->mapToGlobal(dialog->rect().center())
                           : window->mapToGlobal(QPoint(4, window->height() - 4));
            });
        });
        QVERIFY(said);
        QVERIFY(drag && drag->Finished());
        QCOMPARE(drag->SourceCode(), 0);  // the window took the drop
        QTRY_COMPARE(ServicePaths().size(), size_t{3});
        QCOMPARE(ServicePaths(),
                 (std::vector<QByteArray>{"/nowhere/slow.iso", second, QFile::encodeName(later)}));
        ExpectDigestOf("later");
        QCOMPARE(window->Hint(), later);
    }

    // Addresses of local files as file managers send them: with this machine's name as host,
    // and with an escaped "/", which names no file: the drop reports it, naming it. So is one
    // that holds a NUL byte as it is (sent as raw bytes of the list), where the name would end
    // and name another file.
    void aRealDragOfFileAddresses_data() {
        QTest::addColumn<QString>("address");  // {} is the folder of the test's files
        QTest::addColumn<bool>("digested");
        QTest::newRow("this machine's name as host")
            << QStringLiteral("file://%1{}/sent").arg(QSysInfo::machineHostName()) << true;
        QTest::newRow("no authority") << QStringLiteral("file:{}/sent") << true;
        QTest::newRow("an escaped slash") << QStringLiteral("file://{}/x%2F..%2Fsent") << false;
        QTest::newRow("a raw NUL byte") << QStringLiteral("list:file://{}/sent%00.txt") << false;
    }
    void aRealDragOfFileAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, digested);
        if (const QString why = RealDrag::Unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir dir;
        WriteFile(dir, QStringLiteral("sent"), "sent");
        address.replace(QStringLiteral("{}"), dir.path());
        RealDrag drag({address}, [this] { return window->mapToGlobal(QPoint(150, 60)); });
        QTRY_VERIFY_WITH_TIMEOUT(drag.Finished(), 20000);
        QCOMPARE(drag.SourceCode(), 0);  // taken
        if (digested) {
            QTRY_COMPARE(window->Edit1->text(), ExpectedHex("sent"));
            QVERIFY(dialogs->MessageBoxes().empty());
            return;
        }
        QTRY_COMPARE(dialogs->MessageBoxes().size(), size_t{1});
        QVERIFY(ServicePaths().empty());
        // The entry as it came, a raw NUL byte shown as the sign for one.
        QString named = address;
        if (named.startsWith(QStringLiteral("list:")))
            named = named.mid(5).replace(QStringLiteral("%00"), QStringLiteral("\u2400"));
        QVERIFY2(dialogs->MessageBoxes()[0].text.contains(named),
                 qPrintable(dialogs->MessageBoxes()[0].text));
    }

    // A real drag of many folders, with the program's own boxes: one box for the whole drop,
    // even when a close is asked for while it is up (Qt sets aside a close of a window that a
    // box blocks, so an answer per folder would hold the user there).
    void aRealDropOfManyFoldersNeedsOneAnswer() {
        if (const QString why = RealDrag::Unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir dir;
        QStringList folders;
        for (int i = 0; i < 30; ++i) {
            const QString name = QStringLiteral("folder%1").arg(i);
            QDir(dir.path()).mkdir(name);
            folders << dir.filePath(name);
        }
        QtDialogs realDialogs;
        TOstrelveritab boxed(realDialogs);
        boxed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxed));
        BoxWatcher boxes([&](QDialog* box) {
            if (boxes.count == 1) RequestClose(&boxed);
            QTimer::singleShot(0, box, &QDialog::accept);
        });
        RealDrag drag(folders, [&] { return boxed.mapToGlobal(QPoint(150, 60)); });
        QTRY_VERIFY_WITH_TIMEOUT(drag.Finished(), 20000);
        QCOMPARE(drag.SourceCode(), 0);
        QTRY_VERIFY(boxes.count > 0);
        QTRY_VERIFY(!boxed.Busy());  // the drop's handler has ended: every box it had came
        QCOMPARE(boxes.count, 1);
        QVERIFY2(boxes.lastText.contains(QStringLiteral("Cannot digest 30 of the 30 files")),
                 qPrintable(boxes.lastText));
    }

    // Long names and names with line breaks in a drop's box: the real box shows at once, stays
    // within the screen, keeps each of its lines, and has every name whole in its details. The
    // drop is a real drag under X11, elsewhere the drop events the drop target takes.
    void aDropsBoxOfLongNamesStaysWithinTheScreen_data() {
        QTest::addColumn<QByteArrayList>("entries");  // of the text/uri-list
        QTest::addColumn<QStringList>("names");       // each as the details must hold it
        QTest::addColumn<int>("lines");               // of the box's text
        const QByteArray mebibyte = QByteArray("/a").repeated(1 << 19);
        // No path is that long (PATH_MAX is 4,096 bytes): the details show its start and end.
        QTest::newRow("one entry of 1 MiB")
            << QByteArrayList{"file://" + mebibyte}
            << QStringList{FileFailures::Shortened(QString::fromLatin1(mebibyte),
                                                   FileFailures::kDetailsNameLength)}
            << 1;
        QByteArrayList entries;
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            QByteArray name = "/nonexistent";  // of lawful length: about 4,000 bytes
            for (int part = 0; part < 15; ++part) name += '/' + QByteArray(250, 'a' + part);
            name += "/file" + QByteArray::number(i);
            entries << "file://" + name;
            names << QString::fromLatin1(name);
        }
        QTest::newRow("six names of 4,000 bytes") << entries << names << 7;
        // Both cuts would fall between a letter and its accent: each goes to the boundary
        // before or after the pair.
        const QString accented = QStringLiteral("/nonexistent/") +
                                 QStringLiteral("e\u0301").repeated(200) + QLatin1Char('x');
        QTest::newRow("a long name of accented letters")
            << QByteArrayList{"file://" + accented.toUtf8().toPercentEncoding("/")}
            << QStringList{accented} << 1;
        QTest::newRow("names with a carriage return and a line feed")
            << QByteArrayList{"file:///nonexistent/one%0Dtwo", "file:///nonexistent/three%0A%0D"}
            << QStringList{QStringLiteral("/nonexistent/one\u240Dtwo"),
                           QStringLiteral("/nonexistent/three\u240A\u240D")}
            << 3;
    }
    void aDropsBoxOfLongNamesStaysWithinTheScreen() {
        QFETCH(QByteArrayList, entries);
        QFETCH(QStringList, names);
        QFETCH(int, lines);
        QtDialogs realDialogs;
        TOstrelveritab boxed(realDialogs);
        boxed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxed));
        QRect box;
        QRect screen;
        QString text;
        QString details;
        BoxWatcher boxes([&](QDialog* shown) {
            box = shown->frameGeometry();
            screen = shown->screen()->availableGeometry();
            text = static_cast<QMessageBox*>(shown)->text();
            details = static_cast<QMessageBox*>(shown)->detailedText();
            // The details shown and drawn, as a click on Show Details does.
            for (auto* button : shown->findChildren<QPushButton*>())
                if (button->text().startsWith(QStringLiteral("Show Details"))) button->click();
            shown->grab();
            QTimer::singleShot(0, shown, &QDialog::accept);
        });
        std::unique_ptr<RealDrag> drag;
        QTemporaryDir dir;
        if (RealDrag::Unavailable().isEmpty()) {
            QFile list(dir.filePath(QStringLiteral("entries")));
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(entries.join('\n'));
            list.close();
            drag = std::make_unique<RealDrag>(QStringList{QLatin1Char('@') + list.fileName()},
                                              [&] { return boxed.mapToGlobal(QPoint(150, 60)); });
            QTRY_VERIFY_WITH_TIMEOUT(drag->Finished(), 20000);
            QCOMPARE(drag->SourceCode(), 0);
        } else {
            QMimeData mime;
            mime.setData(QStringLiteral("text/uri-list"), entries.join("\r\n") + "\r\n");
            QDragEnterEvent enter(QPoint(150, 60), Qt::CopyAction, &mime, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(&boxed, &enter);
            QDropEvent drop(QPointF(150, 60), Qt::CopyAction, &mime, Qt::LeftButton,
                            Qt::NoModifier);
            QCoreApplication::sendEvent(&boxed, &drop);
            QVERIFY(drop.isAccepted());
        }
        // Promptly: a box laid out over a name of 1 MiB took minutes.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count, 1, 20000);
        QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("a box at %1,%2 %3x%4")
                                                      .arg(box.x())
                                                      .arg(box.y())
                                                      .arg(box.width())
                                                      .arg(box.height())));
        QCOMPARE(text.count(QLatin1Char('\n')) + 1, lines);
        QVERIFY2(!text.contains(QStringLiteral("e\u2026")) &&
                     !text.contains(QStringLiteral("\u2026\u0301")),
                 qPrintable(text));
        // Whole in the details, or in the text where it is short enough to be whole there.
        const QString whole = details.isEmpty() ? text : details;
        for (const QString& name : names)
            QVERIFY2(whole.contains(QStringLiteral("\"%1\"").arg(name)),
                     qPrintable(whole.left(1000)));
        QTRY_VERIFY(!boxed.Busy());
        QCOMPARE(boxes.count, 1);
    }
};

WINDOW_SUITE_MAIN(WindowDropTest)
#include "WindowDropTest.moc"
