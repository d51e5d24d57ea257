// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own dialogs behind the Dialogs interface.
#include "platform/Dialogs.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QUrl>
#include <QValidator>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Shell.h"
#include "platform/SpareDescriptors.h"

namespace {

// Whether `paths` all answer a look within kAnswerWithinMs. A look at a path whose file
// system's server hangs waits in the kernel until the server answers, perhaps for good: it is
// made on a thread of its own, which is left to wait where it does not answer in time.
bool AllAnswer(std::vector<QByteArray> paths) {
    struct Looks {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
    };
    const auto looks = std::make_shared<Looks>();
    try {
        std::thread([looks, paths = std::move(paths)] {
            for (const QByteArray& path : paths) {
                struct stat status = {};
                ::stat(path.constData(), &status);  // an error is an answer too
            }
            const std::lock_guard lock(looks->mutex);
            looks->done = true;
            looks->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;  // no thread to look from: the window's thread does not risk it
    }
    std::unique_lock lock(looks->mutex);
    return looks->answered.wait_for(lock, std::chrono::milliseconds(TOpenDialog::kAnswerWithinMs),
                                    [&] { return looks->done; });
}

}  // namespace

bool TOpenDialog::Execute() {
    QUrl file;
    if (!FileName.isEmpty()) {
        // Qt's own dialog looks at the folder it opens in and at the file it is given on the
        // window's thread: where the last file's folder does not answer (its server hangs), it
        // opens in the home folder instead, and the window does not wait with it.
        const QByteArray folder = FileName.left(std::max<qsizetype>(FileName.lastIndexOf('/'), 1));
        file = AllAnswer({folder, FileName})
                   ? UrlFromLocalPath(FileName)
                   : QUrl::fromLocalFile(QDir::homePath() + QLatin1Char('/'));
    }
    if (!dialogs_.OpenFile(owner_, file)) return false;
    const std::optional<QByteArray> path = LocalPathFromUrl(file);
    if (!path) {  // a desktop dialog can offer places on other machines
        dialogs_.MessageBox(
            owner_,
            QStringLiteral("Only files on this computer can be digested, not \"%1\".")
                .arg(file.toDisplayString()),
            owner_->windowTitle(), MB_ICONERROR);
        return false;
    }
    FileName = *path;
    return true;
}

void QtDialogs::MessageBox(QWidget* owner, const QString& text, const QString& caption,
                           MessageBoxIcon icon, const QString& details) {
    const QMessageBox::Icon shownIcon =
        icon == MB_ICONERROR ? QMessageBox::Critical : QMessageBox::Information;
    // Lines may be separated by LF CR, LF or CR LF; each shows as one line break.
    QString shown = text;
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const SpareDescriptors::Lent spare;  // a box that says that none are left must still show
    QMessageBox box(shownIcon, caption, shown, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty()) box.setDetailedText(details);
    box.exec();
}

namespace {

// Takes at most `limit` characters, not counting the blanks and line breaks around them: a hash
// pasted with a long run of blanks before it (from a web page, say) is kept, without the blanks.
// A plain maximum length would cut the paste and keep the blanks. A text that is longer without
// them is refused as typed or pasted, never cut: a cut text could match what the whole did not.
class AtMostWithoutBlanksAround : public QValidator {
  public:
    AtMostWithoutBlanksAround(qsizetype limit, QObject* parent)
        : QValidator(parent), limit_(limit) {}

    State validate(QString& input, int& position) const override {
        if (input.size() <= limit_) return Acceptable;
        const QString trimmed = input.trimmed();
        if (trimmed.size() > limit_) return Invalid;
        input = trimmed;
        position = std::min(position, static_cast<int>(input.size()));
        return Acceptable;
    }

  private:
    const qsizetype limit_;
};

}  // namespace

bool QtDialogs::InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                           QString& value) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        // The line edit's own limit (32,767 characters by default) would cut a paste before the
        // validator sees it, and with it a hash that comes after a long run of blanks.
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->setValidator(new AtMostWithoutBlanksAround(255, edit));
    }
    const SpareDescriptors::Lent spare;
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue();
    return true;
}

QIcon FileTypeByName::icon(const QFileInfo& info) const {
    if (info.isDir()) return icon(Folder);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(), icon(File));
}

QString FileTypeByName::type(const QFileInfo& info) const {
    if (!info.isFile()) return QFileIconProvider::type(info);  // folders, links: no reading
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
}

namespace {

// What Qt's open dialog needs at the most, threads and watchers together, and some to spare.
constexpr int kOpenDialogDescriptors = 8;

// Qt before 6.5 can lose the owner's activation as its own open dialog closes with the file-name
// box's list of completions open, as it is once a path has been typed: the platform's focus is
// back on the owner, but the widgets count no window as active, so a screen reader hears no
// focus move until something else activates the window. Where the platform's focus is on the
// owner, it is made the active window again.
void ActivateOwnerAgain(QWidget* owner) {
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QWidget* window = owner == nullptr ? nullptr : owner->window();
    if (window != nullptr && QApplication::activeWindow() == nullptr &&
        window->windowHandle() != nullptr &&
        window->windowHandle() == QGuiApplication::focusWindow())
        QApplication::setActiveWindow(window);
#else
    (void)owner;  // Qt 6.5 and later keep the owner active
#endif
}

}  // namespace

bool QtDialogs::OpenFile(QWidget* owner, QUrl& file) {
    const SpareDescriptors::Lent spare;
    // The dialog starts threads of its own that need descriptors, and GLib ends the program
    // where one cannot have them: where too few are left, a box says so instead.
    if (!SpareDescriptors::Available(kOpenDialogDescriptors)) {
        MessageBox(owner,
                   QStringLiteral("The open dialog cannot be shown: %1.")
                       .arg(QString::fromLocal8Bit(std::generic_category().message(EMFILE))),
                   owner != nullptr ? owner->window()->windowTitle() : QString(), MB_ICONERROR,
                   QString());
        return false;
    }
    FileTypeByName types;
    // Given its folder at once: a dialog made without one first opens in the folder it was last
    // closed in, which it looks at on the window's thread.
    const QUrl folder = file.isEmpty() ? QUrl() : file.adjusted(QUrl::RemoveFilename);
    QFileDialog dialog(owner, QString(), folder.isLocalFile() ? folder.toLocalFile() : QString());
    // The desktop's own dialog shows no title unless given one: the one Qt's dialog shows.
    dialog.setWindowTitle(QFileDialog::tr("Open"));
    dialog.setIconProvider(&types);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    if (!file.isEmpty()) {
        dialog.setDirectoryUrl(file.adjusted(QUrl::RemoveFilename));
        if (!file.fileName().isEmpty()) dialog.selectUrl(file);
    }
    const int result = dialog.exec();
    ActivateOwnerAgain(owner);
    if (result != QDialog::Accepted) return false;
    // The desktop's own dialog hands back URLs with the raw bytes of the path; Qt's widget
    // dialog lists names through QString and cannot give back a name that is not UTF-8.
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty()) return false;
    file = chosen.first();
    return true;
}
