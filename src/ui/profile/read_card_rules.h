#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

// The assistant's read card: its chip, its read text and what each trait card shows.
namespace velmora::ui::profile::rules {

// "12 local traits" (the suffix stays for one); empty when there are none, and then no chip.
QString readTraitsChip(int traitCount);
// The read source's summary as stored (empty stays empty); the fallback only without a source.
QString readText(const QVariant& readSource);
// The read source's interpreted traits; none without a source or a list.
QVariantList readTraits(const QVariant& readSource);
// The evidence lines a trait card shows: the first two, in stored order.
QStringList traitEvidenceLines(const QStringList& evidence);

}  // namespace velmora::ui::profile::rules
