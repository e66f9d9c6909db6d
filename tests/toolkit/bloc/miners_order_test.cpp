/*
 * Tests that sorting snapshot copies through MinersOrder gives exactly the permutation the table's
 * comparators give on live miners. randomFleet builds fleets from a seeded generator, so runs
 * repeat. tableComparators lists the address and lock-state comparators and every column in both
 * directions. byComparator is the reference order: it sorts indices with the comparator and breaks
 * ties by address. Further tests check that a comparator without keys sorts the copies directly,
 * and that one copy carries its source's address code, type, failure count and readings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "tests/support/fake_miner.h"
#include "toolkit/bloc/miners_order.h"
#include "toolkit/bloc/miners_snapshot.h"

namespace miners_order_test {

// A fleet whose readings take every kind of value the orders tell apart:
// absent ones, NaN and solution-unit hash rates, texts that are not numbers,
// chains that start with state 0, addresses that differ only by their port.
std::vector<std::shared_ptr<Miner>> randomFleet(std::mt19937& random, int count) {
    // Draws in [0, n) from the shared generator, so the whole fleet is fixed by the seed and the
    // order of draws.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // About one reading in six is left absent, so comparators meet missing values next to present
    // ones.
    const auto maybe = [&](auto value) -> std::optional<decltype(value)> {
        if (pick(6) == 0) return std::nullopt;
        return value;
    };
    const QStringList texts{QStringLiteral("S19"), QStringLiteral("s19"), QStringLiteral("S21 XP"), QString(),
                            QStringLiteral("no data"), QStringLiteral("Antminer")};
    const QStringList presets{QStringLiteral("1200"), QStringLiteral("abc"), QStringLiteral("-5"),
                              QStringLiteral("nan"), QStringLiteral("1e3"), QStringLiteral("900.5")};
    std::vector<std::shared_ptr<Miner>> miners;
    for (int i = 0; i < count; ++i) {
        QString ip = QStringLiteral("10.0.%1.%2").arg(pick(3)).arg(pick(40));
        if (pick(3) == 0) ip += QStringLiteral(":%1").arg(80 + pick(3));
        // Duplicate addresses are skipped, so a fleet can hold fewer than count miners.
        bool unique = std::none_of(miners.begin(), miners.end(), [&](const auto& m) { return m->ip() == ip; });
        if (!unique) continue;
        auto m = FakeMiner::create(ip, MinerTypeEnum::quorrel);
        auto& r = m->readings;
        r.unlocked = pick(2) == 0;
        r.model = maybe(texts[pick(texts.size())]);
        r.uptime = maybe(std::chrono::seconds(pick(5) * 1000));
        // One present hashrate in eight is NaN, so the comparators' handling of NaN is exercised.
        r.hashrate = maybe(pick(8) == 0 ? std::numeric_limits<double>::quiet_NaN() : pick(4) * 50.0);
        // Any measure value below kHrMeasureCount can appear.
        r.hashrateMeasure = maybe(static_cast<HrMeasureEnum>(pick(kHrMeasureCount)));
        r.platform = maybe(texts[pick(texts.size())].toLower());
        r.installType = maybe(texts[pick(texts.size())]);
        r.firmware = maybe(texts[pick(texts.size())]);
        r.power = maybe(static_cast<int64_t>(pick(4) * 1000));
        r.chipTemp = maybe(TempRangeDto{pick(3) * 10, 0});
        r.boardTemp = maybe(TempRangeDto{pick(3) * 10, pick(2)});
        std::vector<FanDto> fans;
        for (int f = pick(3); f > 0; --f) fans.emplace_back(pick(3) * 1000);
        r.fanSpeed = maybe(fans);
        std::vector<MinerPool> pools;
        for (int p = pick(4); p > 0; --p) pools.push_back({texts[pick(texts.size())], texts[pick(texts.size())], {}});
        r.pools = maybe(pools);
        std::vector<ChainStateEnum> chains;
        // pick(3) casts to chain states 0 to 2, so chains can begin with state 0.
        for (int c = pick(4); c > 0; --c) chains.push_back(static_cast<ChainStateEnum>(pick(3)));
        r.chainState = maybe(chains);
        r.minerStatus = maybe(static_cast<MinerStateEnum>(pick(8)));
        r.minerPreset = maybe(presets[pick(presets.size())]);
        r.topPreset = maybe(presets[pick(presets.size())]);
        r.hotelFee = maybe(MinerHotelFee{texts[pick(texts.size())], texts[pick(texts.size())],
                                         pick(6) == 0 ? std::numeric_limits<double>::quiet_NaN() : pick(3) * 0.5,
                                         pick(2) == 0});
        miners.push_back(m);
    }
    return miners;
}

// A comparator with a readable name for the trace.
struct Named {
    std::string name;
    MinerComparator comparator;
};

// Starts with the four address and lock-state comparators, then adds an ascending and a descending
// comparator for each field of allMinerFields.
std::vector<Named> tableComparators() {
    using Mixin = BaseMinerComparatorsMixin;
    std::vector<Named> all{{"ip asc", &Mixin::ipAscComparator},
                           {"ip desc", &Mixin::ipDescComparator},
                           {"lock state asc", &Mixin::lockStateAscComparator},
                           {"lock state desc", &Mixin::lockStateDescComparator}};
    for (MinerFieldEnum field : allMinerFields()) {
        for (ComparatorTypeEnum type : {ComparatorTypeEnum::asc, ComparatorTypeEnum::desc}) {
            all.push_back({getStringValue(field).toStdString() + (type == ComparatorTypeEnum::asc ? " asc" : " desc"),
                           Mixin::comparator(field, type)});
        }
    }
    return all;
}

// The order the comparators themselves give on the live miners, with ties by
// address (descending for the two address-descending comparators).
std::vector<std::uint32_t> byComparator(const std::vector<std::shared_ptr<Miner>>& miners, MinerComparator less) {
    std::vector<std::uint32_t> order(miners.size());
    std::iota(order.begin(), order.end(), 0u);
    // Only these two comparators break ties by descending address; every other comparator, a
    // descending column included, breaks ties ascending.
    const bool descending = less == &BaseMinerComparatorsMixin::ipDescComparator ||
                            less == &BaseMinerComparatorsMixin::lockStateDescComparator;
    // A tie is neither a < b nor b < a, and it is then settled by the sign of compareAddressAsc.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (less(*miners[a], *miners[b])) return true;
        if (less(*miners[b], *miners[a])) return false;
        const int address = BaseMinerComparatorsMixin::compareAddressAsc(*miners[a], *miners[b]);
        return descending ? address > 0 : address < 0;
    });
    return order;
}

// The sort keys taken once per copy order every fleet exactly as the
// table's comparators order the live miners, for every column both ways.
TEST(MinersOrderTest, SortKeysOrderEveryFleetAsTheComparatorsDo) {
    // Fixed seed, so a failing fleet can be reproduced.
    std::mt19937 random(4102);
    const auto comparators = tableComparators();
    // Every table comparator must have sort keys, or the key path would go untested.
    for (const auto& named : comparators) EXPECT_TRUE(MinersOrder::hasSortKeys(named.comparator)) << named.name;
    for (int fleet = 0; fleet < 30; ++fleet) {
        const auto miners = randomFleet(random, 60);
        // One snapshot per fleet serves every comparator.
        const MinersSnapshot copies(miners);
        for (const auto& named : comparators) {
            SCOPED_TRACE(named.name + ", fleet " + std::to_string(fleet));
            EXPECT_EQ(MinersOrder::sorted(copies, named.comparator), byComparator(miners, named.comparator));
        }
    }
}

// Compares only models, as std::optional orders them, with an absent model first; ties are left to
// the address tie-break.
bool byModelThenAddress(const Miner& a, const Miner& b) { return a.model() < b.model(); }

// Any other comparator is called on the copies, ties by address.
TEST(MinersOrderTest, AnotherComparatorSortsTheCopiesThemselves) {
    std::mt19937 random(1);
    const auto miners = randomFleet(random, 40);
    const MinersSnapshot copies(miners);
    // Not one of the table's comparators, so it has no sort keys and sorted must call it on the
    // copies.
    EXPECT_FALSE(MinersOrder::hasSortKeys(&byModelThenAddress));
    EXPECT_EQ(MinersOrder::sorted(copies, &byModelThenAddress), byComparator(miners, &byModelThenAddress));
}

// A copy holds the source's address code as it is, and its readings.
TEST(MinersOrderTest, ACopyKeepsTheAddressCodeAndTheReadingsOfItsMiner) {
    auto source = FakeMiner::create(QStringLiteral("10.1.2.3:8080"), MinerTypeEnum::avalon);
    source->readings.model = QStringLiteral("A1246");
    source->readings.pools = std::vector<MinerPool>{{QStringLiteral("u"), QStringLiteral("w"), QStringLiteral("p")}};
    source->failedUpdates = 3;
    // Built straight from the live miner rather than through copyOf.
    const OrderableMiner copy(*source);
    EXPECT_EQ(copy.ip(), source->ip());
    EXPECT_EQ(copy.ipCode(), source->ipCode());
    EXPECT_EQ(copy.type(), MinerTypeEnum::avalon);
    EXPECT_EQ(copy.failedUpdates, 3);
    EXPECT_EQ(copy.readings().model, source->readings.model);
    EXPECT_EQ(copy.readings().pools, source->readings.pools);
    // Two copies of one source differ in no field, so the mask is zero.
    EXPECT_EQ(copy.fieldsDifferingFrom(OrderableMiner(*source)), 0u);
}

}  // namespace miners_order_test
