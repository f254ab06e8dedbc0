#pragma once
#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "ui/chat/presentation_parser.h"

namespace velmora::ui::chat {

// The blocks of one assistant reply. The text is parsed again on each change, and only the
// blocks that changed are reported, so a streaming reply redraws its last block.
class PresentationBlocksModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, LevelRole, BlockTextRole, ItemsRole, LanguageRole, ContentRole };

    using QAbstractListModel::QAbstractListModel;

    const QString& text() const { return text_; }
    void setText(const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void textChanged();

private:
    QString text_;
    std::vector<ChatMessagePresentationBlock> blocks_;
};

}  // namespace velmora::ui::chat
