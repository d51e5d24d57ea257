// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The progress dialog of a slow file and its Cancel: what it says, the window closed to
// input until the read has stopped, a minimised dialog that comes back, and presses that come
// late or from a screen reader.
#include <QAccessible>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <vector>

#include "WindowFixture.h"
#include "platform/Dialogs.h"
#include "window/ProgressDialog.h"

namespace {

// What a test does to the progress dialog, or to the window, at a moment of a digest.
using ProgressAction = void (*)(TProgressDialog*);
using WindowAction = void (*)(TOstrelveritab*);

void PressEsc(TProgressDialog* dialog) {
    QTest::keyClick(dialog, Qt::Key_Escape);
}

void CloseTheDialog(TProgressDialog* dialog) {
    RequestClose(dialog);
}

void PressCalculate(TOstrelveritab* window) {
    QTest::mouseClick(window->Button5, Qt::LeftButton);
}

void Activate(TOstrelveritab* window) {
    window->activateWindow();
}

void ClickAbout(TOstrelveritab* window) {
    QTest::mouseClick(window->Button2, Qt::LeftButton);
}

void DropAMissingFile(TOstrelveritab* window) {
    DropFilesEvent drop(std::vector<QByteArray>{"/nowhere/missing"});
    QCoreApplication::sendEvent(window, &drop);
}

}  // namespace

Q_DECLARE_METATYPE(ProgressAction)
Q_DECLARE_METATYPE(WindowAction)

class WindowProgressTest : public WindowFixture {
    Q_OBJECT
  private slots:
    void aSlowFileShowsProgressAndCancelStopsTheDrop() {
        MakeWindowHolding(HeldFile());
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        bool painted = false;
        QTimer::singleShot(0, window, [&] {
            // While the file is digested the window still paints.
            window->repaint();
            painted = true;
        });
        const auto said = DropWithProgress({"/nowhere/slow.iso", "/nowhere/next.iso"}, ClickCancel);
        QVERIFY(said);
        QVERIFY2(said->contains(QStringLiteral("\"slow.iso\"")) &&
                     said->contains(QStringLiteral("of 1048576.0 MiB")),
                 qPrintable(*said));
        QVERIFY(painted);
        QCOMPARE(ServicePaths(), std::vector<QByteArray>{QByteArray("/nowhere/slow.iso")});
        QVERIFY(dialogs->MessageBoxes().empty());
        ExpectNoDigest();
        QVERIFY(!ShownProgress(window));
        QVERIFY(window->acceptDrops());
    }

    // On slow storage the first block may take long: the size shows from the start.
    void theProgressShowsTheSizeBeforeTheFirstBlockArrives() {
        MakeWindowHolding(HeldFile(HeldFile::Options{.total = std::uint64_t{3} << 20}));
        const auto said = DropWithProgress({"/nowhere/slow.iso"}, ClickCancel);
        QVERIFY(said);
        QVERIFY2(said->contains(QStringLiteral("0.0 MiB of 3.0 MiB")), qPrintable(*said));
    }

    // The dialog shows half a second after the digest began: the speed counts the bytes done
    // in that time too, so it is never more than the bytes over half a second.
    void theProgressSpeedCountsFromTheStartOfTheDigest() {
        constexpr std::uint64_t kDone = std::uint64_t{64} << 20;
        MakeWindowHolding(HeldFile(HeldFile::Options{.total = 2 * kDone, .done = kDone}));
        QString label;
        std::unique_ptr<When> updated;
        QStringList seen;
        DropWithProgress({"/nowhere/slow.iso"}, [&](TProgressDialog* dialog) {
            // Two updates after the dialog showed, then Cancel.
            seen << dialog->LabelText();
            updated = std::make_unique<When>(
                [&seen, dialog] {
                    if (dialog->LabelText() != seen.back()) seen << dialog->LabelText();
                    return seen.size() > 2;
                },
                [&label, dialog] {
                    label = dialog->LabelText();
                    ClickCancel(dialog);
                });
        });
        const QRegularExpressionMatch speed =
            QRegularExpression(QStringLiteral("([0-9.]+) MiB/s")).match(label);
        QVERIFY2(speed.hasMatch(), qPrintable(label));
        QVERIFY2(speed.captured(1).toDouble() > 0, qPrintable(label));
        QVERIFY2(speed.captured(1).toDouble() <= 2.0 * (kDone >> 20), qPrintable(label));
    }

    // A read blocked on slow storage returns long after Cancel. Until it has, the dialog says
    // that it is cancelling and the window takes no input; then nothing of the file shows.
    void cancelKeepsTheWindowClosedToInputUntilTheReadHasStopped_data() {
        QTest::addColumn<ProgressAction>("cancel");
        QTest::newRow("the Cancel button") << ProgressAction(ClickCancel);
        QTest::newRow("Esc") << ProgressAction(PressEsc);
        QTest::newRow("closing the progress dialog") << ProgressAction(CloseTheDialog);
    }
    void cancelKeepsTheWindowClosedToInputUntilTheReadHasStopped() {
        QFETCH(ProgressAction, cancel);
        const HeldFile held(HeldFile::Options{.stubborn = true});
        MakeWindowHolding(held);
        QString labelWhileCancelling;
        bool stillUp = false;
        bool clicksReachedTheWindow = false;
        std::unique_ptr<When> cancelling;
        const auto said = DropWithProgress(
            {"/nowhere/slow.iso", "/nowhere/next.iso"}, [&](TProgressDialog* dialog) {
                cancel(dialog);
                const auto saysCancelling = [dialog] {
                    return dialog->LabelText().startsWith(QStringLiteral("Cancelling"));
                };
                cancelling = std::make_unique<When>(saysCancelling, [&, dialog] {
                    stillUp = ShownProgress(window) == dialog && !held.Returned();
                    labelWhileCancelling = dialog->LabelText();
                    // Calculate, CAPS and Exit by mouse, and Enter on a focused button: none runs.
                    QTest::mouseClick(window->Button5, Qt::LeftButton);
                    QTest::mouseClick(window->CheckBox1, Qt::LeftButton);
                    QTest::mouseClick(window->Button3, Qt::LeftButton);
                    QTest::keyClick(window->Button5, Qt::Key_Return);
                    clicksReachedTheWindow =
                        !window->Edit1->text().isEmpty() || !window->CheckBox1->isChecked();
                    held.LetGo();  // the read returns, late
                });
            });
        QVERIFY(said);
        QVERIFY(held.Returned());
        QVERIFY(stillUp);
        QVERIFY2(labelWhileCancelling.startsWith(QStringLiteral("Cancelling")),
                 qPrintable(labelWhileCancelling));
        QVERIFY(!clicksReachedTheWindow);
        QVERIFY(window->isVisible());
        // Cancelled: no digest, though the service came back with one; the drop stopped.
        ExpectNoDigest();
        QVERIFY(window->CheckBox1->isChecked());
        QCOMPARE(ServicePaths(), std::vector<QByteArray>{QByteArray("/nowhere/slow.iso")});
        QVERIFY(dialogs->MessageBoxes().empty());
        QVERIFY(!ShownProgress(window));
        // And the window works again, once the moment after the dialog has passed.
        QTRY_VERIFY(
            (QTest::mouseClick(window->Button5, Qt::LeftButton), !window->Edit1->text().isEmpty()));
        ExpectDigestOf("Insert Text here ..");
    }

    // A desktop may let the user minimise the progress dialog (GNOME's Wayland draws the
    // button whatever the dialog asks). The window then looks ready yet takes nothing: a press
    // on it or its activation brings the dialog back, and Esc on it cancels the digest.
    void aMinimisedProgressDialogComesBack_data() {
        QTest::addColumn<WindowAction>("bringBack");
        QTest::newRow("a press on the window") << WindowAction(PressCalculate);
        QTest::newRow("the window activated") << WindowAction(Activate);
    }
    void aMinimisedProgressDialogComesBack() {
        QFETCH(WindowAction, bringBack);
        MakeWindowHolding(HeldFile());
        bool cameBack = false;
        QString labelAfterEsc;
        std::unique_ptr<When> back;
        QTimer::singleShot(20000, window, [this] {  // never hang
            if (TProgressDialog* dialog = ShownProgress(window)) ClickCancel(dialog);
        });
        const auto said = DropWithProgress({"/nowhere/slow.iso"}, [&](TProgressDialog* dialog) {
            dialog->showMinimized();
            QVERIFY(dialog->isMinimized());
            bringBack(window);
            back = std::make_unique<When>([dialog] { return !dialog->isMinimized(); },
                                          [&, dialog] {
                                              cameBack = dialog->isVisible();
                                              QTest::keyClick(window->Button5, Qt::Key_Escape);
                                              labelAfterEsc = dialog->LabelText();
                                          });
        });
        QVERIFY(said);
        QVERIFY(cameBack);
        QVERIFY2(labelAfterEsc.startsWith(QStringLiteral("Cancelling")), qPrintable(labelAfterEsc));
        ExpectNoDigest();  // the press reached no control
    }

    // A desktop that centres the progress dialog over the window (KDE's, GNOME's) puts its Cancel
    // on Exit. A click meant for Cancel that comes just as the digest ends, the dialog gone,
    // must not reach Exit: the program stays, with the digest.
    void aLateClickOnCancelsPlaceDoesNotReachTheControlBeneath() {
        const HeldFile held;
        MakeWindowHolding(held);
        QSignalSpy exits(window->Button3, &QPushButton::clicked);
        const QPoint exitAt = window->Button3->mapToGlobal(window->Button3->rect().center());
        TProgressDialog* shown = nullptr;
        // The press, as soon as the dialog has gone: through the X server where there is one.
        PressWatcher pressesOnExit(window->Button3);
        When late([&] { return shown != nullptr && ShownProgress(window) == nullptr; },
                  [&] {
                      if (RealDrag::Unavailable().isEmpty())
                          QProcess::execute(
                              QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(exitAt.x()),
                               QString::number(exitAt.y()), QStringLiteral("click"),
                               QStringLiteral("1")});
                      else
                          QTest::mouseClick(window->Button3, Qt::LeftButton);
                  });
        const auto said = DropWithProgress({"/nowhere/large.iso"}, [&](TProgressDialog* dialog) {
            shown = dialog;
            const auto* cancel = dialog->findChild<QPushButton*>();
            dialog->move(dialog->pos() + exitAt - cancel->mapToGlobal(cancel->rect().center()));
            held.LetGo();
        });
        QVERIFY(said);
        QTRY_VERIFY(pressesOnExit.count > 0);
        QCOMPARE(exits.count(), 0);
        QVERIFY(window->isVisible());
        QCOMPARE(window->Edit1->text().left(8), QStringLiteral("78563412"));  // the held digest
        // A moment later Exit takes presses again.
        QTRY_VERIFY((QTest::mouseClick(window->Button3, Qt::LeftButton), exits.count() > 0));
    }

    // A screen reader can press a button past the input block; while a file is digested the
    // press is dropped rather than run inside the digest.
    void aButtonPressedByAScreenReaderDuringADigestDoesNothing() {
        MakeWindowHolding(HeldFile());
        std::unique_ptr<When> pressed;
        dialogs->openAnswers = {QUrl::fromLocalFile(QStringLiteral("/nowhere/picked.iso"))};
        const auto said = SelectFileWithProgress([this, &pressed](TProgressDialog* dialog) {
            QAccessibleInterface* calculate =
                QAccessible::queryAccessibleInterface(window->Button5);
            // The press lands a moment later, as the button shows itself pressed; once it is up
            // again, the press has come through.
            calculate->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            pressed = std::make_unique<When>([this] { return !window->Button5->isDown(); },
                                             [dialog] { ClickCancel(dialog); });
        });
        QVERIFY(said);
        QCOMPARE(window->Label1->text(), QStringLiteral("picked.iso"));  // Calculate clears it
        ExpectNoDigest();
    }

    // While a box is up no other handler runs, not even one that a screen reader presses past
    // the box: one box, no digest made behind it, and CAPS as it was.
    void aScreenReaderPressWhileABoxIsUpIsRefused_data() {
        QTest::addColumn<WindowAction>("showABox");
        QTest::newRow("the About box") << WindowAction(ClickAbout);
        QTest::newRow("an error box of a drop") << WindowAction(DropAMissingFile);
    }
    void aScreenReaderPressWhileABoxIsUpIsRefused() {
        QFETCH(WindowAction, showABox);
        QtDialogs realDialogs;
        TOstrelveritab boxed(realDialogs);
        boxed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxed));
        auto press = [](QWidget* control, const QString& action) {
            QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(action);
        };
        QString digestBehindTheBox;
        std::unique_ptr<When> pressesCameThrough;
        BoxWatcher boxes([&](QDialog* box) {
            if (boxes.count > 1) {  // a box that should not be: answered at once
                QTimer::singleShot(0, box, &QDialog::accept);
                return;
            }
            press(boxed.Button5, QAccessibleActionInterface::pressAction());
            press(boxed.Button2, QAccessibleActionInterface::pressAction());
            press(boxed.CheckBox1, QAccessibleActionInterface::toggleAction());
            // A pressed button clicks a moment later, as it comes up; then the box is answered.
            pressesCameThrough = std::make_unique<When>(
                [&] { return !boxed.Button5->isDown() && !boxed.Button2->isDown(); },
                [&, box] {
                    digestBehindTheBox = boxed.Edit1->text();
                    box->accept();
                });
        });
        showABox(&boxed);
        QTRY_VERIFY(!boxed.Busy());
        QCOMPARE(boxes.count, 1);
        QCOMPARE(digestBehindTheBox, QString());
        QCOMPARE(boxed.Edit1->text(), QString());
        QVERIFY(boxed.CheckBox1->isChecked());
        // The window takes presses again.
        press(boxed.Button5, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!boxed.Edit1->text().isEmpty());
    }
};

WINDOW_SUITE_MAIN(WindowProgressTest)
#include "WindowProgressTest.moc"
