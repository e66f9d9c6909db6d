/*
 * Tests of MinersCubit, the holder that copies the miners service's list into OrderableMiner
 * copies, sorts them with the current comparator on a background job and publishes a
 * MinersCubitState. Tests feed lists with setMinersList, change the order with setComparator and
 * read the published states through a Recorder. Comparators that spin on a global flag hold a sort
 * part-way, so a later update or the holder's destruction can overtake it. ReadCountingMiner
 * counts model reads to show how many copies were taken.
 */
#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "tests/support/fake_miner.h"
#include "tests/toolkit/bloc/bloc_test_support.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/orderable_miner.h"

namespace {

using namespace bloc_test;
using namespace std::chrono_literals;

// Addresses in list order, so published orders compare as readable strings.
std::vector<QString> ipsOf(const std::vector<std::shared_ptr<Miner>>& miners) {
    std::vector<QString> ips;
    for (const auto& m : miners) ips.push_back(m->ip());
    return ips;
}

// Readings vary with index through small modular formulas, so neighbouring miners differ in most
// columns while some values repeat, giving every sort both distinct values and ties. For example,
// index 1 gives a quorrel that is locked, model "S19 model 2" and hashrate 100 + 37 % 11 = 104 in
// tHs.
std::shared_ptr<FakeMiner> miner(const char* ip, int index) {
    auto m = FakeMiner::create(QString::fromLatin1(ip), index % 2 ? MinerTypeEnum::quorrel : MinerTypeEnum::avalon);
    auto& r = m->readings;
    r.unlocked = index % 2 == 0;
    r.model = QStringLiteral("S19 model %1").arg((index * 7) % 5);
    r.host = QStringLiteral("host-%1").arg((index * 3) % 4);
    r.uptime = std::chrono::seconds((index * 97) % 13);
    r.hashrate = 100.0 + (index * 37) % 11;
    r.hashrateMeasure = index % 3 ? HrMeasureEnum::tHs : HrMeasureEnum::gHs;
    r.platform = index % 2 ? QStringLiteral("xil") : QStringLiteral("aml");
    r.installType = index % 3 ? QStringLiteral("nand") : QStringLiteral("sd");
    r.firmware = QStringLiteral("1.%1").arg((index * 5) % 7);
    r.power = 3000 + (index * 11) % 9;
    r.chipTemp = TempRangeDto{70 + (index * 3) % 5, 60};
    r.boardTemp = TempRangeDto{60, 40 + (index * 5) % 6};
    r.fanSpeed = std::vector<FanDto>{FanDto(4000 + (index * 13) % 7)};
    r.pools = std::vector<MinerPool>{{QStringLiteral("stratum://p%1").arg(index % 4), QStringLiteral("w%1").arg(index % 3), {}},
                                     {QStringLiteral("stratum://q%1").arg(index % 2), QStringLiteral("v%1").arg(index % 5), {}}};
    r.chainState = std::vector<ChainStateEnum>{index % 2 ? ChainStateEnum::mining : ChainStateEnum::stopped};
    r.minerStatus = index % 3 ? MinerStateEnum::mining : MinerStateEnum::initializing;
    r.minerPreset = QStringLiteral("preset %1").arg(index % 4);
    r.hotelFee = MinerHotelFee{QStringLiteral("fee%1").arg(index % 3), QStringLiteral("fw%1").arg(index % 2),
                               static_cast<double>(index % 4), index % 2 == 0};
    r.topPreset = QStringLiteral("top %1").arg((index * 3) % 5);
    return m;
}

// Indices run 0, 1, 2 in the order of ips, so the same address list always yields the same
// readings.
std::vector<std::shared_ptr<Miner>> fleet(const std::vector<const char*>& ips) {
    std::vector<std::shared_ptr<Miner>> miners;
    int i = 0;
    for (const char* ip : ips) miners.push_back(miner(ip, i++));
    return miners;
}

// Holds the sorting of miners of 10.9.x.x until released.
std::atomic<bool> gGateOpen{true};
// Number of comparator calls now parked at the gate; tests spin until it is positive to know a
// sort has started and is held.
std::atomic<int> gWaiting{0};
// Parks only when the first argument's address begins with 10.9., so lists of other addresses sort
// freely even while the gate is shut; once released it orders by ascending address.
bool gatedIpAsc(const Miner& a, const Miner& b) {
    if (a.ip().startsWith(QStringLiteral("10.9."))) {
        ++gWaiting;
        while (!gGateOpen.load()) std::this_thread::yield();
        --gWaiting;
    }
    return BaseMinerComparatorsMixin::ipAscComparator(a, b);
}

// Counts the reads of its model: a sort's copy reads it once.
class ReadCountingMiner : public FakeMiner {
public:
    using FakeMiner::FakeMiner;
    std::optional<QString> model() const override {
        ++modelReads;
        return FakeMiner::model();
    }
    // Mutable so the const model() can increment it, and atomic since the increment may run on a
    // job thread.
    mutable std::atomic<int> modelReads{0};
};

bool throwingComparator(const Miner&, const Miner&) { throw std::runtime_error("cannot compare"); }

class MinersCubitTest : public StoreFixture {
protected:
    // Reopens the gate before the base TearDown, or a sort still parked in gatedIpAsc would never
    // finish and waitForAll would never return.
    void TearDown() override {
        gGateOpen = true;
        StoreFixture::TearDown();
    }
    MinersCubit cubit;
    // Declared after cubit, so it subscribes to a constructed holder and is destroyed before it.
    Recorder<MinersCubitState> recorder{cubit};
};

TEST_F(MinersCubitTest, TheMapOfTheMinersServiceIsPublishedSortedWithTheLiveMiners) {
    auto miners = fleet({"10.0.0.20", "10.0.0.3", "10.0.1.1", "10.0.0.100"});
    MinersCubit::MinersMap map;
    for (const auto& m : miners) map.insert({m->ip(), m});
    cubit.setMinersList(map);
    // Publication is asynchronous, so the test waits for the first state instead of reading it at
    // once.
    ASSERT_TRUE(recorder.waitFor(1));
    const auto& published = recorder.states[0];
    EXPECT_EQ(ipsOf(published.miners), (std::vector<QString>{QStringLiteral("10.0.0.3"), QStringLiteral("10.0.0.20"),
                                                            QStringLiteral("10.0.0.100"), QStringLiteral("10.0.1.1")}));
    for (const auto& m : published.miners) {
        EXPECT_NE(std::find(miners.begin(), miners.end(), m), miners.end()) << "not a live miner";
    }
    // No comparator was set, so the published default is ascending address.
    EXPECT_EQ(published.comparator, &BaseMinerComparatorsMixin::ipAscComparator);

    const MinerComparator byHashrate = BaseMinerComparatorsMixin::comparator(MinerFieldEnum::hashrate, ComparatorTypeEnum::desc);
    cubit.setComparator(byHashrate);
    ASSERT_TRUE(recorder.waitFor(2));
    auto expected = miners;
    // The expected order is the live miners sorted directly by the same comparator, which the
    // holder's sort of copies must reproduce.
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) { return byHashrate(*a, *b); });
    // Compares pointers, so the published entries must be the live miner objects themselves, not
    // their copies.
    EXPECT_EQ(cubit.state().miners, expected);
    EXPECT_EQ(cubit.state().comparator, byHashrate);
}

TEST_F(MinersCubitTest, CopiesSortExactlyAsTheLiveMinersForEveryColumn) {
    const auto miners = fleet({"10.0.0.7", "10.0.0.1", "10.0.0.5", "10.0.0.2", "10.0.0.9", "10.0.0.4", "10.0.0.8"});
    std::vector<std::unique_ptr<OrderableMiner>> copies;
    for (const auto& m : miners) copies.push_back(OrderableMiner::copyOf(*m));
    for (size_t i = 0; i < miners.size(); ++i) {
        // Identity fields, address code and type, are carried over to each copy.
        EXPECT_EQ(copies[i]->ipCode(), miners[i]->ipCode());
        EXPECT_EQ(copies[i]->type(), miners[i]->type());
    }
    for (MinerFieldEnum field : allMinerFields()) {
        for (ComparatorTypeEnum type : {ComparatorTypeEnum::asc, ComparatorTypeEnum::desc}) {
            SCOPED_TRACE(getStringValue(field).toStdString() + (type == ComparatorTypeEnum::asc ? " asc" : " desc"));
            const MinerComparator less = BaseMinerComparatorsMixin::comparator(field, type);
            // Index permutations are sorted instead of objects, so the live order and the copied
            // order compare directly as positions.
            std::vector<size_t> live(miners.size());
            std::vector<size_t> copied(miners.size());
            for (size_t i = 0; i < live.size(); ++i) live[i] = copied[i] = i;
            std::stable_sort(live.begin(), live.end(), [&](size_t a, size_t b) { return less(*miners[a], *miners[b]); });
            std::stable_sort(copied.begin(), copied.end(), [&](size_t a, size_t b) { return less(*copies[a], *copies[b]); });
            EXPECT_EQ(copied, live);
            for (size_t i = 0; i < miners.size(); ++i) {
                // Display text must match too, so a copy shows the same cell values as its source.
                EXPECT_EQ(copies[i]->description(field).displayValue(), miners[i]->description(field).displayValue());
            }
        }
    }
}

// Miners that a column ranks equal keep one order, whatever order the miners
// service hands them in: by address, the port included, ascending (descending
// for the two address-descending orders).
TEST_F(MinersCubitTest, MinersRankedEqualKeepOneOrderByAddressAcrossUpdates) {
    const std::vector<const char*> ips{"10.0.0.10", "10.0.0.9:4029", "10.0.0.9", "10.0.0.2:8080", "10.0.0.9:80"};
    // Every miner gets the same type, model and hashrate, so the columns under test rank all five
    // equal and only the tie-break decides.
    auto alike = [](const char* ip) {
        auto m = FakeMiner::create(QString::fromLatin1(ip), MinerTypeEnum::quorrel);
        m->readings.model = QStringLiteral("S19");
        m->readings.hashrate = 95.0;
        m->readings.hashrateMeasure = HrMeasureEnum::tHs;
        return m;
    };
    std::vector<std::shared_ptr<Miner>> miners;
    for (const char* ip : ips) miners.push_back(alike(ip));
    const std::vector<QString> ascending{QStringLiteral("10.0.0.2:8080"), QStringLiteral("10.0.0.9"),
                                         QStringLiteral("10.0.0.9:80"), QStringLiteral("10.0.0.9:4029"),
                                         QStringLiteral("10.0.0.10")};
    const std::vector<QString> descending(ascending.rbegin(), ascending.rend());
    struct Case {
        const char* name;
        MinerComparator comparator;
        const std::vector<QString>& order;
    };
    auto field = [](MinerFieldEnum f, ComparatorTypeEnum type) {
        return BaseMinerComparatorsMixin::comparator(f, type);
    };
    // Model desc still expects ascending, because reversing a column does not reverse its
    // tie-break. Only the address and lock-state descending comparators order ties by descending
    // address.
    const std::vector<Case> cases{
        {"Model asc", field(MinerFieldEnum::model, ComparatorTypeEnum::asc), ascending},
        {"Model desc", field(MinerFieldEnum::model, ComparatorTypeEnum::desc), ascending},
        {"Hashrate desc", field(MinerFieldEnum::hashrate, ComparatorTypeEnum::desc), ascending},
        {"IP asc", &BaseMinerComparatorsMixin::ipAscComparator, ascending},
        {"IP desc", &BaseMinerComparatorsMixin::ipDescComparator, descending},
        {"Lock state asc", &BaseMinerComparatorsMixin::lockStateAscComparator, ascending},
        {"Lock state desc", &BaseMinerComparatorsMixin::lockStateDescComparator, descending},
    };
    // Running count of expected publications: each setComparator and each setMinersList adds one.
    size_t published = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cubit.setComparator(c.comparator);
        ASSERT_TRUE(recorder.waitFor(++published));
        // Every refresh may hand the miners over in another order.
        for (int update = 0; update < 3; ++update) {
            // Rotating by two changes the input order each round. The first round turns 10,
            // 9:4029, 9, 2:8080, 9:80 into 9, 2:8080, 9:80, 10, 9:4029, so the result cannot
            // depend on arrival order.
            std::rotate(miners.begin(), miners.begin() + 2, miners.end());
            cubit.setMinersList(miners);
            ASSERT_TRUE(recorder.waitFor(++published));
            EXPECT_EQ(ipsOf(cubit.state().miners), c.order) << "update " << update;
        }
    }
}

// The list that replaces another while that one is still being sorted is the
// one published; the replaced miners are neither shown nor kept.
TEST_F(MinersCubitTest, AnOlderSortThatEndsLaterIsDropped) {
    // The gate is open here, so the publication for this comparator completes.
    cubit.setComparator(&gatedIpAsc);
    ASSERT_TRUE(recorder.waitFor(1));

    std::weak_ptr<Miner> replacedMiner;
    {
        auto replaced = fleet({"10.9.0.2", "10.9.0.1", "10.9.0.3"});
        replacedMiner = replaced[0];
        gGateOpen = false;
        cubit.setMinersList(std::move(replaced));
    }
    // A parked comparator call shows the first sort has begun and is stuck before the newer list
    // is set.
    ASSERT_TRUE(test_support::spinUntil([] { return gWaiting.load() > 0; }));
    const auto current = fleet({"10.1.0.2", "10.1.0.1"});
    // These addresses do not start with 10.9., so their sort passes the shut gate and publishes
    // while the older sort is still held.
    cubit.setMinersList(current);
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(ipsOf(cubit.state().miners), (std::vector<QString>{QStringLiteral("10.1.0.1"), QStringLiteral("10.1.0.2")}));

    gGateOpen = true;
    // Releasing the gate lets the older sort finish. Waiting for all jobs and spinning gives its
    // result every chance to be published, so a count still at two shows it was dropped.
    BackgroundJob::waitForAll();
    test_support::spinFor(50ms);
    EXPECT_EQ(recorder.states.size(), 2U);
    EXPECT_EQ(ipsOf(cubit.state().miners), (std::vector<QString>{QStringLiteral("10.1.0.1"), QStringLiteral("10.1.0.2")}));
    // Expired means neither the state nor the finished job kept the replaced list's miners.
    EXPECT_TRUE(replacedMiner.expired());
}

// The miners service calls back twice in one event at the end of a refresh:
// one copy of each miner, one publication.
TEST_F(MinersCubitTest, UpdatesInOneEventAreCopiedAndSortedOnce) {
    std::vector<std::shared_ptr<ReadCountingMiner>> counted;
    std::vector<std::shared_ptr<Miner>> miners;
    for (const char* ip : {"10.0.0.3", "10.0.0.1", "10.0.0.2"}) {
        counted.push_back(std::make_shared<ReadCountingMiner>(QString::fromLatin1(ip)));
        miners.push_back(counted.back());
    }
    cubit.setMinersList(miners);
    // Both calls run without a return to the event loop in between, and they must yield one copy
    // and one publication.
    cubit.setMinersList(miners);
    ASSERT_TRUE(recorder.waitFor(1));
    BackgroundJob::waitForAll();
    test_support::spinFor(50ms);
    EXPECT_EQ(recorder.states.size(), 1U);
    EXPECT_EQ(ipsOf(cubit.state().miners),
              (std::vector<QString>{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3")}));
    // One model read per miner means each was copied once; a second copy would make it two.
    for (const auto& m : counted) EXPECT_EQ(m->modelReads.load(), 1) << m->ip().toStdString();
}

// A list is copied once; a header click sorts those copies again and copies
// nothing (the comparators read only the copies).
TEST_F(MinersCubitTest, EachListIsCopiedOnceAndAHeaderSortCopiesNothing) {
    std::vector<std::shared_ptr<ReadCountingMiner>> counted;
    std::vector<std::shared_ptr<Miner>> miners;
    for (const char* ip : {"10.0.0.3", "10.0.0.1", "10.0.0.2"}) {
        counted.push_back(std::make_shared<ReadCountingMiner>(QString::fromLatin1(ip)));
        counted.back()->readings.model = QStringLiteral("model of ") + QString::fromLatin1(ip);
        miners.push_back(counted.back());
    }
    cubit.setMinersList(miners);
    ASSERT_TRUE(recorder.waitFor(1));
    // Keeps the shared snapshot pointer, to check that the header sort reuses it.
    const auto copies = cubit.state().copies;
    ASSERT_NE(copies, nullptr);
    cubit.setComparator(BaseMinerComparatorsMixin::comparator(MinerFieldEnum::model, ComparatorTypeEnum::desc));
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(ipsOf(cubit.state().miners),
              (std::vector<QString>{QStringLiteral("10.0.0.3"), QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.1")}));
    // Pointer equality: the re-sort used the same snapshot instead of building a new one.
    EXPECT_EQ(cubit.state().copies, copies);
    for (const auto& m : counted) EXPECT_EQ(m->modelReads.load(), 1) << m->ip().toStdString();
    ASSERT_TRUE(cubit.state().changedFields.has_value());
    // One mask per miner, all zero because no reading changed between the two publications.
    EXPECT_EQ(*cubit.state().changedFields, (std::vector<std::uint32_t>{0, 0, 0})) << "a sort changes no value";
}

// Each list published tells, per miner in its order, the fields whose
// readings differ from the list published before: a miner that came and one
// whose failed refreshes changed (its text colour) every field.
TEST_F(MinersCubitTest, APublishedListTellsWhichFieldsChangedSinceTheOneBefore) {
    auto miners = fleet({"10.0.0.4", "10.0.0.2", "10.0.0.3", "10.0.0.1"});
    cubit.setMinersList(miners);
    ASSERT_TRUE(recorder.waitFor(1));
    // The first publication has nothing to compare with, so the masks are absent rather than all
    // zero.
    EXPECT_FALSE(recorder.states[0].changedFields.has_value()) << "no list before";

    // fleet creates FakeMiner objects, so the downcast reaches their editable readings.
    auto* two = static_cast<FakeMiner*>(miners[1].get());
    auto* three = static_cast<FakeMiner*>(miners[2].get());
    two->readings.hashrate = *two->readings.hashrate + 1;
    // A change to the second pool's user shows up as the pool2worker field below.
    two->readings.pools->at(1).user = QStringLiteral("changed");
    // A change in failed refreshes alters the text colour, so this miner must be reported with
    // every field changed.
    three->failedUpdates = 2;
    miners.erase(miners.begin());                     // 10.0.0.4 leaves
    miners.push_back(miner("10.0.0.9", 9));           // 10.0.0.9 comes
    cubit.setMinersList(miners);
    ASSERT_TRUE(recorder.waitFor(2));
    const auto& state = recorder.states[1];
    EXPECT_EQ(ipsOf(state.miners), (std::vector<QString>{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"),
                                                        QStringLiteral("10.0.0.3"), QStringLiteral("10.0.0.9")}));
    // One bit per field, shifted by the field's enum value; a field with value 3 sets 0b1000.
    const auto bit = [](MinerFieldEnum field) { return 1u << static_cast<int>(field); };
    ASSERT_TRUE(state.changedFields.has_value());
    EXPECT_EQ(*state.changedFields,
              (std::vector<std::uint32_t>{0, bit(MinerFieldEnum::hashrate) | bit(MinerFieldEnum::pool2worker),
                                          OrderableMiner::kAllFields, OrderableMiner::kAllFields}));
}

TEST_F(MinersCubitTest, AHolderDestroyedWhileItSortsPublishesNothing) {
    // A separate holder owned by a unique_ptr, so it can be destroyed part-way through a sort,
    // which the fixture's member cannot be.
    auto holder = std::make_unique<MinersCubit>();
    int published = 0;
    auto subscription = holder->listen([&](const MinersCubitState&) { ++published; });
    holder->setComparator(&gatedIpAsc);
    ASSERT_TRUE(test_support::spinUntil([&] { return published == 1; }));
    gGateOpen = false;
    holder->setMinersList(fleet({"10.9.0.2", "10.9.0.1"}));
    ASSERT_TRUE(test_support::spinUntil([] { return gWaiting.load() > 0; }));
    // Destroyed while its sort is parked at the gate.
    holder.reset();
    gGateOpen = true;
    BackgroundJob::waitForAll();
    test_support::spinFor(50ms);
    // Only the publication for the comparator counts; the job that finishes after the destruction
    // must not reach the listener.
    EXPECT_EQ(published, 1);
}

}  // namespace
