// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shell services for the main window: taking files dropped onto it and opening an address.
// A drop reaches the window as a posted DropFilesEvent carrying a drop handle, which the window
// reads with DragQueryFile and releases with DragFinish.
#pragma once

#include <QByteArray>
#include <QEvent>
#include <QString>
#include <optional>
#include <vector>

class QUrl;

class QMimeData;
class QWidget;

struct DropHandle;
using HDROP = DropHandle*;

constexpr unsigned WM_DROPFILES = 0x0233;

// Makes a drop handle holding these paths (bytes, as the kernel knows them).
HDROP MakeDropHandle(std::vector<QByteArray> paths);

// index 0xFFFFFFFF: the number of paths. buffer null: the length of path `index` without its
// terminating zero. Otherwise copies at most size - 1 bytes of it plus a zero and returns the
// number copied. An index out of range gives 0.
unsigned DragQueryFile(HDROP drop, unsigned index, char* buffer, unsigned size);
void DragFinish(HDROP drop);

// Turns file drops on or off for the window. Its child controls take no drops of their own,
// so a file dropped anywhere on the window reaches it.
void DragAcceptFiles(QWidget* window, bool accept);
// Files dropped onto `area` (another window of the program, such as a progress dialog that
// covers the main one) reach `window` as if they had been dropped there.
void ForwardFileDrops(QWidget* area, QWidget* window);

// The posted message of a drop. The receiver takes the handle and must DragFinish it.
class DropFilesEvent : public QEvent {
  public:
    static QEvent::Type EventType();
    explicit DropFilesEvent(HDROP drop) : QEvent(EventType()), drop_(drop) {}
    ~DropFilesEvent() override;
    HDROP TakeHandle() {
        HDROP drop = drop_;
        drop_ = nullptr;
        return drop;
    }

  private:
    HDROP drop_;
};

// The local paths of a text/uri-list, percent-decoded into bytes so that names that are not
// valid UTF-8 survive. Empty when the list names anything but local files.
std::vector<QByteArray> LocalPathsFromUriList(const QByteArray& uriList);
std::vector<QByteArray> LocalPathsFromMimeData(const QMimeData& mime);
// The same for one URL; nothing when it is not a local file.
std::optional<QByteArray> LocalPathFromUrl(const QUrl& url);
// A file URL for a path of bytes, percent-encoded so that any byte survives.
QUrl UrlFromLocalPath(const QByteArray& path);

// Opens `file` with the desktop's handler. Only the verb "open" (any case) and https addresses
// are taken; returns whether the desktop accepted the request.
bool ShellExecute(QWidget* owner, const char* verb, const QString& file);
