// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times the window the way a user meets it, on the offscreen platform:
//   veritab_window_bench text        Calculate on a 64 MiB text, from the click to the digest
//   veritab_window_bench file [FILE] Select File on a cached 2 GiB file, from the dialog's answer
//                                    until the digest shows, turn about with md5sum and
//                                    openssl dgst -md5 as whole processes
// With no argument, both. Figures are medians; the file figure is also a ratio to the faster tool.

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Measure.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "window/Unit1.h"

namespace {

// Answers the open dialog with one file and swallows message boxes.
class AnsweringDialogs : public Dialogs {
  public:
    QUrl file;
    int boxes = 0;
    void MessageBox(QWidget*, const QString&, const QString&, MessageBoxIcon,
                    const QString&) override {
        ++boxes;
    }
    bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return false; }
    bool OpenFile(QWidget*, QUrl& chosen) override {
        chosen = file;
        return true;
    }
};

// Lines of 20 to 120 characters, mostly ASCII with some accented letters and symbols, ended
// by Enter; about `size` characters in all.
QString SampleText(qsizetype size) {
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCDEFG 0123456789 äöü€✓");
    std::mt19937 random(3);
    QString text;
    text.reserve(size + 200);
    while (text.size() < size) {
        const int length = 20 + static_cast<int>(random() % 100);
        for (int i = 0; i < length; ++i)
            text += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        text += QLatin1Char('\n');
    }
    return text;
}

void TextFigure() {
    AnsweringDialogs dialogs;
    TOstrelveritab window(dialogs);
    window.show();
    window.Memo2->setPlainText(SampleText(64 << 20));
    QCoreApplication::processEvents();
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
        times.push_back(WallSeconds([&] { window.Button5->click(); }));
        QCoreApplication::processEvents();
    }
    std::printf("Calculate on a 64 MiB text: %.3f s from the click to the digest (goal 1.0 s)\n",
                Median(times));
}

void FileFigure(std::string path) {
    if (path.empty()) path = BenchFile();
    AnsweringDialogs dialogs;
    dialogs.file = QUrl::fromLocalFile(QString::fromStdString(path));
    TOstrelveritab window(dialogs);
    window.show();
    RunProcess({"cat", path});  // into the page cache
    std::vector<double> ours, md5sum, openssl;
    for (int round = 0; round < 5; ++round) {
        ours.push_back(WallSeconds([&] { window.Button1->click(); }));
        md5sum.push_back(RunProcess({"md5sum", path}).seconds);
        openssl.push_back(RunProcess({"openssl", "dgst", "-md5", path}).seconds);
    }
    if (dialogs.boxes != 0 || window.Edit1->text().isEmpty()) {
        std::fprintf(stderr, "the window showed no digest\n");
        return;
    }
    const double faster = std::min(Median(md5sum), Median(openssl));
    std::printf(
        "Select File on a cached %s: window %.3f s, md5sum %.3f s, openssl dgst %.3f s; "
        "%.3f times the faster tool\n",
        path.c_str(), Median(ours), Median(md5sum), Median(openssl), faster / Median(ours));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TApplication application(qtArgc, argv);
    const std::string what = argc > 1 ? argv[1] : "";
    if (what.empty() || what == "text") TextFigure();
    if (what.empty() || what == "file") FileFigure(argc > 2 ? argv[2] : "");
    return 0;
}
