/*
 * Tests how three cubits load their stored record when built and when they write it back. Most
 * tests are tables: each case drops the store and crafts raw store data with either no frame or
 * one frame holding a tagged record under the cubit's name. It then reopens the store and builds
 * the cubit. It then checks the restored state, and either the record written back or that the
 * data bytes did not change, which is how an unreadable record is kept for later. Further tests
 * count the frames written by each change and check how values are typed in the stored JSON.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/toolkit/bloc/bloc_test_support.h"
#include "toolkit/bloc/miner_list_settings_cubit.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit_services/services/logging_service/logging_service.h"

namespace {

using namespace bloc_test;
using namespace store_file;

// Frame names under which each cubit's record is stored; they match the cubit class names.
const std::string kColumns = "MinerListSettingsCubit";
const std::string kSettings = "SettingsCubit";
const std::string kRanges = "NetworkRangesCubit";

// One stored column entry as a tagged map; the index goes in through tInt, so it is stored as an
// integer.
std::string column(std::int64_t index, bool visible) {
    return tMap({{"configurationIndex", tInt(static_cast<double>(index))}, {"isVisible", tBool(visible)}});
}

std::string columnsRecord(const std::vector<std::string>& entries) {
    return tMap({{"columnsConfiguration", tList(entries)}});
}

// The list a restore should give: the given entries in their order, then every index from 0 to 25
// not yet present, visible. For example, head {5,true},{0,false} gives 5, 0, 1, 2, 3, 4, 6 and so
// on up to 25. Head indexes must lie in 0 to 25 or seen is indexed out of range.
std::vector<ItemConfiguration> expectedColumns(std::vector<ItemConfiguration> head) {
    std::vector<bool> seen(26, false);
    for (const auto& e : head) seen[static_cast<size_t>(e.configurationIndex)] = true;
    for (int i = 0; i < 26; ++i) {
        if (!seen[static_cast<size_t>(i)]) head.push_back({i, true});
    }
    return head;
}

// The JSON form lastRecord() should return for a column list.
Json recordOf(const std::vector<ItemConfiguration>& columns) {
    Json list = Json::array();
    for (const auto& c : columns) list.push_back(Json{{"configurationIndex", c.configurationIndex}, {"isVisible", c.isVisible}});
    return Json{{"columnsConfiguration", list}};
}

class PersistedHoldersTest : public StoreFixture {};

TEST_F(PersistedHoldersTest, ColumnSettingsAreRestoredByTheirRules) {
    const std::string kept = "kept";
    const struct {
        const char* name;
        std::string record;  // tagged value; empty: no frame
        std::vector<ItemConfiguration> expected;
        // True when the cubit writes a normalized record after reading; false when the unreadable
        // bytes must stay as they were.
        bool writtenBack;
    } cases[] = {
        {"no record", "", expectedColumns({}), true},
        {"entries 0 to 3", columnsRecord({column(0, true), column(1, false), column(2, true), column(3, true)}),
         expectedColumns({{0, true}, {1, false}, {2, true}, {3, true}}), true},
        {"display order kept", columnsRecord({column(5, true), column(0, false)}),
         expectedColumns({{5, true}, {0, false}}), true},
        {"repeated index: the first is kept", columnsRecord({column(3, false), column(1, true), column(3, true)}),
         expectedColumns({{3, false}, {1, true}}), true},
        {"indexes that are no column", columnsRecord({column(26, true), column(-1, true), column(2, false)}),
         expectedColumns({{2, false}}), true},
        {"empty list", columnsRecord({}), expectedColumns({}), true},
        {"index written as a floating-point number",
         columnsRecord({column(0, true), tMap({{"configurationIndex", tDouble(1)}, {"isVisible", tBool(true)}})}),
         expectedColumns({}), false},
        {"visibility missing", columnsRecord({tMap({{"configurationIndex", tInt(1)}})}), expectedColumns({}), false},
        {"no columnsConfiguration", tMap({}), expectedColumns({}), false},
        {"not a map", tList({}), expectedColumns({}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's store is closed before its data is replaced.
        _store.reset();
        // An empty record means no frame at all, not a frame holding an empty value.
        craft(c.record.empty() ? std::string() : frame(kColumns, c.record));
        const std::string before = data();
        openStore();
        MinerListSettingsCubit cubit(_store);
        EXPECT_EQ(cubit.state().columnsConfiguration, c.expected);
        if (c.writtenBack) {
            // The write-back appends one frame after the crafted one, or is the only frame when
            // nothing was crafted.
            ASSERT_EQ(frames().size(), c.record.empty() ? 1U : 2U);
            EXPECT_EQ(lastRecord(kColumns), recordOf(c.expected));
            // Indexes are written back as JSON integers, not floats.
            EXPECT_TRUE(lastRecord(kColumns)["columnsConfiguration"][0]["configurationIndex"].is_number_integer());
        } else {
            EXPECT_EQ(data(), before);
        }
    }
}

TEST_F(PersistedHoldersTest, AColumnListIsStoredWhenPublishedAndOnceMoreAfterTheBurst) {
    openStore();
    MinerListSettingsCubit cubit(_store);
    Recorder<MinerListSettingsCubitState> recorder(cubit);
    // Building the cubit already wrote one frame.
    ASSERT_EQ(framesOf(kColumns), 1U);

    std::vector<ItemConfiguration> columns = MinerListSettingsCubitState::defaultColumns();
    columns[2].isVisible = false;
    std::swap(columns[0], columns[5]);
    // Each change is written and published at once, one frame per call.
    cubit.setMinerListSetting(columns);
    EXPECT_EQ(cubit.state().columnsConfiguration, columns);
    EXPECT_EQ(framesOf(kColumns), 2U);
    columns[7].isVisible = false;
    cubit.setMinerListSetting(columns);
    EXPECT_EQ(framesOf(kColumns), 3U);

    // The one re-write of the burst.
    ASSERT_TRUE(test_support::spinUntil([&] { return framesOf(kColumns) == 4U; }));
    EXPECT_EQ(lastRecord(kColumns), recordOf(columns));
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.states.back().columnsConfiguration, columns);
}

TEST_F(PersistedHoldersTest, AColumnListWithRepeatedOrForeignIndexesIsStoredWithEachColumnOnce) {
    openStore();
    MinerListSettingsCubit cubit(_store);
    // 27 entries, as a reset of a list that had a column twice would build.
    std::vector<ItemConfiguration> columns = ItemConfiguration::defaultList(27);
    columns.push_back({4, false});
    cubit.setMinerListSetting(columns);
    EXPECT_EQ(cubit.state().columnsConfiguration, MinerListSettingsCubitState::defaultColumns());
    EXPECT_EQ(lastRecord(kColumns), recordOf(MinerListSettingsCubitState::defaultColumns()));
}

TEST_F(PersistedHoldersTest, SettingsAreRestoredOrKeptInTheStoreWhenTheyCannotBeRead) {
    const Json defaults = Json{{"settings", AppSettings::defaults().toJson()}};
    Json custom = defaults;
    custom["settings"]["isolates"]["isolatesNumber"] = 4;
    custom["settings"]["minersService"]["statisticsRefreshTime"] = 45.0;
    Json unreadable = defaults;
    // A logging level name the settings cannot read makes the whole record unreadable.
    unreadable["settings"]["logging"]["fileLoggingLevel"] = "loud";
    const struct {
        const char* name;
        std::string record;
        Json expected;
        bool writtenBack;
    } cases[] = {
        {"no record", "", defaults, true},
        {"empty record", tMap({}), defaults, true},
        {"stored settings", tJson(custom), custom, true},
        {"unknown level name", tJson(unreadable), defaults, false},
        {"settings not a map", tMap({{"settings", tText("x")}}), defaults, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _store.reset();
        craft(c.record.empty() ? std::string() : frame(kSettings, c.record));
        const std::string before = data();
        openStore();
        SettingsCubit cubit(_store);
        // Settings are compared through their JSON form, wrapped as the stored record is.
        EXPECT_EQ((Json{{"settings", cubit.state().settings.toJson()}}), c.expected);
        if (c.writtenBack) {
            EXPECT_EQ(lastRecord(kSettings), c.expected);
        } else {
            EXPECT_EQ(data(), before);
        }
    }
}

TEST_F(PersistedHoldersTest, SavedSettingsAreWrittenTwiceWithTimesAsFloatingPointNumbers) {
    openStore();
    SettingsCubit cubit(_store);
    Recorder<SettingsCubitState> recorder(cubit);
    AppSettings settings = AppSettings::defaults();
    settings.isolates.isolatesNumber = 3;
    cubit.saveSettings(settings);
    EXPECT_EQ(cubit.state().settings, settings);
    // One frame from construction plus two from the single save.
    EXPECT_EQ(framesOf(kSettings), 3U);
    const Json record = lastRecord(kSettings);
    // Times are stored as floats even when they hold whole values, while counts stay integers.
    EXPECT_TRUE(record["settings"]["timeouts"]["detectConnection"].is_number_float());
    EXPECT_TRUE(record["settings"]["minersService"]["statisticsRefreshTime"].is_number_float());
    EXPECT_TRUE(record["settings"]["isolates"]["isolatesNumber"].is_number_integer());
    // The log path is stored as LoggingService::baseLoggingPath().
    EXPECT_EQ(record["settings"]["logging"]["logFilesPath"], LoggingService::baseLoggingPath().toStdString());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.states[0].settings, settings);
}

TEST_F(PersistedHoldersTest, SettingsThatCannotBeStoredLeaveTheStateAndTheOtherRecords) {
    openStore();
    SettingsCubit cubit(_store);
    std::vector<std::exception_ptr> errors;
    cubit.setErrorHandler([&](std::exception_ptr e) { errors.push_back(e); });
    const Json before = lastRecord(kSettings);
    AppSettings settings = AppSettings::defaults();
    // Infinity has no JSON form, so storing these settings fails.
    settings.timeouts.send = std::numeric_limits<double>::infinity();
    cubit.saveSettings(settings);
    // Both writes of the save fail and each reaches the error handler.
    EXPECT_EQ(errors.size(), 2U);
    // The state still takes the new settings while the stored record keeps the last good one.
    EXPECT_EQ(cubit.state().settings, settings);
    EXPECT_EQ(lastRecord(kSettings), before);
}

TEST_F(PersistedHoldersTest, OnlyTheStoredRangesThatCannotBeReadAreSkipped) {
    const Json good1 = Json{{"query", "10.0.0.1-5"}, {"description", "rack"}, {"isSelected", true}, {"unlock", nullptr},
                            {"timeouts", nullptr}};
    const Json good2 = Json{{"query", "10.0.1.1"}, {"description", ""}, {"isSelected", false}, {"unlock", nullptr},
                            {"timeouts", nullptr}};
    Json bad = good2;
    // 300 is out of range for an address byte, so this range cannot be read.
    bad["query"] = "10.0.0.300";
    const struct {
        const char* name;
        std::string record;
        std::vector<std::string> queries;
        bool writtenBack;
    } cases[] = {
        {"no record", "", {}, true},
        {"empty record", tMap({}), {}, true},
        {"two ranges", tJson(Json{{"ranges", Json::array({good1, good2})}}), {"10.0.0.1-5", "10.0.1.1"}, true},
        {"one range unreadable", tJson(Json{{"ranges", Json::array({good1, bad, 7, good2})}}),
         {"10.0.0.1-5", "10.0.1.1"}, false},
        {"ranges not a list", tJson(Json{{"ranges", "x"}}), {}, false},
        {"no ranges member", tJson(Json{{"other", 1}}), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _store.reset();
        craft(c.record.empty() ? std::string() : frame(kRanges, c.record));
        const std::string before = data();
        openStore();
        // No dialogs are needed because only loading is tested.
        NetworkRangesCubit cubit(nullptr, _store);
        std::vector<std::string> queries;
        for (const auto& r : cubit.state().ranges) queries.push_back(r->query().toStdString());
        EXPECT_EQ(queries, c.queries);
        if (c.writtenBack) {
            // The written-back record is exactly toJson of the loaded state.
            EXPECT_EQ(lastRecord(kRanges), cubit.toJson(cubit.state()));
        } else {
            EXPECT_EQ(data(), before);
        }
    }
}

}  // namespace
