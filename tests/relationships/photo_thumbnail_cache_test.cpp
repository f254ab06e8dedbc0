// The thumbnails a view keeps follow the identifiers it shows now: what it stops showing goes at
// once, each identifier is read once, and a picture that could not be read is read again.
#include "relationships/photo_thumbnail_cache.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora::relationships {
namespace {

using Ids = std::vector<std::string>;

struct Step {
    enum class Kind { load, deliver, fail };
    Kind kind;
    Ids identifiers;  // load: the call's list; deliver and fail: one identifier
    Ids expected;     // load: the reads it asks for; deliver: the identifier when its picture is kept
};

Step load(Ids identifiers, Ids reads) { return {Step::Kind::load, std::move(identifiers), std::move(reads)}; }
Step deliver(const std::string& identifier, bool kept) {
    return {Step::Kind::deliver, {identifier}, kept ? Ids{identifier} : Ids{}};
}
Step fail(const std::string& identifier) { return {Step::Kind::fail, {identifier}, {}}; }

struct Case {
    const char* name;
    std::vector<Step> steps;
    Ids thumbnails;  // at the end
    Ids requested;
};

TEST(PhotoThumbnailCache, KeepsOnlyWhatTheLastLoadWants) {
    const Case cases[] = {
        {"an empty list empties both",
         {load({"a", "b"}, {"a", "b"}), deliver("a", true), load({}, {})},
         {},
         {}},
        {"spaces, line breaks and repeats read each identifier once; the same call again reads nothing",
         {load({"a", " a ", "b", "\n b\t", ""}, {"a", "b"}), load({"a", " a ", "b", "\n b\t", ""}, {}),
          deliver("a", true), deliver("b", true), load({"b", "a"}, {})},
         {"a", "b"},
         {"a", "b"}},
        {"a dropped identifier goes at once and its late result is ignored",
         {load({"a", "b"}, {"a", "b"}), deliver("a", true), load({"b"}, {}), deliver("a", false), deliver("b", true)},
         {"b"},
         {"b"}},
        {"a read still out is not asked for again",
         {load({"a"}, {"a"}), load({"a", "b"}, {"b"}), deliver("a", true)},
         {"a"},
         {"a", "b"}},
        {"a failed read is asked for again while wanted",
         {load({"a", "b"}, {"a", "b"}), fail("a"), deliver("b", true), load({"a", "b"}, {"a"}), deliver("a", true),
          load({"a", "b"}, {})},
         {"a", "b"},
         {"a", "b"}},
        {"a failed read of an identifier dropped meanwhile changes nothing",
         {load({"a"}, {"a"}), load({"b"}, {"b"}), fail("a"), load({"b"}, {})},
         {},
         {"b"}},
        {"an identifier that leaves and comes back is read again",
         {load({"a"}, {"a"}), deliver("a", true), load({}, {}), load({"a"}, {"a"}), deliver("a", true)},
         {"a"},
         {"a"}},
        {"reads are asked for in the call's order",
         {load({"c", "a", "b"}, {"c", "a", "b"})},
         {},
         {"a", "b", "c"}},
        {"a result nobody asked for is ignored",
         {deliver("z", false), load({"a"}, {"a"}), deliver("z", false)},
         {},
         {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoThumbnailCache<std::string> cache;
        Ids wanted;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const auto& step = c.steps[i];
            switch (step.kind) {
                case Step::Kind::load:
                    wanted = wantedPhotoIdentifiers(step.identifiers);
                    EXPECT_EQ(cache.load(step.identifiers), step.expected);
                    break;
                case Step::Kind::deliver:
                    EXPECT_EQ(cache.deliver(step.identifiers[0], "picture of " + step.identifiers[0]),
                              !step.expected.empty());
                    break;
                case Step::Kind::fail:
                    EXPECT_FALSE(cache.deliver(step.identifiers[0], std::nullopt));
                    break;
            }
            // Nothing outlives the last load's identifiers.
            const auto isWanted = [&](const std::string& id) {
                return std::find(wanted.begin(), wanted.end(), id) != wanted.end();
            };
            for (const auto& [id, picture] : cache.thumbnails()) EXPECT_TRUE(isWanted(id)) << id;
            for (const auto& id : cache.requested()) EXPECT_TRUE(isWanted(id)) << id;
        }
        Ids kept;
        for (const auto& [id, picture] : cache.thumbnails()) {
            EXPECT_EQ(picture, "picture of " + id);
            kept.push_back(id);
        }
        EXPECT_EQ(kept, c.thumbnails);
        EXPECT_EQ(Ids(cache.requested().begin(), cache.requested().end()), c.requested);
    }
}

TEST(PhotoThumbnailCache, ClearingDropsBothAndLaterResults) {
    PhotoThumbnailCache<std::string> cache;
    ASSERT_EQ(cache.load({"a", "b"}), (Ids{"a", "b"}));
    cache.deliver("a", "picture");
    cache.clear();
    EXPECT_TRUE(cache.thumbnails().empty());
    EXPECT_TRUE(cache.requested().empty());
    EXPECT_FALSE(cache.deliver("b", "picture"));
    EXPECT_EQ(cache.load({"a", "b"}), (Ids{"a", "b"}));
}

}  // namespace
}  // namespace velmora::relationships
