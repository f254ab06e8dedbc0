// The reply parser over a table of replies: each row is a text and the blocks it must give.
#include <gtest/gtest.h>

#include "ui/chat/presentation_parser.h"
#include "view_harness.h"

namespace velmora::ui::chat {

void PrintTo(const ChatMessagePresentationBlock& b, std::ostream* out) {
    *out << "{kind " << int(b.kind) << " level " << b.level << " text \"" << b.text.toStdString() << "\" items ["
         << b.items.join("|").toStdString() << "] lang " << (b.language ? b.language->toStdString() : "-")
         << " content \"" << b.content.toStdString() << "\"}";
}

namespace {

using B = ChatMessagePresentationBlock;
using Blocks = std::vector<B>;

struct Row {
    const char* name;
    QString text;
    Blocks expected;
};

TEST(PresentationParser, BlocksOfTheTable) {
    const std::vector<Row> rows{
        {"empty", "", {}},
        {"only spaces and breaks", "  \n\t\n ", {}},
        {"two lines join", "one\ntwo", {B::paragraph("one two")}},
        {"blank line splits", "one\n\ntwo", {B::paragraph("one"), B::paragraph("two")}},
        {"word with spaces", "   word   ", {B::paragraph("word")}},
        {"headings 1-3", "# One\n## Two\n### Three",
         {B::heading(1, "One"), B::heading(2, "Two"), B::heading(3, "Three")}},
        {"four hashes", "#### Four", {B::paragraph("#### Four")}},
        {"hash glued to word", "#word", {B::paragraph("#word")}},
        {"lone hash", "#", {B::paragraph("#")}},
        {"dividers", "---\n***\n- - -\n* * *", {B::divider(), B::divider(), B::divider(), B::divider()}},
        {"not dividers", "--\n\n___\n\n-*-", {B::paragraph("--"), B::paragraph("___"), B::paragraph("-*-")}},
        {"bullets of three markers", "- a\n* b\n\u2022 c", {B::unorderedList({"a", "b", "c"})}},
        {"indented and nested bullets flatten", "- a\n    - b", {B::unorderedList({"a", "b"})}},
        {"lone hyphen", "-", {B::paragraph("-")}},
        {"hyphen and space", "- ", {B::paragraph("-")}},
        {"numbered", "1. a\n2) b\n10. c", {B::orderedList({"a", "b", "c"})}},
        {"not numbered", "1.a\n\na. x\n\n1.2. x", {B::paragraph("1.a"), B::paragraph("a. x"), B::paragraph("1.2. x")}},
        {"bullet after number", "1. a\n- b", {B::orderedList({"a"}), B::unorderedList({"b"})}},
        {"plain line ends a list", "- a\nmore", {B::unorderedList({"a"}), B::paragraph("more")}},
        {"heading wins over bullet", "# - x", {B::heading(1, "- x")}},
        {"bullet then number", "- 1. x", {B::unorderedList({"1. x"})}},
        {"quote then number", "> 1. x", {B::quote("1. x")}},
        {"quotes join", "> a\n> b", {B::quote("a b")}},
        {"lone quote marker", ">", {B::paragraph(">")}},
        {"bare marker between quotes", "> a\n>\n> b", {B::quote("a  b")}},
        {"fence with language", "```json\n  {\"a\": 1}\n```", {B::code(QString("json"), "  {\"a\": 1}")}},
        {"language trimmed", "```   swift   \nx\n```", {B::code(QString("swift"), "x")}},
        {"four back-ticks", "````\nx\n```", {B::code(QString("`"), "x")}},
        {"fence keeps its lines", "```\n# not a heading\n\n- not a bullet\n```",
         {B::code(std::nullopt, "# not a heading\n\n- not a bullet")}},
        {"fence closed by fence and word", "```\nx\n```python", {B::code(std::nullopt, "x")}},
        {"fence closed when indented", "```\nx\n   ```", {B::code(std::nullopt, "x")}},
        {"open fence at the end", "text\n```c\nint x;", {B::paragraph("text"), B::code(QString("c"), "int x;")}},
        {"only the fence", "```", {B::code(std::nullopt, "")}},
        {"CRLF and CR", "a\r\nb\r\rc", {B::paragraph("a b"), B::paragraph("c")}},
        {"combining mark on the marker space is no bullet", "- \u0301x", {B::paragraph("- \u0301x")}},
        {"Arabic-Indic digit numbers", "\u0661. one\n\u0662. two", {B::orderedList({"one", "two"})}},
        {"emoji and mixed scripts", "- \U0001F469\u200D\U0001F4BB \u05E9\u05DC\u05D5\u05DD \u65E5\u672C",
         {B::unorderedList({"\U0001F469\u200D\U0001F4BB \u05E9\u05DC\u05D5\u05DD \u65E5\u672C"})}},
        {"no-break space trims", "\u00A0word\u3000", {B::paragraph("word")}},
    };
    for (const Row& row : rows) EXPECT_EQ(ChatMessagePresentationParser::parse(row.text), row.expected) << row.name;
}

TEST(PresentationParser, ARealisticReplyMixesEveryBlock) {
    const QString reply =
        "## Your week, honestly\n"
        "You carried a lot, and **most of it** went well.\n"
        "Here is what stood out:\n"
        "\n"
        "- You kept the Tuesday call\n"
        "- You said no to *one* thing\n"
        "\n"
        "3. Rest on Friday\n"
        "7. Text Mara back\n"
        "\n"
        "> Small steps still count.\n"
        "> Even the slow ones.\n"
        "---\n"
        "```json\n"
        "{ \"mood\": \"steady\" }\n"
        "```\n"
        "That's the read.";
    const Blocks expected{
        B::heading(2, "Your week, honestly"),
        B::paragraph("You carried a lot, and **most of it** went well. Here is what stood out:"),
        B::unorderedList({"You kept the Tuesday call", "You said no to *one* thing"}),
        B::orderedList({"Rest on Friday", "Text Mara back"}),
        B::quote("Small steps still count. Even the slow ones."),
        B::divider(),
        B::code(QString("json"), "{ \"mood\": \"steady\" }"),
        B::paragraph("That's the read."),
    };
    EXPECT_EQ(ChatMessagePresentationParser::parse(reply), expected);
}

TEST(PresentationParser, AVeryLongLineStaysOneParagraph) {
    const QString line = QString("word ").repeated(20000).trimmed();
    const auto blocks = ChatMessagePresentationParser::parse(line);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text.size(), line.size());
}

}  // namespace
}  // namespace velmora::ui::chat
