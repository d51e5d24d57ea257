// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: the application object, the one main window, the message loop.
#include <QIcon>

#include "AppIcon.h"
#include "Application.h"
#include "Dialogs.h"
#include "Unit1.h"
#include "VersionInfo.h"

int main(int /*argc*/, char** argv) {
    // The program reads no command line, so Qt gets none either: it would act on -style,
    // -platform or -stylesheet FILE. Qt's environment variables still work.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    TApplication application(qtArgc, qtArgv);
    application.setWindowIcon(QIcon(AppIcon()));
    application.setApplicationVersion(QString::fromUtf8(VersionInfo::FileVersion));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(VersionInfo::AppId));
    QtDialogs dialogs;
    application.SetDialogs(&dialogs);

    TOstrelveritab Ostrelveritab(dialogs);
    Ostrelveritab.show();
    return application.exec();
}
