/*
 * Checks MinerFilters against fake miners. A table of filter and reading pairs is turned into
 * FakeMiner objects by minerWith and run through passes one case at a time. A second test runs
 * apply over a small map and checks which miners are kept and in what order.
 */
#include <gtest/gtest.h>

#include "cli/commands/miner_filters.h"
#include "tests/support/fake_miner.h"

namespace {

// Each field left unset stands for a miner that reported nothing for that reading, which several
// cases depend on.
struct MinerReading {
    std::optional<QString> model;
    std::optional<QString> platform;
    std::optional<QString> installType;
    std::optional<QString> firmware;
};

// Copies every optional reading onto a fresh fake miner at a loopback address, so an unset field
// stays unset on the miner.
std::shared_ptr<FakeMiner> minerWith(const MinerReading& reading) {
    auto miner = FakeMiner::create("127.0.0.1");
    miner->readings.model = reading.model;
    miner->readings.platform = reading.platform;
    miner->readings.installType = reading.installType;
    miner->readings.firmware = reading.firmware;
    return miner;
}

TEST(MinerFilters, MatchReadingsBySubstring) {
    struct Case {
        const char* what;
        MinerFilters filters;
        MinerReading reading;
        bool passes;
    };
    // The table expects case-insensitive substring matching, a hyphen in the filter matching a
    // space or a hyphen, and a missing reading to pass unless requireReadings is set. Even with
    // requireReadings, a firmware filter alone does not fail a miner with no firmware reading.
    const Case cases[] = {
        {"s19 keeps S19 XP", {.model = "s19"}, {.model = "Antminer S19 XP"}, true},
        {"s19 keeps S19j Pro", {.model = "s19"}, {.model = "Antminer S19j Pro"}, true},
        {"s19 drops T19", {.model = "s19"}, {.model = "Antminer T19"}, false},
        {"s19 keeps no model", {.model = "s19"}, {}, true},
        {"s19-hydro keeps S19 Hydro", {.model = "s19-hydro"}, {.model = "Antminer S19 Hydro"}, true},
        {"s19-hydro keeps S19-Hydro", {.model = "s19-hydro"}, {.model = "Antminer S19-Hydro"}, true},
        {"s19jpro drops S19j", {.model = "s19jpro"}, {.model = "Antminer S19j"}, false},
        {"platform lowercases the reading", {.platform = "xil"}, {.platform = "XIL"}, true},
        {"platform drops another", {.platform = "aml"}, {.platform = "xil"}, false},
        {"platform keeps none", {.platform = "aml"}, {}, true},
        {"install type lowercases", {.installType = "nand"}, {.installType = "NAND"}, true},
        {"install type drops another", {.installType = "sd"}, {.installType = "nand"}, false},
        {"inc-fw-ver matches any case", {.includedFirmware = "Beta"}, {.firmware = "1.0-beta"}, true},
        {"inc-fw-ver drops others", {.includedFirmware = "2.0"}, {.firmware = "1.0.3"}, false},
        {"inc-fw-ver keeps none", {.includedFirmware = "2.0"}, {}, true},
        {"exc-fw-ver 1.0 drops 1.0.3", {.excludedFirmware = "1.0"}, {.firmware = "1.0.3"}, false},
        {"exc-fw-ver 1.0 drops beta-1.0.7", {.excludedFirmware = "1.0"}, {.firmware = "beta-1.0.7"}, false},
        {"exc-fw-ver 1.0 keeps 2.1", {.excludedFirmware = "1.0"}, {.firmware = "2.1"}, true},
        {"exc-fw-ver keeps none", {.excludedFirmware = "1.0"}, {}, true},
        {"no filter keeps all", {}, {}, true},
        {"required: no model fails", {.model = "s19", .requireReadings = true}, {}, false},
        {"required: no platform fails", {.platform = "xil", .requireReadings = true}, {.model = "S19"}, false},
        {"required: no install type fails", {.installType = "sd", .requireReadings = true}, {}, false},
        {"required: firmware filters still pass none",
         {.model = "s19", .excludedFirmware = "1.0", .requireReadings = true},
         {.model = "S19"},
         true},
        {"required: all readings match",
         {.model = "s19", .installType = "nand", .platform = "xil", .requireReadings = true},
         {.model = "Antminer S19", .platform = "Xil", .installType = "nand"},
         true},
    };
    for (const Case& c : cases) {
        // Tags any failure with the case's label, since one loop checks every case.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.filters.passes(*minerWith(c.reading)), c.passes);
    }
}

// Keys are inserted as .9, .3, .5, and the expected result is .9 then .5. That is not sorted key
// order, so the test shows apply keeping the map's own ordering.
TEST(MinerFilters, KeepTheMapOrder) {
    MinersMap miners;
    for (const char* ip : {"127.0.0.9", "127.0.0.3", "127.0.0.5"}) {
        auto miner = FakeMiner::create(ip);
        // Only .3 is a T19, so the s19 filter should drop it and leave two miners.
        miner->readings.model = QString::fromLatin1(ip) == "127.0.0.3" ? "Antminer T19" : "Antminer S19";
        miners.insert({ip, miner});
    }
    const MinersMap chosen = MinerFilters{.model = "s19"}.apply(miners);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen.begin()->first, "127.0.0.9");
    EXPECT_EQ(std::next(chosen.begin())->first, "127.0.0.5");
}

}  // namespace
