#pragma once
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui {

// A radial light over the item: the colour out to `solidRadius` from the centre, fading to
// nothing at `fadeRadius`. Painted into an image that is redrawn only when the light changes,
// so the software renderer places a picture instead of filling a gradient again for every
// repaint of what moves over it.
class RadialGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal solidRadius READ solidRadius WRITE setSolidRadius NOTIFY solidRadiusChanged)
    Q_PROPERTY(qreal fadeRadius READ fadeRadius WRITE setFadeRadius NOTIFY fadeRadiusChanged)
    // The centre in the item's coordinates.
    Q_PROPERTY(qreal centreX READ centreX WRITE setCentreX NOTIFY centreXChanged)
    Q_PROPERTY(qreal centreY READ centreY WRITE setCentreY NOTIFY centreYChanged)

public:
    explicit RadialGlow(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal solidRadius() const { return solidRadius_; }
    void setSolidRadius(qreal radius);
    qreal fadeRadius() const { return fadeRadius_; }
    void setFadeRadius(qreal radius);
    qreal centreX() const { return centreX_; }
    void setCentreX(qreal x);
    qreal centreY() const { return centreY_; }
    void setCentreY(qreal y);

    void paint(QPainter* painter) override;

signals:
    void colorChanged();
    void solidRadiusChanged();
    void fadeRadiusChanged();
    void centreXChanged();
    void centreYChanged();

private:
    void change(qreal& field, qreal value, void (RadialGlow::*changed)());

    QColor color_;
    qreal solidRadius_ = 0;
    qreal fadeRadius_ = 100;
    qreal centreX_ = 0;
    qreal centreY_ = 0;
};

}  // namespace velmora::ui
