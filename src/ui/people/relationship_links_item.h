#pragma once
#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui::people {

// The canvas's link lines: one straight segment from the centre to each node, stroked with
// a gradient from the start colour at the centre to the end colour at the node. Painted, so
// the lines show under every scene-graph backend (the software one included).
class RelationshipLinksItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Each node: {x, y} in the item's coordinates and "confirmed" for the wider line.
    Q_PROPERTY(QVariantList nodes READ nodes WRITE setNodes NOTIFY nodesChanged)
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY colorsChanged)

public:
    static constexpr double kConfirmedWidth = 1.8;
    static constexpr double kTentativeWidth = 1.0;

    explicit RelationshipLinksItem(QQuickItem* parent = nullptr);

    QVariantList nodes() const { return nodes_; }
    void setNodes(const QVariantList& nodes);
    QColor startColor() const { return start_; }
    void setStartColor(const QColor& color);
    QColor endColor() const { return end_; }
    void setEndColor(const QColor& color);
    // How many segments the last frame drew, for tests.
    Q_INVOKABLE int drawnSegments() const { return drawn_; }
    void paint(QPainter* painter) override;

signals:
    void nodesChanged();
    void colorsChanged();

private:
    QVariantList nodes_;
    QColor start_;
    QColor end_;
    int drawn_ = 0;
};

}  // namespace velmora::ui::people
