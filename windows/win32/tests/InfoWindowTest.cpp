#include "WindowTestSupport.h"

#include <cstdint>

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

namespace {

// Draws into a bitmap of the given size and returns its pixels.
std::vector<std::uint32_t> Drawn(RECT bounds, const std::function<void(HDC)>& draw) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bounds.right;
    info.bmiHeader.biHeight = -bounds.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    draw(dc);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> pixels(first, first + bounds.right * bounds.bottom);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// The close button as the window draws it, with the given state flags.
std::vector<std::uint32_t> DrawnCloseButton(const TForm2& form2, UINT state) {
    HWND button = form2.Control("BitBtn1");
    RECT bounds;
    GetClientRect(button, &bounds);
    return Drawn(bounds, [&](HDC dc) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = button;
        item.hDC = dc;
        item.rcItem = bounds;
        SendMessageW(form2.Handle(), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    });
}

// Whether this system's text drawing hides an access key's underline when asked to.
bool HidesUnderlinesOnRequest() {
    const RECT bounds{0, 0, 80, 30};
    const auto caption = [&](UINT format) {
        return Drawn(bounds, [&](HDC dc) {
            RECT at = bounds;
            DrawTextW(dc, L"&Close", -1, &at, DT_SINGLELINE | format);
        });
    };
    return caption(0) != caption(DT_HIDEPREFIX);
}

} // namespace

// The close button's "C" is underlined whether or not the keyboard has been used yet: Windows
// asking to hide access keys' underlines changes nothing in its drawing.
TEST_F(TWin32WindowTest, CloseButtonAlwaysUnderlinesItsAccessKey) {
    if (!HidesUnderlinesOnRequest()) {
        // Wine 8 draws the underline whatever it is asked; Windows hides it.
        GTEST_SKIP() << "this system never hides an access key's underline";
    }
    ASSERT_EQ(WindowText(Form2->Control("BitBtn1")).substr(0, 2), L"&C");
    for (UINT state : {0u, static_cast<UINT>(ODS_FOCUS)}) {
        SCOPED_TRACE(state);
        const std::vector<std::uint32_t> shown = DrawnCloseButton(*Form2, state);
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(DrawnCloseButton(*Form2, state | ODS_NOACCEL) == shown)
            << "the underline of the C was hidden";
    }
}
