// The resources as linked into a program: this test program links them the way teclandia.exe
// does and reads them back from its own file, then checks what Windows made of the manifest.

#include "TeclandiaResources.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

namespace {

// GetModuleFileNameW returns the length without the terminator, so the resize trims the buffer to
// the path itself. A failed call returns 0 and gives an empty path.
std::wstring OwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// Copies the program's whole version resource into memory; an empty vector means there is none or
// it could not be read. VerQueryValueW hands out pointers into this block, so it must outlive
// whatever is looked up in it.
std::vector<BYTE> VersionBlock() {
    const std::wstring path = OwnPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        block.clear();
    }
    return block;
}

// Looks up one string in the table named by language and code page in hexadecimal: 0416, then
// 04E4, which is 1252, the same pair the translation entry is checked for. A missing or empty
// string becomes "(none)", so the comparison fails with a readable value.
std::wstring VersionText(std::vector<BYTE>& block, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = L"\\StringFileInfo\\041604E4\\" + name;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) {
        return L"(none)";
    }
    return static_cast<const wchar_t*>(value);
}

#pragma pack(push, 2)
// Packed to 2 bytes to match the resource: 4 + 4 + 4 + 2 = 14 bytes an entry. Default alignment
// would pad it to 16, and every entry after the first would be read from the wrong place.
struct TIconEntry {
    BYTE Width, Height, ColorCount, Reserved;
    WORD Planes, BitCount;
    DWORD BytesInRes;
    WORD Id;
};
// A 6-byte header with Count entries right behind it; the array's single element only marks where
// they start.
struct TIconGroup {
    WORD Reserved, Type, Count;
    TIconEntry Entries[1];
};
#pragma pack(pop)

// The view points into the loaded program itself, so nothing is copied or freed. A resource that
// is not found gives an empty view, which the tests assert against before reading.
std::string_view ResourceBytes(LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(nullptr, name, type);
    if (found == nullptr) {
        return {};
    }
    const auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    return {data, SizeofResource(nullptr, found)};
}

// A function of a system DLL, looked up by name (through void (*)() to silence the cast warning).
template <typename TFunction>
TFunction Function(HMODULE module, const char* name) {
    // A name the DLL does not export comes through as a null pointer, so callers check the result
    // before calling it.
    return reinterpret_cast<TFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

TEST(Resources, VersionInformationIsInBrazilianPortuguese) {
    std::vector<BYTE> block = VersionBlock();
    ASSERT_FALSE(block.empty()) << "no VERSIONINFO";

    struct TTranslation {
        WORD Language, CodePage;
    };
    TTranslation* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // The value is an array of pairs; a length of one pair means the program declares exactly one
    // translation.
    ASSERT_EQ(length, sizeof(TTranslation));
    EXPECT_EQ(translation->Language, 0x0416);
    EXPECT_EQ(translation->CodePage, 1252);

    EXPECT_EQ(VersionText(block, L"ProductName"), L"TECLANDIA");
    EXPECT_EQ(VersionText(block, L"FileDescription"), L"TECLANDIA - tutor de digitação");
    EXPECT_EQ(VersionText(block, L"OriginalFilename"), L"teclandia.exe");
    EXPECT_EQ(VersionText(block, L"FileVersion"), TECLANDIA_EXPECTED_FILE_VERSION);

    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first, hence minor before major: version 2.5 would be
    // 0x00020005.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(TECLANDIA_VERSION_MINOR,
                                                                  TECLANDIA_VERSION_MAJOR)));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST(Resources, IconHasEverySizeWindowsAsksForInFullColour) {
    const std::string_view group = ResourceBytes(MAKEINTRESOURCEW(IDI_TECLANDIA), RT_GROUP_ICON);
    // The three header words must be there before Count can be read.
    ASSERT_GE(group.size(), sizeof(WORD) * 3) << "no icon group " << IDI_TECLANDIA;
    const auto* directory = reinterpret_cast<const TIconGroup*>(group.data());
    std::set<int> sizes;
    for (WORD i = 0; i < directory->Count; ++i) {
        const TIconEntry& entry = directory->Entries[i];
        // A byte cannot hold 256, so the icon format stores that width as 0.
        const int width = entry.Width == 0 ? 256 : entry.Width;
        SCOPED_TRACE(width);
        EXPECT_EQ(entry.Width, entry.Height);
        EXPECT_EQ(entry.BitCount, 32);
        sizes.insert(width);
    }
    // Comparing whole sets fails on a missing size as well as on an unexpected extra one.
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));

    for (const int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                                   MAKEINTRESOURCEW(IDI_TECLANDIA), IMAGE_ICON,
                                                   size, size, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size) << "scaled from another size instead of its own";
        // GetIconInfo creates both bitmaps for the caller, so they are deleted separately from the
        // icon.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(Resources, ManifestGivesCommonControlsSixAndPerMonitorDpiAwareness) {
    const std::string_view manifest =
        ResourceBytes(CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string_view::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string_view::npos);

    // What the loader made of it: version 6 of the common controls is the one this process got,
    // from the side-by-side store. (Wine's copy there still reports 5.81 from DllGetVersion.)
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    const auto getVersion = Function<DLLGETVERSIONPROC>(controls, "DllGetVersion");
    ASSERT_NE(getVersion, nullptr);
    DLLVERSIONINFO version{};
    // DllGetVersion reads the size to learn which structure it was given, so it is set before the
    // call.
    version.cbSize = sizeof version;
    ASSERT_EQ(getVersion(&version), S_OK);
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(controls, path.data(), static_cast<DWORD>(path.size())));
    // Lower-cased in place, because the search below is case-sensitive and its text is in lower
    // case.
    CharLowerW(path.data());
    // Either proof is enough: a reported 5.81 still passes when the DLL was loaded from the
    // version 6 side-by-side folder.
    EXPECT_TRUE(version.dwMajorVersion >= 6 ||
                path.find(L"\\winsxs\\amd64_microsoft.windows.common-controls_6595b64144ccf1df_6.") !=
                    std::wstring::npos)
        << "version " << version.dwMajorVersion << " from " << std::string(path.begin(), path.end());

    // And the process is aware of each monitor's DPI, so Windows does not stretch its windows.
    using TGetAwareness = DPI_AWARENESS (WINAPI*)(DPI_AWARENESS_CONTEXT);
    using TGetContext = DPI_AWARENESS_CONTEXT (WINAPI*)();
    HMODULE user = GetModuleHandleW(L"user32.dll");
    const auto getAwareness = Function<TGetAwareness>(user, "GetAwarenessFromDpiAwarenessContext");
    const auto getContext = Function<TGetContext>(user, "GetThreadDpiAwarenessContext");
    ASSERT_NE(getAwareness, nullptr);
    ASSERT_NE(getContext, nullptr);
    // Both per-monitor contexts, the first and V2, convert to this same value, so only the
    // manifest text check above tells V2 apart.
    EXPECT_EQ(getAwareness(getContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}
