// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shell services for the main window: taking files dropped onto it and opening an address.
// A drop reaches the window as a posted DropFilesEvent carrying the dropped paths.
#pragma once

#include <QByteArray>
#include <QEvent>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;
class QUrl;
class QWidget;

// The files dropped together.
struct DroppedFiles {
    DroppedFiles() = default;
    // A drop of these local files.
    DroppedFiles(std::vector<QByteArray> localPaths) : paths(std::move(localPaths)) {}

    bool empty() const { return paths.empty() && unusable.empty(); }
    bool operator==(const DroppedFiles&) const = default;

    // The local files, in the order the file manager lists them (bytes, as the kernel knows them).
    std::vector<QByteArray> paths;
    // Entries, as they came, that name a local file by a name no file can have: one that holds
    // an escaped "/", or a NUL byte, escaped or not. Each is a failure of the drop, never a path.
    std::vector<QByteArray> unusable;
};

// Turns file drops on or off for the window. Its child controls take no drops of their own,
// so a file dropped anywhere on the window reaches it.
void DragAcceptFiles(QWidget* window, bool accept);
// Files dropped onto `area` (another window of the program, such as a progress dialog that
// covers the main one) reach `window` as if they had been dropped there.
void ForwardFileDrops(QWidget* area, QWidget* window);

// The posted message of a drop.
class DropFilesEvent : public QEvent {
  public:
    static QEvent::Type EventType();
    explicit DropFilesEvent(DroppedFiles files) : QEvent(EventType()), files_(std::move(files)) {}
    DroppedFiles TakeFiles() { return std::move(files_); }

  private:
    DroppedFiles files_;
};

// The local paths of a text/uri-list, percent-decoded into bytes so that names that are not
// valid UTF-8 survive. A local file is file:///path, file:/path, or file://HOST/path where HOST
// is localhost or this machine's name. Entries that are no local file (a web address, a file on
// another host) are left out.
DroppedFiles LocalPathsFromUriList(const QByteArray& uriList);
DroppedFiles LocalPathsFromMimeData(const QMimeData& mime);
// The same for one URL; nothing when it is not a local file, or names none that can be.
std::optional<QByteArray> LocalPathFromUrl(const QUrl& url);
// A file URL for a path of bytes, percent-encoded so that any byte survives.
QUrl UrlFromLocalPath(const QByteArray& path);

// Whether a browser took an address (ShellExecute's verdict).
using OpenVerdict = std::function<void(bool taken)>;

// Opens `file` with the desktop's handler. Only the verb "open" (any case) and https addresses
// are taken. Returns false when the request is refused or nothing could take it; otherwise
// `verdict` follows once, at once or later from the event loop (never while the window waits),
// unless `owner` has gone by then.
bool ShellExecute(QWidget* owner, const char* verb, const QString& file, OpenVerdict verdict = {});

// Makes the desktop's opener, xdg-open, the handler of https addresses (QDesktopServices's
// URL handler, so that a handler set after it, such as a test's, takes its place). It is run
// with the address as its only argument, no shell, and its exit status is the verdict: Qt's own
// opener only says that it could start xdg-open, which then may find no browser. An opener
// still running after kOpenerTakenAfterMs runs the browser in its place and has taken the
// address. Where xdg-open is not installed, Qt's own opener looks for a browser.
void UseDesktopOpener();
constexpr int kOpenerTakenAfterMs = 5000;
