// teclandiaP: start-up and the event loop.

#include "AppIcon.h"
#include "PulsePlayer.h"
#include "LocalClock.h"
#include "QtTranslations.h"
#include "StartUp.h"
#include "teclandiaU.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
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
    // Read by Qt when the application object is made; the program starts no other program.
    if (const char* platforms = ChosenPlatforms(GetEnv)) {
        qputenv("QT_QPA_PLATFORM", platforms);
    }
    CatchStartUpFailure();
    QApplication application(argc, argv);
    EndStartUpFailureCatch();
    InstallQtTranslations(QLocale::system());
    QApplication::setWindowIcon(AppIcon());
    // Ties the windows to the installed desktop entry; the application's name stays the
    // program file's.
    QGuiApplication::setDesktopFileName(QStringLiteral(TECLANDIA_APP_ID));

    UseLocalTimeOfDay();
    TPulsePlayer player;
    SetSoundPlayer(&player);

    TForm1 Form1;
    Form1.MakeInfoWindowOnFirstUse();
    Form1.ShowCentred();
    // The sound thread starts and loads its library once the event loop runs, after the
    // start-up work above; it is ready well before a first key.
    QTimer::singleShot(0, &Form1, [&player] {
        player.Start();
        player.Prepare();
    });

    const int exitCode = QApplication::exec();
    SetSoundPlayer(nullptr);
    if (!player.Stop()) {
        // A sound thread is stuck in the sound library (a server that stopped answering, say):
        // exit-time code could wait for it, so the process ends here. Nothing is left to save.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
