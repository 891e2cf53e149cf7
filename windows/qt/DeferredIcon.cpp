/*
 * Wraps a style's stock icon in an icon engine that postpones the style lookup. QIcon passes its
 * drawing and size requests to the engine, which forwards them to the real icon through Icon().
 * The first such request does the lookup and the result is kept for later ones.
 */
#include "DeferredIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

class TDeferredStandardIconEngine : public QIconEngine {
public:
    TDeferredStandardIconEngine(const QWidget* owner, QStyle::StandardPixmap which)
        : Owner(owner), Which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    // Answered without the lookup: buttons ask while they are being laid out.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TDeferredStandardIconEngine"); }
    // Copies the lookup's state too: a clone made after it reuses the found icon, one made before
    // does its own.
    QIconEngine* clone() const override { return new TDeferredStandardIconEngine(*this); }

private:
    // Every forwarding method must come through here, as Looked is a null icon until Resolved is
    // set.
    const QIcon& Icon() {
        if (!Resolved) {
            const QStyle* style = Owner ? Owner->style() : QApplication::style();
            Looked = style->standardIcon(Which);
            Resolved = true;
        }
        return Looked;
    }

    // Becomes null when the widget is destroyed, so an icon that outlives it never reaches a
    // dangling pointer.
    QPointer<const QWidget> Owner;
    QStyle::StandardPixmap Which;
    bool Resolved = false;
    QIcon Looked;
};

} // namespace

QIcon DeferredStandardIcon(const QWidget* owner, QStyle::StandardPixmap which) {
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new TDeferredStandardIconEngine(owner, which));
}
