// The program entry: the application object, the one main window, the message loop.
#include <fontconfig/fontconfig.h>

#include <QIcon>
#include <system_error>
#include <thread>

#include "AppIcon.h"
#include "Application.h"
#include "Dialogs.h"
#include "HugePages.h"
#include "Unit1.h"
#include "VersionInfo.h"

namespace {

// fontconfig reads its whole configuration, some sixty XML files, the first time a font is
// needed, which is while the window is built. Read on the other core while Qt connects to the
// display, it is out of the way of the first paint: 3 ms sooner here, in the median of 40
// paired starts. fontconfig copes with being set up from two threads at once.
std::jthread ReadFontConfigurationAside() {
    try {
        return std::jthread([] { FcInit(); });
    } catch (const std::system_error&) {
        return {};  // it is then read when the first font is needed
    }
}

}  // namespace

int main(int /*argc*/, char** argv) {
    RestoreTunablesAfterStart();
    std::jthread fontConfiguration = ReadFontConfigurationAside();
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

    if (fontConfiguration.joinable()) fontConfiguration.join();
    TOstrelveritab Ostrelveritab(dialogs);
    Ostrelveritab.show();
    return application.exec();
}
