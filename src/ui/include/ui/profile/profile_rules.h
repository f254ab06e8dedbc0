#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <cstdint>

// The profile page's texts and enablement: the header, the vault browser, the source cards,
// the two import cards and their finder sheets. `discord` picks the message-export twin.
namespace velmora::ui::profile::rules {

// The header's stat chips: apps linked (always), memory highlights (when any), local docs
// (with a vault).
QStringList headerChips(int connectedSources, int memoryHighlights, bool hasVault, int localDocuments);
QString dataToolsSubtitle(bool open);

// Import cards.
QString cardTitle(bool discord);
QString cardDescription(bool discord);
QStringList cardChips(bool discord, bool imported);
QString cardDefaultSummary(bool discord);
QString cardButtonTitle(bool discord, bool imported);
QString cardButtonSymbol(bool discord);

// Finder sheets.
QString sheetTitle(bool discord);
QString sheetExplanation(bool discord);
QString sheetScanningText(bool discord);
QString sheetManualButtonTitle(bool discord);
// The file chooser's filters: chat exports take JSON, text, Markdown and ZIP; packages ZIP only.
QStringList sheetNameFilters(bool discord);
QString candidateKindLabel(bool discord, const QString& kind);
QString candidateSymbol(bool discord, const QString& kind);
// "1.2 MB • Dec 15, 2026, 9:41 AM"; packages leave out a size of 0; either part may be absent.
QString candidateMetadata(bool discord, std::int64_t sizeBytes, const QDateTime& modifiedAt, const QLocale& locale,
                          const QTimeZone& zone);
// An error text made only of blanks is not shown.
bool showsErrorText(const QString& text);
bool canScan(bool scanning, bool importing);
bool canImportRow(bool scanning, bool importing);

// Source cards.
QString moreDocumentsLine(qint64 documents);

}  // namespace velmora::ui::profile::rules
