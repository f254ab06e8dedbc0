#pragma once
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "ui/flow_rows.h"

namespace velmora::ui {

// Lays its visible children out in rows that wrap at its width, like words in a paragraph.
// Without a width of its own it reports its one-row size.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal horizontalSpacing READ horizontalSpacing WRITE setHorizontalSpacing NOTIFY layoutParametersChanged)
    Q_PROPERTY(qreal verticalSpacing READ verticalSpacing WRITE setVerticalSpacing NOTIFY layoutParametersChanged)
    Q_PROPERTY(Alignment alignment READ alignment WRITE setAlignment NOTIFY layoutParametersChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)

public:
    enum Alignment { Leading, Center, Trailing };
    Q_ENUM(Alignment)

    explicit FlowLayout(QQuickItem* parent = nullptr);
    ~FlowLayout() override;

    qreal horizontalSpacing() const { return horizontalSpacing_; }
    void setHorizontalSpacing(qreal value);
    qreal verticalSpacing() const { return verticalSpacing_; }
    void setVerticalSpacing(qreal value);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment value);
    int rowCount() const { return rowCount_; }

signals:
    void layoutParametersChanged();
    void rowCountChanged();

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void watch(QQuickItem* child);
    QList<QQuickItem*> laidOutChildren() const;

    qreal horizontalSpacing_ = 8;
    qreal verticalSpacing_ = 8;
    Alignment alignment_ = Leading;
    int rowCount_ = 0;
    bool arranging_ = false;
};

}  // namespace velmora::ui
