/*
 * Builds the icon from compiled-in XPM data; QPixmap needs QGuiApplication first.
 */
#include "AppIcon.h"

#include <QPixmap>

namespace {
#include "icons/teclandia.xpm"
} // namespace

QIcon AppIcon() {
    return QIcon(QPixmap(teclandia_xpm));
}
