#include "WindowTestSupport.h"

namespace {

struct TSeenOpen {
    bool Opened = false;
    bool OwnerDisabled = false;
    bool FocusOnCloseButton = false;
    RECT Outer{};
};

// Opens the information window from "Informações" with Enter; while it is open, watch() runs on
// another thread with the window's handle.
TSeenOpen OpenInfo(TWin32WindowTest& test, HWND button2, TForm2& form2, HWND owner,
                   const std::function<void(HWND)>& watch) {
    (void)test;
    TSeenOpen seen;
    SetFocus(button2);
    PumpInput();
    TModalWatcher watcher([&] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!IsWindowVisible(form2.Handle()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        // Keys go where the focus is: wait for it to reach the close button.
        const DWORD thread = GetWindowThreadProcessId(form2.Handle(), nullptr);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        while (std::chrono::steady_clock::now() < deadline &&
               !(GetGUIThreadInfo(thread, &info) && info.hwndFocus == form2.Control("BitBtn1"))) {
            std::this_thread::sleep_for(10ms);
        }
        seen.FocusOnCloseButton = info.hwndFocus == form2.Control("BitBtn1");
        seen.Opened = IsWindowVisible(form2.Handle());
        seen.OwnerDisabled = !IsWindowEnabled(owner);
        GetWindowRect(form2.Handle(), &seen.Outer);
        if (seen.Opened) {
            watch(form2.Handle());
        }
    });
    PressKey(VK_RETURN);
    PumpUntil([&] { return seen.Opened && !form2.IsOpen(); }, 15000ms);
    PumpInput();
    return seen;
}

} // namespace

// Enter, Space, C and Alt+C close the window at once, as its close button holds the focus; the
// focus then comes back to "Informações".
TEST_F(TWin32WindowTest, InformationWindowClosesByItsKeysAndGivesTheFocusBack) {
    const struct {
        const char* Name;
        std::function<void()> Keys;
    } closers[] = {
        {"C", [] { PressKey('C'); }},
        {"Alt+C", [] { PressKey('C', {VK_MENU}); }},
        {"Enter", [] { PressKey(VK_RETURN); }},
        {"Space", [] { PressKey(VK_SPACE); }},
    };
    for (const auto& closer : closers) {
        SCOPED_TRACE(closer.Name);
        const TSeenOpen seen =
            OpenInfo(*this, C("Button2"), *Form2, Form1->Handle(), [&](HWND) { closer.Keys(); });
        EXPECT_TRUE(seen.Opened);
        EXPECT_TRUE(seen.OwnerDisabled);
        EXPECT_TRUE(seen.FocusOnCloseButton);
        EXPECT_FALSE(Form2->IsOpen());
        EXPECT_FALSE(IsWindowVisible(Form2->Handle()));
        EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
        EXPECT_EQ(GetFocus(), C("Button2"));
    }
}

TEST_F(TWin32WindowTest, InformationWindowOpensAtItsDesignedPlaceThenWhereItWasLeft) {
    const int dpi = Form2->Designed().Dpi();
    TSeenOpen seen = OpenInfo(*this, C("Button2"), *Form2, Form1->Handle(), [](HWND form2) {
        SetWindowPos(form2, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        PressKey('C');
    });
    EXPECT_EQ(seen.Outer.left, Scaled(Design::Form2Left, dpi));
    EXPECT_EQ(seen.Outer.top, Scaled(Design::Form2Top, dpi));
    seen = OpenInfo(*this, C("Button2"), *Form2, Form1->Handle(), [](HWND) { PressKey('C'); });
    EXPECT_EQ(seen.Outer.left, 40);
    EXPECT_EQ(seen.Outer.top, 50);
}

// Escape closes nothing; the window is still open for the C that follows.
TEST_F(TWin32WindowTest, EscapeDoesNotCloseTheInformationWindow) {
    bool openAfterEscape = false;
    OpenInfo(*this, C("Button2"), *Form2, Form1->Handle(), [&](HWND form2) {
        PressKey(VK_ESCAPE);
        // A non-event: give the window time to act on the key, then look.
        std::this_thread::sleep_for(300ms);
        openAfterEscape = IsWindowVisible(form2);
        PressKey('C');
    });
    EXPECT_TRUE(openAfterEscape);
    EXPECT_FALSE(Form2->IsOpen());
}

// The texts as the user reads them, written out here rather than taken from the design the
// window is built from; the paragraphs' lengths show their doubled spaces.
TEST_F(TWin32WindowTest, InformationWindowShowsItsTexts) {
    const struct {
        const char* Name;
        const wchar_t* Text;
    } texts[] = {
        {"Label1", L"Para tornar os exercícios  mais interessante, ao digitar, será emitido um som "
                   L"que imita o barulho de uma máquina de escrever."},
        {"Label2", L"No final de cada lição será mostrado o tempo  em minutos, e a quantidade de "
                   L"toques por segundo. Também será exibida uma mensagem na barra de status e "
                   L"outra via audio. Se você curte informática e eletrônica, visite minha "
                   L"Página: "},
        {"Label3", L"www.teclandia.example"},
        {"Label5", L"Equipe TECLANDIA"},
        {"Label4", L"Curitiba, junho de 2003"},
        {"BitBtn1", L"&Close"},
    };
    for (const auto& expected : texts) {
        EXPECT_EQ(WindowText(Form2->Control(expected.Name)), expected.Text) << expected.Name;
    }
    EXPECT_EQ(WindowText(Form2->Control("Label1")).size(), 125u);
    EXPECT_EQ(WindowText(Form2->Control("Label2")).size(), 228u);
    EXPECT_EQ(WindowText(Form2->Handle()), L"Informações sobre o programa");
}
