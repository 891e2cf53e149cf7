#include "Accessibility.h"

#include <algorithm>
#include <atomic>
#include <commctrl.h>
#include <memory>
#include <oleacc.h>
#include <utility>

// The interface ids come from __uuidof: oleacc's import library also carries IID_IAccessible,
// as data of the DLL, which a plain reference would take for a function's address.

namespace {

// What one control says of itself. Shared by the control and every object a reader still holds,
// so that an object asked later reads the texts of now, and outlives the control without harm.
struct TAccessibleTexts {
    HWND Control = nullptr;
    bool HasName = false;
    bool NameFromText = false;
    std::wstring Name;
    std::wstring Description;
};
using TTextsPointer = std::shared_ptr<TAccessibleTexts>;

std::atomic<long> ObjectsAlive{0};

// The subclass's id on the control; its data is a heap TTextsPointer, which the property holds
// too.
constexpr UINT_PTR SubclassId = 0x7ec1;
constexpr const wchar_t* TextsProperty = L"TECLANDIA.AccessibleTexts";

std::wstring TextOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    const int got = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return text;
}

bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// S_FALSE with no string for an empty text, as readers expect of a missing one.
HRESULT Answer(const std::wstring& text, BSTR* out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    if (text.empty()) {
        return S_FALSE;
    }
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The client object of one control: the name and description are its own, every other question
// goes to the standard object of the control, which this one holds.
class TAccessibleControl final : public IAccessible, public IOleWindow {
public:
    TAccessibleControl(IAccessible* standard, TTextsPointer texts)
        : Standard(standard), Texts(std::move(texts)) {
        ++ObjectsAlive;
    }
    ~TAccessibleControl() {
        Standard->Release();
        --ObjectsAlive;
    }
    TAccessibleControl(const TAccessibleControl&) = delete;
    TAccessibleControl& operator=(const TAccessibleControl&) = delete;

    // IUnknown: one identity for all three interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) {
            return E_POINTER;
        }
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) ||
            iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
        } else if (iid == __uuidof(IOleWindow)) {
            *out = static_cast<IOleWindow*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --References;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IOleWindow: the control, which a reader asks for to tell where the object lives.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) {
            return E_POINTER;
        }
        *window = Texts->Control;
        return *window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IDispatch: the standard object's, but for the two properties this object answers itself.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return Standard->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return Standard->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return Standard->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* badArgument) override {
        if ((id == DISPID_ACC_NAME || id == DISPID_ACC_DESCRIPTION) &&
            (flags & DISPATCH_PROPERTYGET) && params && params->cArgs <= 1) {
            return InvokeGet(id, *params, result);
        }
        return Standard->Invoke(id, iid, locale, flags, params, result, exception, badArgument);
    }

    // IAccessible: the name and the description.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!IsSelf(child) || !Texts->HasName) {
            return Standard->get_accName(child, name);
        }
        if (Texts->NameFromText) {
            return Answer(Texts->Control ? TextOf(Texts->Control) : std::wstring(), name);
        }
        return Answer(Texts->Name, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (!IsSelf(child)) {
            return Standard->get_accDescription(child, description);
        }
        return Answer(Texts->Description, description);
    }

    // IAccessible: the rest, as the standard object answers it.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return Standard->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return Standard->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return Standard->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return Standard->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return Standard->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return Standard->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return Standard->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return Standard->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return Standard->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        return Standard->get_accFocus(focus);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return Standard->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return Standard->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG how, VARIANT child) override {
        return Standard->accSelect(how, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return Standard->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return Standard->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return Standard->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return Standard->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return Standard->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return Standard->put_accValue(child, value);
    }

private:
    // A property read through IDispatch: its optional argument is the child.
    HRESULT InvokeGet(DISPID id, const DISPPARAMS& params, VARIANT* result) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = CHILDID_SELF;
        if (params.cArgs == 1) {
            VARIANT given = params.rgvarg[0];
            if (FAILED(VariantChangeType(&child, &given, 0, VT_I4))) {
                return DISP_E_TYPEMISMATCH;
            }
        }
        BSTR text = nullptr;
        const HRESULT got =
            id == DISPID_ACC_NAME ? get_accName(child, &text) : get_accDescription(child, &text);
        if (result) {
            VariantInit(result);
            result->vt = VT_BSTR;
            result->bstrVal = text;
        } else {
            SysFreeString(text);
        }
        return FAILED(got) ? got : S_OK;
    }

    std::atomic<ULONG> References{1};
    IAccessible* Standard;
    TTextsPointer Texts;
};

// The reader's question for the control's client object is answered with a new object of ours
// each time; the answer holds its own reference, ours is let go at once.
LRESULT AnswerGetObject(HWND control, WPARAM wParam, const TTextsPointer& texts) {
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&standard))) ||
        !standard) {
        return 0;
    }
    auto* object = new TAccessibleControl(standard, texts);
    const LRESULT answer =
        LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(object));
    object->Release();
    return answer;
}

LRESULT CALLBACK SubclassProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR data) {
    auto* texts = reinterpret_cast<TTextsPointer*>(data);
    if (message == WM_GETOBJECT && static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT) {
        const LRESULT answer = AnswerGetObject(control, wParam, *texts);
        // Unanswered, the system gives its standard object.
        if (answer > 0) {
            return answer;
        }
    }
    if (message == WM_NCDESTROY) {
        // Objects still held by a reader say nothing of a window that is gone.
        (*texts)->Control = nullptr;
        RemoveWindowSubclass(control, &SubclassProc, id);
        RemovePropW(control, TextsProperty);
        delete texts;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

// The control's texts, made with its subclass the first time; a window property finds them
// again (the import library offers no way to ask a window for a subclass's data).
TAccessibleTexts* TextsOf(HWND control) {
    if (auto* found = static_cast<TTextsPointer*>(GetPropW(control, TextsProperty))) {
        return found->get();
    }
    auto* texts = new TTextsPointer(std::make_shared<TAccessibleTexts>());
    (*texts)->Control = control;
    if (!SetPropW(control, TextsProperty, texts)) {
        delete texts;
        return nullptr;
    }
    if (!SetWindowSubclass(control, &SubclassProc, SubclassId,
                           reinterpret_cast<DWORD_PTR>(texts))) {
        RemovePropW(control, TextsProperty);
        delete texts;
        return nullptr;
    }
    return texts->get();
}

void Announce(HWND control, DWORD event) {
    NotifyWinEvent(event, control, OBJID_CLIENT, CHILDID_SELF);
}

} // namespace

void SetAccessibleName(HWND control, const std::wstring& name) {
    TAccessibleTexts* texts = TextsOf(control);
    if (!texts || (texts->HasName && !texts->NameFromText && texts->Name == name)) {
        return;
    }
    texts->HasName = true;
    texts->NameFromText = false;
    texts->Name = name;
    Announce(control, EVENT_OBJECT_NAMECHANGE);
}

void SetAccessibleNameFromText(HWND control) {
    TAccessibleTexts* texts = TextsOf(control);
    if (!texts) {
        return;
    }
    texts->HasName = true;
    texts->NameFromText = true;
    texts->Name.clear();
}

void SetAccessibleDescription(HWND control, const std::wstring& description) {
    TAccessibleTexts* texts = TextsOf(control);
    if (!texts || texts->Description == description) {
        return;
    }
    texts->Description = description;
    Announce(control, EVENT_OBJECT_DESCRIPTIONCHANGE);
}

long AccessibleObjectsAlive() {
    return ObjectsAlive.load();
}
