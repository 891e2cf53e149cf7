// teclandiaP: start-up and the event loop of the Windows program.

#include "Unit2.h"
#include "WasapiPlayer.h"
#include "Win32Platform.h"
#include "teclandiaU.h"

#include <optional>

// The common controls header needs windows.h before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
// clang-format on

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Held until the process ends: the installer and the uninstaller look for it and will not
    // touch the program's files while it is open. Without it the program runs all the same.
    CreateMutexW(nullptr, FALSE, TECLANDIA_RUNNING_MUTEX);

    // Per-window properties for screen readers are a COM service.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    UseLocalTimeOfDay();
    // Takes requests now; its thread starts once the window is on screen (below).
    TWasapiPlayer player;
    SetSoundPlayer(&player);

    int exitCode = 0;
    {
        // Created first, so closing it ends the program.
        TForm1 Form1(instance);
        Form1.SetEndsApplication(true);
        // Made at the first click on "Informações" (as on Linux), and destroyed before the
        // window that owns it.
        std::optional<TForm2> Form2;
        Form1.SetInfoWindowMaker([&]() -> TForm2* {
            Form2.emplace(instance, Form1.Handle());
            return &*Form2;
        });
        Form1.ShowCentred();
        // The stream is opened when a lesson is picked, or by the first key (PrepareCues).
        exitCode = RunMessageLoop([&player] { player.Start(); });
    }

    SetSoundPlayer(nullptr);
    if (!player.Stop()) {
        // The sound thread is held up in the audio engine (a sound server that stopped
        // answering, say): exit-time code could wait for it, so the process ends here.
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return exitCode;
}
