#pragma once
#include <optional>
#include <QAbstractListModel>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velmora::ui::chat {

// The chat timeline: one row per message of the controller's list. A new list is compared
// with the shown one by message id, so a reply streaming into its bubble changes that row
// alone and earlier bubbles keep their delegates and layout.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList messages READ messages WRITE setMessages NOTIFY messagesChanged)
    // The controller whose `messages` this model follows. Read here rather than bound in QML, so
    // a long conversation is not copied into JavaScript and back on every streamed token.
    Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString lastMessageText READ lastMessageText NOTIFY lastMessageTextChanged)
    // Rows newest first, for a view laid out from its bottom: a thread opened afresh then makes
    // the bubbles of its end, not those of its start on the way there.
    Q_PROPERTY(bool newestFirst READ newestFirst WRITE setNewestFirst NOTIFY newestFirstChanged)

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        MessageRole,       // the whole message map
        PresentationRole,  // system, thinking, user or assistant
        TextRole,
        ThinkingRole,      // trimmed modelThinking, empty when blank
        ReasoningSummaryRole,
        ImagesRole,
        HasDetailsRole,
    };

    using QAbstractListModel::QAbstractListModel;

    const QVariantList& messages() const { return messages_; }
    void setMessages(const QVariantList& messages);
    QObject* source() const { return source_; }
    void setSource(QObject* source);
    int count() const { return static_cast<int>(rows_.size()); }
    QString lastMessageText() const;
    bool newestFirst() const { return newestFirst_; }
    void setNewestFirst(bool newestFirst);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void messagesChanged();
    void sourceChanged();
    void countChanged();
    void lastMessageTextChanged();
    // Another conversation replaced the shown one (the views have already dropped its rows).
    void replaced();
    void newestFirstChanged();

private:
    // What the delegates read besides the message, worked out when a delegate first asks: a
    // thread opened afresh has many rows and only a screenful is shown.
    struct Derived {
        QString presentation;
        QString thinking;
        QString reasoningSummary;
        bool hasDetails = false;
    };
    struct Row {
        QString id;
        QVariantMap message;
        mutable std::optional<Derived> derived;
        const Derived& details() const;
    };
    static Row makeRow(const QVariant& message);
    // The view's row of the message at `position` in a list of `size` messages.
    int viewRow(int position, int size) const { return newestFirst_ ? size - 1 - position : position; }
    Q_INVOKABLE void readSource();

    QPointer<QObject> source_;
    QMetaObject::Connection sourceConnection_;

    QVariantList messages_;
    std::vector<Row> rows_;
    bool newestFirst_ = false;
};

}  // namespace velmora::ui::chat
