#include <gtest/gtest.h>

#include "record_test_support.h"
#include "records/token_pair.h"

namespace velmora::records {
namespace {

using test::json;
using test::keysOf;

TEST(TokenPair, ReadsEverySpellingAndLifetimeForm) {
    const struct {
        const char* text;
        const char* access;
        const char* refresh;
        std::int64_t expiresIn;
    } cases[] = {
        {R"({"access_token":"a","refresh_token":"r","expires_in":"3600"})", "a", "r", 3600},
        {R"({"accessToken":"   ","token":"t","refresh":"r"})", "t", "r", 900},
        {R"({"accessToken":" a ","refreshToken":"r"})", " a ", "r", 900},
        {R"({"accessToken":null,"access_token":"a","refreshToken":"r"})", "a", "r", 900},
        {R"({"accessToken":"a","token":5,"refreshToken":"r"})", "a", "r", 900},
        {R"({"access":"a","refresh":"r","expiresIn":899.9})", "a", "r", 899},
        {R"({"access":"a","refresh":"r","expiresIn":-5.5})", "a", "r", -5},
        {R"({"access":"a","refresh":"r","expiresIn":"+60"})", "a", "r", 60},
        {R"({"access":"a","refresh":"r","expiresIn":" 60 \n"})", "a", "r", 60},
        {R"({"access":"a","refresh":"r","expiresIn":"60s","expires":30})", "a", "r", 30},
        {R"({"access":"a","refresh":"r","expiresIn":true})", "a", "r", 900},
        {R"({"access":"a","refresh":"r","expiresIn":null,"expires":120})", "a", "r", 120},
        {R"({"access":"a","refresh":"r","expiresIn":0})", "a", "r", 0},
        {R"({"access":"a","refresh":"r","expiresIn":-5})", "a", "r", -5},
        {R"({"access":"a","refresh":"r","expiresIn":"1.5","expires_in":"+","expires":""})", "a", "r", 900},
        {R"({"access":"a","refresh":"r","expiresIn":1e30})", "a", "r", 900},
        {R"({"access":"a","refresh":"r","expiresIn":"99999999999999999999"})", "a", "r", 900},
        {R"({"access":"a","refresh":"r","expiresIn":"-9223372036854775808"})", "a", "r", INT64_MIN},
        {R"({"access":"a","refresh":"r","expiresIn":18446744073709551615,"expires":1})", "a", "r", 1},
    };
    for (const auto& c : cases) {
        const auto pair = TokenPair::fromJSON(json(c.text));
        EXPECT_EQ(pair.accessToken, c.access) << c.text;
        EXPECT_EQ(pair.refreshToken, c.refresh) << c.text;
        EXPECT_EQ(pair.expiresIn, c.expiresIn) << c.text;
    }
}

TEST(TokenPair, FailuresNameTheKey) {
    const struct {
        const char* text;
        DecodingError::Kind kind;
        const char* description;
        const char* path;
    } cases[] = {
        {R"({"accessToken":5,"access_token":"a","refreshToken":"r"})", DecodingError::Kind::typeMismatch, nullptr,
         "accessToken"},
        {R"({"accessToken":"a"})", DecodingError::Kind::keyNotFound, "Missing required token field refreshToken", ""},
        {R"({"token":" ","refresh":"r"})", DecodingError::Kind::keyNotFound,
         "Missing required token field accessToken", ""},
    };
    for (const auto& c : cases) {
        try {
            TokenPair::fromJSON(json(c.text));
            ADD_FAILURE() << c.text;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.text;
            EXPECT_EQ(error.codingPath(), c.path) << c.text;
            if (c.description) {
                EXPECT_EQ(error.description(), c.description);
            }
        }
    }
}

TEST(TokenPair, WritesOnlyCanonicalKeys) {
    const auto pair = TokenPair::fromJSON(json(R"({"access_token":"a","refresh_token":"r","expires_in":7})"));
    EXPECT_EQ(pair.toJSON().dump(), R"({"accessToken":"a","refreshToken":"r","expiresIn":7})");
}

TEST(StoredTokenPair, ExpiryIsSecondsSinceReferenceDate) {
    const auto stored = StoredTokenPair::fromJSON(json(R"({"accessToken":" a","refreshToken":"","expiresIn":60,
        "expiresAt":0,"other":1})"));
    EXPECT_EQ(stored.accessToken, " a");
    EXPECT_EQ(iso8601Text(stored.expiresAt), "2001-01-01T00:00:00Z");
    const auto fractional = StoredTokenPair::fromJSON(json(R"({"accessToken":"a","refreshToken":"r","expiresIn":1,
        "expiresAt":-0.5})"));
    EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(fractional.expiresAt), -0.5);
    EXPECT_EQ(keysOf(fractional.toJSON()),
              (std::vector<std::string>{"accessToken", "refreshToken", "expiresIn", "expiresAt"}));
    EXPECT_DOUBLE_EQ(StoredTokenPair::fromJSON(fractional.toJSON()).toJSON()["expiresAt"].get<double>(), -0.5);

    const char* failing[] = {
        R"({"accessToken":"a","refreshToken":"r","expiresIn":1})",
        R"({"accessToken":"a","refreshToken":"r","expiresIn":"1","expiresAt":0})",
        R"({"accessToken":"a","refreshToken":"r","expiresIn":1,"expiresAt":"0"})",
        R"({"accessToken":null,"refreshToken":"r","expiresIn":1,"expiresAt":0})",
    };
    for (const char* text : failing) EXPECT_THROW(StoredTokenPair::fromJSON(json(text)), DecodingError) << text;
}

TEST(StoredTokenPair, ReceivedPairExpiresThirtySecondsEarly) {
    const Date receivedAt = *parseISO8601("2025-03-01T12:00:00Z");
    const struct {
        std::int64_t expiresIn;
        const char* expiresAt;
    } cases[] = {{900, "2025-03-01T12:14:30Z"},
                 {30, "2025-03-01T12:00:00Z"},
                 {10, "2025-03-01T12:00:00Z"},
                 {INT64_MIN, "2025-03-01T12:00:00Z"}};
    for (const auto& c : cases) {
        const auto stored = StoredTokenPair::received({"a", "r", c.expiresIn}, receivedAt);
        EXPECT_EQ(iso8601Text(stored.expiresAt), c.expiresAt);
        EXPECT_EQ(stored.expiresIn, c.expiresIn);
    }
    // A lifetime beyond what the clock counts is held at its edge instead of wrapping around.
    EXPECT_GT(StoredTokenPair::received({"a", "r", INT64_MAX}, receivedAt).expiresAt, receivedAt);
}

}  // namespace
}  // namespace velmora::records
