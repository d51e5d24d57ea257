// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Drops and address opening on Qt.
#include "platform/Shell.h"

#include <strings.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstring>
#include <memory>
#include <utility>

QEvent::Type DropFilesEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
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
                files_ = LocalPathsFromMimeData(*static_cast<QDropEvent*>(event)->mimeData());
                [[fallthrough]];
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                if (files_.empty())
                    drag->ignore();
                else
                    drag->acceptProposedAction();
                return true;
            }
            case QEvent::DragLeave:
                files_ = {};
                return true;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                DroppedFiles files = std::exchange(files_, {});
                if (files.empty()) {
                    drop->ignore();
                    return true;
                }
                drop->acceptProposedAction();
                QCoreApplication::postEvent(window_, new DropFilesEvent(std::move(files)));
                return true;
            }
            default:
                return false;
        }
    }

  private:
    QWidget* const window_;
    DroppedFiles files_;  // of the drag over the window, if it holds local files
};

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes every "%" followed by two hexadecimal digits into its byte. Any other "%" stands for
// itself, as some programs send names unencoded: "100%sure.txt" is that name, not another. An
// escaped "/" or NUL byte cannot be part of a file's name: nothing, rather than another name.
std::optional<QByteArray> DecodedPath(QByteArrayView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (low < 0) {
            bytes += text[i];
            continue;
        }
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '/' || byte == '\0') return std::nullopt;
        bytes += byte;
        i += 2;
    }
    return bytes;
}

bool IsThisMachine(QByteArrayView host) {
    static const QByteArray name = QSysInfo::machineHostName().toUtf8();
    const auto same = [host](QByteArrayView other) {
        return !other.isEmpty() &&
               qstrnicmp(host.data(), host.size(), other.data(), other.size()) == 0;
    };
    return host.isEmpty() || same("localhost") || same(name);
}

// What one entry of a uri-list names.
struct Entry {
    enum class Kind { NotLocal, Local, Unusable } kind = Kind::NotLocal;
    QByteArray path;  // of a local file
};

Entry ReadEntry(QByteArrayView entry) {
    if (entry.size() < 5 || qstrnicmp(entry.data(), 5, "file:", 5) != 0) return {};
    QByteArrayView rest = entry.sliced(5);
    if (rest.startsWith("//")) {  // an authority: the host, which must be this machine
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0 || !IsThisMachine(rest.first(slash))) return {};
        rest = rest.sliced(slash);
    }
    if (!rest.startsWith('/')) return {};
    // A NUL byte that comes as it is cannot be part of a name either: the name would end there,
    // and name another file.
    if (rest.contains('\0')) return {Entry::Kind::Unusable, {}};
    // Bytes, not text: a name that is not valid UTF-8 keeps its bytes. A file's address has no
    // fragment: a "#" that comes unencoded is part of the name.
    std::optional<QByteArray> path = DecodedPath(rest);
    if (!path) return {Entry::Kind::Unusable, {}};
    return {Entry::Kind::Local, *path};
}

}  // namespace

DroppedFiles LocalPathsFromUriList(const QByteArray& uriList) {
    DroppedFiles files;
    for (QByteArray entry : uriList.split('\n')) {
        // Lines end with CR LF; blanks that come unencoded are part of the name.
        if (entry.endsWith('\r')) entry.chop(1);
        if (entry.isEmpty() || entry.startsWith('#')) continue;
        const Entry read = ReadEntry(entry);
        if (read.kind == Entry::Kind::Local) files.paths.push_back(read.path);
        if (read.kind == Entry::Kind::Unusable) files.unusable.push_back(entry);
    }
    return files;
}

DroppedFiles LocalPathsFromMimeData(const QMimeData& mime) {
    const QString uriListType = QStringLiteral("text/uri-list");
    if (mime.hasFormat(uriListType)) return LocalPathsFromUriList(mime.data(uriListType));
    return {};
}

std::optional<QByteArray> LocalPathFromUrl(const QUrl& url) {
    const Entry read = ReadEntry(url.toEncoded());
    if (read.kind != Entry::Kind::Local) return std::nullopt;
    return read.path;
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

namespace {

const QString kHttps = QStringLiteral("https");

// The verdict that ShellExecute waits for, while it hands an address to QDesktopServices: the
// program's opener takes it when the address reaches it.
struct PendingVerdict {
    QPointer<QWidget> owner;
    OpenVerdict verdict;
    bool taken = false;    // by the program's opener, whose verdict comes later
    bool refused = false;  // Qt's own opener, in its place, could start nothing
};
PendingVerdict* pending = nullptr;

class DesktopOpener : public QObject {
    Q_OBJECT
  public slots:
    void open(const QUrl& url) {
        if (pending == nullptr) return;  // only ShellExecute asks
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (program.isEmpty()) {
            // Qt's own opener, which knows other ways to a browser, and answers at once.
            QDesktopServices::unsetUrlHandler(kHttps);
            pending->refused = !QDesktopServices::openUrl(url);
            UseDesktopOpener();
            return;
        }
        pending->taken = true;
        QPointer<QWidget> owner = pending->owner;
        OpenVerdict verdict = std::move(pending->verdict);
        // Not owned by anything that ends with the program: a browser that the opener runs in
        // its place must outlive it. It goes once it has ended.
        auto* opener = new QProcess;
        opener->setProgram(program);
        opener->setArguments({url.toString(QUrl::FullyEncoded)});
        opener->setStandardInputFile(QProcess::nullDevice());
        opener->setStandardOutputFile(QProcess::nullDevice());
        opener->setStandardErrorFile(QProcess::nullDevice());
        auto told = std::make_shared<bool>(false);
        const auto tell = [owner, verdict, told](bool taken) {
            if (std::exchange(*told, true)) return;
            Tell(owner, verdict, taken);
        };
        connect(opener, &QProcess::finished, opener,
                [opener, tell](int code, QProcess::ExitStatus status) {
                    tell(status == QProcess::NormalExit && code == 0);
                    opener->deleteLater();
                });
        connect(opener, &QProcess::errorOccurred, opener, [opener, tell](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart) return;
            tell(false);
            opener->deleteLater();
        });
        QTimer::singleShot(kOpenerTakenAfterMs, opener, [tell] { tell(true); });
        opener->start(QIODevice::NotOpen);
    }

  private:
    static void Tell(const QPointer<QWidget>& owner, const OpenVerdict& verdict, bool taken) {
        if (!verdict) return;
        // From the event loop: the verdict may show a box, which must not come inside the
        // press that asked for the address.
        QTimer::singleShot(0, QCoreApplication::instance(), [owner, verdict, taken] {
            if (owner != nullptr) verdict(taken);
        });
    }
};

}  // namespace

void UseDesktopOpener() {
    static DesktopOpener* const opener = new DesktopOpener;  // for the program's life
    QDesktopServices::setUrlHandler(kHttps, opener, "open");
}

bool ShellExecute(QWidget* owner, const char* verb, const QString& file, OpenVerdict verdict) {
    if (verb == nullptr || strcasecmp(verb, "open") != 0) return false;
    const QUrl url(file, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != kHttps || url.host().isEmpty()) return false;
    PendingVerdict waiting{owner, std::move(verdict)};
    pending = &waiting;
    const bool asked = QDesktopServices::openUrl(url) && !waiting.refused;
    pending = nullptr;
    // Another handler (a test's) or Qt's own opener answers at once, and only says whether it
    // could ask.
    if (asked && !waiting.taken && waiting.verdict) waiting.verdict(true);
    return asked;
}

#include "Shell.moc"
