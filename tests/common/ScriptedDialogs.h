// A stand-in for the dialogs that answers from a script and records what it was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "Dialogs.h"

struct Asked {
    QString kind;  // "MessageBox", "InputQuery" or "OpenFile"
    QString caption;
    QString text;  // message, prompt, or the name the open dialog was pre-filled with
    unsigned flags = 0;
    QString initialValue;
};

class ScriptedDialogs : public Dialogs {
  public:
    // Answers for the input and open dialogs, taken in order; nullopt means Cancel.
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<std::optional<QString>> openAnswers;
    std::vector<Asked> asked;

    int MessageBox(QWidget*, const QString& text, const QString& caption, unsigned flags) override {
        asked.push_back({QStringLiteral("MessageBox"), caption, text, flags, {}});
        return IDOK;
    }
    bool InputQuery(QWidget*, const QString& caption, const QString& prompt,
                    QString& value) override {
        asked.push_back({QStringLiteral("InputQuery"), caption, prompt, 0, value});
        return Answer(inputAnswers, value);
    }
    bool OpenFile(QWidget*, QString& fileName) override {
        asked.push_back({QStringLiteral("OpenFile"), {}, fileName, 0, fileName});
        return Answer(openAnswers, fileName);
    }

    std::vector<Asked> MessageBoxes() const {
        std::vector<Asked> boxes;
        for (const Asked& a : asked)
            if (a.kind == QStringLiteral("MessageBox")) boxes.push_back(a);
        return boxes;
    }

  private:
    static bool Answer(std::deque<std::optional<QString>>& answers, QString& value) {
        if (answers.empty()) return false;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        if (!answer) return false;
        value = *answer;
        return true;
    }
};
