// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFixture.h"

#include <xcb/xcb.h>

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "ProgressDialog.h"
#include "ReferenceMD5.h"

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

std::error_code SlowService(const char*, std::uint32_t, MSIFILEHASHINFO*,
                            const FileHashProgress* progress) {
    progress->report(0, std::uint64_t{1} << 40);
    progress->cancel->wait(false);
    return FileHashError::Cancelled;
}

FileHashService StubbornService(int stubbornMs, std::atomic<bool>* returned) {
    return [=](const char*, std::uint32_t, MSIFILEHASHINFO* record,
               const FileHashProgress* progress) -> std::error_code {
        progress->report(0, std::uint64_t{1} << 40);
        progress->cancel->wait(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(stubbornMs));
        record->dwData[0] = 0x12345678;
        returned->store(true);
        return {};
    };
}

QString ShownText(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

void RequestClose(QWidget* widget) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        QCoreApplication::postEvent(widget->windowHandle(), new QCloseEvent);
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(widget->winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

HideWatcher::HideWatcher(QWidget* window, const std::atomic<bool>* returned) : returned_(returned) {
    window->installEventFilter(this);
}

bool HideWatcher::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Hide) {
        ++count;
        beforeTheReadStopped = beforeTheReadStopped || !returned_->load();
    }
    return false;
}

TProgressDialog* ShownProgress(QWidget* window) {
    auto* dialog = window->findChild<TProgressDialog*>(QStringLiteral("HashProgress"));
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

WhenProgressShows::WhenProgressShows(QWidget* window,
                                     std::function<void(TProgressDialog*)> action) {
    connect(&timer_, &QTimer::timeout, this, [this, window, action] {
        TProgressDialog* dialog = ShownProgress(window);
        if (dialog == nullptr || shown) return;
        shown = true;
        label = dialog->LabelText();
        action(dialog);
    });
    timer_.start(20);
}

void ClickCancel(TProgressDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the test file");
    file.write(content);
    return file.fileName();
}

void WriteFileAtBytes(const QByteArray& path, const QByteArray& content) {
    FILE* out = std::fopen(path.constData(), "wb");
    if (out == nullptr) qFatal("cannot write the test file");
    std::fwrite(content.constData(), 1, static_cast<size_t>(content.size()), out);
    std::fclose(out);
}

void WindowFixture::MakeWindow() {
    delete window;
    delete dialogs;
    dialogs = new ScriptedDialogs;
    servicePaths.clear();
    window = new TOstrelveritab(
        *dialogs, [this](const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                         const FileHashProgress* progress) {
            servicePaths.emplace_back(path);
            return service(path, options, record, progress);
        });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void WindowFixture::Drop(const std::vector<QByteArray>& paths) {
    DropFilesEvent drop(paths);
    QCoreApplication::sendEvent(window, &drop);
}

QStringList WindowFixture::Memo1Lines() const {
    return window->Memo1->toPlainText().split(QLatin1Char('\n'));
}

void WindowFixture::ExpectDigestOf(const QByteArray& bytes) {
    const auto digest = ReferenceMD5(bytes.constData(), static_cast<size_t>(bytes.size()));
    QCOMPARE(Memo1Lines(), ExpectedLines(digest));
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
    service = MsiGetFileHash;
    MakeWindow();
}

void WindowFixture::cleanup() {
    delete window;
    window = nullptr;
    delete dialogs;
    dialogs = nullptr;
}
