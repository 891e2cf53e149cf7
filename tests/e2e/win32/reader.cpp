// The end-to-end tests' eyes on the Windows program: reads its windows from outside, through their
// handles, as any other program on the desktop can. Long-lived, so that polling costs no Wine
// start each time: one command a line on stdin, one JSON line on stdout.
//
//   state XID    the program whose main window (class TForm1) is the X window XID (0: the only
//                TForm1 there is): its main window and controls, the focus, the status panels,
//                an open error box, the information window and the lesson list
//   accessible HWND   what a screen reader reads of the window HWND: the name, description and
//                role of its client object, asked through AccessibleObjectFromWindow
//   quit         ends the reader
//
// Anything else is answered with {"error": "..."}; the reader never stops on bad input.

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
// clang-format on

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Dialog item of a message box's text and icon, the same on every Windows version.
constexpr int MessageTextId = 0xFFFF;
constexpr int MessageIconId = 1088;
// The edit part of a combo box.
constexpr int ComboEditId = 1001;
// How long a hung window may keep one question waiting.
constexpr UINT AnswerTimeoutMs = 2000;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

class TJson {
public:
    TJson& Raw(const std::string& text) {
        Comma();
        Out << text;
        return *this;
    }
    TJson& Key(const char* name) {
        Comma();
        Out << '"' << name << "\":";
        Fresh = true;
        return *this;
    }
    TJson& Str(const std::wstring& text) { return Raw(Quote(Utf8(text))); }
    TJson& Int(long long value) { return Raw(std::to_string(value)); }
    TJson& Bool(bool value) { return Raw(value ? "true" : "false"); }
    TJson& Null() { return Raw("null"); }
    TJson& Open(char bracket) {
        Comma();
        Out << bracket;
        Fresh = true;
        return *this;
    }
    TJson& Close(char bracket) {
        Out << bracket;
        Fresh = false;
        return *this;
    }
    TJson& Rect(const RECT& r) {
        Open('[').Int(r.left).Int(r.top).Int(r.right - r.left).Int(r.bottom - r.top);
        return Close(']');
    }
    std::string Text() const { return Out.str(); }

    static std::string Quote(const std::string& utf8) {
        std::string out = "\"";
        for (unsigned char c : utf8) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                char escaped[8];
                wsprintfA(escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "\"";
    }

private:
    void Comma() {
        if (!Fresh) {
            Out << ',';
        }
        Fresh = false;
    }
    std::ostringstream Out;
    bool Fresh = true;
};

std::wstring ClassOf(HWND window) {
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    return name;
}

// The window's text, asked of its own thread (with a deadline: a hung program must not hang the
// reader).
std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, AnswerTimeoutMs,
                             &length)) {
        return L"";
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, AnswerTimeoutMs, &got)) {
        return L"";
    }
    text.resize(static_cast<std::size_t>(got));
    return text;
}

LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, AnswerTimeoutMs,
                             &result)) {
        return -1;
    }
    return static_cast<LRESULT>(result);
}

// The X window Wine shows a top-level window in; 0 while it has none.
unsigned long XWindowOf(HWND window) {
    return static_cast<unsigned long>(
        reinterpret_cast<std::uintptr_t>(GetPropW(window, L"__wine_x11_whole_window")));
}

RECT ClientOnScreen(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A rectangle on the screen in the client coordinates of window.
RECT InClient(HWND window, RECT r) {
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::vector<HWND> TopLevels(DWORD pid) {
    struct TFind {
        DWORD Pid;
        std::vector<HWND> Found;
    } find{pid, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<TFind*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (f->Pid == 0 || owner == f->Pid) {
                f->Found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND FindMain(unsigned long xid) {
    HWND only = nullptr;
    int count = 0;
    for (HWND window : TopLevels(0)) {
        if (ClassOf(window) != L"TForm1") {
            continue;
        }
        if (xid != 0 && XWindowOf(window) == xid) {
            return window;
        }
        only = window;
        ++count;
    }
    return xid == 0 && count == 1 ? only : nullptr;
}

// The status bar's panel texts. SB_GETTEXTW writes into the caller's memory, which Wine does not
// carry across processes: the text is written into memory lent inside the program's process.
std::vector<std::wstring> StatusPanels(HWND bar, DWORD pid) {
    std::vector<std::wstring> panels;
    const LRESULT parts = Ask(bar, SB_GETPARTS, 0, 0);
    if (parts <= 0) {
        return panels;
    }
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) {
        return panels;
    }
    constexpr SIZE_T Size = 8192;
    void* remote = VirtualAllocEx(process, nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote) {
        for (LRESULT i = 0; i < parts; ++i) {
            const LRESULT answer = Ask(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(i), 0);
            const std::size_t length = answer < 0 ? 0 : LOWORD(answer);
            std::wstring text(length + 1, L'\0');
            SIZE_T got = 0;
            if (length + 1 <= Size / sizeof(wchar_t) &&
                Ask(bar, SB_GETTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote)) >=
                    0 &&
                ReadProcessMemory(process, remote, text.data(), (length + 1) * sizeof(wchar_t),
                                  &got)) {
                text.resize(length);
            } else {
                text.clear();
            }
            panels.push_back(text);
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return panels;
}

void Control(TJson& json, HWND form, HWND control) {
    const std::wstring cls = ClassOf(control);
    json.Open('{');
    json.Key("hwnd").Int(static_cast<long long>(reinterpret_cast<std::uintptr_t>(control)));
    json.Key("id").Int(GetDlgCtrlID(control));
    json.Key("parent").Int(GetParent(control) == form ? 0 : GetDlgCtrlID(GetParent(control)));
    json.Key("class").Str(cls);
    json.Key("text").Str(TextOf(control));
    json.Key("enabled").Bool(IsWindowEnabled(control));
    json.Key("visible").Bool(IsWindowVisible(control));
    RECT r{};
    GetWindowRect(control, &r);
    json.Key("rect").Rect(InClient(form, r));
    if (lstrcmpiW(cls.c_str(), L"Edit") == 0) {
        const LRESULT sel = Ask(control, EM_GETSEL);
        json.Key("sel").Open('[').Int(LOWORD(sel)).Int(HIWORD(sel)).Close(']');
    }
    if (lstrcmpiW(cls.c_str(), L"ComboBox") == 0) {
        json.Key("cursel").Int(Ask(control, CB_GETCURSEL));
        json.Key("count").Int(Ask(control, CB_GETCOUNT));
        json.Key("dropped").Bool(Ask(control, CB_GETDROPPEDSTATE) > 0);
    }
    json.Close('}');
}

void TopLevel(TJson& json, HWND window) {
    json.Key("hwnd").Int(static_cast<long long>(reinterpret_cast<std::uintptr_t>(window)));
    json.Key("xid").Int(XWindowOf(window));
    json.Key("class").Str(ClassOf(window));
    json.Key("caption").Str(TextOf(window));
    json.Key("enabled").Bool(IsWindowEnabled(window));
    json.Key("visible").Bool(IsWindowVisible(window));
    RECT outer{};
    GetWindowRect(window, &outer);
    json.Key("window").Rect(outer);
    json.Key("client").Rect(ClientOnScreen(window));
    json.Key("controls").Open('[');
    for (HWND control : Descendants(window)) {
        Control(json, window, control);
    }
    json.Close(']');
}

// The lesson list of the selector while it is open: a top-level list of the program.
void LessonList(TJson& json, const std::vector<HWND>& windows) {
    for (HWND window : windows) {
        if (ClassOf(window) != L"ComboLBox" || !IsWindowVisible(window)) {
            continue;
        }
        json.Open('{');
        RECT r = ClientOnScreen(window);
        json.Key("client").Rect(r);
        json.Key("top").Int(Ask(window, LB_GETTOPINDEX));
        json.Key("item_height").Int(Ask(window, LB_GETITEMHEIGHT, 0));
        json.Key("count").Int(Ask(window, LB_GETCOUNT));
        json.Key("cursel").Int(Ask(window, LB_GETCURSEL));
        json.Close('}');
        return;
    }
    json.Null();
}

std::string State(unsigned long xid) {
    HWND main = FindMain(xid);
    TJson json;
    json.Open('{');
    if (!main) {
        json.Key("main").Null();
        return json.Close('}').Text();
    }
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(main, &pid);
    json.Key("pid").Int(pid);
    json.Key("main").Open('{');
    TopLevel(json, main);
    HWND bar = GetDlgItem(main, 100 + 12);
    json.Key("status").Open('[');
    for (const std::wstring& panel : StatusPanels(bar, pid)) {
        json.Str(panel);
    }
    json.Close(']');
    json.Close('}');

    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    const bool known = GetGUIThreadInfo(thread, &gui);
    auto handle = [](HWND window) {
        return static_cast<long long>(reinterpret_cast<std::uintptr_t>(window));
    };
    json.Key("focus").Int(known ? handle(gui.hwndFocus) : 0);
    json.Key("active").Int(known ? handle(gui.hwndActive) : 0);

    const std::vector<HWND> windows = TopLevels(pid);
    json.Key("boxes").Open('[');
    for (HWND window : windows) {
        if (GetWindow(window, GW_OWNER) != main || ClassOf(window) != L"#32770" ||
            !IsWindowVisible(window)) {
            continue;
        }
        json.Open('{');
        TopLevel(json, window);
        HWND text = GetDlgItem(window, MessageTextId);
        json.Key("message").Str(text ? TextOf(text) : L"");
        json.Key("icon").Bool(GetDlgItem(window, MessageIconId) != nullptr &&
                              IsWindowVisible(GetDlgItem(window, MessageIconId)));
        json.Close('}');
    }
    json.Close(']');
    HWND info = nullptr;
    for (HWND window : windows) {
        if (ClassOf(window) == L"TForm2") {
            info = window;
        }
    }
    json.Key("info");
    if (info) {
        json.Open('{');
        TopLevel(json, info);
        json.Close('}');
    } else {
        json.Null();
    }
    json.Key("list");
    LessonList(json, windows);
    // The combo box's own edit part, so that a focus there can be told.
    HWND combo = GetDlgItem(main, 100 + 4);
    json.Key("combo_edit").Int(combo ? handle(GetDlgItem(combo, ComboEditId)) : 0);
    return json.Close('}').Text();
}

// A string an accessible object returned, let go; empty where it had none.
std::wstring Taken(HRESULT got, BSTR text) {
    std::wstring out = SUCCEEDED(got) && text ? std::wstring(text, SysStringLen(text)) : L"";
    SysFreeString(text);
    return out;
}

// The client object of the window, as a screen reader in another process reads it. Its calls
// are made across the processes, answered by the program's own thread.
std::string Accessible(HWND window) {
    TJson json;
    json.Open('{');
    IAccessible* accessible = nullptr;
    const HRESULT found = IsWindow(window)
                              ? AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                           __uuidof(IAccessible),
                                                           reinterpret_cast<void**>(&accessible))
                              : E_INVALIDARG;
    if (FAILED(found) || !accessible) {
        json.Key("error").Str(L"no accessible object: " + std::to_wstring(found));
        return json.Close('}').Text();
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    HRESULT got = accessible->get_accName(self, &text);
    json.Key("name").Str(Taken(got, text));
    text = nullptr;
    got = accessible->get_accDescription(self, &text);
    json.Key("description").Str(Taken(got, text));
    VARIANT role;
    VariantInit(&role);
    got = accessible->get_accRole(self, &role);
    json.Key("role").Int(SUCCEEDED(got) && role.vt == VT_I4 ? role.lVal : -1);
    VariantClear(&role);
    accessible->Release();
    return json.Close('}').Text();
}

std::string Answer(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "state") {
        unsigned long xid = 0;
        if (!(words >> xid)) {
            xid = 0;
        }
        return State(xid);
    }
    if (command == "accessible") {
        unsigned long long handle = 0;
        words >> handle;
        return Accessible(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)));
    }
    return "{\"error\":" + TJson::Quote("unknown command: " + line) + "}";
}

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    // The program's accessible objects are reached through COM.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line == "quit") {
            break;
        }
        if (line.empty()) {
            continue;
        }
        std::cout << Answer(line) << std::endl;
    }
    CoUninitialize();
    return 0;
}
