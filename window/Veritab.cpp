// The program entry: the application object, the one main window, the message loop.
#include <QIcon>

#include "Application.h"
#include "Dialogs.h"
#include "Unit1.h"
#include "VersionInfo.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    Q_INIT_RESOURCE(veritab);
    application.setWindowIcon(QIcon(QStringLiteral(":/MAINICON.xpm")));
    application.setApplicationVersion(QString::fromUtf8(VersionInfo::FileVersion));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(VersionInfo::AppId));
    QtDialogs dialogs;
    application.SetDialogs(&dialogs);

    TOstrelveritab Ostrelveritab(dialogs);
    Ostrelveritab.show();
    return application.exec();
}
