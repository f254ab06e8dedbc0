#include "ui/profile/profile_rules.h"

#include "ui/linux_wording.h"

#include "app/display_text.h"

namespace velmora::ui::profile::rules {

QStringList headerChips(int connectedSources, int memoryHighlights, bool hasVault, int localDocuments) {
    QStringList chips{QString::number(connectedSources) + QStringLiteral(" apps linked")};
    if (memoryHighlights != 0) chips << QString::number(memoryHighlights) + QStringLiteral(" memory highlights");
    if (hasVault) chips << QString::number(localDocuments) + QStringLiteral(" local docs");
    return chips;
}

QString dataToolsSubtitle(bool open) {
    return open ? QStringLiteral("Hide the setup layer") : QStringLiteral("Open the setup layer only when you need it");
}

QString cardTitle(bool discord) {
    return discord ? QStringLiteral("Private Discord history") : QStringLiteral("Private ChatGPT upload");
}

QString cardDescription(bool discord) {
    return discord ? QStringLiteral("Tolva can find Discord's official export and index your own sent words locally. "
                                    "Incoming messages, links, attachments, IDs, and account details are discarded.")
                   : QStringLiteral("Add conversations.json or a text export for local Tolva only. Import just builds a "
                                    "private index\u2014no personality analysis runs until you ask an active local model.");
}

QStringList cardChips(bool discord, bool imported) {
    if (discord) {
        return {imported ? QStringLiteral("Stored locally") : QStringLiteral("Ready to find"),
                QStringLiteral("Your sent words only"), QStringLiteral("No Velmora upload")};
    }
    return {imported ? QStringLiteral("Stored locally") : QStringLiteral("Not imported"),
            QStringLiteral("No Velmora upload"), QStringLiteral("Local model only")};
}

QString cardDefaultSummary(bool discord) {
    return discord ? QStringLiteral("Add Discord's official data package. Tolva keeps only your sent words and "
                                    "conversation labels in the protected local vault.")
                   : QStringLiteral("Upload conversations.json or a text/Markdown export. It stays on this machine for "
                                    "local Tolva only.");
}

QString cardButtonTitle(bool discord, bool imported) {
    if (discord) return imported ? QStringLiteral("Update Discord history") : QStringLiteral("Find my Discord export");
    return imported ? QStringLiteral("Find a newer ChatGPT export") : QStringLiteral("Find my ChatGPT export");
}

QString cardButtonSymbol(bool discord) {
    return discord ? QStringLiteral("archivebox.fill") : QStringLiteral("doc.text.magnifyingglass");
}

QString sheetTitle(bool discord) {
    return discord ? QStringLiteral("Find your Discord package") : QStringLiteral("Find your ChatGPT export");
}

QString sheetExplanation(bool discord) {
    return discord ? QStringLiteral("The scan reads filenames and file details only. Import opens the package locally "
                                    "and keeps only conversation labels plus your sent message text.")
                   : linuxWording(QStringLiteral("Searches Downloads, Desktop, and Documents. It reads filenames and "
                                                 "file details only\u2014nothing is opened until you tap Import."));
}

QString sheetScanningText(bool discord) {
    return discord ? QStringLiteral("Looking for likely Discord packages\u2026")
                   : QStringLiteral("Looking for likely ChatGPT exports\u2026");
}

QString sheetManualButtonTitle(bool discord) {
    return discord ? QStringLiteral("Choose ZIP manually") : QStringLiteral("Choose manually");
}

QStringList sheetNameFilters(bool discord) {
    if (discord) return {QStringLiteral("ZIP archives (*.zip *.ZIP)")};
    return {QStringLiteral("Chat exports (*.json *.JSON *.txt *.TXT *.text *.md *.MD *.markdown *.zip *.ZIP)")};
}

QString candidateKindLabel(bool discord, const QString& kind) {
    if (discord) {
        if (kind == QLatin1String("archive")) return QStringLiteral("Discord data package");
        if (kind == QLatin1String("extractedFolder")) return QStringLiteral("Extracted Discord package");
        return {};
    }
    if (kind == QLatin1String("archive")) return QStringLiteral("ChatGPT archive");
    if (kind == QLatin1String("conversationsJSON")) return QStringLiteral("ChatGPT conversations");
    if (kind == QLatin1String("textExport")) return QStringLiteral("ChatGPT text export");
    return {};
}

QString candidateSymbol(bool discord, const QString& kind) {
    if (kind == QLatin1String("archive")) return QStringLiteral("archivebox.fill");
    return discord ? QStringLiteral("folder.fill") : QStringLiteral("doc.text.fill");
}

QString candidateMetadata(bool discord, std::int64_t sizeBytes, const QDateTime& modifiedAt, const QLocale& locale,
                          const QTimeZone& zone) {
    QStringList parts;
    if (!discord || sizeBytes > 0) parts << app::fileSizeText(static_cast<std::uint64_t>(std::max<std::int64_t>(0, sizeBytes)));
    if (modifiedAt.isValid()) {
        const QDateTime local = modifiedAt.toTimeZone(zone);
        parts << locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
                     locale.toString(local.time(), QLocale::ShortFormat);
    }
    return parts.join(QStringLiteral(" \u2022 "));
}

bool showsErrorText(const QString& text) { return !text.trimmed().isEmpty(); }
bool canScan(bool scanning, bool importing) { return !scanning && !importing; }
bool canImportRow(bool scanning, bool importing) { return !scanning && !importing; }

QString moreDocumentsLine(qint64 documents) {
    if (documents < 5) return {};
    return QStringLiteral("+ %1 more docs in this source").arg(documents - 4);
}

}  // namespace velmora::ui::profile::rules
