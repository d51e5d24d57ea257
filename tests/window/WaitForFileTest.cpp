// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window's wait for a file digest, on a plain window of its own: a quick file needs no
// dialog; a file held on slow storage shows its progress, keeps presses off the window, and
// ends when it is let go, cancelled or abandoned.
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "TestHelpers.h"
#include "window/FileHashJob.h"
#include "window/HandlerTurns.h"
#include "window/ProgressDialog.h"
#include "window/WaitForFile.h"

namespace {

// Runs WaitForFile on a real window, with a job that reads either a small real file or a HeldFile
// that stays unfinished until it is let go or cancelled. WaitForFile blocks the test, so whatever
// must happen during the wait is put in a WhenProgressShows callback, set up beforehand. The
// checks after the call then look at the result, the job and the held read.
enum class CancelBy { TheDialogsCancel, EscOnTheWindow };

}  // namespace

Q_DECLARE_METATYPE(CancelBy)

class WaitForFileTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test function and each data row, so no press or dialog
    // carries over from one to the next.
    void init() {
        window_ = std::make_unique<QWidget>();
        // The window owns the button, so cleanup deletes both and button_ is valid only until
        // then.
        button_ = new QPushButton(QStringLiteral("Press"), window_.get());
        window_->resize(300, 200);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        presses_ = 0;
        connect(button_, &QPushButton::clicked, this, [this] { ++presses_; });
    }
    void cleanup() { window_.reset(); }

    void aQuickFileReturnsItsDigestWithoutADialog() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("small"), "abc");
        FileHashJob job(MsiGetFileHash, QFile::encodeName(path));
        // The callback does nothing; the object is here to record whether a dialog appeared.
        const WhenProgressShows shows(window_.get(), [](TProgressDialog*) {});
        QCOMPARE(WaitForFile(*window_, job), std::error_code());
        QCOMPARE(MD5DigestToHex(job.Digest()), std::string("900150983CD24FB0D6963F7D28E17F72"));
        QVERIFY(!shows.shown());
    }

    void aHeldFileShowsItsProgressAndKeepsPressesOffTheWindow() {
        const HeldFile held(HeldFile::Options{.total = 1000, .done = 250});
        FileHashJob job(held.Service(), "/slow/disk/backup.iso");
        // -1 tells a callback that never ran from one that counted no presses.
        int pressesWhileHeld = -1;
        const WhenProgressShows shows(window_.get(), [&](TProgressDialog*) {
            QTest::mouseClick(button_, Qt::LeftButton);
            // The count is taken before the file is let go, so it covers only the time of the
            // wait.
            pressesWhileHeld = presses_;
            held.LetGo();
        });
        QCOMPARE(WaitForFile(*window_, job), std::error_code());
        QVERIFY(shows.shown());
        QVERIFY2(shows.label.contains(QStringLiteral("backup.iso")), qPrintable(shows.label));
        QCOMPARE(pressesWhileHeld, 0);
        // The digest's first byte is the low byte of the held file's word.
        QCOMPARE(job.Digest()[0], std::uint8_t{HeldFile::kDigestWord & 0xFF});
        QCOMPARE(ShownProgress(window_.get()), nullptr);  // gone with the wait
        QTest::mouseClick(button_, Qt::LeftButton);
        QCOMPARE(presses_, 1);  // the window takes presses again
    }

    void aCancelEndsTheWaitAsCancelled_data() {
        QTest::addColumn<CancelBy>("by");
        QTest::newRow("the dialog's Cancel") << CancelBy::TheDialogsCancel;
        QTest::newRow("Esc on the window") << CancelBy::EscOnTheWindow;
    }
    void aCancelEndsTheWaitAsCancelled() {
        QFETCH(CancelBy, by);
        // This file is never let go, so only the cancel can end its read.
        const HeldFile held;
        FileHashJob job(held.Service(), "/slow/disk/backup.iso");
        const WhenProgressShows shows(window_.get(), [&](TProgressDialog* dialog) {
            // The two ways differ in where the input goes: to the dialog itself, or to a button of
            // the window behind it.
            if (by == CancelBy::TheDialogsCancel)
                ClickCancel(dialog);
            else
                QTest::keyClick(button_, Qt::Key_Escape);
        });
        QCOMPARE(WaitForFile(*window_, job), std::error_code(FileHashError::Cancelled));
        QVERIFY(held.SawCancel());
        QVERIFY(held.Returned());  // the reading had stopped before the wait ended
    }

    void anAbandonedJobEndsTheWaitWhileItsReadHangs() {
        // A stubborn read goes on after Cancel, so only Abandon can end this wait.
        const HeldFile held(HeldFile::Options{.stubborn = true});
        FileHashJob job(held.Service(), "/hung/server/file");
        const WhenProgressShows shows(window_.get(), [&](TProgressDialog*) {
            job.Cancel();
            // The job is the timer's context, so the call is dropped if the job is destroyed
            // first.
            QTimer::singleShot(HandlerTurns::kAbandonAfterMs, &job, &FileHashJob::Abandon);
        });
        WaitForFile(*window_, job);
        QVERIFY(job.Abandoned());
        // The wait has ended although the read has not.
        QVERIFY(!held.Returned());
        held.LetGo();  // the read returns at last, after the wait
        // Polls while events are handled, and keeps `held` alive until the read has come back.
        QTRY_VERIFY(held.Returned());
    }

  private:
    std::unique_ptr<QWidget> window_;
    QPushButton* button_ = nullptr;
    int presses_ = 0;
};

QTEST_MAIN(WaitForFileTest)
#include "WaitForFileTest.moc"
