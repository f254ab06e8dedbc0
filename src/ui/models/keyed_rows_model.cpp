#include "keyed_rows_model.h"

#include <QSet>
#include <optional>

namespace velmora::ui::models {
namespace {

QString idOf(const QVariant& row) { return row.toMap().value("id").toString(); }

// The rows' ids, or nothing when two rows share one (or one has none): such a list cannot be
// matched row by row.
std::optional<QSet<QString>> distinctIds(const QVariantList& rows) {
    QSet<QString> ids;
    for (const auto& row : rows) {
        const auto id = idOf(row);
        if (id.isEmpty() || ids.contains(id)) return std::nullopt;
        ids.insert(id);
    }
    return ids;
}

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
        emit rowsChanged();
        return;
    }
    const auto oldIds = distinctIds(rows_);
    const auto newIds = distinctIds(rows);
    if (!oldIds || !newIds) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
        emit rowsChanged();
        return;
    }
    // Rows whose id is gone leave; those that stay move into place and change in place; new ids
    // come in where they belong. A delegate whose row only changed or moved is kept.
    for (auto i = rows_.size(); i-- > 0;) {
        if (newIds->contains(idOf(rows_[i]))) continue;
        beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
        rows_.removeAt(i);
        endRemoveRows();
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto id = idOf(rows[i]);
        const int at = static_cast<int>(i);
        if (i >= rows_.size() || idOf(rows_[i]) != id) {
            qsizetype from = i + 1;
            while (from < rows_.size() && idOf(rows_[from]) != id) ++from;
            if (from < rows_.size()) {
                beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, at);
                rows_.move(from, i);
                endMoveRows();
            } else {
                beginInsertRows({}, at, at);
                rows_.insert(i, rows[i]);
                endInsertRows();
                continue;
            }
        }
        if (rows_[i] == rows[i]) continue;
        rows_[i] = rows[i];
        emit dataChanged(index(at), index(at));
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
