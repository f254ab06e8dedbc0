#pragma once
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui::wallet {

// A radial light inside a card with rounded corners, which cut it off: a disc of the colour
// (soft-edged by blur), or with ring set a thin circle outline. The light is drawn once into
// an image and only placed and clipped as it moves, and the item covers just the part of the
// card the light reaches, so a drifting glow redraws that part, not the whole card.
// Place it in the card (its parent); it sets its own position and size.
class CardGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY lookChanged)
    Q_PROPERTY(bool ring READ ring WRITE setRing NOTIFY lookChanged)
    // The centre in the card's coordinates.
    Q_PROPERTY(qreal centreX READ centreX WRITE setCentreX NOTIFY placeChanged)
    Q_PROPERTY(qreal centreY READ centreY WRITE setCentreY NOTIFY placeChanged)
    Q_PROPERTY(qreal cardWidth READ cardWidth WRITE setCardWidth NOTIFY placeChanged)
    Q_PROPERTY(qreal cardHeight READ cardHeight WRITE setCardHeight NOTIFY placeChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY placeChanged)

public:
    explicit CardGlow(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    qreal blur() const { return blur_; }
    void setBlur(qreal blur);
    bool ring() const { return ring_; }
    void setRing(bool ring);
    qreal centreX() const { return centreX_; }
    void setCentreX(qreal x);
    qreal centreY() const { return centreY_; }
    void setCentreY(qreal y);
    qreal cardWidth() const { return cardWidth_; }
    void setCardWidth(qreal width);
    qreal cardHeight() const { return cardHeight_; }
    void setCardHeight(qreal height);
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);

    // The radius at which the light has faded to nothing.
    qreal outerRadius() const;
    // The light itself, centred in a square of twice the outer radius, at this pixel ratio.
    QImage light(qreal pixelRatio) const;
    // How many times the light was drawn into its image, for tests.
    Q_INVOKABLE int lightsDrawn() const { return lightsDrawn_; }

    void paint(QPainter* painter) override;

signals:
    void lookChanged();
    void placeChanged();

private:
    template <typename T>
    void change(T& field, const T& value, bool look);
    void place();

    QColor color_;
    qreal radius_ = 100;
    qreal blur_ = 0;
    bool ring_ = false;
    qreal centreX_ = 0;
    qreal centreY_ = 0;
    qreal cardWidth_ = 0;
    qreal cardHeight_ = 0;
    qreal cornerRadius_ = 30;
    mutable QImage light_;
    mutable int lightsDrawn_ = 0;
};

}  // namespace velmora::ui::wallet
