// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The files of one command (a picked file, a drop) that could not be digested, gathered so that
// one box reports them all: a drop of thousands of folders needs one answer, not thousands.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <system_error>
#include <vector>

class FileFailures {
  public:
    // A file that the file-hash service could not digest, and why.
    void Add(const QByteArray& path, std::error_code why);
    // An entry of a drop that names no file that can be: its name holds an escaped "/" or NUL.
    void AddUnusable(const QByteArray& entry);

    bool empty() const { return failures_.empty(); }
    // The box's text, for a command that was given `files` files. One failure is told alone;
    // of many, the first few, and the rest in Details(). A long name is shortened there, so
    // that the box stays within the screen and is laid out at once.
    QString Text(qsizetype files) const;
    // Every failure, one a line, with every name whole (up to kDetailsNameLength), where Text()
    // cannot hold them all or shortened a name; otherwise empty.
    QString Details() const;

    // How many failures Text() lists before it points to the details.
    static constexpr qsizetype kListed = 5;
    // The most characters (UTF-16 code units) of a name that Text() shows.
    static constexpr qsizetype kShownNameLength = 81;
    // The most of a name that Details() shows: every name a path can have (PATH_MAX, 4096 bytes)
    // is whole there. A dropped entry can be far longer, and laying out a line of a mebibyte
    // holds the window for a minute and more.
    static constexpr qsizetype kDetailsNameLength = 4096;
    // `name` if it is at most `length` long; otherwise its start and end around "…".
    static QString Shortened(const QString& name, qsizetype length = kShownNameLength);

  private:
    struct Failure {
        QString what;    // "the file \"%1\"", or the entry as it came, "\"%1\""
        QString name;    // what stands for %1: the name or the entry, its controls visible
        QString reason;  // a sentence
    };
    QStringList Lines(qsizetype longestName) const;

    std::vector<Failure> failures_;
};
