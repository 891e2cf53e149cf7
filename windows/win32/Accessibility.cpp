#include "Accessibility.h"

#include <initguid.h>
#include <oleacc.h>

namespace {

// The property key of an object's name, as the accessibility documentation publishes it; the
// mingw-w64 headers do not carry it.
constexpr GUID NamePropertyGuid{
    0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

} // namespace

bool SetAccessibleName(HWND control, const std::wstring& name) {
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        return false;
    }
    const HRESULT set = services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT),
                                                 CHILDID_SELF, NamePropertyGuid, name.c_str());
    services->Release();
    return SUCCEEDED(set);
}
