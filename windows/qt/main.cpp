// teclandiaP: start-up and the event loop.

#include "AppIcon.h"
#include "CanberraPlayer.h"
#include "QtTranslations.h"
#include "StartUp.h"
#include "teclandiaU.h"

#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>

namespace {

const char* GetEnv(const char* name) {
    return std::getenv(name);
}

} // namespace

int main(int argc, char* argv[]) {
    if (!HasGraphicalDisplay(GetEnv)) {
        std::fputs(NoDisplayMessage, stderr);
        return 1;
    }
    CatchStartUpFailure();
    QApplication application(argc, argv);
    EndStartUpFailureCatch();
    InstallQtTranslations(QLocale::system());
    QApplication::setWindowIcon(AppIcon());
    // Ties the windows to the installed desktop entry; the application's name stays the
    // program file's.
    QGuiApplication::setDesktopFileName(QStringLiteral("br.com.teclandia.Teclandia"));

    TCanberraPlayer player;
    SetSoundPlayer(&player);

    TForm1 Form1;
    Form1.MakeInfoWindowOnFirstUse();
    Form1.ShowCentred();

    const int exitCode = QApplication::exec();
    SetSoundPlayer(nullptr);
    return exitCode;
}
