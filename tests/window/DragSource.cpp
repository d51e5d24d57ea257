// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A drag source for the window tests, as a file manager is one: a small window in the screen's
// top-left corner that drags the files named on its command line as soon as a mouse button is
// pressed on it; an argument that starts with "file:" is sent as the address it is, any other as
// a path. An argument that starts with "list:" is sent as the bytes of an entry of the list, as a
// program that writes the list itself may send it: its "%" escapes are decoded first, so that
// "list:file:///a%00b" sends a raw NUL byte. An argument "@FILE" stands for the lines of FILE,
// each an argument (an address can be longer than the kernel lets one argument be). It says how
// far it has come, a line each: "ready" once it can be pressed, "entered" once the pointer is
// over it (so that a press there comes to it), "dragging" once the drag has begun, "accepted"
// while a target would take the drop; and it ends with code 0 when the target took the drop, 1
// when it refused it.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

// Mime data whose list is the bytes it was given, for whoever asks for it in whatever form. A list
// set with QMimeData::setData goes out through Qt's URLs, which escape a raw NUL byte as "%00".
class RawList : public QMimeData {
  public:
    explicit RawList(QByteArray list) : list_(std::move(list)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& type) const override {
        return type == QStringLiteral("text/uri-list");
    }

  protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        return type == QStringLiteral("text/uri-list") ? QVariant(list_) : QVariant();
    }

  private:
    const QByteArray list_;
};

class DragSource : public QWidget {
  public:
    DragSource(QList<QUrl> files, QByteArray list)
        : files_(std::move(files)), list_(std::move(list)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        if (ready_) return;
        ready_ = true;
        Say("ready");
    }
    void enterEvent(QEnterEvent*) override {
        if (entered_) return;
        entered_ = true;
        Say("entered");
    }
    void mousePressEvent(QMouseEvent*) override {
        QMimeData* mime;
        if (list_.isEmpty()) {
            mime = new QMimeData;
            mime->setUrls(files_);
        } else {
            QByteArray list = list_;
            for (const QUrl& file : files_) list += file.toEncoded() + "\r\n";
            mime = new RawList(list);
        }
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            if (action == Qt::CopyAction) Say("accepted");
        });
        Say("dragging");
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        QCoreApplication::exit(action == Qt::CopyAction ? 0 : 1);
    }

  private:
    static void Say(const char* line) {
        std::puts(line);
        std::fflush(stdout);
    }

    QList<QUrl> files_;
    QByteArray list_;  // raw entries, each with its line's end
    bool ready_ = false;
    bool entered_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> files;
    QStringList arguments;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        QFile lines(argument.mid(1));
        if (!argument.startsWith(QLatin1Char('@'))) {
            arguments << argument;
        } else if (lines.open(QIODevice::ReadOnly)) {
            arguments
                << QString::fromUtf8(lines.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
    }
    QByteArray list;
    for (const QString& file : arguments) {
        if (file.startsWith(QStringLiteral("list:")))
            list += QByteArray::fromPercentEncoding(file.mid(5).toUtf8()) + "\r\n";
        else
            files << (file.startsWith(QStringLiteral("file:")) ? QUrl::fromEncoded(file.toUtf8())
                                                               : QUrl::fromLocalFile(file));
    }
    DragSource source(files, list);
    source.setWindowFlag(Qt::FramelessWindowHint);
    source.setGeometry(0, 0, 100, 100);
    source.show();
    return application.exec();
}
