#include "flow_layout_item.h"

namespace velmora::ui {

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, false);
}

// Children outlive this part of the item while QQuickItem's destructor removes them, and their
// signals must not reach a layout that is no longer one.
FlowLayout::~FlowLayout() {
    for (QQuickItem* child : childItems()) disconnect(child, nullptr, this, nullptr);
}

void FlowLayout::setHorizontalSpacing(qreal value) {
    if (qFuzzyCompare(horizontalSpacing_, value)) return;
    horizontalSpacing_ = value;
    emit layoutParametersChanged();
    polish();
}

void FlowLayout::setVerticalSpacing(qreal value) {
    if (qFuzzyCompare(verticalSpacing_, value)) return;
    verticalSpacing_ = value;
    emit layoutParametersChanged();
    polish();
}

void FlowLayout::setAlignment(Alignment value) {
    if (alignment_ == value) return;
    alignment_ = value;
    emit layoutParametersChanged();
    polish();
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) watch(data.item);
    if (change == ItemChildRemovedChange) disconnect(data.item, nullptr, this, nullptr);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width())) polish();
}

void FlowLayout::watch(QQuickItem* child) {
    const auto relayout = [this] {
        if (!arranging_) polish();
    };
    connect(child, &QQuickItem::implicitWidthChanged, this, relayout);
    connect(child, &QQuickItem::implicitHeightChanged, this, relayout);
    connect(child, &QQuickItem::visibleChanged, this, relayout);
}

// A Repeater is an item among the children it makes, but no part of the flow, as in Qt's own
// positioners: laid out, it would be a zero-size element with gaps on both sides.
QList<QQuickItem*> FlowLayout::laidOutChildren() const {
    QList<QQuickItem*> items;
    for (QQuickItem* child : childItems()) {
        if (child->isVisible() && !child->inherits("QQuickRepeater")) items.push_back(child);
    }
    return items;
}

void FlowLayout::updatePolish() {
    arranging_ = true;
    const QList<QQuickItem*> items = laidOutChildren();
    std::vector<FlowSize> natural;
    natural.reserve(static_cast<size_t>(items.size()));
    for (QQuickItem* item : items) natural.push_back({item->implicitWidth(), item->implicitHeight()});

    const bool hasWidth = widthValid();
    const double available = hasWidth ? width() : kUnboundedWidth;
    const auto heightAtWidth = [&items](int index, double atWidth) {
        QQuickItem* item = items[index];
        item->setWidth(atWidth);
        return item->implicitHeight();
    };
    const auto rows = arrangeFlowRows(natural, available, horizontalSpacing_, heightAtWidth);
    const FlowSize size = flowContainerSize(rows, width(), hasWidth, verticalSpacing_);
    const double boundsWidth = hasWidth ? width() : size.width;
    for (const auto& placement : placeFlowRows(rows, boundsWidth, horizontalSpacing_, verticalSpacing_,
                                               static_cast<FlowAlignment>(alignment_))) {
        QQuickItem* item = items[placement.index];
        item->setPosition({placement.x, placement.y});
        item->setSize({placement.size.width, placement.size.height});
    }
    if (!hasWidth) setImplicitWidth(size.width);
    setImplicitHeight(size.height);
    if (rowCount_ != static_cast<int>(rows.size())) {
        rowCount_ = static_cast<int>(rows.size());
        emit rowCountChanged();
    }
    arranging_ = false;
}

}  // namespace velmora::ui
