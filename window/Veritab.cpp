// The program entry: the application object, the one main window, the message loop.
#include <QIcon>

#include "AppIcon.h"
#include "Application.h"
#include "Dialogs.h"
#include "Unit1.h"
#include "VersionInfo.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    application.setWindowIcon(QIcon(AppIcon()));
    application.setApplicationVersion(QString::fromUtf8(VersionInfo::FileVersion));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(VersionInfo::AppId));
    QtDialogs dialogs;
    application.SetDialogs(&dialogs);

    TOstrelveritab Ostrelveritab(dialogs);
    Ostrelveritab.show();
    return application.exec();
}
