/*
 * Keeps one pair of separators for the whole program; readers get a reference to it, so a later
 * SetRegionalSeparators shows through references already held.
 */
#include "RegionalSettings.h"

#include "Text.h"

namespace {

TRegionalSeparators Separators;

std::string OneCharacterOr(std::string_view text, std::string_view fallback) {
    return std::string{CharacterCount(text) == 1 ? text : fallback};
}

} // namespace

const TRegionalSeparators& RegionalSeparators() noexcept {
    return Separators;
}

void SetRegionalSeparators(std::string_view decimal, std::string_view time) {
    Separators.Decimal = OneCharacterOr(decimal, ".");
    Separators.Time = OneCharacterOr(time, ":");
}
