#include <gtest/gtest.h>

#include "record_test_support.h"
#include "records/account_payloads.h"

namespace velmora::records {
namespace {

using test::json;
using test::keysOf;

TEST(VelmoraUser, MinimalUserTakesTheDefaults) {
    const auto user = VelmoraUser::fromJSON(json(R"({"id":"u1"})"));
    EXPECT_EQ(user.role, VelmoraRole::user());
    EXPECT_FALSE(user.email || user.phone || user.profile || user.bios);
    EXPECT_FALSE(user.waitlisted || user.acceptedPrivacyPolicy || user.acceptedAiDataPolicy);
    EXPECT_EQ(user.createdAt, "");
    EXPECT_EQ(user.toJSON().dump(),
              R"({"id":"u1","role":"USER","waitlisted":false,"acceptedPrivacyPolicy":false,)"
              R"("acceptedAiDataPolicy":false,"createdAt":"","updatedAt":""})");
}

TEST(VelmoraUser, RoleAndFlagsReadByTheirRules) {
    const struct {
        const char* member;
        std::optional<std::string> role;  // nullopt: the user fails
    } cases[] = {
        {R"("role":"  admin ")", "ADMIN"}, {R"("role":"")", "USER"},         {R"("role":"   ")", "USER"},
        {R"("role":null)", "USER"},        {R"("role":5)", std::nullopt},    {R"("waitlisted":"yes")", std::nullopt},
        {R"("waitlisted":null)", "USER"},  {R"("email":3)", std::nullopt},   {R"("createdAt":1)", std::nullopt},
        {R"("profile":"text")", "USER"},   {R"("bios":[{"id":"b","createdAt":"c","updatedAt":"u"}])", "USER"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"id":"u",)") + c.member + "}";
        if (!c.role) {
            EXPECT_THROW(VelmoraUser::fromJSON(json(text)), DecodingError) << text;
            continue;
        }
        const auto user = VelmoraUser::fromJSON(json(text));
        EXPECT_EQ(user.role.rawValue(), *c.role) << text;
        EXPECT_FALSE(user.profile) << text;
        EXPECT_FALSE(user.bios) << text;  // one bad bio drops the list, it does not empty it
    }
}

TEST(VelmoraUser, ToleratedTermListAndWriterOrder) {
    const auto user = VelmoraUser::fromJSON(json(R"({"bios":[{"id":"b","content":"c","createdAt":"1","updatedAt":"2"}],
        "profile":{"name":"Ana","relationshipTerm":["LONG_TERM","FRIENDS"]},"phone":"+1","id":"u","role":"user"})"));
    ASSERT_TRUE(user.profile);
    EXPECT_EQ(user.profile->name, "Ana");
    EXPECT_FALSE(user.profile->relationshipTerm);
    ASSERT_TRUE(user.bios);
    EXPECT_EQ(user.bios->size(), 1u);
    EXPECT_EQ(keysOf(user.toJSON()),
              (std::vector<std::string>{"id", "role", "phone", "waitlisted", "acceptedPrivacyPolicy",
                                        "acceptedAiDataPolicy", "createdAt", "updatedAt", "profile", "bios"}));
    EXPECT_EQ(user.toJSON()["profile"].dump(), R"({"name":"Ana"})");
    EXPECT_EQ(VelmoraUser::fromJSON(user.toJSON()), user);
    const auto terms = UserProfile::fromJSON(json(R"({"relationshipTerm":["SHORT_TERM","LONG_TERM"]})"));
    EXPECT_EQ(terms.relationshipTerm, (std::vector{RelationshipTerm::shortTerm, RelationshipTerm::longTerm}));
}

TEST(VelmoraUser, DisplayName) {
    VelmoraUser user;
    EXPECT_EQ(user.displayName(), "You");
    user.phone = "555";
    EXPECT_EQ(user.displayName(), "555");
    user.email = "a@b.c";
    EXPECT_EQ(user.displayName(), "a@b.c");
    user.profile = UserProfile{};
    user.profile->name = "";
    EXPECT_EQ(user.displayName(), "a@b.c");
    user.profile->name = "  ";
    EXPECT_EQ(user.displayName(), "  ");
}

TEST(VelmoraUser, OwnerKeys) {
    using Keys = std::vector<std::string>;
    const struct {
        std::optional<std::string> id, email, phone, profileID;
        Keys expected;
    } cases[] = {
        {"  User-1 \n", std::nullopt, std::nullopt, "user-1", Keys{"User-1"}},
        {"u", "A@B.com", "(555) 123-4567", "p", Keys{"u", "A@B.com", "(555) 123-4567", "+15551234567", "p"}},
        {"u", std::nullopt, "1 555 123 4567", std::nullopt, Keys{"u", "1 555 123 4567", "+15551234567"}},
        {"u", std::nullopt, "2 555 123 4567", std::nullopt, Keys{"u", "2 555 123 4567"}},
        {"u", std::nullopt, "555 123 456", std::nullopt, Keys{"u", "555 123 456"}},
        {"u", std::nullopt, "+15551234567", std::nullopt, Keys{"u", "+15551234567"}},
        {"u", "U", "   ", "", Keys{"u"}},
        {std::nullopt, std::nullopt, "٥٥٥١٢٣٤٥٦٧", std::nullopt, Keys{"٥٥٥١٢٣٤٥٦٧", "+1٥٥٥١٢٣٤٥٦٧"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VelmoraUser::localConversationOwnerKeys(c.id, c.email, c.phone, c.profileID), c.expected);
    }
}

TEST(LocalVelmoraSignupProfile, BodyAndForm) {
    const auto profile = LocalVelmoraSignupProfile::fromSignupForm("  Ana ", 2, 29, 2000, "  ");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->toJSON().dump(),
              R"({"name":"Ana","birthday":"2000-02-29","relationshipTerm":[],"dealbreaker":false})");
    const auto withJob = LocalVelmoraSignupProfile::fromSignupForm("Ana", 12, 1, 1990, " Nurse ");
    EXPECT_EQ(withJob->toJSON().dump(),
              R"({"name":"Ana","birthday":"1990-12-01","occupation":"Nurse","relationshipTerm":[],"dealbreaker":false})");
    EXPECT_FALSE(LocalVelmoraSignupProfile::fromSignupForm(" ", 1, 1, 2000, ""));
    EXPECT_FALSE(LocalVelmoraSignupProfile::fromSignupForm("Ana", 2, 29, 2001, ""));
    EXPECT_FALSE(LocalVelmoraSignupProfile::fromSignupForm("Ana", 13, 1, 2001, ""));
}

TEST(AuthEnvelope, ReadsEveryShape) {
    const char* user = R"("id":"u","email":"e")";
    const std::string shapes[] = {
        std::string(R"({"success":true,"data":{"user":{)") + user + R"(},"tokens":{"accessToken":"a","refreshToken":"r"}}})",
        std::string(R"({"success":true,"data":{"user":{)") + user + R"(},"auth":{"access":"a","refresh":"r"}}})",
        std::string(R"({"success":true,"data":{"user":{)") + user + R"(},"session":{"token":"a","refresh":"r"}}})",
        std::string(R"({"success":true,"data":{)") + user + R"(,"accessToken":"a","refreshToken":"r"}})",
        std::string(R"({"success":true,"data":{"user":{)") + user + R"(}},"tokens":{"accessToken":"a","refreshToken":"r"}})",
        std::string(R"({"success":true,"data":{"user":{)") + user + R"(}},"access_token":"a","refresh_token":"r"})",
        std::string(R"({"success":true,"data":{)") + user + R"(},"access_token":"a","refresh_token":"r"})",
    };
    for (const auto& shape : shapes) {
        const auto envelope = AuthEnvelope::fromJSON(json(shape));
        EXPECT_TRUE(envelope.success);
        EXPECT_EQ(envelope.data.user.id, "u") << shape;
        EXPECT_EQ(envelope.data.user.email, "e") << shape;
        EXPECT_EQ(envelope.data.tokens.accessToken, "a") << shape;
        EXPECT_EQ(envelope.data.tokens.refreshToken, "r") << shape;
    }
}

TEST(AuthEnvelope, FailuresComeFromTheNamedStep) {
    try {
        AuthEnvelope::fromJSON(json(R"({"success":true,"user":{"id":"u"}})"));
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound);
        EXPECT_NE(error.description().find("data"), std::string::npos);
    }
    try {
        AuthEnvelope::fromJSON(json(R"({"success":true,"data":{"user":{"id":"u"}}})"));
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.description(), "Missing required token field accessToken");
    }
    EXPECT_THROW(AuthEnvelope::fromJSON(json(R"({"data":{"id":"u","accessToken":"a","refreshToken":"r"}})")),
                 DecodingError);
}

TEST(Envelope, RequiredAndOptionalPayloads) {
    const auto profile = readEnvelope(json(R"({"success":true,"data":{"name":"Ana"}})"), &UserProfile::fromJSON);
    EXPECT_EQ(profile.data.name, "Ana");
    EXPECT_THROW(readEnvelope(json(R"({"success":true,"data":null})"), &UserProfile::fromJSON), DecodingError);
    EXPECT_FALSE(readEnvelopeOfOptional(json(R"({"success":true,"data":null})"), &UserProfile::fromJSON).data);
    EXPECT_THROW(readEnvelopeOfOptional(json(R"({"success":true})"), &UserProfile::fromJSON), DecodingError);
    EXPECT_THROW(readEnvelope(json(R"({"data":{}})"), &UserProfile::fromJSON), DecodingError);
}

}  // namespace
}  // namespace velmora::records
