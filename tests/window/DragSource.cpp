// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A drag source for the window tests, as a file manager is one: a small window in the screen's
// top-left corner that drags the files named on its command line as soon as a mouse button is
// pressed on it; an argument that starts with "file:" is sent as the address it is, any other as
// a path. It says how far it has come, a line each: "ready" once it can be pressed, "entered"
// once the pointer is over it (so that a press there comes to it), "dragging" once the drag has
// begun, "accepted" while a target would take the drop; and it ends with code 0 when the target
// took the drop, 1 when it refused it.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget {
  public:
    explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {}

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
        auto* mime = new QMimeData;
        mime->setUrls(files_);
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
    bool ready_ = false;
    bool entered_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> files;
    for (const QString& file : QCoreApplication::arguments().mid(1))
        files << (file.startsWith(QStringLiteral("file:")) ? QUrl::fromEncoded(file.toUtf8())
                                                           : QUrl::fromLocalFile(file));
    DragSource source(files);
    source.setWindowFlag(Qt::FramelessWindowHint);
    source.setGeometry(0, 0, 100, 100);
    source.show();
    return application.exec();
}
