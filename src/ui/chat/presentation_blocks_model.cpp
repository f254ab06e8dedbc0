#include "ui/chat/presentation_blocks_model.h"

namespace velmora::ui::chat {

using Block = ChatMessagePresentationBlock;

void PresentationBlocksModel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    std::vector<Block> next = ChatMessagePresentationParser::parse(text);
    const int oldCount = static_cast<int>(blocks_.size());
    const int newCount = static_cast<int>(next.size());
    const int common = std::min(oldCount, newCount);
    for (int i = 0; i < common; ++i) {
        if (blocks_[i] == next[i]) continue;
        if (blocks_[i].kind != next[i].kind) {
            // Another kind of block needs another delegate.
            beginRemoveRows({}, i, i);
            blocks_.erase(blocks_.begin() + i);
            endRemoveRows();
            beginInsertRows({}, i, i);
            blocks_.insert(blocks_.begin() + i, next[i]);
            endInsertRows();
        } else {
            blocks_[i] = next[i];
            emit dataChanged(index(i), index(i));
        }
    }
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        blocks_.insert(blocks_.end(), next.begin() + oldCount, next.end());
        endInsertRows();
    } else if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        blocks_.resize(newCount);
        endRemoveRows();
    }
    emit textChanged();
}

int PresentationBlocksModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(blocks_.size());
}

QVariant PresentationBlocksModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QVariantMap map = blocksVariant({blocks_[index.row()]}).front().toMap();
    switch (role) {
        case KindRole: return map.value("kind");
        case LevelRole: return map.value("level");
        case BlockTextRole: return map.value("text");
        case ItemsRole: return map.value("items");
        case LanguageRole: return map.value("language");
        case ContentRole: return map.value("content");
        default: return {};
    }
}

QHash<int, QByteArray> PresentationBlocksModel::roleNames() const {
    return {{KindRole, "kind"},         {LevelRole, "level"},       {BlockTextRole, "blockText"},
            {ItemsRole, "items"},       {LanguageRole, "language"}, {ContentRole, "content"}};
}

}  // namespace velmora::ui::chat
