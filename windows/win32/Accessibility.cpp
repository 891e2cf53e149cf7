#include "Accessibility.h"

#include <initguid.h>
#include <oleacc.h>

namespace {

// The property keys of an object's name and description, as the accessibility documentation
// publishes them; the mingw-w64 headers do not carry them.
constexpr GUID NamePropertyGuid{
    0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID DescriptionPropertyGuid{
    0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

bool SetAccessibleText(HWND control, const GUID& property, const std::wstring& text) {
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        return false;
    }
    const HRESULT set = services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT),
                                                 CHILDID_SELF, property, text.c_str());
    services->Release();
    return SUCCEEDED(set);
}

} // namespace

bool SetAccessibleName(HWND control, const std::wstring& name) {
    return SetAccessibleText(control, NamePropertyGuid, name);
}

bool SetAccessibleDescription(HWND control, const std::wstring& description) {
    return SetAccessibleText(control, DescriptionPropertyGuid, description);
}
