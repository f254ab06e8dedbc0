#include "relationship_links_item.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace velmora::ui::people {

RelationshipLinksItem::RelationshipLinksItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &QQuickItem::update);
    connect(this, &QQuickItem::heightChanged, this, &QQuickItem::update);
}

void RelationshipLinksItem::setNodes(const QVariantList& nodes) {
    if (nodes == nodes_) return;
    nodes_ = nodes;
    emit nodesChanged();
    update();
}

void RelationshipLinksItem::setStartColor(const QColor& color) {
    if (color == start_) return;
    start_ = color;
    emit colorsChanged();
    update();
}

void RelationshipLinksItem::setEndColor(const QColor& color) {
    if (color == end_) return;
    end_ = color;
    emit colorsChanged();
    update();
}

void RelationshipLinksItem::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2, height() / 2);
    int drawn = 0;
    for (const auto& item : nodes_) {
        const auto map = item.toMap();
        const QPointF node(map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble());
        if (std::hypot(node.x() - centre.x(), node.y() - centre.y()) < 0.5) continue;
        QLinearGradient gradient(centre, node);
        gradient.setColorAt(0, start_);
        gradient.setColorAt(1, end_);
        const bool confirmed = map.value(QStringLiteral("confirmed")).toBool();
        painter->setPen(QPen(QBrush(gradient), confirmed ? kConfirmedWidth : kTentativeWidth, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(centre, node);
        ++drawn;
    }
    drawn_ = drawn;
}

}  // namespace velmora::ui::people
