#pragma once

// What Qt itself draws for the program (the typing fields' context menu, the error box's button)
// in the user's language, from the translations installed with Qt.

class QLocale;

// Installs Qt's own translations for locale into the application; false when the system has none
// for it, and Qt's texts then stay in English. Call once the application object stands.
bool InstallQtTranslations(const QLocale& locale);
