#include "radial_glow_item.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace velmora::ui {

RadialGlow::RadialGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &QQuickItem::widthChanged, this, &QQuickItem::update);
    connect(this, &QQuickItem::heightChanged, this, &QQuickItem::update);
}

void RadialGlow::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit colorChanged();
    update();
}

void RadialGlow::change(qreal& field, qreal value, void (RadialGlow::*changed)()) {
    if (qFuzzyCompare(field + 1, value + 1)) return;
    field = value;
    emit(this->*changed)();
    update();
}

void RadialGlow::setSolidRadius(qreal radius) { change(solidRadius_, radius, &RadialGlow::solidRadiusChanged); }
void RadialGlow::setFadeRadius(qreal radius) { change(fadeRadius_, radius, &RadialGlow::fadeRadiusChanged); }
void RadialGlow::setCentreX(qreal x) { change(centreX_, x, &RadialGlow::centreXChanged); }
void RadialGlow::setCentreY(qreal y) { change(centreY_, y, &RadialGlow::centreYChanged); }

void RadialGlow::paint(QPainter* painter) {
    if (width() <= 0 || height() <= 0 || fadeRadius_ <= 0) return;
    QColor clear = color_;
    clear.setAlphaF(0);
    QRadialGradient gradient(QPointF(centreX_, centreY_), fadeRadius_);
    gradient.setColorAt(0, color_);
    gradient.setColorAt(std::clamp(solidRadius_ / fadeRadius_, 0.0, 1.0), color_);
    gradient.setColorAt(1, clear);
    painter->fillRect(QRectF(0, 0, width(), height()), gradient);
}

}  // namespace velmora::ui
