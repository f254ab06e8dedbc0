#include "ui/chat/presentation_parser.h"

#include <unicode/uchar.h>

#include <QVariantMap>

#include "ui/chat/unicode_text.h"

namespace velmora::ui::chat {

using Block = ChatMessagePresentationBlock;

Block Block::heading(int level, QString text) {
    Block b;
    b.kind = Kind::heading;
    b.level = level;
    b.text = std::move(text);
    return b;
}
Block Block::paragraph(QString text) {
    Block b;
    b.text = std::move(text);
    return b;
}
Block Block::unorderedList(QStringList items) {
    Block b;
    b.kind = Kind::unorderedList;
    b.items = std::move(items);
    return b;
}
Block Block::orderedList(QStringList items) {
    Block b;
    b.kind = Kind::orderedList;
    b.items = std::move(items);
    return b;
}
Block Block::quote(QString text) {
    Block b;
    b.kind = Kind::quote;
    b.text = std::move(text);
    return b;
}
Block Block::code(std::optional<QString> language, QString content) {
    Block b;
    b.kind = Kind::code;
    b.language = std::move(language);
    b.content = std::move(content);
    return b;
}
Block Block::divider() {
    Block b;
    b.kind = Kind::divider;
    return b;
}

namespace {

const QString kFence = QStringLiteral("```");

// Drops the first n user-perceived characters and trims the rest.
QString restAfter(const QString& line, qsizetype characters) {
    return unicode::trimmed(line.mid(unicode::offsetAfterCharacters(line, characters)));
}

std::optional<std::pair<int, QString>> headingFrom(const QString& line) {
    for (int level = 1; level <= 3; ++level) {
        const QString marker = QString(level, u'#') + u' ';
        if (!unicode::startsWith(line, marker)) continue;
        QString text = restAfter(line, level + 1);
        if (text.isEmpty()) return std::nullopt;
        return std::pair{level, std::move(text)};
    }
    return std::nullopt;
}

bool isDivider(const QString& line) {
    QString compact = line;
    compact.remove(u' ');
    const QStringList chars = unicode::characters(compact);
    if (chars.size() <= 2) return false;
    if (chars.front() != u"-" && chars.front() != u"*") return false;
    for (const QString& c : chars)
        if (c != chars.front()) return false;
    return true;
}

std::optional<QString> unorderedItemFrom(const QString& line) {
    for (const char16_t* marker : {u"- ", u"* ", u"\u2022 "}) {
        if (!unicode::startsWith(line, QString::fromUtf16(marker))) continue;
        QString item = restAfter(line, 2);
        if (item.isEmpty()) return std::nullopt;
        return item;
    }
    return std::nullopt;
}

bool isNumeric(const QString& character) {
    const char32_t first = character.size() > 1 && character[0].isHighSurrogate()
                               ? QChar::surrogateToUcs4(character[0], character[1])
                               : character[0].unicode();
    return u_getIntPropertyValue(static_cast<UChar32>(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::optional<QString> orderedItemFrom(const QString& line) {
    const qsizetype space = line.indexOf(u' ');
    if (space < 0) return std::nullopt;
    const QStringList marker = unicode::characters(line.left(space));
    if (marker.size() < 2) return std::nullopt;
    if (marker.back() != u"." && marker.back() != u")") return std::nullopt;
    for (qsizetype i = 0; i + 1 < marker.size(); ++i)
        if (!isNumeric(marker[i])) return std::nullopt;
    QString item = unicode::trimmed(line.mid(space + 1));
    if (item.isEmpty()) return std::nullopt;
    return item;
}

class Parse {
public:
    std::vector<Block> run(const QString& input) {
        QString text = input;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        const QStringList raw = text.split(u'\n');
        for (const QString& rawLine : raw) take(rawLine);
        if (inCode_) blocks_.push_back(Block::code(codeLanguage_, codeLines_.join(u'\n')));
        closeAll();
        if (!blocks_.empty()) return std::move(blocks_);
        QString whole = unicode::trimmed(text);
        if (whole.isEmpty()) return {};
        return {Block::paragraph(std::move(whole))};
    }

private:
    void take(const QString& rawLine) {
        const QString line = unicode::trimmed(rawLine);
        if (inCode_) {
            if (unicode::startsWith(line, kFence)) {
                blocks_.push_back(Block::code(codeLanguage_, codeLines_.join(u'\n')));
                codeLines_.clear();
                codeLanguage_.reset();
                inCode_ = false;
            } else {
                codeLines_.push_back(rawLine);
            }
            return;
        }
        if (unicode::startsWith(line, kFence)) {
            closeAll();
            QString language = restAfter(line, 3);
            codeLanguage_ = language.isEmpty() ? std::nullopt : std::optional<QString>(std::move(language));
            inCode_ = true;
            return;
        }
        if (line.isEmpty()) {
            closeAll();
            return;
        }
        if (auto heading = headingFrom(line)) {
            closeAll();
            blocks_.push_back(Block::heading(heading->first, std::move(heading->second)));
        } else if (isDivider(line)) {
            closeAll();
            blocks_.push_back(Block::divider());
        } else if (auto bullet = unorderedItemFrom(line)) {
            closeParagraph();
            closeOrdered();
            closeQuote();
            unordered_.push_back(std::move(*bullet));
        } else if (auto numbered = orderedItemFrom(line)) {
            closeParagraph();
            closeUnordered();
            closeQuote();
            ordered_.push_back(std::move(*numbered));
        } else if (unicode::startsWith(line, QStringLiteral(">"))) {
            closeParagraph();
            closeUnordered();
            closeOrdered();
            quoteLines_.push_back(restAfter(line, 1));
        } else {
            closeUnordered();
            closeOrdered();
            closeQuote();
            paragraphLines_.push_back(line);
        }
    }

    void closeJoined(QStringList& lines, Block (*make)(QString)) {
        QString joined = unicode::trimmed(lines.join(u' '));
        if (!joined.isEmpty()) blocks_.push_back(make(std::move(joined)));
        lines.clear();
    }
    void closeParagraph() { closeJoined(paragraphLines_, &Block::paragraph); }
    void closeQuote() { closeJoined(quoteLines_, &Block::quote); }
    void closeUnordered() {
        if (!unordered_.isEmpty()) blocks_.push_back(Block::unorderedList(unordered_));
        unordered_.clear();
    }
    void closeOrdered() {
        if (!ordered_.isEmpty()) blocks_.push_back(Block::orderedList(ordered_));
        ordered_.clear();
    }
    void closeAll() {
        closeParagraph();
        closeUnordered();
        closeOrdered();
        closeQuote();
    }

    std::vector<Block> blocks_;
    QStringList paragraphLines_, unordered_, ordered_, quoteLines_, codeLines_;
    std::optional<QString> codeLanguage_;
    bool inCode_ = false;
};

QString kindName(Block::Kind kind) {
    switch (kind) {
        case Block::Kind::heading: return QStringLiteral("heading");
        case Block::Kind::paragraph: return QStringLiteral("paragraph");
        case Block::Kind::unorderedList: return QStringLiteral("unorderedList");
        case Block::Kind::orderedList: return QStringLiteral("orderedList");
        case Block::Kind::quote: return QStringLiteral("quote");
        case Block::Kind::code: return QStringLiteral("code");
        case Block::Kind::divider: return QStringLiteral("divider");
    }
    return {};
}

}  // namespace

std::vector<Block> ChatMessagePresentationParser::parse(const QString& text) { return Parse().run(text); }

QVariantList blocksVariant(const std::vector<Block>& blocks) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(blocks.size()));
    for (const Block& b : blocks) {
        list.push_back(QVariantMap{{"kind", kindName(b.kind)},
                                   {"level", b.level},
                                   {"text", b.text},
                                   {"items", b.items},
                                   {"language", b.language.value_or(QString())},
                                   {"content", b.content}});
    }
    return list;
}

}  // namespace velmora::ui::chat
