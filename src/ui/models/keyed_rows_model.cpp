#include "keyed_rows_model.h"

namespace velmora::ui::models {
namespace {

QString idOf(const QVariant& row) { return row.toMap().value("id").toString(); }

}  // namespace

void KeyedRowsModel::setRows(const QVariantList& rows) {
    bool sameKeys = rows.size() == rows_.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i) sameKeys = idOf(rows[i]) == idOf(rows_[i]);
    if (sameKeys) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] == rows_[i]) continue;
            rows_[i] = rows[i];
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
        }
    } else {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    emit rowsChanged();
}

int KeyedRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    if (role == RowRole) return rows_[index.row()];
    if (role == RowIdRole) return idOf(rows_[index.row()]);
    return {};
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const { return {{RowRole, "row"}, {RowIdRole, "rowId"}}; }

}  // namespace velmora::ui::models
