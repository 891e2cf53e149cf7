#pragma once

// The application's style for the typing fields, except that the panel (background and frame) of
// the field with the focus is drawn once and then copied. Every key repaints that field, and the
// style draws the frame with antialiased paths, which cost most of a key's CPU time; the copy has
// the same pixels. It is drawn over the window's background colour, so it is for fields that lie
// directly on a window that paints only its background, with no control under them (the main
// window's); elsewhere, and in grabs and prints, the style draws as usual.

#include <QPixmap>
#include <QProxyStyle>

class TPanelCacheStyle : public QProxyStyle {
public:
    // A style of the application style's kind; null where that kind cannot be made again.
    static TPanelCacheStyle* OfApplicationStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    explicit TPanelCacheStyle(QStyle* base) : QProxyStyle(base) {}

    // What the panel's pixels depend on.
    struct TKey {
        QSize Size;
        int State = 0;
        qint64 Palette = 0;
        int ColourGroup = 0;
        int Direction = 0;
        int LineWidth = 0;
        int MidLineWidth = 0;
        int Features = 0;
        QRgb Background = 0;
        bool operator==(const TKey&) const = default;
    };

    mutable TKey CachedKey;
    mutable QPixmap Cached;
};
