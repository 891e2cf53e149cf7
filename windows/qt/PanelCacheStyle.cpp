#include "PanelCacheStyle.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QWidget>
#include <optional>

namespace {

// The colour Qt fills the area under the widget with before the widget paints: that of the first
// ancestor that paints its background. Empty where it is not one plain colour, or not known.
std::optional<QColor> PlainBackgroundUnder(const QWidget& widget) {
    if (widget.autoFillBackground() || widget.testAttribute(Qt::WA_TranslucentBackground)) {
        return std::nullopt;
    }
    for (const QWidget* under = widget.parentWidget(); under; under = under->parentWidget()) {
        if (under->testAttribute(Qt::WA_TranslucentBackground) ||
            under->testAttribute(Qt::WA_NoSystemBackground)) {
            return std::nullopt;
        }
        if (under->isWindow() || under->autoFillBackground()) {
            const QBrush& brush = under->palette().brush(under->backgroundRole());
            if (brush.style() != Qt::SolidPattern || !brush.color().isValid() ||
                brush.color().alpha() != 255) {
                return std::nullopt;
            }
            return brush.color();
        }
    }
    return std::nullopt;
}

// Whether a copy lands on exactly the pixels the style would draw: a raster painter moved by
// whole pixels only, drawing opaque over what is there.
bool CopiesExactly(const QPainter& painter) {
    const QTransform transform = painter.deviceTransform();
    return painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
           transform.type() <= QTransform::TxTranslate && transform.dx() == qRound(transform.dx()) &&
           transform.dy() == qRound(transform.dy()) && painter.opacity() == 1.0 &&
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
        option->rect != widget->rect() || option->rect.isEmpty() || !CopiesExactly(*painter)) {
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
