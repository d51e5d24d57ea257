// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the dialogs that answers from a script and records what it was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/Dialogs.h"

struct Asked {
    QString kind;  // "MessageBox", "InputQuery" or "OpenFile"
    QString caption;
    QString text;  // message, prompt, or the path the open dialog was pre-filled with
    MessageBoxIcon icon{};
    QString initialValue;
    QString details;  // of a message box
};

class ScriptedDialogs : public Dialogs {
  public:
    // Answers for the input and open dialogs, taken in order; nullopt means Cancel.
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<std::optional<QUrl>> openAnswers;
    std::vector<Asked> asked;
    // When set, the input dialog fails with this message instead of answering.
    QString inputThrows;
    // Runs while a message box is up, as events would in its own event loop.
    std::function<void()> whileBoxShows;

    void MessageBox(QWidget*, const QString& text, const QString& caption, MessageBoxIcon icon,
                    const QString& details) override {
        asked.push_back({QStringLiteral("MessageBox"), caption, text, icon, {}, details});
        if (whileBoxShows) whileBoxShows();
    }
    bool InputQuery(QWidget*, const QString& caption, const QString& prompt,
                    QString& value) override {
        asked.push_back({QStringLiteral("InputQuery"), caption, prompt, {}, value, {}});
        if (!inputThrows.isEmpty()) throw std::runtime_error(inputThrows.toStdString());
        return Answer(inputAnswers, value);
    }
    bool OpenFile(QWidget*, QUrl& file) override {
        asked.push_back(
            {QStringLiteral("OpenFile"), {}, file.toLocalFile(), {}, file.toLocalFile(), {}});
        return Answer(openAnswers, file);
    }

    std::vector<Asked> MessageBoxes() const {
        std::vector<Asked> boxes;
        for (const Asked& a : asked)
            if (a.kind == QStringLiteral("MessageBox")) boxes.push_back(a);
        return boxes;
    }

  private:
    template <typename T>
    static bool Answer(std::deque<std::optional<T>>& answers, T& value) {
        if (answers.empty()) return false;
        std::optional<T> answer = answers.front();
        answers.pop_front();
        if (!answer) return false;
        value = *answer;
        return true;
    }
};
