// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileFailures.h"

#include <QFile>

namespace {

// A name that is not valid UTF-8 can reach the program with U+FFFD in place of the bytes that
// another program passed on as text (GTK's open dialog and some file managers do), so that it
// leads nowhere. Told from the service's own answer: no look at the file system on the window's
// thread, where it may hang.
bool NameLostItsBytes(const QByteArray& path, std::error_code why) {
    return why == std::errc::no_such_file_or_directory && path.contains("\xEF\xBF\xBD");
}

}  // namespace

void FileFailures::Add(const QByteArray& path, std::error_code why) {
    QString reason = QString::fromLocal8Bit(why.message()) + QLatin1Char('.');
    if (NameLostItsBytes(path, why))
        reason += QStringLiteral(
            " The open dialog or the file manager that passed on the file's name may have changed "
            "it: a name that is not valid UTF-8 can reach this program with U+FFFD in place of "
            "the bytes that were not passed on. Drop the file from another file manager, one "
            "that keeps them.");
    failures_.push_back({QStringLiteral("the file \"%1\"").arg(QFile::decodeName(path)), reason});
}

void FileFailures::AddUnusable(const QByteArray& entry) {
    // A NUL byte that came as it is shows as the sign for one, where the box's text would end.
    QString shown = QString::fromUtf8(entry);
    shown.replace(QChar(u'\0'), QChar(u'\u2400'));
    failures_.push_back(
        {QLatin1Char('"') + shown + QLatin1Char('"'),
         QStringLiteral("A file's name cannot hold a NUL byte, nor an escaped \"/\".")});
}

QStringList FileFailures::Lines() const {
    QStringList lines;
    for (const Failure& failure : failures_)
        lines << failure.what + QStringLiteral(": ") + failure.reason;
    return lines;
}

QString FileFailures::Text(qsizetype files) const {
    const QStringList lines = Lines();
    if (lines.size() == 1) return QStringLiteral("Cannot digest ") + lines.first();
    QString text =
        QStringLiteral("Cannot digest %1 of the %2 files:\n").arg(lines.size()).arg(files);
    text += lines.first(std::min(lines.size(), kListed)).join(QLatin1Char('\n'));
    if (lines.size() > kListed)
        text +=
            QStringLiteral("\n…and %1 more, listed in the details.").arg(lines.size() - kListed);
    return text;
}

QString FileFailures::Details() const {
    return failures_.size() > std::size_t{kListed} ? Lines().join(QLatin1Char('\n')) : QString();
}
