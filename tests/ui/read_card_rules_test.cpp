// The assistant's read card: the chip only with traits, the fallback only without a read
// source (an empty summary stays empty), and at most two evidence lines per trait.
#include <QVariantMap>
#include <gtest/gtest.h>

#include "profile/read_card_rules.h"

namespace velmora::ui::profile::rules {
namespace {

TEST(ReadCardRules, ChipReadTextAndEvidence) {
    EXPECT_EQ(readTraitsChip(0), "");
    EXPECT_EQ(readTraitsChip(1), "1 local traits");
    EXPECT_EQ(readTraitsChip(12), "12 local traits");

    const QString fallback = "Tolva has not built a local read yet. Refresh your vault and it will infer traits from the "
                             "data already on this device.";
    const QVariantMap empty{{"summary", ""}};
    const QVariantMap withTraits{{"summary", "You plan ahead."},
                                 {"interpretedTraits", QVariantList{QVariantMap{{"id", "t1"}}, QVariantMap{{"id", "t2"}}}}};
    struct Case {
        const char* name;
        QVariant source;
        QString text;
        int traits;
    };
    for (const auto& c : {Case{"no read source", QVariant(), fallback, 0},
                          Case{"an empty summary stays empty", empty, "", 0},
                          Case{"a summary with traits", withTraits, "You plan ahead.", 2}}) {
        EXPECT_EQ(readText(c.source), c.text) << c.name;
        EXPECT_EQ(readTraits(c.source).size(), c.traits) << c.name;
    }

    EXPECT_EQ(traitEvidenceLines({"a", "b", "c", "d", "e"}), (QStringList{"a", "b"}));
    EXPECT_EQ(traitEvidenceLines({}), QStringList());
}

}  // namespace
}  // namespace velmora::ui::profile::rules
