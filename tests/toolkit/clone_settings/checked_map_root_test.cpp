/*
 * Tests CheckedMapRoot, which holds a tick for every entry of a JSON object. switchField toggles
 * the entry at a path and key, selectCheckedFields filters a map down to the ticked entries, and
 * find returns a node. The tests cover how ticks spread to parent and child maps, that key order,
 * number form and empty maps survive filtering, that a clone shares its nodes, and which values
 * construction refuses.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "toolkit/view/blind_cloning/checked_map_root.h"
#include "toolkit_services/exceptions/app_exception.h"

using nlohmann::ordered_json;

namespace {

// Parsed once and shared; ordered_json keeps key order, so the dumps can be compared as strings.
const ordered_json& sample() {
    static const ordered_json m =
        ordered_json::parse(R"({"miner":{"a":1,"b":{"c":true}},"ui":{"dark":true}})");
    return m;
}

// path lists the map keys from the top down to the map that holds key; an empty path means the top
// level.
struct Toggle {
    CheckedMapRoot::Path path;
    std::string key;
};

TEST(CheckedMapRoot, TogglesFollowTheTickRules) {
    struct Case {
        const char* name;
        std::vector<Toggle> toggles;
        const char* selected;
        bool minerTicked;
    };
    const std::vector<Case> cases = {
        {"untouched", {}, R"({"miner":{"a":1,"b":{"c":true}},"ui":{"dark":true}})", true},
        {"last child unticked unticks the map",
         {{{"miner"}, "a"}, {{"miner", "b"}, "c"}},
         R"({"ui":{"dark":true}})",
         false},
        {"one child ticked again ticks the maps on its path",
         {{{"miner"}, "a"}, {{"miner", "b"}, "c"}, {{"miner", "b"}, "c"}},
         R"({"miner":{"b":{"c":true}},"ui":{"dark":true}})",
         true},
        {"a map's row sets everything below it",
         {{{"miner"}, "a"}, {{}, "miner"}, {{}, "miner"}},
         R"({"miner":{"a":1,"b":{"c":true}},"ui":{"dark":true}})",
         true},
        {"a nested map's row", {{{"miner"}, "b"}}, R"({"miner":{"a":1},"ui":{"dark":true}})", true},
        {"a top-level map", {{{}, "ui"}}, R"({"miner":{"a":1,"b":{"c":true}}})", true},
        {"unknown names change nothing",
         {{{"nope"}, "a"}, {{"miner", "a"}, "x"}, {{"miner"}, "zzz"}},
         R"({"miner":{"a":1,"b":{"c":true}},"ui":{"dark":true}})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedMapRoot root(sample());
        for (const auto& t : c.toggles) root.switchField(t.path, t.key);
        EXPECT_EQ(root.selectCheckedFields(sample()).dump(), c.selected);
        ASSERT_NE(root.find({}, "miner"), nullptr);
        EXPECT_EQ(root.find({}, "miner")->checked(), c.minerTicked);
    }
}

TEST(CheckedMapRoot, KeepsOrderNumbersAndEmptyMaps) {
    const auto m = ordered_json::parse(R"({"z":2.0,"a":{"y":1,"b":"t","e":{}},"k":false})");
    CheckedMapRoot root(m);
    // 2.0 keeps its decimal point and the empty map "e" is kept when ticked.
    EXPECT_EQ(root.selectCheckedFields(m).dump(), R"({"z":2.0,"a":{"y":1,"b":"t","e":{}},"k":false})");
    root.switchField({"a"}, "y");
    EXPECT_EQ(root.selectCheckedFields(m).dump(), R"({"z":2.0,"a":{"b":"t","e":{}},"k":false})");
}

TEST(CheckedMapRoot, ACloneSharesTheNodes) {
    CheckedMapRoot root(sample());
    // A change made through the clone shows up in the original.
    CheckedMapRoot copy = root.clone();
    copy.switchField({}, "ui");
    EXPECT_FALSE(root.find({}, "ui")->checked());
}

TEST(CheckedMapRoot, RefusesValuesACloneableMapCannotHold) {
    const std::vector<std::pair<ordered_json, QString>> cases = {
        {ordered_json::parse(R"({"a":{"b":null}})"), QStringLiteral("Null type have to be unreachable")},
        {ordered_json::parse(R"({"a":[1,2]})"), QStringLiteral("List type have to be unreachable")},
        {ordered_json{{"a", ordered_json::binary({1, 2})}}, QStringLiteral("Unreachable")},
    };
    for (const auto& [map, message] : cases) {
        SCOPED_TRACE(map.dump());
        try {
            // Construction throws when the map holds null, an array or binary data.
            CheckedMapRoot root(map);
            ADD_FAILURE() << "no error";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

}  // namespace
