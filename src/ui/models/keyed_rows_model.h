#pragma once
#include <QAbstractListModel>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui::models {

// A list of row maps keyed by their "id", for a Repeater or ListView. A new list changes only the
// rows that differ: a download's progress redraws its own row, a person moved to another group
// leaves one row and enters another, and every other delegate stays as it is. Rows without
// distinct ids are replaced whole.
class KeyedRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(KeyedRows)
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)

public:
    enum Role { RowRole = Qt::UserRole + 1, RowIdRole };

    using QAbstractListModel::QAbstractListModel;

    const QVariantList& rows() const { return rows_; }
    void setRows(const QVariantList& rows);
    int count() const { return static_cast<int>(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void rowsChanged();

private:
    QVariantList rows_;
};

}  // namespace velmora::ui::models
