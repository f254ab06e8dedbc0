#include "chat/chat_rules_singleton.h"

#include <QClipboard>
#include <QGuiApplication>

#include "ui/chat/unicode_text.h"

namespace velmora::ui::chat {

bool ChatRules::isBlank(const QString& text) { return unicode::isBlank(text); }

void ChatRules::copyText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

}  // namespace velmora::ui::chat
