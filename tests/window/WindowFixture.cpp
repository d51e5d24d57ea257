// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFixture.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "CloseRequest.h"
#include "ReferenceMD5.h"
#include "window/ProgressDialog.h"

// Each word is four digest bytes read in the machine's own byte order as a signed number. On a
// little-endian machine 01 00 00 00 gives "1" and ff ff ff ff gives "-1".
QStringList ExpectedLines(const std::array<std::uint8_t, 16>& d) {
    QStringList lines;
    for (int i = 0; i < 4; ++i) {
        std::int32_t word;
        std::memcpy(&word, d.data() + 4 * i, 4);
        lines << QString::number(word);
    }
    return lines;
}

QString ExpectedHex(const QByteArray& bytes) {
    return QString::fromLatin1(
        ReferenceMD5Hex(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QString ShownText(const QString& text) {
    // Plain text is returned untouched, because reading it as HTML would collapse its line breaks
    // and runs of spaces.
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

void RequestClose(QWidget* widget) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        // The event queue takes ownership of the event and delivers it later, so the window is
        // still open when this returns. The widget needs a native window by now, or windowHandle()
        // is null.
        QCoreApplication::postEvent(widget->windowHandle(), new QCloseEvent);
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!SendCloseRequest(x11->connection(), static_cast<xcb_window_t>(widget->winId())))
        qFatal("The X server refused the close request");
}

HideWatcher::HideWatcher(QWidget* window, std::function<bool()> readStopped)
    : readStopped_(std::move(readStopped)) {
    window->installEventFilter(this);
}

bool HideWatcher::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Hide) {
        ++count;
        // Once set, this stays set: a later hide after the read has stopped does not clear it.
        beforeTheReadStopped = beforeTheReadStopped || !readStopped_();
    }
    return false;
}

// Installed after the window's own filters, so it sees a press before they may keep it off.
PressWatcher::PressWatcher(QWidget* control) : control_(control) {
    QCoreApplication::instance()->installEventFilter(this);
}

PressWatcher::~PressWatcher() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool PressWatcher::eventFilter(QObject* watched, QEvent* event) {
    // Counting happens only for the control itself, not its children, and the false below lets the
    // press go on its way.
    if (watched == control_ && event->type() == QEvent::MouseButtonPress) ++count;
    return false;
}

BoxWatcher::BoxWatcher(std::function<void(QDialog*)> answer) {
    // Polling works while a modal dialog blocks its caller, because the dialog's own event loop
    // still fires this timer.
    connect(&timer_, &QTimer::timeout, this, [this, answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->property("seenByTheTest").toBool()) return;
        // The mark is set before `answer` runs: if `answer` spins the event loop, the next tick
        // must not handle the same dialog again.
        dialog->setProperty("seenByTheTest", true);
        ++count;
        if (const auto* box = qobject_cast<QMessageBox*>(dialog)) lastText = box->text();
        answer(dialog);
    });
    timer_.start(20);
}

QString RealDrag::Unavailable() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return QStringLiteral("a real drag needs a real X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool moves the pointer and is not installed");
    return {};
}

RealDrag::RealDrag(const QStringList& files, std::function<QPoint()> target) {
    // Small moves about the target, until the drop would be taken: the first moves may come
    // before the window under the pointer has answered the drag source.
    connect(&mover_, &QTimer::timeout, this, [this, target, step = 0]() mutable {
        // The x coordinate alternates, say 100, 101, 100, so that every tick really moves the
        // pointer. `target` is asked each time, so it may move meanwhile.
        const QPoint at = target() + QPoint(step++ % 2, 0);
        Pointer({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    });
    connect(&source_, &QProcess::readyReadStandardOutput, this, [this] {
        // Output can arrive in pieces, so it is gathered until a whole word and its line break are
        // there.
        said_ += source_.readAllStandardOutput();
        if (said_.contains("ready\n")) {
            // The word is taken out so that later output does not press the button again. The
            // other two words stay in the buffer, and `released_` keeps them from acting twice.
            said_.replace("ready\n", "");
            Pointer({QStringLiteral("mousemove"), QStringLiteral("50"), QStringLiteral("50"),
                     QStringLiteral("mousedown"), QStringLiteral("1")});
        }
        if (said_.contains("dragging\n") && !mover_.isActive() && !released_) mover_.start(50);
        if (said_.contains("accepted\n") && !released_) {
            released_ = true;
            mover_.stop();
            Pointer({QStringLiteral("mouseup"), QStringLiteral("1")});
        }
    });
    connect(&source_, &QProcess::finished, this, [this](int code) {
        sourceCode_ = code;
        // A sanitizer's report in the source, say: otherwise only its exit code would show.
        if (code != 0) qWarning("drag source: %s", source_.readAllStandardError().constData());
    });
    source_.start(QStringLiteral(DRAG_SOURCE), files);
}

RealDrag::~RealDrag() {
    // A drag that was never accepted still holds the button down, which would disturb whatever
    // uses the pointer next.
    if (!released_) Pointer({QStringLiteral("mouseup"), QStringLiteral("1")});
    source_.waitForFinished();
}

void RealDrag::Pointer(const QStringList& arguments) {
    // This waits for xdotool to exit, so pointer actions happen in the order they are asked for.
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

NoNewThreads::NoNewThreads() : wasRoot_(geteuid() == 0) {
    getrlimit(RLIMIT_NPROC, &before_);
    // Only the soft limit drops to zero. The hard limit is kept, so the destructor may raise the
    // soft one again.
    const rlimit none{0, before_.rlim_max};
    setrlimit(RLIMIT_NPROC, &none);
    constexpr uid_t kNobody = 65534;
    // The saved user ID stays 0, which is what permits the return to root later.
    if (wasRoot_ && setresuid(kNobody, kNobody, 0) != 0) qWarning("cannot turn into nobody");
}

NoNewThreads::~NoNewThreads() {
    // Going on as nobody would affect everything that runs afterwards, so failure here ends the
    // process.
    if (wasRoot_ && setresuid(0, 0, 0) != 0) qFatal("cannot turn back into root");
    setrlimit(RLIMIT_NPROC, &before_);
}

bool NoNewThreads::Holds() const {
    try {
        // If the thread does start, it must be joined before its object is destroyed, or the
        // program would terminate.
        std::thread([] {}).join();
        return false;
    } catch (const std::system_error&) {
        return true;
    }
}

std::vector<QByteArray> WindowFixture::ServicePaths() const {
    const std::lock_guard lock(servicePathsMutex_);
    // The copy is made before the lock is released.
    return servicePaths_;
}

void WindowFixture::MakeWindow() {
    // The window goes first because it was given a reference to the dialogs. On the first call
    // both pointers are null and deleting them does nothing.
    delete window;
    delete dialogs;
    dialogs = new ScriptedDialogs;
    {
        const std::lock_guard lock(servicePathsMutex_);
        servicePaths_.clear();
    }
    // `service` is looked up at each call, not copied here, and is read without the lock. Set it
    // before a job can be running.
    window = new TOstrelveritab(
        *dialogs, [this](const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                         const FileHashProgress* progress) {
            {
                const std::lock_guard lock(servicePathsMutex_);
                // The path is recorded before the service runs, so a call that blocks or fails is
                // already listed. The lock is released first, so a test can read the list while
                // the service is held up.
                servicePaths_.emplace_back(path);
            }
            return service(path, options, record, progress);
        });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void WindowFixture::Drop(const std::vector<QByteArray>& paths) {
    DropFilesEvent drop(paths);
    // The event is handled before sendEvent returns, so it can live on the stack.
    QCoreApplication::sendEvent(window, &drop);
}

void WindowFixture::MakeWindowHolding(const HeldFile& held, const QByteArray& only) {
    service = held.Service(only);
    MakeWindow();
}

namespace {

std::optional<QString> WithProgress(const QWidget* window,
                                    const std::function<void(TProgressDialog*)>& whenShown,
                                    const std::function<void()>& road) {
    // The watcher must exist before `road` runs, since the dialog shows during that call.
    const WhenProgressShows progress(window, whenShown);
    road();
    // An empty label and a dialog that never showed stay distinct: the first gives an empty
    // string, the second nothing.
    return progress.shown() ? std::optional(progress.label) : std::nullopt;
}

}  // namespace

std::optional<QString> WindowFixture::DropWithProgress(
    const std::vector<QByteArray>& paths, const std::function<void(TProgressDialog*)>& whenShown) {
    return WithProgress(window, whenShown, [&] { Drop(paths); });
}

std::optional<QString> WindowFixture::SelectFileWithProgress(
    const std::function<void(TProgressDialog*)>& whenShown) {
    return WithProgress(window, whenShown,
                        [this] { QTest::mouseClick(window->Button1, Qt::LeftButton); });
}

QStringList WindowFixture::Memo1Lines() const {
    // An empty memo gives a list holding one empty string, not an empty list.
    return window->Memo1->toPlainText().split(QLatin1Char('\n'));
}

void WindowFixture::ExpectDigestOf(const QByteArray& bytes) {
    const auto digest = ReferenceMD5(bytes.constData(), static_cast<size_t>(bytes.size()));
    QCOMPARE(Memo1Lines(), ExpectedLines(digest));
    // The checkbox decides the expected case: a byte 0xAB reads "AB" when it is checked and "ab"
    // when it is not.
    QCOMPARE(window->Edit1->text(),
             window->CheckBox1->isChecked() ? ExpectedHex(bytes) : ExpectedHex(bytes).toLower());
    QVERIFY(window->Button4->isEnabled());
}

void WindowFixture::ExpectNoDigest() {
    QCOMPARE(window->Memo1->toPlainText(), QString());
    QCOMPARE(window->Edit1->text(), QString());
    QCOMPARE(window->Hint(), QString());
    QVERIFY(!window->Button4->isEnabled());
}

void WindowFixture::init() {
    // Resetting the service keeps one test's replacement from reaching the next.
    service = MsiGetFileHash;
    MakeWindow();
}

void WindowFixture::cleanup() {
    delete window;
    // Null pointers make the deletes in the next MakeWindow harmless.
    window = nullptr;
    delete dialogs;
    dialogs = nullptr;
}
