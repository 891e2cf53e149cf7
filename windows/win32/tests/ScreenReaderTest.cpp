// What a screen reader reads of the main window's controls, asked as a reader asks: the client
// object of each control through AccessibleObjectFromWindow.

#include "Accessibility.h"
#include "Lessons.h"
#include "Utf.h"
#include "WindowTestSupport.h"

#include <oleacc.h>
#include <string>

namespace {

// A reference that is let go however the test ends.
template <typename T> struct THeld {
    T* Object = nullptr;
    THeld() = default;
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;
    ~THeld() {
        if (Object) {
            Object->Release();
        }
    }
    T* operator->() const { return Object; }
    void** Out() { return reinterpret_cast<void**>(&Object); }
};

VARIANT Self() {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// A string the object returns; empty where it has none (S_FALSE, no string).
std::wstring Taken(HRESULT got, BSTR text) {
    std::wstring out = SUCCEEDED(got) && text ? std::wstring(text, SysStringLen(text)) : L"";
    SysFreeString(text);
    return out;
}

struct TRead {
    bool Found = false;
    std::wstring Name;
    std::wstring Description;
    // The name again, through IDispatch as scripting readers ask.
    std::wstring DispatchName;
    LONG Role = -1;
    LONG StandardRole = -2; // the system's own object's answer
};

LONG RoleOf(IAccessible* accessible) {
    VARIANT role;
    VariantInit(&role);
    const HRESULT got = accessible->get_accRole(Self(), &role);
    const LONG value = SUCCEEDED(got) && role.vt == VT_I4 ? role.lVal : -1;
    VariantClear(&role);
    return value;
}

TRead ReadAsAScreenReader(HWND control) {
    TRead read;
    THeld<IAccessible> accessible;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible), accessible.Out())) ||
        !accessible.Object) {
        return read;
    }
    read.Found = true;
    BSTR text = nullptr;
    HRESULT got = accessible->get_accName(Self(), &text);
    read.Name = Taken(got, text);
    text = nullptr;
    got = accessible->get_accDescription(Self(), &text);
    read.Description = Taken(got, text);
    read.Role = RoleOf(accessible.Object);

    VARIANT child = Self();
    DISPPARAMS params{&child, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    got = accessible->Invoke(DISPID_ACC_NAME, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                             &params, &result, nullptr, nullptr);
    if (SUCCEEDED(got) && result.vt == VT_BSTR && result.bstrVal) {
        read.DispatchName = result.bstrVal;
    }
    VariantClear(&result);

    THeld<IAccessible> standard;
    if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                            standard.Out()))) {
        read.StandardRole = RoleOf(standard.Object);
    }
    return read;
}

HWND TextPartOf(HWND combo) {
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    return GetComboBoxInfo(combo, &parts) ? parts.hwndItem : nullptr;
}

} // namespace

// Each field reads as "Linha n" and then the line to copy, the selector by what it is for and
// the model line as what it shows; every other answer is the system's own.
TEST_F(TWin32WindowTest, ScreenReaderNamesAndDescriptions) {
    struct TCase {
        const char* Control;
        bool TextPart;       // the selector's text part, which holds its focus
        const wchar_t* Name; // nullptr: the model line itself
        bool DescribedByLine;
    };
    const TCase cases[] = {
        {"Edit1", false, L"Linha 1", true},
        {"Edit2", false, L"Linha 2", true},
        {"Edit3", false, L"Linha 3", true},
        {"Edit4", false, L"Linha 4", true},
        {"Edit5", false, L"Linha 5", true},
        {"ComboBox1", false, L"Seletor de aulas", false},
        {"ComboBox1", true, L"Seletor de aulas", false},
        {"Label2", false, nullptr, false},
    };
    const std::wstring prompt = L"CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA";
    const std::wstring line = Utf16(Lessons[0].Line);
    for (const bool started : {false, true}) {
        if (started) {
            StartFirstLesson();
        }
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Control) + (c.TextPart ? "'s text part" : "") +
                         (started ? " in lesson 1" : " before a lesson"));
            const TRead read =
                ReadAsAScreenReader(c.TextPart ? TextPartOf(C(c.Control)) : C(c.Control));
            ASSERT_TRUE(read.Found);
            const std::wstring name = c.Name ? c.Name : started ? line : prompt;
            EXPECT_EQ(read.Name, name);
            EXPECT_EQ(read.DispatchName, name);
            EXPECT_EQ(read.Description, c.DescribedByLine && started ? line : L"");
            EXPECT_EQ(read.Role, read.StandardRole);
        }
    }
}

// An object a reader keeps reads the texts of now; every object is freed once let go, however
// often the reader asks.
TEST_F(TWin32WindowTest, ScreenReaderObjectsLiveAsLongAsTheyAreHeld) {
    const long before = AccessibleObjectsAlive();
    THeld<IAccessible> kept;
    ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(Field(3), static_cast<DWORD>(OBJID_CLIENT),
                                                     __uuidof(IAccessible), kept.Out())));
    EXPECT_EQ(AccessibleObjectsAlive(), before + 1);
    StartFirstLesson();
    BSTR text = nullptr;
    const HRESULT got = kept->get_accDescription(Self(), &text);
    EXPECT_EQ(Taken(got, text), Utf16(Lessons[0].Line));

    for (int round = 0; round < 50; ++round) {
        for (const char* control : {"Edit1", "ComboBox1", "Label2"}) {
            ASSERT_TRUE(ReadAsAScreenReader(C(control)).Found);
        }
    }
    EXPECT_EQ(AccessibleObjectsAlive(), before + 1);
    kept->Release();
    kept.Object = nullptr;
    EXPECT_EQ(AccessibleObjectsAlive(), before);
}
