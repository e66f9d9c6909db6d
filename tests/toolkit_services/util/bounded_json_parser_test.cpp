/*
 * Tests BoundedJsonParser against nlohmann ordered_json: on valid input it must build the same
 * value and dump as the library. It must also refuse nesting past maxDepth and more values than
 * the budget, quote only a short excerpt in syntax errors, and handle large objects with repeated
 * keys. manyMembers and listOf build inputs whose value counts are known exactly.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/support/nested_json.h"
#include "toolkit_services/exceptions/json_depth_exception.h"
#include "toolkit_services/exceptions/json_size_exception.h"
#include "toolkit_services/util/bounded_json_parser.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds an object of count members with keys k0, k1, …; with repeatEvery > 0 the keys cycle, e.g.
// manyMembers(5, 3) gives {"k0":0,"k1":1,"k2":2,"k0":3,"k1":4}.
std::string manyMembers(int count, int repeatEvery = 0) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        const int key = repeatEvery > 0 ? i % repeatEvery : i;
        text += "\"k" + std::to_string(key) + "\":" + std::to_string(i);
    }
    return text + "}";
}

// A list of `count` copies of `item`.
std::string listOf(const std::string& item, std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += (i > 0 ? "," : "") + item;
    return text + "]";
}

}  // namespace

TEST(BoundedJsonParser, BuildsWhatTheLibraryBuilds) {
    const std::vector<std::string> texts = {
        "null", "true", "-0", "18446744073709551615", "-9223372036854775808", "1.5e300", R"("\u00e9\ud83d\ude00")",
        "[]", "{}", R"([1,[2,[3,{}]],{"a":[]}])",
        R"({"b":1,"a":{"c":null,"d":[true,false]},"e":"x"})",
        // A repeated key keeps its first place and takes the last value.
        R"({"a":1,"b":2,"a":3})",
        manyMembers(40, 0), manyMembers(100, 30),
        R"({"STATUS":[{"STATUS":"S","When":1,"Code":70,"Msg":"ok"}],"STATS":[{"Elapsed":60,"GHS av":1.0}]})",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        // The library's own parse is the reference; comparing the dumps as well checks member
        // order, not only equality.
        const Json expected = Json::parse(text);
        const Json parsed = BoundedJsonParser::parse(text);
        EXPECT_EQ(parsed, expected);
        EXPECT_EQ(parsed.dump(), expected.dump());
    }
}

TEST(BoundedJsonParser, NestingPastTheLimitIsRefused) {
    const std::size_t limit = BoundedJsonParser::maxDepth;
    const std::string atLimit = test_support::nestedJsonLists(limit);
    const Json value = BoundedJsonParser::parse(atLimit);
    // What recursion would overflow on is safe at the limit.
    const Json copy = value;
    EXPECT_EQ(copy, value);
    EXPECT_EQ(copy.dump(), atLimit);

    std::string objects;
    // limit nested objects around a single 1, which is still accepted.
    for (std::size_t i = 0; i < limit; ++i) objects += R"({"a":)";
    objects += "1" + std::string(limit, '}');
    EXPECT_NO_THROW(BoundedJsonParser::parse(objects));

    // Each text is at least one level too deep; the last one is also unterminated, yet depth is
    // refused before any syntax error.
    for (const std::string& text : {test_support::nestedJsonLists(limit + 1),
                                    "[" + objects + "]",
                                    test_support::nestedJsonLists(test_support::hostileDepth),
                                    std::string(test_support::hostileDepth, '[')}) {
        SCOPED_TRACE(text.size());
        EXPECT_THROW(BoundedJsonParser::parse(text), JsonDepthException);
    }
}

TEST(BoundedJsonParser, MoreValuesThanTheBudgetAreRefused) {
    // Texts of exactly `values` values, each kind of value counted.
    struct Case {
        const char* name;
        std::string (*text)(std::size_t values);
    };
    // A list of n-1 items or an object of n-1 members, plus the container itself, makes n values;
    // with a repeated key every value counts even though the object keeps only 3 keys. At budget
    // 1, listOf("0", 0) is "[]".
    const Case cases[] = {
        {"numbers in a list", [](std::size_t values) { return listOf("0", values - 1); }},
        {"empty objects in a list", [](std::size_t values) { return listOf("{}", values - 1); }},
        {"members of an object", [](std::size_t values) { return manyMembers(static_cast<int>(values - 1)); }},
        {"values of a repeated key", [](std::size_t values) { return manyMembers(static_cast<int>(values - 1), 3); }},
    };
    // The count is exact at any budget; past an object's indexed size too.
    for (const std::size_t budget : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{40}, std::size_t{4096}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", budget " + std::to_string(budget));
            const BoundedJsonParser::Limits limits{BoundedJsonParser::maxDepth, budget};
            EXPECT_NO_THROW(BoundedJsonParser::parse(c.text(budget), limits));
            // One value past the budget is refused with JsonSizeException.
            EXPECT_THROW(BoundedJsonParser::parse(c.text(budget + 1), limits), JsonSizeException);
        }
    }
    // A parse without limits of its own has the budget of maxValues.
    const std::size_t limit = BoundedJsonParser::maxValues;
    EXPECT_NO_THROW(BoundedJsonParser::parse(cases[0].text(limit)));
    EXPECT_THROW(BoundedJsonParser::parse(cases[0].text(limit + 1)), JsonSizeException);
}

TEST(BoundedJsonParser, SyntaxErrorsQuoteAShortExcerptOnly) {
    // Empty input, unclosed containers, trailing commas, leading zeros, trailing text and invalid
    // UTF-8 inside a string all throw the library's parse_error.
    for (const std::string text : {"", "{", R"({"a":})", "[1,]", "01", "{\"a\":1}x", "\"\xff\""}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(BoundedJsonParser::parse(text), Json::parse_error);
    }
    // An unterminated text of 1 MiB: the library's message would quote all of it.
    const std::string body = "[\"" + std::string(1 << 20, 'x');
    try {
        BoundedJsonParser::parse(body);
        ADD_FAILURE() << "no parse error";
    } catch (const Json::parse_error& e) {
        const std::string what = e.what();
        // The message stays under 400 bytes but keeps the library's error code 101 and an excerpt
        // ending in "xxxx...".
        EXPECT_LT(what.size(), 400u) << what.substr(0, 400);
        EXPECT_NE(what.find("[json.exception.parse_error.101]"), std::string::npos) << what;
        EXPECT_NE(what.find("xxxx..."), std::string::npos) << what;
    }
}

TEST(BoundedJsonParser, LargeObjectsKeepOrderAndTheLastValueOfARepeatedKey) {
    // The ordered object type alone looks every new key up one by one.
    const Json parsed = BoundedJsonParser::parse(manyMembers(100000, 75000));
    ASSERT_EQ(parsed.size(), 75000u);
    EXPECT_EQ(parsed.begin().key(), "k0");
    EXPECT_EQ(parsed["k0"], 75000);
    // k24999 appears again at i = 75000 + 24999 = 99999, while k25000 occurs only once, at 25000.
    EXPECT_EQ(parsed["k24999"], 99999);
    EXPECT_EQ(parsed["k25000"], 25000);
    EXPECT_EQ(std::prev(parsed.end()).key(), "k74999");
}

TEST(BoundedJsonParser, ExcerptsCutAtACharacterBoundary) {
    EXPECT_EQ(BoundedJsonParser::excerpt(std::string("short")), "short");
    EXPECT_EQ(BoundedJsonParser::excerpt(std::string("abcdef"), 4), "abcd...");
    // "é" is two bytes: a cut inside it moves before it.
    EXPECT_EQ(BoundedJsonParser::excerpt(std::string("abc\xc3\xa9z"), 4), "abc...");
    // In a QString the emoji is a surrogate pair at units 2 and 3, so a cut at 3 falls back to 2.
    EXPECT_EQ(BoundedJsonParser::excerpt(QString::fromUtf8("ab\xf0\x9f\x98\x80z"), 3), QStringLiteral("ab..."));
}
