#include "card_glow_item.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace velmora::ui::wallet {

CardGlow::CardGlow(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

template <typename T>
void CardGlow::change(T& field, const T& value, bool look) {
    if (field == value) return;
    field = value;
    if (look) {
        light_ = QImage();
        emit lookChanged();
    } else {
        emit placeChanged();
    }
    place();
    update();
}

void CardGlow::setColor(const QColor& color) { change(color_, color, true); }
void CardGlow::setRadius(qreal radius) { change(radius_, radius, true); }
void CardGlow::setBlur(qreal blur) { change(blur_, blur, true); }
void CardGlow::setRing(bool ring) { change(ring_, ring, true); }
void CardGlow::setCentreX(qreal x) { change(centreX_, x, false); }
void CardGlow::setCentreY(qreal y) { change(centreY_, y, false); }
void CardGlow::setCardWidth(qreal width) { change(cardWidth_, width, false); }
void CardGlow::setCardHeight(qreal height) { change(cardHeight_, height, false); }
void CardGlow::setCornerRadius(qreal radius) { change(cornerRadius_, radius, false); }

qreal CardGlow::outerRadius() const { return radius_ + std::max<qreal>(blur_, 1); }

// Covers the part of the card the light reaches, in whole pixels.
void CardGlow::place() {
    const qreal outer = outerRadius();
    const QRectF reach(centreX_ - outer, centreY_ - outer, 2 * outer, 2 * outer);
    const QRectF covered = reach.intersected(QRectF(0, 0, cardWidth_, cardHeight_));
    const QRect pixels = covered.toAlignedRect();
    setPosition(pixels.topLeft());
    setSize(covered.isEmpty() ? QSizeF() : QSizeF(pixels.size()));
}

QImage CardGlow::light(qreal pixelRatio) const {
    const qreal outer = outerRadius();
    const int side = std::max(1, int(std::ceil(2 * outer * pixelRatio)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QColor clear = color_;
    clear.setAlphaF(0);
    // A disc of the colour out to radius less the blur, fading to nothing at the outer radius;
    // a ring is clear inside and rises to the colour at the radius.
    QRadialGradient gradient(QPointF(outer, outer), outer);
    gradient.setColorAt(0, ring_ ? clear : color_);
    gradient.setColorAt(std::max<qreal>(0, (radius_ - blur_ - 1) / outer), ring_ ? clear : color_);
    gradient.setColorAt(radius_ / outer, color_);
    gradient.setColorAt(1, clear);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRect(QRectF(0, 0, 2 * outer, 2 * outer));
    ++lightsDrawn_;
    return image;
}

void CardGlow::paint(QPainter* painter) {
    if (width() <= 0 || height() <= 0) return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    if (light_.isNull() || !qFuzzyCompare(light_.devicePixelRatio(), ratio)) light_ = light(ratio);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(-x(), -y(), cardWidth_, cardHeight_), cornerRadius_, cornerRadius_);
    painter->setClipPath(card);
    const qreal outer = outerRadius();
    painter->drawImage(QPointF(centreX_ - outer - x(), centreY_ - outer - y()), light_);
}

}  // namespace velmora::ui::wallet
