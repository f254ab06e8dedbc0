#pragma once
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The self map and the account context cards: what they show of the published snapshot
// (appModel.personalization) and the vault's sources (appModel.vault.sources).
namespace velmora::ui::profile::rules {

// A memory in plain words: the "User:" and "Assistant:" markers taken out, double spaces made
// single in one pass, trimmed; nothing left gives a sentence of its own.
QString friendlyMemorySummary(const QString& summary);
// The record count of the vault's traits source, else the snapshot's synced trait count.
int traitRecordCount(const QVariantMap& snapshot, const QVariantList& vaultSources);
// The self map's four tiles, each {title, symbol, value, detail}.
QVariantList selfMapTiles(const QVariantMap& snapshot, const QVariantList& vaultSources);
// One {id, text} row per memory anchor, in order.
QVariantList memoryAnchors(const QVariantMap& snapshot);
// The profile pulse card's {label, value} pairs.
QVariantList pulseStats(const QVariantMap& snapshot, const QVariantList& vaultSources);
// The pulse card's last line; empty without a recent account thread.
QString continuityLine(const QVariantMap& snapshot);
// {id, title, detail} rows of the profile facts, and of the recaps.
QVariantList factRows(const QVariantMap& snapshot);
QVariantList recapRows(const QVariantMap& snapshot);
// {id, name, category} tiles of the standout traits (category empty when it has none).
QVariantList standoutTraits(const QVariantMap& snapshot);
// How many standout traits are shown of how many synced.
QString standoutTraitsLine(int shown, int total);
// The same for the snapshot's standout traits of its synced trait count.
QString standoutTraitsLine(const QVariantMap& snapshot);
// The linked ChatGPT card: {shown, topics (joined, empty for none), instructions (empty for none)}.
QVariantMap linkedChatGPT(const QVariantMap& snapshot);

}  // namespace velmora::ui::profile::rules
