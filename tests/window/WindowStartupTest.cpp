// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window at start: its initial state, its layout, the tab order and what screen readers
// are told.
#include <QAccessible>
#include <QIcon>
#include <QImage>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>

#include "WindowFixture.h"
#include "resources/AppIcon.h"

// Checks what the window shows and offers at the start: widget states, pixel geometry, tab order,
// accessible names, the icon and the first focus. The tests reach the widgets through the
// fixture's `window`, as members or by object name, and only one tab-order row presses Calculate
// first. QtTest runs a slot ending in _data to fill a table, then runs the slot it is named after
// once per row, so column names and types must match the QFETCH calls. A failed check leaves its
// slot at once, so a null check guards the lines after it.
class WindowStartupTest : public WindowFixture {
    Q_OBJECT
  private slots:
    void startsInItsInitialState() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Veritab"));
        // Wider than 303 only where the font in Tahoma's place needs room for CAPS (the
        // window_fonts suite checks by how much).
        QCOMPARE(window->height(), 224);
        QVERIFY(window->width() >= 303);
        // Equal limits are what keep the user from resizing the window; a test that resizes it has
        // to lift them first.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->Memo2->toPlainText(), QStringLiteral("Insert Text here .."));
        QCOMPARE(window->Memo1->toPlainText(), QString());
        QCOMPARE(window->Edit1->text(), QString());
        // Four spaces, not an empty string: Calculate leaves the label truly empty, so the two
        // states can be told apart.
        QCOMPARE(window->Label1->text(), QStringLiteral("    "));
        QCOMPARE(window->Hint(), QString());
        // Compare needs a digest to compare with, and there is none until Calculate or a file has
        // produced one.
        QVERIFY(!window->Button4->isEnabled());
        QVERIFY(window->CheckBox1->isChecked());
        QVERIFY(window->Memo1->isReadOnly() && window->Edit1->isReadOnly());
        // Not a tab stop, yet a click gives it the focus, so its numbers can be copied.
        QCOMPARE(window->Memo1->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(window->Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window->Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(window->Label2->font().underline());
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(window->Label2->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(window->Label2->text().startsWith(QStringLiteral("https://")));
        QVERIFY(window->acceptDrops());
        // QFont::pixelSize() is -1 for a font sized in points, so this also checks that the size
        // was set in pixels.
        QCOMPARE(window->font().pixelSize(), 11);
    }

    // Rows are titled by caption where there is one, while the "name" column holds the object name
    // that findChild looks up.
    void controlsSitWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Memo1") << QStringLiteral("Memo1") << QRect(8, 88, 113, 73)
                               << QStringLiteral("");
        QTest::newRow("Select File")
            << QStringLiteral("Button1") << QRect(136, 88, 75, 25) << QStringLiteral("Select File");
        QTest::newRow("Edit1") << QStringLiteral("Edit1") << QRect(0, 176, 249, 21)
                               << QStringLiteral("");
        QTest::newRow("About") << QStringLiteral("Button2") << QRect(136, 136, 75, 25)
                               << QStringLiteral("About");
        QTest::newRow("Exit") << QStringLiteral("Button3") << QRect(216, 136, 75, 25)
                              << QStringLiteral("Exit");
        QTest::newRow("Compare") << QStringLiteral("Button4") << QRect(216, 88, 75, 25)
                                 << QStringLiteral("Compare");
        QTest::newRow("Memo2") << QStringLiteral("Memo2") << QRect(8, 0, 193, 81)
                               << QStringLiteral("");
        QTest::newRow("Calculate")
            << QStringLiteral("Button5") << QRect(216, 40, 75, 25) << QStringLiteral("Calculate");
        QTest::newRow("CAPS") << QStringLiteral("CheckBox1") << QRect(256, 176, 97, 17)
                              << QStringLiteral("CAPS");
    }
    void controlsSitWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto* control = window->findChild<QWidget*>(name);
        QVERIFY(control);
        // Edit1 keeps its 54 pixels from the right edge of a window widened for CAPS.
        if (name == QStringLiteral("Edit1")) geometry.setRight(window->width() - 54 - 1);
        // QRect's right edge is left + width - 1. In a window 303 wide, Edit1's right edge becomes
        // 303 - 54 - 1 = 248 and its width stays the 249 of the table; at 320 it would be 266
        // wide.
        QCOMPARE(control->geometry(), geometry);
        // The check box is a QAbstractButton too, so its caption is compared as well. For the text
        // boxes the cast gives null and the empty caption of their rows goes unused.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QCOMPARE(button->text(), caption);
    }

    void labelsSitBeneathTheTextBox() {
        // This point lies inside Memo2, which covers x 8 to 200 and y 0 to 80, so the stacking
        // order checked below decides which of the two is seen.
        QCOMPARE(window->Label1->pos(), QPoint(128, 8));
        QCOMPARE(window->Label2->pos(), QPoint(8, 200));
        // Created earlier, so the text box paints over the file-name label.
        const QObjectList& children = window->children();
        QVERIFY(children.indexOf(window->Label1) < children.indexOf(window->Memo2));
    }

    void onlyEdit1FollowsTheWindowsWidth() {
        // The window starts with equal minimum and maximum sizes, which would clamp each resize
        // below; QWIDGETSIZE_MAX is Qt's value for no upper limit.
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(603, 424);
        // Retried, since the new geometry may only arrive once events are processed. The box
        // should now be 603 - 54 = 549 wide, with its height and position as before.
        QTRY_COMPARE(window->Edit1->geometry(), QRect(0, 176, 603 - 54, 21));
        QCOMPARE(window->Button3->geometry(), QRect(216, 136, 75, 25));
        // Going back shows that the box shrinks as well as grows: 303 - 54 = 249.
        window->resize(303, 224);
        QTRY_COMPARE(window->Edit1->geometry(), QRect(0, 176, 249, 21));
    }

    void tabVisitsTheControlsInLayoutOrder_data() {
        QTest::addColumn<bool>("compareEnabled");
        QTest::addColumn<QStringList>("order");
        // The list comes round to Button1 again, which proves that the tab chain is closed and
        // holds no further stop. Memo1 is absent because it takes the focus by click only, while
        // Edit1 is a stop although it is read-only.
        const QStringList tail = {QStringLiteral("Memo2"), QStringLiteral("Button5"),
                                  QStringLiteral("CheckBox1"), QStringLiteral("Button1")};
        const QStringList head = {QStringLiteral("Button1"), QStringLiteral("Edit1"),
                                  QStringLiteral("Button2"), QStringLiteral("Button3")};
        QTest::newRow("Compare disabled is passed over") << false << head + tail;
        QTest::newRow("Compare enabled is visited")
            << true << head + QStringList{QStringLiteral("Button4")} + tail;
    }
    void tabVisitsTheControlsInLayoutOrder() {
        QFETCH(bool, compareEnabled);
        QFETCH(QStringList, order);
        // Calculate produces a digest, which enables Compare and so adds Button4 to the chain.
        if (compareEnabled) QTest::mouseClick(window->Button5, Qt::LeftButton);
        window->activateWindow();
        // Without an active window QApplication::focusWidget() is null, and the walk below could
        // not begin.
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Set explicitly, so that the walk starts at the same place whether or not Calculate was
        // clicked just before.
        window->Button1->setFocus();
        QStringList visited;
        // Each name is noted before Tab is pressed, so the first entry is Button1 itself and eight
        // entries take seven moves. Memo2 is passed like the others, which shows that Tab leaves
        // the text box instead of being typed into it.
        for (int i = 0; i < order.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            visited << focus->objectName();
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(visited, order);
    }

    void screenReadersNameWhatEachBoxHolds_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("the text box")
            << QStringLiteral("Memo2") << QStringLiteral("Text to digest");
        QTest::newRow("the decimal words")
            << QStringLiteral("Memo1") << QStringLiteral("Digest as four signed decimal words");
        QTest::newRow("the hexadecimal digest")
            << QStringLiteral("Edit1") << QStringLiteral("Digest in hexadecimal");
        QTest::newRow("a button says its caption")
            << QStringLiteral("Button5") << QStringLiteral("Calculate");
    }
    void screenReadersNameWhatEachBoxHolds() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(window->findChild<QWidget*>(control));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    void theIconIs32By32In16Colours() {
        const QImage picture = AppPicture().toImage();
        QCOMPARE(picture.size(), QSize(32, 32));
        // Whole ARGB values are counted, so a transparent pixel's value takes one of the 16 places
        // too.
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
        QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
        // At its own size, the whole icon holds that very picture.
        QCOMPARE(
            AppIcon().pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32),
            picture.convertToFormat(QImage::Format_ARGB32));
    }

    // Each size is a picture of its own, sharp: a rectangle's edge is never smeared over two
    // pixels (a pixel is one of the picture's colours, transparent, or on the edge of the green
    // check mark), and the larger ones are drawn, not the 32 x 32 picture blown up.
    void theIconHasASharpPictureAtEachSize_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 24, 32, 48, 64, 128, 256})
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(size))) << size;
    }
    void theIconHasASharpPictureAtEachSize() {
        QFETCH(int, size);
        const QIcon icon = AppIcon();
        // Checked before asking for the pixmap, because QIcon would otherwise scale down a larger
        // picture and hide that this size is missing.
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image =
            icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(size, size));
        // Both images are brought to the same format, so that their raw pixel values can be
        // compared directly.
        const QImage original = AppPicture().toImage().convertToFormat(QImage::Format_ARGB32);
        QSet<QRgb> palette;
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x) palette.insert(original.pixel(x, y));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QColor colour = image.pixelColor(x, y);
                // Green above an equal red and blue: (100, 200, 100) passes, (100, 200, 120) does
                // not. A grey such as (128, 128, 128), which smearing black into white would give,
                // fails unless it is one of the picture's own colours.
                const bool checkMarkEdge =
                    colour.green() > colour.red() && colour.red() == colour.blue();
                QVERIFY2(
                    palette.contains(image.pixel(x, y)) || colour.alpha() == 0 || checkMarkEdge,
                    qPrintable(QStringLiteral("(%1, %2) is %3")
                                   .arg(x)
                                   .arg(y)
                                   .arg(colour.name(QColor::HexArgb))));
            }
        // scaled() repeats pixels by default, so an enlarged copy would pass the colour check
        // above; only this comparison catches it. Size 32 has to be left out, as there the scaled
        // image is the original itself.
        if (size > 32) QVERIFY(image != original.scaled(size, size));
    }

    void focusStartsOnSelectFile() {
        // The focus widget can only be read once the window is active, so activation is awaited
        // first.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::focusWidget(), window->Button1);
    }
};

WINDOW_SUITE_MAIN(WindowStartupTest)
#include "WindowStartupTest.moc"
