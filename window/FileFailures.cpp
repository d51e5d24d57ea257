// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/FileFailures.h"

#include <QFile>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// A name that is not valid UTF-8 can reach the program with U+FFFD in place of the bytes that
// another program passed on as text (GTK's open dialog and some file managers do), so that it
// leads nowhere. Told from the service's own answer: no look at the file system on the window's
// thread, where it may hang.
bool NameLostItsBytes(const QByteArray& path, std::error_code why) {
    return why == std::errc::no_such_file_or_directory && path.contains("\xEF\xBF\xBD");
}

// A name as a line of the box can show it: a line break or another control character in it
// would break the box's lines, or show as nothing. Each C0 control and DEL shows as its
// symbol (U+2400 to U+2421), any other control as U+FFFD, a line or paragraph separator as
// U+2424. Character for character, so the name keeps its length.
QString Visible(QString name) {
    for (QChar& c : name) {
        switch (c.category()) {
            case QChar::Other_Control:
                c = c.unicode() < 0x20    ? QChar(0x2400 + c.unicode())
                    : c.unicode() == 0x7F ? QChar(0x2421)
                                          : QChar(QChar::ReplacementCharacter);
                break;
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                c = QChar(0x2424);
                break;
            default:
                break;
        }
    }
    return name;
}

}  // namespace

QString FileFailures::Shortened(const QString& name, qsizetype length) {
    if (name.size() <= length) return name;
    // The start and the end around an ellipsis, cut between user-perceived characters, never
    // inside one (a letter and its accents, an emoji of several code points): each part at most
    // half the length, rounding down to the boundary before it.
    const qsizetype part = (length - 1) / 2;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    graphemes.setPosition(part);
    const qsizetype head = graphemes.isAtBoundary() ? part : graphemes.toPreviousBoundary();
    graphemes.setPosition(name.size() - part);
    const qsizetype tail =
        graphemes.isAtBoundary() ? name.size() - part : graphemes.toNextBoundary();
    return name.first(std::max<qsizetype>(head, 0)) + QChar(0x2026) +
           (tail < 0 ? QString() : name.sliced(tail));
}

void FileFailures::Add(const QByteArray& path, std::error_code why) {
    QString reason = QString::fromLocal8Bit(why.message()) + QLatin1Char('.');
    if (NameLostItsBytes(path, why))
        reason += QStringLiteral(
            " The open dialog or the file manager that passed on the file's name may have changed "
            "it: a name that is not valid UTF-8 can reach this program with U+FFFD in place of "
            "the bytes that were not passed on. Drop the file from another file manager, one "
            "that keeps them.");
    failures_.push_back(
        {QStringLiteral("the file \"%1\""), Visible(QFile::decodeName(path)), reason});
}

void FileFailures::AddUnusable(const QByteArray& entry) {
    // A NUL byte that came as it is shows as the sign for one, as every control character does.
    failures_.push_back(
        {QStringLiteral("\"%1\""), Visible(QString::fromUtf8(entry)),
         QStringLiteral("A file's name cannot hold a NUL byte, nor an escaped \"/\".")});
}

QStringList FileFailures::Lines(qsizetype longestName) const {
    QStringList lines;
    for (const Failure& failure : failures_)
        lines << failure.what.arg(Shortened(failure.name, longestName)) + QStringLiteral(": ") +
                     failure.reason;
    return lines;
}

QString FileFailures::Text(qsizetype files) const {
    const QStringList lines = Lines(kShownNameLength);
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
    const bool allListed = failures_.size() <= std::size_t{kListed};
    const bool allWhole = std::all_of(failures_.begin(), failures_.end(), [](const Failure& f) {
        return f.name.size() <= kShownNameLength;
    });
    return allListed && allWhole ? QString() : Lines(kDetailsNameLength).join(QLatin1Char('\n'));
}
