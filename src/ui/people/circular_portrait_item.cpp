#include "circular_portrait_item.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora::ui::people {

namespace {

// Portraits are small; a larger payload is not one the controller made.
constexpr qsizetype kMaximumEncodedBytes = 8 * 1024 * 1024;

QImage decodeDataURL(const QString& url) {
    if (!url.startsWith(QLatin1String("data:image/")) || url.size() > kMaximumEncodedBytes) return {};
    const qsizetype comma = url.indexOf(QLatin1String(";base64,"));
    if (comma < 0) return {};
    const QByteArray bytes = QByteArray::fromBase64(url.mid(comma + 8).toLatin1());
    QImage image;
    image.loadFromData(bytes);
    return image;
}

}  // namespace

CircularPortraitItem::CircularPortraitItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void CircularPortraitItem::setSource(const QString& source) {
    if (source == source_) return;
    source_ = source;
    image_ = decodeDataURL(source);
    emit sourceChanged();
    update();
}

void CircularPortraitItem::paint(QPainter* painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    const QRectF bounds(0, 0, width(), height());
    QPainterPath circle;
    circle.addEllipse(bounds);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(circle);
    // Scaled to fill: the shorter side covers the circle, the rest is cut off centred.
    const QSizeF filled = QSizeF(image_.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((bounds.width() - filled.width()) / 2, (bounds.height() - filled.height()) / 2, filled.width(),
                        filled.height());
    painter->drawImage(target, image_);
}

}  // namespace velmora::ui::people
