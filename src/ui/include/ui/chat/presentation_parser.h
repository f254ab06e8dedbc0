#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

namespace velmora::ui::chat {

// One block of an assistant reply as the reply view draws it.
struct ChatMessagePresentationBlock {
    enum class Kind { heading, paragraph, unorderedList, orderedList, quote, code, divider };

    Kind kind = Kind::paragraph;
    int level = 0;                    // heading: 1, 2 or 3
    QString text;                     // heading, paragraph, quote
    QStringList items;                // the two lists
    std::optional<QString> language;  // code
    QString content;                  // code

    bool operator==(const ChatMessagePresentationBlock&) const = default;

    static ChatMessagePresentationBlock heading(int level, QString text);
    static ChatMessagePresentationBlock paragraph(QString text);
    static ChatMessagePresentationBlock unorderedList(QStringList items);
    static ChatMessagePresentationBlock orderedList(QStringList items);
    static ChatMessagePresentationBlock quote(QString text);
    static ChatMessagePresentationBlock code(std::optional<QString> language, QString content);
    static ChatMessagePresentationBlock divider();
};

// The line-based subset of Markdown block syntax that assistant replies are drawn with;
// inline syntax stays in the block texts. Pure and linear in the text's length.
namespace ChatMessagePresentationParser {
std::vector<ChatMessagePresentationBlock> parse(const QString& text);
}

// The blocks as the reply view's model: maps with kind, level, text, items, language, content.
QVariantList blocksVariant(const std::vector<ChatMessagePresentationBlock>& blocks);

}  // namespace velmora::ui::chat
