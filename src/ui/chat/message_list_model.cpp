#include "ui/chat/message_list_model.h"

#include <QJSValue>
#include <QMetaProperty>

#include "ui/chat/chat_rules.h"

namespace velmora::ui::chat {

MessageListModel::Row MessageListModel::makeRow(const QVariant& message) {
    Row row;
    row.message = message.toMap();
    row.id = row.message.value("id").toString();
    return row;
}

const MessageListModel::Derived& MessageListModel::Row::details() const {
    if (!derived) {
        derived = Derived{rules::presentation(message), rules::trimmedOptional(message.value("modelThinking")),
                          rules::trimmedOptional(message.value("reasoningSummary")), rules::hasAssistantDetails(message)};
    }
    return *derived;
}

void MessageListModel::setMessages(const QVariantList& messages) {
    const QString lastBefore = lastMessageText();
    const int oldCount = count();
    const int newCount = static_cast<int>(messages.size());

    // How many leading rows keep their message id.
    int kept = 0;
    while (kept < oldCount && kept < newCount && rows_[kept].id == messages[kept].toMap().value("id").toString())
        ++kept;

    const bool another = !(kept == oldCount || kept == newCount);
    if (!another) {
        for (int i = 0; i < kept; ++i) {
            if (rows_[i].message == messages[i].toMap()) continue;
            rows_[i] = makeRow(messages[i]);
            const QModelIndex changed = index(viewRow(i, oldCount));
            emit dataChanged(changed, changed);
        }
        // Messages come and go at the end of the thread: the view's first rows when newest first.
        if (newCount > oldCount) {
            const int added = newCount - oldCount;
            beginInsertRows({}, newestFirst_ ? 0 : oldCount, newestFirst_ ? added - 1 : newCount - 1);
            for (int i = oldCount; i < newCount; ++i) rows_.push_back(makeRow(messages[i]));
            endInsertRows();
        } else if (newCount < oldCount) {
            const int removed = oldCount - newCount;
            beginRemoveRows({}, newestFirst_ ? 0 : newCount, newestFirst_ ? removed - 1 : oldCount - 1);
            rows_.resize(newCount);
            endRemoveRows();
        }
    } else {
        // Another conversation: show it afresh.
        beginResetModel();
        rows_.clear();
        rows_.reserve(messages.size());
        for (const QVariant& m : messages) rows_.push_back(makeRow(m));
        endResetModel();
    }
    messages_ = messages;
    if (another) emit replaced();
    emit messagesChanged();
    if (count() != oldCount) emit countChanged();
    if (lastMessageText() != lastBefore) emit lastMessageTextChanged();
}

void MessageListModel::setNewestFirst(bool newestFirst) {
    if (newestFirst_ == newestFirst) return;
    beginResetModel();
    newestFirst_ = newestFirst;
    endResetModel();
    emit newestFirstChanged();
}

void MessageListModel::setSource(QObject* source) {
    if (source_ == source) return;
    disconnect(sourceConnection_);
    source_ = source;
    if (source) {
        const QMetaObject* meta = source->metaObject();
        const int property = meta->indexOfProperty("messages");
        if (property >= 0 && meta->property(property).hasNotifySignal())
            sourceConnection_ = connect(source, meta->property(property).notifySignal(), this,
                                        metaObject()->method(metaObject()->indexOfMethod("readSource()")));
    }
    readSource();
    emit sourceChanged();
}

void MessageListModel::readSource() {
    QVariant value = source_ ? source_->property("messages") : QVariant();
    // A QML-declared controller hands its list over as a script value.
    if (value.metaType() == QMetaType::fromType<QJSValue>()) value = value.value<QJSValue>().toVariant();
    setMessages(value.toList());
}

QString MessageListModel::lastMessageText() const {
    return rows_.empty() ? QString() : rows_.back().message.value("text").toString();
}

int MessageListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Row& row = rows_[viewRow(index.row(), count())];
    switch (role) {
        case MessageIdRole: return row.id;
        case MessageRole: return row.message;
        case PresentationRole: return row.details().presentation;
        case TextRole: return row.message.value("text");
        case ThinkingRole: return row.details().thinking;
        case ReasoningSummaryRole: return row.details().reasoningSummary;
        case ImagesRole: return row.message.value("localImages").toList();
        case HasDetailsRole: return row.details().hasDetails;
        default: return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const {
    return {{MessageIdRole, "messageId"}, {MessageRole, "message"},           {PresentationRole, "presentation"},
            {TextRole, "text"},           {ThinkingRole, "modelThinking"},    {ReasoningSummaryRole, "reasoningSummary"},
            {ImagesRole, "images"},       {HasDetailsRole, "hasDetails"}};
}

}  // namespace velmora::ui::chat
