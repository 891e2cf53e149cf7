// teclandiaP: start-up and the event loop.

#include "AppIcon.h"
#include "CanberraPlayer.h"
#include "StartUp.h"
#include "Unit2.h"
#include "teclandiaU.h"

#include <QApplication>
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
    QApplication::setWindowIcon(AppIcon());
    // Ties the windows to the installed desktop entry; the application's name stays the
    // program file's.
    QGuiApplication::setDesktopFileName(QStringLiteral("br.com.teclandia.Teclandia"));

    TCanberraPlayer player;
    SetSoundPlayer(&player);

    // Created first, so closing it ends the program.
    TForm1 Form1;
    TForm2 Form2;
    Form1.SetInfoWindow(&Form2);
    Form1.ShowCentred();

    const int exitCode = QApplication::exec();
    SetSoundPlayer(nullptr);
    return exitCode;
}
