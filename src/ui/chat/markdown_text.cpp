#include "ui/chat/markdown_text.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>
#include <vector>

namespace velmora::ui::chat::markdown {
namespace {

// A document that never fetches anything a text names.
class InertDocument final : public QTextDocument {
public:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

QTextCharFormat safeLinkFormat(const QTextCharFormat& format, const QColor& linkColor) {
    QTextCharFormat out = format;
    out.clearProperty(QTextFormat::ImageName);
    if (format.isAnchor()) {
        out.setAnchor(false);
        out.clearProperty(QTextFormat::AnchorHref);
        out.clearProperty(QTextFormat::AnchorName);
        if (isOpenableLink(format.anchorHref())) {
            out.setAnchor(true);
            out.setAnchorHref(format.anchorHref());
            out.setForeground(linkColor);
            out.setFontUnderline(true);
        }
    }
    return out;
}

// Only the character styles a block may carry inline.
QTextCharFormat inlineFormat(const QTextCharFormat& format, bool inHeading, const QColor& linkColor) {
    QTextCharFormat out;
    if (!inHeading && format.fontWeight() > QFont::Normal) out.setFontWeight(QFont::Bold);
    if (format.fontItalic()) out.setFontItalic(true);
    if (format.fontStrikeOut()) out.setFontStrikeOut(true);
    if (format.fontFixedPitch()) {
        out.setFontFixedPitch(true);
        out.setFontFamilies(QStringList{QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        out.setBackground(QColor(0, 0, 0, 14));
    }
    if (format.isAnchor()) {
        QTextCharFormat link = safeLinkFormat(format, linkColor);
        if (link.isAnchor()) {
            out.setAnchor(true);
            out.setAnchorHref(link.anchorHref());
            out.setForeground(linkColor);
            out.setFontUnderline(true);
        }
    }
    return out;
}

bool isObject(const QTextFragment& fragment) {
    return fragment.charFormat().isImageFormat() || fragment.text().contains(QChar::ObjectReplacementCharacter);
}

}  // namespace

bool isOpenableLink(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

bool openLink(const QString& url) {
    if (!isOpenableLink(url)) return false;
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

namespace {
void spaceLines(QTextDocument& target, qreal lineSpacing) {
    if (lineSpacing <= 0) return;
    QTextCursor all(&target);
    all.select(QTextCursor::Document);
    QTextBlockFormat spaced;
    spaced.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(spaced);
}
}  // namespace

void render(QTextDocument& target, const QString& text, bool inlineOnly, const QColor& linkColor,
            qreal lineSpacing) {
    InertDocument source;
    source.setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownNoHTML |
                                                             QTextDocument::MarkdownDialectGitHub));
    target.clear();
    QTextCursor out(&target);
    if (inlineOnly) {
        bool first = true;
        for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
            if (!first) out.insertText(QStringLiteral(" "), QTextCharFormat());
            first = false;
            const bool heading = block.blockFormat().headingLevel() > 0;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || isObject(fragment)) continue;
                out.insertText(fragment.text(), inlineFormat(fragment.charFormat(), heading, linkColor));
            }
        }
        spaceLines(target, lineSpacing);
        return;
    }
    // Whole structure: drop images, keep only links that may open.
    struct Span {
        int position, length;
        bool object;
        QTextCharFormat format;
    };
    std::vector<Span> spans;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (isObject(f)) spans.push_back({f.position(), f.length(), true, {}});
            else if (f.charFormat().isAnchor())
                spans.push_back({f.position(), f.length(), false, safeLinkFormat(f.charFormat(), linkColor)});
        }
    }
    for (auto s = spans.rbegin(); s != spans.rend(); ++s) {
        QTextCursor c(&source);
        c.setPosition(s->position);
        c.setPosition(s->position + s->length, QTextCursor::KeepAnchor);
        if (s->object) c.removeSelectedText();
        else c.setCharFormat(s->format);
    }
    out.insertFragment(QTextDocumentFragment(&source));
    spaceLines(target, lineSpacing);
}

}  // namespace velmora::ui::chat::markdown

namespace velmora::ui::chat {

void MarkdownText::setDocument(QQuickTextDocument* document) {
    if (document_ == document) return;
    document_ = document;
    refresh();
    emit changed();
}
void MarkdownText::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    refresh();
    emit changed();
}
void MarkdownText::setInlineOnly(bool inlineOnly) {
    if (inlineOnly_ == inlineOnly) return;
    inlineOnly_ = inlineOnly;
    refresh();
    emit changed();
}
void MarkdownText::setLinkColor(const QColor& color) {
    if (linkColor_ == color) return;
    linkColor_ = color;
    refresh();
    emit changed();
}

void MarkdownText::setLineSpacing(qreal spacing) {
    if (qFuzzyCompare(lineSpacing_, spacing)) return;
    lineSpacing_ = spacing;
    refresh();
    emit changed();
}

void MarkdownText::componentComplete() {
    creating_ = false;
    refresh();
}

void MarkdownText::refresh() {
    if (creating_ || !document_ || !document_->textDocument()) return;
    markdown::render(*document_->textDocument(), text_, inlineOnly_, linkColor_, lineSpacing_);
}

}  // namespace velmora::ui::chat
