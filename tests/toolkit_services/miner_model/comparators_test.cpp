/*
 * Tests the field comparators of BaseMinerComparatorsMixin against FakeMiner readings. orderCases
 * lists, for each table field, groups of reading setters in ascending rank. The first test applies
 * each setter to a fresh miner and checks every ordered pair against the boolean and three-way
 * comparators in both directions, and against the field description's compareTo. Further tests
 * check that the comparators() map follows allMinerFields, check the address and lock-state
 * comparators, and sort many random, partly empty miners to show that each comparator is a strict
 * weak order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "tests/support/fake_miner.h"
#include "toolkit_services/models/miners/base/base_miner_comparators_mixin.h"
#include "toolkit_services/models/miners/base/miner_fields_description_mixin.h"

namespace {

using R = FakeMiner::Readings;
using Setter = std::function<void(R&)>;

// Reduces a three-way result of any size to -1, 0 or 1, because comparators only promise the sign;
// for example, -7 gives (0) - (1) = -1.
int sign(int v) { return (v > 0) - (v < 0); }

// Lets a lambda assign a braced list to chainState; chains({}) sets an empty list, which differs
// from leaving the reading unset.
std::vector<ChainStateEnum> chains(std::initializer_list<ChainStateEnum> states) { return states; }

// The index of a group in groups is its rank, so entries of group 0 sort before those of group 1,
// and so on.
struct OrderCase {
    MinerFieldEnum field;
    // Groups of readings in ascending order; entries of one group compare equal.
    std::vector<std::vector<Setter>> groups;
};

// Each setter runs on a freshly created miner, so a setter that does nothing stands for a miner
// with no reading. Where that setter sits shows where a missing value sorts: first for most
// fields, last for model, platform, pool1worker and hotelFeeEnabled, and between two filled groups
// for boardTemp and pool2ulr.
std::vector<OrderCase> orderCases() {
    using C = ChainStateEnum;
    // NaN rates fill the last hashrate group with or without a unit, so NaN must sort above every
    // finite rate and tie with other NaN values; hotelFeePercent uses NaN the same way.
    const double nan = std::nan("");
    // The inner lambda holds its own copy of p, so each setter keeps its pool list after the
    // helper returns.
    auto pools = [](std::vector<MinerPool> p) { return [p](R& r) { r.pools = p; }; };
    // Only the percent varies, with url, worker and the enabled flag fixed, so the hotelFeePercent
    // order rests on the percent alone.
    auto fee = [](double percent) { return [percent](R& r) { r.hotelFee = MinerHotelFee{"u", "w", percent, true}; }; };
    return {
        {MinerFieldEnum::lockState, {{[](R& r) { r.unlocked = false; }}, {[](R& r) { r.unlocked = true; }}}},
        {MinerFieldEnum::model,
         {{[](R& r) { r.model = QStringLiteral("A1"); }},
          {[](R& r) { r.model = QStringLiteral("S19"); }},
          {[](R& r) { r.model = QStringLiteral("a1"); }},
          {[](R&) {}}}},  // "no data" by its letters
        {MinerFieldEnum::uptime,
         {{[](R&) {}, [](R& r) { r.uptime = std::chrono::seconds(0); }},
          {[](R& r) { r.uptime = std::chrono::seconds(5); }},
          {[](R& r) { r.uptime = std::chrono::seconds(86400); }}}},
        {MinerFieldEnum::hashrate,
         {{[](R&) {}, [](R& r) { r.hashrate = 0; r.hashrateMeasure = HrMeasureEnum::pHs; }},
          {[](R& r) { r.hashrate = 95; r.hashrateMeasure = HrMeasureEnum::gHs; },
           [](R& r) { r.hashrate = 95; r.hashrateMeasure = HrMeasureEnum::gSols; }},
          // A missing unit sorts as the TH/s that the cell shows.
          {[](R& r) { r.hashrate = 95; }, [](R& r) { r.hashrate = 95; r.hashrateMeasure = HrMeasureEnum::tHs; }},
          {[](R& r) { r.hashrate = 900; r.hashrateMeasure = HrMeasureEnum::tHs; },
           [](R& r) { r.hashrate = 900000; r.hashrateMeasure = HrMeasureEnum::gHs; }},
          {[](R& r) { r.hashrate = 1.5; r.hashrateMeasure = HrMeasureEnum::pHs; }},
          {[](R& r) { r.hashrate = 95.0; r.hashrateMeasure = HrMeasureEnum::pHs; },
           [](R& r) { r.hashrate = 95000; r.hashrateMeasure = HrMeasureEnum::tHs; },
           [](R& r) { r.hashrate = 95; r.hashrateMeasure = HrMeasureEnum::pSols; }},
          {[nan](R& r) { r.hashrate = nan; r.hashrateMeasure = HrMeasureEnum::tHs; }, [nan](R& r) { r.hashrate = nan; }}}},
        {MinerFieldEnum::minerPreset,
         {{[](R&) {}},
          {[](R& r) { r.minerPreset = QStringLiteral("abc"); }, [](R& r) { r.minerPreset = QStringLiteral("0"); },
           [](R& r) { r.minerPreset = QStringLiteral("NaN"); }, [](R& r) { r.minerPreset = QString(); }},
          {[](R& r) { r.minerPreset = QStringLiteral("2.5"); }},
          {[](R& r) { r.minerPreset = QStringLiteral("1200"); }, [](R& r) { r.minerPreset = QStringLiteral("1.2e3"); }}}},
        {MinerFieldEnum::topPreset,
         {{[](R&) {}}, {[](R& r) { r.topPreset = QStringLiteral("x"); }}, {[](R& r) { r.topPreset = QStringLiteral("900"); }}}},
        {MinerFieldEnum::minerStatus,
         {{[](R&) {}},
          {[](R& r) { r.minerStatus = MinerStateEnum::mining; }},
          {[](R& r) { r.minerStatus = MinerStateEnum::autoTuning; }},
          {[](R& r) { r.minerStatus = MinerStateEnum::failure; }}}},
        {MinerFieldEnum::chainState,
         {{[](R&) {}},
          {[](R& r) { r.chainState = chains({}); }, [](R& r) { r.chainState = chains({C::initializing}); },
           [](R& r) { r.chainState = chains({C::initializing, C::initializing}); }},
          {[](R& r) { r.chainState = chains({C::mining}); },
           [](R& r) { r.chainState = chains({C::initializing, C::mining}); }},
          {[](R& r) { r.chainState = chains({C::unknown}); }},
          {[](R& r) { r.chainState = chains({C::mining, C::mining}); }},
          {[](R& r) { r.chainState = chains({C::mining, C::failure}); }},
          {[](R& r) { r.chainState = chains({C::mining, C::stopped, C::mining}); }},
          // More chains than a 64-bit key holds.
          {[](R& r) { r.chainState = std::vector<ChainStateEnum>(25, C::unknown); }},
          {[](R& r) { r.chainState = std::vector<ChainStateEnum>(26, C::mining); }},
          {[](R& r) {
              // Twenty-six chains that differ only in the last one still need distinct ranks:
              // ending in stopped must sort above all mining.
              auto many = std::vector<ChainStateEnum>(26, C::mining);
              many.back() = C::stopped;
              r.chainState = many;
          }}}},
        {MinerFieldEnum::platform,
         {{[](R& r) { r.platform = QString(); }}, {[](R& r) { r.platform = QStringLiteral("aml"); }},
          {[](R&) {}}}},
        {MinerFieldEnum::power,
         {{[](R&) {}},
          {[](R& r) { r.power = -5; }},
          {[](R& r) { r.power = 0; }},
          {[](R& r) { r.power = 50; }},
          {[](R& r) { r.power = std::numeric_limits<int64_t>::max(); }}}},
        {MinerFieldEnum::chipTemp,
         {{[](R&) {}, [](R& r) { r.chipTemp = TempRangeDto{0, -4}; }},
          {[](R& r) { r.chipTemp = TempRangeDto{50, 10}; }, [](R& r) { r.chipTemp = TempRangeDto{50, 49}; }},
          {[](R& r) { r.chipTemp = TempRangeDto{71, 45}; }}}},
        {MinerFieldEnum::boardTemp,
         {{[](R& r) { r.boardTemp = TempRangeDto{-3, -9}; }}, {[](R&) {}}, {[](R& r) { r.boardTemp = TempRangeDto{40, 30}; }}}},
        {MinerFieldEnum::fanSpeed,
         {{[](R&) {}, [](R& r) { r.fanSpeed = std::vector<FanDto>{}; }, [](R& r) { r.fanSpeed = std::vector<FanDto>{FanDto(0)}; }},
          {[](R& r) { r.fanSpeed = std::vector<FanDto>{FanDto(3000), FanDto(3120)}; },
           [](R& r) { r.fanSpeed = std::vector<FanDto>{FanDto(3120)}; }},
          {[](R& r) { r.fanSpeed = std::vector<FanDto>{FanDto(5000), FanDto(100)}; }}}},
        {MinerFieldEnum::pool2ulr,
         {{pools({{"x", "", ""}, {"alpha", "", ""}})},
          {pools({}), pools({{"zulu", "", ""}}), [](R&) {}},  // "no data"
          {pools({{"a", "", ""}, {"stratum://b", "", ""}})}}},
        {MinerFieldEnum::pool1worker, {{pools({{"u", "a", ""}})}, {pools({{"u", "b", ""}})}, {[](R&) {}}}},
        {MinerFieldEnum::hotelFeeEnabled,
         {{[](R& r) { r.hotelFee = MinerHotelFee{"u", "w", 1, false}; }},
          {[](R& r) { r.hotelFee = MinerHotelFee{"u", "w", 1, true}; }},
          {[](R&) {}}}},
        {MinerFieldEnum::hotelFeePercent,
         {{[](R&) {}, fee(0)}, {fee(1.5)}, {fee(2)}, {fee(std::nan(""))}}},
    };
}

// Every pair of entries is checked, including an entry against itself. The expected value is the
// sign of the group difference; for example, entries from groups 1 and 3 give -1, so ascCmp is
// negative, descCmp positive, asc true and desc false.
TEST(ComparatorsTest, FieldOrdersAscendingAndDescending) {
    for (const auto& c : orderCases()) {
        SCOPED_TRACE(getStringValue(c.field).toStdString());
        std::vector<std::pair<size_t, std::shared_ptr<FakeMiner>>> miners;
        for (size_t g = 0; g < c.groups.size(); ++g) {
            for (const auto& set : c.groups[g]) {
                // All miners share one address, so only the field under test can separate them.
                auto miner = FakeMiner::create(QStringLiteral("127.0.0.1"));
                set(miner->readings);
                miners.emplace_back(g, miner);
            }
        }
        // comparator gives a boolean "less" for std::sort; threeWayComparator gives an int whose
        // sign alone is checked.
        const auto asc = BaseMinerComparatorsMixin::comparator(c.field, ComparatorTypeEnum::asc);
        const auto desc = BaseMinerComparatorsMixin::comparator(c.field, ComparatorTypeEnum::desc);
        const auto ascCmp = BaseMinerComparatorsMixin::threeWayComparator(c.field, ComparatorTypeEnum::asc);
        const auto descCmp = BaseMinerComparatorsMixin::threeWayComparator(c.field, ComparatorTypeEnum::desc);
        for (size_t i = 0; i < miners.size(); ++i) {
            for (size_t j = 0; j < miners.size(); ++j) {
                const auto& [gi, a] = miners[i];
                const auto& [gj, b] = miners[j];
                SCOPED_TRACE(testing::Message() << "entry " << i << " vs entry " << j);
                const int expected = gi < gj ? -1 : (gi > gj ? 1 : 0);
                EXPECT_EQ(sign(ascCmp(*a, *b)), expected);
                EXPECT_EQ(sign(descCmp(*a, *b)), -expected);
                // A description's compareTo must agree with the ascending three-way comparator.
                EXPECT_EQ(sign((*a)[c.field].compareTo(*b)), expected);
                EXPECT_EQ(asc(*a, *b), expected < 0);
                // desc(a, b) is true exactly when a ranks above b, so entries of one group are
                // never "less" in either direction.
                EXPECT_EQ(desc(*a, *b), expected > 0);
            }
        }
    }
}

// Iterating the map must yield fields in allMinerFields order. Each field holds exactly an asc and
// a desc entry, equal to what comparator(field, type) returns.
TEST(ComparatorsTest, ComparatorsMapCoversEveryFieldInOrder) {
    const auto& map = BaseMinerComparatorsMixin::comparators();
    // Stops before the loop if the sizes differ, since the loop indexes allMinerFields() once per
    // map entry.
    ASSERT_EQ(map.size(), static_cast<size_t>(kMinerFieldCount));
    size_t i = 0;
    for (const auto& [field, byType] : map) {
        EXPECT_EQ(field, allMinerFields()[i++]);
        ASSERT_EQ(byType.size(), 2u);
        EXPECT_EQ(byType.at(ComparatorTypeEnum::asc), BaseMinerComparatorsMixin::comparator(field, ComparatorTypeEnum::asc));
        EXPECT_EQ(byType.at(ComparatorTypeEnum::desc), BaseMinerComparatorsMixin::comparator(field, ComparatorTypeEnum::desc));
    }
}

// Takes the vector by value so the caller's order is untouched, sorts with less, and returns the
// addresses in sorted order.
std::vector<QString> sortedIps(std::vector<std::shared_ptr<FakeMiner>> miners, MinerComparator less) {
    std::sort(miners.begin(), miners.end(), [less](const auto& a, const auto& b) { return less(*a, *b); });
    std::vector<QString> ips;
    for (const auto& m : miners) ips.push_back(m->ip());
    return ips;
}

// Two locked and two unlocked miners. Their last octets 1, 2, 3 and 10 sort differently as numbers
// and as text, which separates the numeric address order from the text order.
TEST(ComparatorsTest, AddressAndLockStateComparators) {
    auto make = [](const char* ip, bool unlocked) {
        auto m = FakeMiner::create(QString::fromLatin1(ip));
        m->readings.unlocked = unlocked;
        return m;
    };
    const std::vector<std::shared_ptr<FakeMiner>> miners = {
        make("127.0.0.3", false), make("127.0.0.1", true), make("127.0.0.2", false), make("127.0.0.10", true)};
    using M = BaseMinerComparatorsMixin;
    using V = std::vector<QString>;
    // Locked (false) sorts before unlocked, and ties within a lock state fall back to address
    // order in the same direction. std::sort is not stable, so only that tie-break fixes the
    // expected sequence.
    EXPECT_EQ(sortedIps(miners, M::lockStateAscComparator), (V{"127.0.0.2", "127.0.0.3", "127.0.0.1", "127.0.0.10"}));
    EXPECT_EQ(sortedIps(miners, M::lockStateDescComparator), (V{"127.0.0.10", "127.0.0.1", "127.0.0.3", "127.0.0.2"}));
    EXPECT_EQ(sortedIps(miners, M::ipAscComparator), (V{"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.10"}));
    EXPECT_EQ(sortedIps(miners, M::ipDescComparator), (V{"127.0.0.10", "127.0.0.3", "127.0.0.2", "127.0.0.1"}));
    // The IP field of the table itself sorts by text.
    EXPECT_EQ(sortedIps(miners, M::comparator(MinerFieldEnum::ip, ComparatorTypeEnum::asc)),
              (V{"127.0.0.1", "127.0.0.10", "127.0.0.2", "127.0.0.3"}));

    // Codes whose difference does not fit 32 bits, and a port that does not count.
    const auto low = FakeMiner::create("10.0.0.1");
    const auto high = FakeMiner::create("200.0.0.1");
    const auto top = FakeMiner::create("255.255.255.255");
    const auto lowWithPort = FakeMiner::create("10.0.0.1:4029");
    EXPECT_TRUE(M::ipAscComparator(*low, *high));
    EXPECT_FALSE(M::ipAscComparator(*high, *low));
    EXPECT_TRUE(M::ipAscComparator(*low, *top));
    EXPECT_TRUE(M::ipDescComparator(*top, *low));
    // The ":4029" suffix is ignored, so the address with a port ties with the bare one.
    EXPECT_EQ(M::compareIpAsc(*low, *lowWithPort), 0);
    EXPECT_LT(M::compareIpAsc(*low, *top), 0);
    EXPECT_GT(M::compareIpDesc(*low, *top), 0);
    // Lock state outranks address: the unlocked .1 sorts above the locked .9 even though .1 < .9
    // numerically.
    EXPECT_GT(M::compareLockStateAsc(*make("127.0.0.1", true), *make("127.0.0.9", false)), 0);
    EXPECT_LT(M::compareLockStateDesc(*make("127.0.0.1", true), *make("127.0.0.9", false)), 0);
}

// Many miners with random, often missing readings: every comparator must be a strict weak
// order, or std::sort may read out of bounds (AddressSanitizer catches it).
std::vector<std::shared_ptr<FakeMiner>> randomMiners(size_t count) {
    // A fixed seed makes every run build the same miners, so a failing sort can be reproduced.
    std::mt19937 rng(20240601);
    // chance(p) is true for roughly p percent of draws; pick(n) returns a value in [0, n).
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // The pool mixes empty, numeric-looking and plain words, so preset parsing and text orders
    // meet both kinds, and many values repeat.
    const char* words[] = {"", "aml", "Alpha", "no data", "zeta", "1200", "abc", "NaN", "-3", "1e3"};
    auto word = [&] { return QString::fromLatin1(words[pick(static_cast<int>(std::size(words)))]); };

    std::vector<std::shared_ptr<FakeMiner>> miners;
    for (size_t i = 0; i < count; ++i) {
        // The middle octets only take 0 to 2, which raises the number of close and repeated
        // addresses and so of ties.
        auto m = FakeMiner::create(QStringLiteral("%1.%2.%3.%4").arg(pick(256)).arg(pick(3)).arg(pick(3)).arg(pick(256)));
        auto& r = m->readings;
        r.unlocked = chance(50);
        if (chance(60)) r.model = word();
        if (chance(60)) r.uptime = std::chrono::seconds(pick(5));
        // When set, a rate is NaN about 5% of the time, otherwise infinity about 5% of the time,
        // otherwise a multiple of 0.5 from 0 to 999.5.
        if (chance(60)) r.hashrate = chance(5) ? std::nan("") : (chance(5) ? INFINITY : pick(2000) / 2.0);
        // The unit is drawn independently of the rate, so a unit can appear without a value and a
        // value without a unit.
        if (chance(60)) r.hashrateMeasure = static_cast<HrMeasureEnum>(pick(kHrMeasureCount));
        if (chance(60)) r.platform = word();
        if (chance(60)) r.installType = word();
        if (chance(60)) r.firmware = word();
        if (chance(30)) r.power = pick(4);
        if (chance(50)) r.chipTemp = TempRangeDto{pick(4), 0};
        if (chance(50)) r.boardTemp = TempRangeDto{pick(4), 0};
        if (chance(60)) {
            std::vector<FanDto> fans;
            for (int f = pick(4); f > 0; --f) fans.emplace_back(pick(3) * 1000);
            r.fanSpeed = fans;
        }
        if (chance(60)) {
            std::vector<MinerPool> pools;
            for (int p = pick(4); p > 0; --p) pools.push_back({word(), word(), word()});
            r.pools = pools;
        }
        if (chance(60)) {
            std::vector<ChainStateEnum> states;
            // About one list in ten gets 20 to 29 chains, reaching the long lists of the 25- and
            // 26-chain cases above; the rest get 0 to 3.
            for (int s = chance(10) ? 20 + pick(10) : pick(4); s > 0; --s) {
                states.push_back(static_cast<ChainStateEnum>(pick(kChainStateCount)));
            }
            r.chainState = states;
        }
        if (chance(60)) r.minerStatus = static_cast<MinerStateEnum>(pick(kMinerStateCount));
        if (chance(60)) r.minerPreset = word();
        if (chance(60)) r.topPreset = word();
        // The percent is NaN about 5% of the time; url, worker and the flag are random as well.
        if (chance(50)) r.hotelFee = MinerHotelFee{word(), word(), chance(5) ? std::nan("") : pick(3) * 0.5, chance(50)};
        miners.push_back(m);
    }
    return miners;
}

// Sorts pointers instead of miners, then checks the result with the same comparator. Each ASSERT
// stops at the first broken pair.
void expectSafeSort(const std::vector<std::shared_ptr<FakeMiner>>& miners, const std::string& name,
                    MinerComparator less) {
    SCOPED_TRACE(name);
    std::vector<const Miner*> order;
    for (const auto& m : miners) order.push_back(m.get());
    // Adapts the reference-taking comparator to the pointer elements being sorted.
    auto byLess = [less](const Miner* a, const Miner* b) { return less(*a, *b); };
    std::sort(order.begin(), order.end(), byLess);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), byLess));
    // Irreflexive, and a later neighbour never sorts before an earlier one.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        ASSERT_FALSE(less(*order[i], *order[i]));
        ASSERT_FALSE(less(*order[i + 1], *order[i]));
    }
}

TEST(ComparatorsTest, SortingManyMinersWithMissingReadingsIsSafe) {
    // Every comparator with an order of its own on many miners; plain text orders on fewer
    // (a text order is total by construction, and those readings are costly to copy).
    const auto many = randomMiners(2000);
    // The first 500 of the same random miners, for the text-ordered fields.
    const std::vector<std::shared_ptr<FakeMiner>> few(many.begin(), many.begin() + 500);
    using M = BaseMinerComparatorsMixin;
    expectSafeSort(many, "ip asc", M::ipAscComparator);
    expectSafeSort(many, "ip desc", M::ipDescComparator);
    expectSafeSort(many, "lock asc", M::lockStateAscComparator);
    expectSafeSort(many, "lock desc", M::lockStateDescComparator);
    for (const auto& [field, byType] : M::comparators()) {
        const std::string label = getStringValue(field).toStdString();
        // hasOwnOrder selects the large set; the other fields sort by text, as the comment above
        // explains.
        const auto& miners = MinerFieldsDescriptionMixin::hasOwnOrder(field) ? many : few;
        expectSafeSort(miners, label + " asc", byType.at(ComparatorTypeEnum::asc));
        expectSafeSort(miners, label + " desc", byType.at(ComparatorTypeEnum::desc));
    }
}

}  // namespace
