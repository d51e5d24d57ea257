// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Files picked with Select File: the digest and the name shown, the dialog that
// comes back with the last path, files that cannot be digested, names that are not UTF-8 or that
// lost their bytes, and names that show as plain text.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <vector>

#include "FuseMount.h"
#include "WindowFixture.h"
#include "platform/Dialogs.h"
#include "window/ProgressDialog.h"

class WindowSelectFileTest : public WindowFixture {
    Q_OBJECT
  private slots:
    void selectFileDigestsThePickedFile() {
        QTemporaryDir dir;
        const QByteArray content(100000, 'z');
        const QString path = WriteFile(dir, QStringLiteral("chosen file.txt"), content);
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        window->CheckBox1->setChecked(false);
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(window->Label1->text(), QStringLiteral("chosen file.txt"));
        QCOMPARE(window->Hint(), path);
        ExpectDigestOf(content);

        // The dialog comes back with the last path; Cancel then changes nothing.
        dialogs->openAnswers = {std::nullopt};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(dialogs->asked.back().text, path);
        QCOMPARE(window->Label1->text(), QStringLiteral("chosen file.txt"));
        QCOMPARE(window->Hint(), path);
        ExpectDigestOf(content);
    }

    void aFileThatCannotBeDigestedShowsAnErrorAndNoDigest_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a name typed for a missing file")
            << QStringLiteral("missing.txt") << QStringLiteral("No such file or directory");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("Is a directory");
    }
    void aFileThatCannotBeDigestedShowsAnErrorAndNoDigest() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        QTest::mouseClick(window->Button5, Qt::LeftButton);  // a digest on display beforehand
        dialogs->openAnswers = {QUrl::fromLocalFile(dir.filePath(name))};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(window->Label1->text(), name);
        ExpectNoDigest();
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].caption, QStringLiteral("Veritab"));
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        QVERIFY2(boxes[0].text.contains(dir.filePath(name)), qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(reason), qPrintable(boxes[0].text));
    }

    void pickAThenDropBKeepsAsNameWithBsDigest() {
        QTemporaryDir dir;
        const QString a = WriteFile(dir, QStringLiteral("a.txt"), "AAA");
        const QString b = WriteFile(dir, QStringLiteral("b.txt"), "BBB");
        dialogs->openAnswers = {QUrl::fromLocalFile(a)};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        Drop({QFile::encodeName(b)});
        QCOMPARE(window->Label1->text(), QStringLiteral("a.txt"));
        QCOMPARE(window->Hint(), b);
        ExpectDigestOf("BBB");
    }

    void selectFileRefusesAPlaceOnAnotherMachineWithAnError() {
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        dialogs->openAnswers = {QUrl(QStringLiteral("sftp://server/home/u/a.iso"))};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QVERIFY(ServicePaths().empty());
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("sftp://server/home/u/a.iso")),
                 qPrintable(boxes[0].text));
        ExpectDigestOf("Insert Text here ..");  // what was shown stays
    }

    void selectFileFindsANameThatIsNotUtf8() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path()) + "/caf\xe9 \xff.bin";
        WriteFileAtBytes(path, "latin-1");
        // What the desktop's file dialog hands back: a URL with the path's raw bytes.
        dialogs->openAnswers = {
            QUrl::fromEncoded("file://" + QFile::encodeName(dir.path()) + "/caf%E9%20%FF.bin")};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        std::remove(path.constData());
        QCOMPARE(ServicePaths(), std::vector<QByteArray>{path});
        QVERIFY(dialogs->MessageBoxes().empty());
        ExpectDigestOf("latin-1");
    }

    // Some programs pass on a name that is not valid UTF-8 with U+FFFD in place of the bytes
    // (GTK's file chooser, some file managers); no file has that name, and the box says why and
    // what to do instead. A name that really holds U+FFFD is digested like any other.
    void aNameThatLostItsBytesIsExplained_data() {
        QTest::addColumn<bool>("picked");  // through Select File, or dropped
        QTest::addColumn<bool>("realName");
        QTest::newRow("dropped, a name the file manager changed") << false << false;
        QTest::newRow("dropped, a name that holds U+FFFD") << false << true;
        QTest::newRow("picked, a name the dialog changed") << true << false;
        QTest::newRow("picked, a name that holds U+FFFD") << true << true;
    }
    void aNameThatLostItsBytesIsExplained() {
        QFETCH(bool, picked);
        QFETCH(bool, realName);
        QTemporaryDir dir;
        const QByteArray onDisk = QFile::encodeName(dir.path()) + "/caf\xff.bin";
        WriteFileAtBytes(onDisk, "latin-1");
        const auto removeOnDisk = qScopeGuard([&] { std::remove(onDisk.constData()); });
        const QString sent = dir.filePath(QStringLiteral("caf\uFFFD.bin"));
        if (realName) WriteFile(dir, QStringLiteral("caf\uFFFD.bin"), "replacement");
        QTest::mouseClick(window->Button5, Qt::LeftButton);  // a digest on display beforehand
        if (picked) {
            dialogs->openAnswers = {QUrl::fromLocalFile(sent)};
            QTest::mouseClick(window->Button1, Qt::LeftButton);
        } else {
            Drop({sent.toUtf8()});
        }
        // Both roads go through the service: the window itself never looks at the file system,
        // which may hang.
        QCOMPARE(ServicePaths(), std::vector<QByteArray>{sent.toUtf8()});
        if (realName) {
            ExpectDigestOf("replacement");
            return;
        }
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        for (const QString& part : {sent, QStringLiteral("No such file or directory"),
                                    QStringLiteral("another file manager")})
            QVERIFY2(boxes[0].text.contains(part), qPrintable(boxes[0].text));
        ExpectNoDigest();
    }

    // A file name is text: markup in it is shown as it stands, never interpreted.
    void fileNamesShowAsPlainText_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold tags") << QStringLiteral("<b>report<b>.txt");
        QTest::newRow("an ampersand and an entity") << QStringLiteral("a & b &amp; c.txt");
        QTest::newRow("an image tag") << QStringLiteral("<img src=\"x.png\">.txt");
        QTest::newRow("a link") << QStringLiteral("<a href=\"x.html\">click");
        QTest::newRow("blanks in a row") << QStringLiteral("two  blanks.txt");
    }
    void fileNamesShowAsPlainText() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, name, "markup");
        // Once the progress dialog has shown, the real service.
        const HeldFile held(HeldFile::Options{.digestOnceLetGo = true});
        MakeWindowHolding(held);
        Qt::TextFormat progressFormat = Qt::AutoText;
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        const auto said = SelectFileWithProgress([&](TProgressDialog* dialog) {
            progressFormat =
                dialog->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->textFormat();
            held.LetGo();
        });
        ExpectDigestOf("markup");

        QCOMPARE(window->Label1->text(), name);
        QCOMPARE(window->Label1->textFormat(), Qt::PlainText);
        QCOMPARE(ShownText(window->toolTip()), path);
        QVERIFY(said);
        QVERIFY2(said->contains(QLatin1Char('"') + name + QLatin1Char('"')), qPrintable(*said));
        QCOMPARE(progressFormat, Qt::PlainText);
    }

    // Select File opens Qt's own dialog in the last file's folder, and that dialog looks at it on
    // the window's thread. Where the folder's file system has since stopped answering (its
    // server hangs), the dialog opens in the home folder instead: it shows, and Esc closes it.
    void selectFileOpensElsewhereWhenTheLastFoldersServerHangs() {
        FuseMount fuse;
        if (!fuse.Mounted()) QSKIP(fuse.Why().c_str());
        QtDialogs realDialogs;
        TOstrelveritab boxed(realDialogs);
        boxed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxed));
        const QString steady = QString::fromStdString(fuse.Path("steady"));
        QString openedIn;
        BoxWatcher dialogs([&](QDialog* dialog) {
            auto* chooser = qobject_cast<QFileDialog*>(dialog);
            if (chooser == nullptr) {  // a box that should not be
                QTimer::singleShot(0, dialog, &QDialog::accept);
                return;
            }
            openedIn = chooser->directory().absolutePath();
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (dialogs.count == 1 && name != nullptr) {  // the first: the file is picked
                name->setText(steady);
                QTest::keyClick(name, Qt::Key_Return);
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        QTest::mouseClick(boxed.Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!boxed.Edit1->text().isEmpty(), 20000);  // steady's digest
        QTRY_VERIFY(!boxed.Busy());
        QCOMPARE(boxed.Label1->text(), QStringLiteral("steady"));

        fuse.Freeze();
        QTest::mouseClick(boxed.Button1, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.count, 2, 20000);
        QTRY_VERIFY(!boxed.Busy());  // Esc closed it, and the window is free
        QCOMPARE(openedIn, QDir::homePath());
        QCOMPARE(boxed.Label1->text(), QStringLiteral("steady"));
    }
};

WINDOW_SUITE_MAIN(WindowSelectFileTest)
#include "WindowSelectFileTest.moc"
