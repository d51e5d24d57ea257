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
    // The box's text, for a command that was given `files` files. One failure is told whole;
    // of many, the first few, and the rest in Details().
    QString Text(qsizetype files) const;
    // Every failure, one a line, where Text() cannot hold them all; otherwise empty.
    QString Details() const;

    // How many failures Text() lists before it points to the details.
    static constexpr qsizetype kListed = 5;

  private:
    struct Failure {
        QString what;    // "the file \"NAME\"", or the entry as it came, in quotes
        QString reason;  // a sentence
    };
    QStringList Lines() const;

    std::vector<Failure> failures_;
};
