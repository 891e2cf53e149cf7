#include "RegionalFromLocale.h"

#include "RegionalSettings.h"
#include "Utf.h"

#include <windows.h>

namespace {

std::string LocaleText(LCTYPE item) {
    wchar_t value[16]{};
    const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, value, 16);
    // The count includes the terminating NUL; 0 is a failure, which falls back like an empty value.
    return length > 1 ? Utf8({value, static_cast<std::size_t>(length - 1)}) : std::string{};
}

} // namespace

void ApplyRegionalSettings() {
    SetRegionalSeparators(LocaleText(LOCALE_SDECIMAL), LocaleText(LOCALE_STIME));
}
