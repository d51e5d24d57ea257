// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: the application object, the one main window, the message loop.
#include <unistd.h>

#include <QEvent>
#include <QLibraryInfo>
#include <QTimer>
#include <QVersionNumber>
#include <cstdio>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/SpareDescriptors.h"
#include "resources/AppIcon.h"
#include "resources/VersionInfo.h"
#include "window/Unit1.h"

namespace {

// Qt's Wayland plugin before 6.5 can hang as the application object goes: its display waits for
// its thread of the compositor's events, which waits for a read that never comes. The window is
// gone by then and the program writes nothing, so there is nothing left for that teardown to do.
bool TeardownMayHang() {
    return QLibraryInfo::version() < QVersionNumber(6, 5) &&
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The window first shows with the 32 x 32 picture; every size of the icon follows once it has
// painted itself, so that their unpacking and their trip to an X11 window manager do not hold
// its first frame back.
class WholeIconAfterFirstPaint : public QObject {
  public:
    explicit WholeIconAfterFirstPaint(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [] { QApplication::setWindowIcon(AppIcon()); });
        }
        return false;
    }
};

}  // namespace

int main(int /*argc*/, char** argv) {
    SpareDescriptors::Take();
    // The program reads no command line, so Qt gets none either: it would act on -style,
    // -platform or -stylesheet FILE. Qt's environment variables still work.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    TApplication application(qtArgc, qtArgv);
    application.setWindowIcon(QIcon(AppPicture()));
    application.setApplicationVersion(QString::fromUtf8(VersionInfo::FileVersion));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(VersionInfo::AppId));
    QtDialogs dialogs;
    application.SetDialogs(&dialogs);

    int code = 0;
    {
        TOstrelveritab Ostrelveritab(dialogs);
        WholeIconAfterFirstPaint wholeIcon(Ostrelveritab);
        Ostrelveritab.show();
        code = application.exec();
    }
    if (TeardownMayHang()) {
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}
