// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>

namespace {

// Drives a sway desktop from inside a test by way of child processes: swaymsg answers queries and
// takes commands, wtype types, and two helper programs hold the pointer and play the source of a
// drag. Window lookups poll sway's tree until a match shows; focusing, closing and finding the
// drag's grip build on them. The helpers report in lines on standard output, which the drag
// follows to know when to move and when to let go. Failed lookups come back empty and failed input
// as false, for the test to check.
constexpr int kWaitMs = 5000;

// The compositor's answer to an IPC message, through swaymsg.
QJsonDocument SwayMessage(const QStringList& arguments) {
    QProcess swaymsg;
    swaymsg.setProcessEnvironment(HelperEnvironment());
    swaymsg.start(QStringLiteral("swaymsg"), arguments);
    // A null document reads as an empty object or array, so callers take a missing answer as
    // "nothing found".
    if (!swaymsg.waitForFinished(kWaitMs)) return {};
    return QJsonDocument::fromJson(swaymsg.readAllStandardOutput());
}

// Absent fields read as 0, so an absent rectangle becomes an empty one at the origin.
QRect Rect(const QJsonValue& value) {
    const QJsonObject rect = value.toObject();
    return {rect[QLatin1String("x")].toInt(), rect[QLatin1String("y")].toInt(),
            rect[QLatin1String("width")].toInt(), rect[QLatin1String("height")].toInt()};
}

// The content of a window on the layout: it sits at window_rect within the window's frame.
QRect ContentOf(const QJsonObject& node) {
    const QRect frame = Rect(node[QLatin1String("rect")]);
    const QRect content = Rect(node[QLatin1String("window_rect")]);
    // With rect at (100, 50) and window_rect at (2, 25) sized 303x224, the content is 303x224 at
    // (102, 75).
    return {frame.topLeft() + content.topLeft(), content.size()};
}

// Walks the tree of outputs, workspaces and windows for a shown window; an empty object when
// there is none.
QJsonObject FindWindow(const QJsonObject& node, qint64 pid, const QString& title, QSize size) {
    // A default QSize() is invalid and so matches any size. A given size is compared with the
    // content, since a widget's size leaves out the compositor's frame.
    if (node[QLatin1String("pid")].toInteger() == pid &&
        node[QLatin1String("name")].toString() == title &&
        node[QLatin1String("visible")].toBool() &&
        (!size.isValid() || ContentOf(node).size() == size))
        return node;
    // Sway lists floating windows apart from tiled ones, so both lists are searched, depth first;
    // the first match wins.
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node[QLatin1String(children)].toArray()) {
            const QJsonObject found = FindWindow(child.toObject(), pid, title, size);
            if (!found.isEmpty()) return found;
        }
    }
    return {};
}

QJsonObject WaitForWindow(qint64 pid, const QString& title, QSize size, int waitMs = kWaitMs) {
    QJsonObject found;
    const bool shown = QTest::qWaitFor(
        [&] {
            found = FindWindow(SwayMessage({QStringLiteral("-r"), QStringLiteral("-t"),
                                            QStringLiteral("get_tree")})
                                   .object(),
                               pid, title, size);
            return !found.isEmpty();
        },
        waitMs);
    return shown ? found : QJsonObject();
}

// Runs a command of the compositor, e.g. "focus", on a shown window.
bool Command(qint64 pid, const QString& title, QSize size, const QString& command) {
    const QJsonObject node = WaitForWindow(pid, title, size);
    if (node.isEmpty()) return false;
    // The container id singles out the window just found, even if others share its title.
    const QJsonDocument answer = SwayMessage(
        {QStringLiteral("[con_id=%1] %2").arg(node[QLatin1String("id")].toInteger()).arg(command)});
    // Sway answers with an array of results, one per command. No answer gives an empty array,
    // whose first element reads as false.
    return answer.array().first()[QLatin1String("success")].toBool();
}

bool Command(const QWidget* window, const QString& command) {
    return Command(QCoreApplication::applicationPid(), window->windowTitle(), window->size(),
                   command);
}

}  // namespace

QString Helper(const QString& name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

QProcessEnvironment HelperEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("WAYLAND_DEBUG"));
    return environment;
}

QSize LayoutSize() {
    const QJsonObject root =
        SwayMessage({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")})
            .object();
    return Rect(root[QLatin1String("rect")]).size();
}

QRect OnScreen(qint64 pid, const QString& title, QSize size, int waitMs) {
    const QJsonObject node = WaitForWindow(pid, title, size, waitMs);
    return node.isEmpty() ? QRect() : ContentOf(node);
}

QRect OnScreen(const QWidget* window) {
    return OnScreen(QCoreApplication::applicationPid(), window->windowTitle(), window->size());
}

QPoint OnScreenCentre(const QWidget* control) {
    const QWidget* window = control->window();
    return OnScreen(window).topLeft() + control->mapTo(window, control->rect().center());
}

QImage Screenshot(QRect area) {
    QProcess grim;
    grim.setProcessEnvironment(HelperEnvironment());
    grim.start(QStringLiteral("grim"), {QStringLiteral("-g"),
                                        QStringLiteral("%1,%2 %3x%4")
                                            .arg(area.x())
                                            .arg(area.y())
                                            .arg(area.width())
                                            .arg(area.height()),
                                        QStringLiteral("-")});
    if (!grim.waitForFinished(kWaitMs) || grim.exitCode() != 0) return {};
    return QImage::fromData(grim.readAllStandardOutput()).convertToFormat(QImage::Format_RGB32);
}

bool ShowsAWindow(QRect area) {
    // The desktop, where no test shows a window: the layout's bottom-right corner.
    const QSize layout = LayoutSize();
    const QImage corner =
        Screenshot(QRect(QPoint(layout.width() - 1, layout.height() - 1), QSize(1, 1)));
    const QImage screen = Screenshot(area);
    if (corner.isNull() || screen.isNull()) return false;
    const QRgb desktop = corner.pixel(0, 0);
    qsizetype other = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) other += screen.pixel(x, y) != desktop;
    // grim takes the pointer's picture too, which covers far less than a tenth of a window.
    return other > qsizetype{screen.width()} * screen.height() / 10;
}

bool Focus(const QWidget* window) {
    // The compositor marks the window active a moment before it hands it the keyboard.
    return Command(window, QStringLiteral("focus")) &&
           QTest::qWaitFor(
               [window] {
                   return window->isActiveWindow() &&
                          QGuiApplication::focusWindow() == window->windowHandle();
               },
               kWaitMs);
}

bool Focus(qint64 pid, const QString& title) {
    // True means only that sway took the command: the other process's own view of its focus cannot
    // be seen from here.
    return Command(pid, title, QSize(), QStringLiteral("focus"));
}

bool Close(const QWidget* window) {
    // Sway's kill sends the window a close request and leaves the process running; true does not
    // mean that the window has closed yet.
    return Command(window, QStringLiteral("kill"));
}

bool Type(const QStringList& arguments) {
    QProcess wtype;
    wtype.setProcessEnvironment(HelperEnvironment());
    wtype.start(QStringLiteral("wtype"), arguments);
    // This blocks without running the event loop, so a window of this process handles the keys
    // only after the return: wait for their effect.
    return wtype.waitForFinished(kWaitMs) && wtype.exitStatus() == QProcess::NormalExit &&
           wtype.exitCode() == 0;
}

Keyboard::Keyboard() {
    process_.setProcessEnvironment(HelperEnvironment());
    // wtype pausing for an hour before a key, so that its keyboard has a keymap meanwhile.
    process_.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("3600000"),
                                             QStringLiteral("-k"), QStringLiteral("Shift_L")});
    process_.waitForStarted();
    // A started wtype may not have reached the compositor yet, so sway's own list of inputs
    // decides.
    const bool ready = QTest::qWaitFor(
        [] {
            const QJsonArray devices = SwayMessage({QStringLiteral("-r"), QStringLiteral("-t"),
                                                    QStringLiteral("get_inputs")})
                                           .array();
            return std::any_of(devices.begin(), devices.end(), [](const QJsonValue& device) {
                return device[QLatin1String("type")].toString() == QStringLiteral("keyboard");
            });
        },
        kWaitMs);
    if (!ready) qWarning("the compositor shows no keyboard: keys typed will go nowhere");
}

Keyboard::~Keyboard() {
    // wtype would otherwise sit out its long pause.
    process_.kill();
    process_.waitForFinished();
}

// The layout is measured once, here; a later change of outputs is not followed.
Pointer::Pointer() : layout_(LayoutSize()) {
    process_.setProcessEnvironment(HelperEnvironment());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(Helper(QStringLiteral("virtual_pointer")), {});
    const QDeadlineTimer deadline(kWaitMs);
    // One read may bring only part of a line, so the loop goes on until a whole line is there,
    // within one shared deadline.
    while (!process_.canReadLine() && process_.waitForReadyRead(deadline.remainingTime())) {
    }
    ready_ = process_.readLine().trimmed() == "ready";
}

Pointer::~Pointer() {
    // End of input ends the helper's command loop, and it then removes its pointer and disconnects
    // by itself; killing is the fallback.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kWaitMs)) process_.kill();
}

bool Pointer::Send(const QByteArray& command) {
    if (!ready_) return false;
    process_.write(command + '\n');
    const QDeadlineTimer deadline(kWaitMs);
    while (!process_.canReadLine() && process_.waitForReadyRead(deadline.remainingTime())) {
    }
    // A helper that has exited, as it does on a bad command, leaves no line to read, which gives
    // false.
    return process_.readLine().trimmed() == "ok";
}

bool Pointer::Move(QPoint at) {
    // Position (4, 220) on a 1280x720 layout goes out as "move 4 220 1280 720".
    return layout_.isValid() && Send(QStringLiteral("move %1 %2 %3 %4")
                                         .arg(at.x())
                                         .arg(at.y())
                                         .arg(layout_.width())
                                         .arg(layout_.height())
                                         .toLatin1());
}

bool Pointer::Press() {
    return Send("press");
}

bool Pointer::Release() {
    return Send("release");
}

bool Pointer::Click(QPoint at) {
    return Move(at) && Press() && Release();
}

bool Pointer::Click(const QWidget* control) {
    // A hand presses once it is on the control, and lets go once the button is down: here, once
    // Qt has the pointer over the control, and then the press.
    const auto down = [] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); };
    return Move(OnScreenCentre(control)) &&
           QTest::qWaitFor([control] { return control->underMouse(); }, kWaitMs) && Press() &&
           QTest::qWaitFor(down, kWaitMs) && Release() &&
           QTest::qWaitFor([&] { return !down(); }, kWaitMs);
}

bool Pointer::Drag(DragSource& source, QPoint to) {
    const QPoint from = source.Grip();
    if (from.isNull() || !Move(from)) return false;
    // A new window takes presses once the compositor shows it where it lists it, a moment after
    // it is listed: small moves on it until the pointer is over it.
    int nudge = 0;
    if (!QTest::qWaitFor(
            [&] { return source.Said("entered") || !Move(from + QPoint(++nudge % 2, 0)); },
            kWaitMs) ||
        !source.Said("entered") || !Press())
        return false;
    // The source begins its drag once it has read the press.
    if (!QTest::qWaitFor([&] { return source.Said("dragging"); }, kWaitMs)) return false;
    constexpr int kSteps = 5;
    for (int step = 1; step <= kSteps; ++step)
        if (!Move(from + (to - from) * step / kSteps)) return false;
    // Small moves about the target until the window there would take the drop: the first moves
    // may come before it has answered the source.
    int wiggle = 0;
    const bool accepted = QTest::qWaitFor(
        [&] { return source.Said("accepted") || !Move(to + QPoint(++wiggle % 2, 0)); }, kWaitMs);
    return accepted && source.Said("accepted") && Release();
}

DragSource::DragSource(const QStringList& files) {
    QProcessEnvironment environment = HelperEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Does not wait for the program: Grip() does.
    process_.start(Helper(QStringLiteral("drag_source")), files);
}

DragSource::~DragSource() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
}

QPoint DragSource::Grip() {
    if (!grip_.isNull()) return grip_;
    if (!QTest::qWaitFor([this] { return Said("ready"); }, 10000)) return {};
    // Where the compositor lists it: it takes presses there a moment later (Pointer::Drag).
    const QRect shown = OnScreen(process_.processId(), QStringLiteral("drag_source"));
    if (!shown.isEmpty()) grip_ = shown.topLeft() + QPoint(10, 10);
    return grip_;
}

bool DragSource::Said(const QByteArray& line) {
    // Output is kept, so a line once said stays said. Only data already received counts, hence the
    // callers' waits, which run the event loop.
    said_ += process_.readAllStandardOutput();
    // An unfinished line does not match early: "ready\ndrag" holds "ready" but not yet "dragging".
    return said_.split('\n').contains(line);
}

int DragSource::ExitCode() {
    if (!QTest::qWaitFor([this] { return process_.state() == QProcess::NotRunning; }, 10000))
        return -1;
    // A crash counts as -1 too, since its exit code means nothing.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
