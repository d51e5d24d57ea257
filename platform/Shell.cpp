// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Drops and address opening on Qt.
#include "Shell.h"

#include <strings.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstring>
#include <utility>

struct DropHandle {
    std::vector<QByteArray> paths;
};

HDROP MakeDropHandle(std::vector<QByteArray> paths) {
    return new DropHandle{std::move(paths)};
}

unsigned DragQueryFile(HDROP drop, unsigned index, char* buffer, unsigned size) {
    if (drop == nullptr) return 0;
    if (index == 0xFFFFFFFFu) return static_cast<unsigned>(drop->paths.size());
    if (index >= drop->paths.size()) return 0;
    const QByteArray& path = drop->paths[index];
    const auto length = static_cast<unsigned>(path.size());
    if (buffer == nullptr) return length;
    if (size == 0) return 0;
    const unsigned copied = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, path.constData(), copied);
    buffer[copied] = '\0';
    return copied;
}

void DragFinish(HDROP drop) {
    delete drop;
}

QEvent::Type DropFilesEvent::EventType() {
    static const auto type =
        static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + WM_DROPFILES));
    return type;
}

DropFilesEvent::~DropFilesEvent() {
    DragFinish(drop_);
}

namespace {

// Accepts a drag of local files and posts the drop to the window, so that the file manager's
// drag ends at once and the digesting runs afterwards. The list is read once, when the drag
// enters: it cannot change during a drag, and some sources no longer hand it over at the drop.
class DropTarget : public QObject {
  public:
    // Filters the drags over `area` and posts their drops to `window`.
    DropTarget(QWidget* area, QWidget* window) : QObject(area), window_(window) {
        setObjectName(Name());
    }
    static QString Name() { return QStringLiteral("DropTarget"); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
                paths_ = LocalPathsFromMimeData(*static_cast<QDropEvent*>(event)->mimeData());
                [[fallthrough]];
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                if (paths_.empty())
                    drag->ignore();
                else
                    drag->acceptProposedAction();
                return true;
            }
            case QEvent::DragLeave:
                paths_.clear();
                return true;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                std::vector<QByteArray> paths = std::exchange(paths_, {});
                if (paths.empty()) {
                    drop->ignore();
                    return true;
                }
                drop->acceptProposedAction();
                QCoreApplication::postEvent(window_,
                                            new DropFilesEvent(MakeDropHandle(std::move(paths))));
                return true;
            }
            default:
                return false;
        }
    }

  private:
    QWidget* const window_;
    std::vector<QByteArray> paths_;  // of the drag over the window, if it holds local files
};

}  // namespace

std::vector<QByteArray> LocalPathsFromUriList(const QByteArray& uriList) {
    std::vector<QByteArray> paths;
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.size() < 7 || qstrnicmp(line.constData(), "file://", 7) != 0) return {};
        QByteArray rest = line.mid(7);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0) return {};
        const QByteArray host = rest.left(slash);
        if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0) return {};
        rest = rest.mid(slash);
        const qsizetype fragment = rest.indexOf('#');  // not part of the path
        if (fragment >= 0) rest.truncate(fragment);

        // Bytes, not text: a name that is not valid UTF-8 keeps its bytes.
        const QByteArray path = QByteArray::fromPercentEncoding(rest);
        if (path.contains('\0')) return {};
        paths.push_back(path);
    }
    return paths;
}

std::vector<QByteArray> LocalPathsFromMimeData(const QMimeData& mime) {
    const QString uriListType = QStringLiteral("text/uri-list");
    if (mime.hasFormat(uriListType)) return LocalPathsFromUriList(mime.data(uriListType));
    return {};
}

std::optional<QByteArray> LocalPathFromUrl(const QUrl& url) {
    const std::vector<QByteArray> paths = LocalPathsFromUriList(url.toEncoded());
    if (paths.size() != 1) return std::nullopt;
    return paths.front();
}

QUrl UrlFromLocalPath(const QByteArray& path) {
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

namespace {

// Makes `area` take file drags for `window`; its child controls take no drops of their own.
void TakeFileDrops(QWidget* area, QWidget* window) {
    if (area->findChild<QObject*>(DropTarget::Name(), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    area->installEventFilter(new DropTarget(area, window));
    for (QWidget* child : area->findChildren<QWidget*>()) child->setAcceptDrops(false);
}

}  // namespace

void DragAcceptFiles(QWidget* window, bool accept) {
    TakeFileDrops(window, window);
    window->setAcceptDrops(accept);
}

void ForwardFileDrops(QWidget* area, QWidget* window) {
    TakeFileDrops(area, window);
    area->setAcceptDrops(true);
}

bool ShellExecute(QWidget* /*owner*/, const char* verb, const QString& file) {
    if (verb == nullptr || strcasecmp(verb, "open") != 0) return false;
    const QUrl url(file, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}
