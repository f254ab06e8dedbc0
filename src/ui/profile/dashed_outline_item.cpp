#include "dashed_outline_item.h"

#include <QPainter>
#include <QPen>

namespace velmora::ui::profile {

DashedOutline::DashedOutline(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void DashedOutline::setFill(const QColor& fill) {
    if (fill == fill_) return;
    fill_ = fill;
    update();
    emit styleChanged();
}

void DashedOutline::setStroke(const QColor& stroke) {
    if (stroke == stroke_) return;
    stroke_ = stroke;
    update();
    emit styleChanged();
}

void DashedOutline::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, radius_)) return;
    radius_ = radius;
    update();
    emit styleChanged();
}

void DashedOutline::paint(QPainter* painter) {
    if (width() < 1 || height() < 1) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(stroke_, 1);
    // Dashes of 6 and gaps of 5 pixels, in units of the 1-pixel pen width.
    pen.setDashPattern({6, 5});
    painter->setPen(pen);
    painter->setBrush(fill_);
    painter->drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), radius_, radius_);
}

}  // namespace velmora::ui::profile
