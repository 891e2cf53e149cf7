#pragma once

#include <QIcon>

// The program's 32 x 32 key-cap picture: the application's icon and that of both windows.
QIcon AppIcon();
