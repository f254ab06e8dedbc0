#pragma once
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickTextDocument>
#include <QString>
#include <QTextDocument>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui::chat {

// Markdown from a model, the server or imported data, made safe to show: parsed by Qt's own
// Markdown reader with HTML off, images and every other resource dropped (nothing is ever
// loaded), and links kept only where they may be opened (https).
namespace markdown {
// Fills target with the rendered text. Inline-only keeps character styles (emphasis, strong,
// strikethrough, inline code, links) on one line of text and drops block structure.
void render(QTextDocument& target, const QString& text, bool inlineOnly, const QColor& linkColor,
            qreal lineSpacing = 0);
// Only https links open, and only with a host.
bool isOpenableLink(const QString& url);
// Opens an openable link in the browser; refuses (returns false) every other one.
bool openLink(const QString& url);
}  // namespace markdown

// Puts rendered Markdown into a TextEdit's document: MarkdownText { document: edit.textDocument }.
// Made from QML it renders once its properties are all set, not once for each of them.
class MarkdownText : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool inlineOnly READ inlineOnly WRITE setInlineOnly NOTIFY changed)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY changed)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY changed)

public:
    using QObject::QObject;

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool inlineOnly() const { return inlineOnly_; }
    void setInlineOnly(bool inlineOnly);
    QColor linkColor() const { return linkColor_; }
    void setLinkColor(const QColor& color);
    qreal lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(qreal spacing);

    Q_INVOKABLE static bool openLink(const QString& url) { return markdown::openLink(url); }

    void classBegin() override { creating_ = true; }
    void componentComplete() override;

signals:
    void changed();

private:
    void refresh();

    QPointer<QQuickTextDocument> document_;
    QString text_;
    bool inlineOnly_ = false;
    QColor linkColor_{0xE9, 0x57, 0x82};
    qreal lineSpacing_ = 0;
    bool creating_ = false;
};

}  // namespace velmora::ui::chat
