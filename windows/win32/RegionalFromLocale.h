#pragma once

// Reads the user's decimal and time separators from the system's regional settings and hands
// them to the exercise; at start and whenever the system announces a change.
void ApplyRegionalSettings();
