#include <gtest/gtest.h>

#include "record_test_support.h"
#include "records/context_bundle.h"
#include "records/person_profile.h"

namespace velmora::records {
namespace {

using test::json;
using test::keysOf;
using Profile = VelmoraPersonProfile;

TEST(PersonProfile, SafePhotoURL) {
    const struct {
        const char* url;
        bool safe;
    } cases[] = {
        {"https://cdn.example.com/a.jpg", true},
        {"HTTPS://cdn.example.com/a.jpg", true},
        {"https://1.2.3.a/x.png", true},
        {"http://cdn.example.com/a.jpg", false},
        {"https://localhost/a.jpg", false},
        {"https://printer.local/a.jpg", false},
        {"https://db.internal/a.jpg", false},
        {"https://10.0.0.1/a.jpg", false},
        {"https://[::1]/a.jpg", false},
        {"https://user@cdn.example.com/a.jpg", false},
        {"https://:pw@cdn.example.com/a.jpg", false},
        {"not a url", false},
        {"", false},
        // Spellings of local hosts that an exact comparison would let through.
        {"https://LOCALHOST/a.jpg", false},
        {"https://localhost./a.jpg", false},
        {"https://printer.LOCAL/a.jpg", false},
        {"https://0x7f.1/a.jpg", false},
    };
    for (const auto& c : cases) {
        const auto result = Profile::safePhotoURL(c.url);
        EXPECT_EQ(result.has_value(), c.safe) << c.url;
        if (result) {
            EXPECT_EQ(*result, c.url);
        }
    }
}

TEST(PersonProfile, PhotoURLOrdersByPositionStably) {
    const auto profile = Profile::fromJSON(json(R"({"id":"p","profilePictures":[
        {"url":"https://a.example/2","position":2},{"url":"https://a.example/none"},
        {"url":"https://a.example/1","position":1}]})"));
    EXPECT_EQ(profile.photoURL(), "https://a.example/none");
    const auto ties = Profile::fromJSON(json(R"({"id":"p","name":null,"profilePictures":[
        {"url":"http://a.example/first","position":0},{"url":"https://a.example/second","position":0}]})"));
    EXPECT_EQ(ties.photoURL(), "https://a.example/second");
    EXPECT_FALSE(Profile::fromJSON(json(R"({"id":"p","profilePictures":[]})")).photoURL());
    EXPECT_THROW(Profile::fromJSON(json(R"({"id":"p"})")), DecodingError);
    EXPECT_THROW(Profile::fromJSON(json(R"({"id":"p","profilePictures":[{"url":"u","position":1.5}]})")),
                 DecodingError);
}

TEST(PersonProfile, PublicProfileSlug) {
    const std::string longest(160, 'a');
    const struct {
        std::string link;
        std::optional<std::string> slug;
    } cases[] = {
        {"https://velmora.app/p/" + longest, longest},
        {"https://velmora.app/p/" + longest + "a", std::nullopt},
        {"https://velmora.app/public-profile/Ana-99_x?ref=share#top", "Ana-99_x"},
        {"https://www.velmora.app/p/ana", "ana"},
        {"  https://velmora.app/p/ana \n", "ana"},
        {"https://evilvelmora.app/p/ana", std::nullopt},
        {"https://velmora.app.evil.com/p/ana", std::nullopt},
        {"http://velmora.app/p/ana", std::nullopt},
        {"HTTPS://velmora.app/p/ana", std::nullopt},
        {"https://Velmora.app/p/ana", std::nullopt},
        {"https://velmora.app/p/ana/", std::nullopt},
        {"https://velmora.app/p/", std::nullopt},
        {"https://velmora.app/x/ana", std::nullopt},
        {"https://velmora.app/p/a/b", std::nullopt},
        {"https://velmora.app/p/a%20b", std::nullopt},
        {"https://velmora.app/p/a.b", std::nullopt},
        {"https://velmora.app/p/an\xC3\xA1", std::nullopt},
        {"https://me@velmora.app/p/ana", std::nullopt},
        {"velmora.app/p/ana", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Profile::publicProfileSlug(c.link), c.slug) << c.link;
}

TEST(ContextBundle, RoundTripAndRequiredLists) {
    const std::string text = R"({"profileSummary":"s","profileFacts":[{"id":"f","title":"t","value":"v"}],
        "standoutTraits":[{"id":"t","name":"n","score":1}],"memories":[{"id":"m","summary":"s"}],
        "recaps":[{"id":"r","title":"t","summary":"s"}]})";
    const auto bundle = VelmoraContextBundle::fromJSON(json(text));
    EXPECT_FALSE(bundle.standoutTraits[0].category);
    EXPECT_EQ(keysOf(bundle.toJSON()["standoutTraits"][0]), (std::vector<std::string>{"id", "name", "score"}));
    EXPECT_EQ(VelmoraContextBundle::fromJSON(bundle.toJSON()), bundle);
    auto withoutRecaps = json(text);
    withoutRecaps.erase("recaps");
    EXPECT_THROW(VelmoraContextBundle::fromJSON(withoutRecaps), DecodingError);
    VelmoraStandoutTrait notANumber{"t", "n", std::nan(""), std::nullopt};
    EXPECT_NE(notANumber, notANumber);
}

}  // namespace
}  // namespace velmora::records
