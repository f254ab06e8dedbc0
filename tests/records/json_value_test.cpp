#include <gtest/gtest.h>

#include "record_test_support.h"
#include "records/json_value.h"

namespace velmora::records {
namespace {

using test::json;

JSONValue value(const std::string& text) { return JSONValue::fromJSON(json(text)); }

TEST(JSONValue, ReadsEachKindAndKeepsNullMembers) {
    EXPECT_TRUE(value("null").isNull());
    EXPECT_EQ(value("3").kind(), JSONValue::Kind::number);
    EXPECT_EQ(value(R"("3")").kind(), JSONValue::Kind::string);
    EXPECT_EQ(value("true").kind(), JSONValue::Kind::boolean);
    const auto object = value(R"({"a":null,"b":[1,"x",false]})");
    ASSERT_NE(object["a"], nullptr);
    EXPECT_TRUE(object["a"]->isNull());
    EXPECT_EQ(object["b"]->array()->size(), 3u);
}

TEST(JSONValue, EqualityIsStructuralAndKindSensitive) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"3", R"("3")", false},
        {"1", "true", false},
        {"0", "-0.0", true},
        {"3", "3.0", true},
        {R"({"a":1,"b":[2]})", R"({"b":[2],"a":1})", true},
        {"[1,2]", "[2,1]", false},
        {"null", "null", true},
        {R"({"a":null})", "{}", false},
    };
    for (const auto& c : cases) EXPECT_EQ(value(c.a) == value(c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(JSONValue, KeyPathAccessors) {
    const auto root = value(R"({"a":{"b":["x",1,"y",null,{"k":1},{"k":2},"z"]},"arr":[1]})");
    EXPECT_EQ(root.value({}), &root);
    EXPECT_EQ(root.value({"a", "missing"}), nullptr);
    EXPECT_EQ(root.value({"arr", "0"}), nullptr);
    EXPECT_EQ(value("[1]").value({"k"}), nullptr);
    EXPECT_EQ(value("[1]").value({})->kind(), JSONValue::Kind::array);
    EXPECT_EQ(root.strings({"a", "b"}), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(root.strings({"a"}).empty());
    EXPECT_TRUE(root.strings({"nope"}).empty());
    const auto objects = root.objects({"a", "b"});
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].at("k"), JSONValue(2.0));
}

TEST(JSONValue, WritesTheSameKindsBack) {
    const auto original = value(R"({"s":"t","n":1.5,"b":false,"o":{"x":null},"a":[1,"2",[]]})");
    EXPECT_EQ(JSONValue::fromJSON(original.toJSON()), original);
    EXPECT_EQ(JSONValue::fromJSON(json(original.toJSON().dump())), original);
    // Integers beyond 2^53 are held as doubles and lose precision.
    EXPECT_EQ(value("9007199254740993").toJSON().get<double>(), 9007199254740992.0);
}

TEST(JSONValue, DeepNestingFailsInsteadOfExhaustingTheStack) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW(parseJSON(deep), DecodingError);
    // A tree built without the bounded parser is still refused by the reader.
    Json built = Json::array();
    for (int i = 0; i < kMaximumJSONDepth + 5; ++i) built = Json::array({std::move(built)});
    EXPECT_THROW(JSONValue::fromJSON(built), DecodingError);
    const std::string fine = std::string(kMaximumJSONDepth - 1, '[') + std::string(kMaximumJSONDepth - 1, ']');
    EXPECT_NO_THROW(JSONValue::fromJSON(parseJSON(fine)));
}

}  // namespace
}  // namespace velmora::records
