#include "PanelCacheStyle.h"

#include <QApplication>
#include <QBackingStore>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QWidget>
#include <optional>

namespace {

// The colour under the field when it paints on screen: the field lies directly on a window,
// whose background Qt has just filled there. Empty where that is not one opaque colour.
std::optional<QColor> PlainBackgroundUnder(const QWidget& widget) {
    const QWidget* window = widget.parentWidget();
    if (!window || !window->isWindow() || widget.autoFillBackground() ||
        window->testAttribute(Qt::WA_TranslucentBackground) ||
        window->testAttribute(Qt::WA_NoSystemBackground)) {
        return std::nullopt;
    }
    const QBrush& brush = window->palette().brush(window->backgroundRole());
    if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255) {
        return std::nullopt;
    }
    return brush.color();
}

// Whether a copy lands on exactly the pixels the style would draw: the window's own backing
// store (not a grab or a print, where nothing lies under the field), painted by a raster painter
// moved by whole pixels only, opaque.
bool CopiesExactly(const QPainter& painter, const QWidget& widget) {
    const QTransform transform = painter.deviceTransform();
    QBackingStore* store = widget.window()->backingStore();
    return store && painter.paintEngine() &&
           painter.paintEngine()->type() == QPaintEngine::Raster &&
           painter.paintEngine()->paintDevice() == store->paintDevice() &&
           transform.type() <= QTransform::TxTranslate &&
           transform.dx() == qRound(transform.dx()) && transform.dy() == qRound(transform.dy()) &&
           painter.opacity() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter.device()->devicePixelRatio() == 1.0;
}

} // namespace

TPanelCacheStyle* TPanelCacheStyle::OfApplicationStyle() {
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    return base ? new TPanelCacheStyle(base) : nullptr;
}

void TPanelCacheStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_PanelLineEdit || !frame || !widget || !(option->state & State_HasFocus) ||
        option->rect != widget->rect() || option->rect.isEmpty() ||
        !CopiesExactly(*painter, *widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const std::optional<QColor> background = PlainBackgroundUnder(*widget);
    if (!background) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const TKey key{option->rect.size(),
                   static_cast<int>(option->state),
                   option->palette.cacheKey(),
                   static_cast<int>(option->palette.currentColorGroup()),
                   static_cast<int>(option->direction),
                   frame->lineWidth,
                   frame->midLineWidth,
                   static_cast<int>(frame->features),
                   background->rgba()};
    if (Cached.isNull() || !(key == CachedKey)) {
        // Drawn over the colour that lies under the field, so that the copy is opaque and its
        // antialiased edges are blended exactly as when drawn in place.
        QPixmap pixmap(option->rect.size());
        pixmap.fill(*background);
        QPainter offscreen(&pixmap);
        // As Qt prepares a painter on the widget itself.
        offscreen.setPen(QPen(widget->palette().brush(widget->foregroundRole()), 1));
        offscreen.setBackground(widget->palette().brush(widget->backgroundRole()));
        offscreen.setFont(widget->font());
        QStyleOptionFrame moved(*frame);
        moved.rect.moveTopLeft(QPoint(0, 0));
        QProxyStyle::drawPrimitive(element, &moved, &offscreen, widget);
        offscreen.end();
        Cached = pixmap;
        CachedKey = key;
    }
    painter->drawPixmap(option->rect.topLeft(), Cached);
}
