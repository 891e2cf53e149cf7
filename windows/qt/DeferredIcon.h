#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

// The style's stock icon `which`, looked up only when something first draws it or asks for its
// pixels. Looking it up can read the desktop's icon theme from disk, which a window that starts
// hidden does not need on the way to the first frame. The icon is never null; the style of
// `owner` (the application's style once `owner` is gone) supplies it, exactly as
// owner->style()->standardIcon(which) would.
QIcon DeferredStandardIcon(const QWidget* owner, QStyle::StandardPixmap which);
