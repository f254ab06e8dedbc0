#pragma once
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui::profile {

// A rounded rectangle filled and drawn with a dashed hairline: the tile of a source not linked
// yet. Painted in C++: a canvas per tile made the page slow to open.
class DashedOutline : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fill MEMBER fill_ WRITE setFill NOTIFY styleChanged)
    Q_PROPERTY(QColor stroke MEMBER stroke_ WRITE setStroke NOTIFY styleChanged)
    Q_PROPERTY(qreal radius MEMBER radius_ WRITE setRadius NOTIFY styleChanged)

public:
    explicit DashedOutline(QQuickItem* parent = nullptr);

    void setFill(const QColor& fill);
    void setStroke(const QColor& stroke);
    void setRadius(qreal radius);
    void paint(QPainter* painter) override;

signals:
    void styleChanged();

private:
    QColor fill_ = Qt::transparent;
    QColor stroke_ = Qt::black;
    qreal radius_ = 0;
};

}  // namespace velmora::ui::profile
