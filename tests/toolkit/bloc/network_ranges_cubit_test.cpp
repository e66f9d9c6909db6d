/*
 * Tests of NetworkRangesCubit, the holder that keeps network ranges, sorts them with a chosen
 * comparator, publishes the result and writes it to a key-value store under one key. The fixture
 * opens the store before it builds the holder and a Recorder. settle runs one operation and waits
 * for the next publication. Stored records are read back from the data file to check their ranges
 * and the number of frames written, and a comparator gated on a global flag holds a sort so later
 * updates can overtake it.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <thread>

#include "tests/toolkit/bloc/bloc_test_support.h"
#include "toolkit/bloc/network_ranges_cubit.h"

namespace {

using namespace bloc_test;

// The key under which the holder's record is stored.
const std::string kRangesKey = "NetworkRangesCubit";

std::vector<std::string> queries(const std::vector<NetworkRangePtr>& ranges) {
    std::vector<std::string> out;
    for (const auto& r : ranges) out.push_back(r->query().toStdString());
    return out;
}

// Reads the query of each entry in the record's ranges array, in stored order.
std::vector<std::string> storedQueries(const Json& record) {
    std::vector<std::string> out;
    for (const auto& r : record["ranges"]) out.push_back(r["query"].get<std::string>());
    return out;
}

// Swapping the arguments of compareTo reverses the ascending address order that gatedAscendingIp
// gives.
int descendingIp(const NetworkRange& a, const NetworkRange& b) { return b.compareTo(a); }

// Holds its sort until released, for the order of overlapping updates.
std::atomic<bool> gRangesGateOpen{true};
std::atomic<int> gRangesWaiting{0};
// Every call parks while the gate is shut; there is no address filter as in the miners gate.
int gatedAscendingIp(const NetworkRange& a, const NetworkRange& b) {
    ++gRangesWaiting;
    while (!gRangesGateOpen.load()) std::this_thread::yield();
    --gRangesWaiting;
    return a.compareTo(b);
}

class NetworkRangesCubitTest : public StoreFixture {
protected:
    void SetUp() override {
        openStore();
        // The store is opened first because the holder receives it at construction.
        cubit = std::make_unique<NetworkRangesCubit>(nullptr, _store);
        recorder = std::make_unique<Recorder<NetworkRangesCubitState>>(*cubit);
    }
    void TearDown() override {
        // Reopens the gate before the base TearDown, or a parked sort would keep waitForAll from
        // returning.
        gRangesGateOpen = true;
        StoreFixture::TearDown();
    }
    // Runs one operation and waits for its publication.
    void settle(const std::function<void()>& operation) {
        const size_t before = recorder->states.size();
        operation();
        // An ASSERT inside a void helper returns only from settle; the calling test goes on.
        ASSERT_TRUE(recorder->waitFor(before + 1));
    }

    std::unique_ptr<NetworkRangesCubit> cubit;
    std::unique_ptr<Recorder<NetworkRangesCubitState>> recorder;
};

TEST_F(NetworkRangesCubitTest, AddedRangesArePublishedSortedAndStoredTwice) {
    settle([&] { cubit->addNetwork(NetworkRange(QStringLiteral("10.0.5.1"))); });
    // The third argument marks the range selected, as isSelected shows in a later test.
    settle([&] { cubit->addNetwork(NetworkRange(QStringLiteral("10.0.1.0-255"), QString(), true)); });
    EXPECT_EQ(queries(cubit->state().ranges), (std::vector<std::string>{"10.0.1.0-255", "10.0.5.1"}));
    EXPECT_EQ(queries(recorder->states.back().ranges), queries(cubit->state().ranges));
    // The initial record, then two writes for each update.
    EXPECT_EQ(framesOf(kRangesKey), 5U);
    // The last stored record matches the published, sorted order.
    EXPECT_EQ(storedQueries(lastRecord(kRangesKey)), (std::vector<std::string>{"10.0.1.0-255", "10.0.5.1"}));
}

TEST_F(NetworkRangesCubitTest, ReAddingARangeTextReplacesTheOldRangeAtItsPlace) {
    settle([&] { cubit->addNetwork(NetworkRange(QStringLiteral("10.0.0.0-255"), QStringLiteral("rack 1"))); });
    settle([&] { cubit->addNetwork(NetworkRange(QStringLiteral("10.0.9.1"))); });
    // Kept unsorted, so that the place of the replacement shows.
    settle([&] { cubit->setComparator(&descendingIp); });
    ASSERT_EQ(queries(cubit->state().ranges), (std::vector<std::string>{"10.0.9.1", "10.0.0.0-255"}));
    const NetworkRangePtr old = cubit->state().ranges[1];

    std::vector<std::string> beforeSort;
    // No settle here: latestRanges is read right after the call, before the sort publishes, to see
    // the new range in the old one's place.
    cubit->addNetwork(NetworkRange(QStringLiteral("10.0.0.0-255"), QString(), true));
    beforeSort = queries(cubit->latestRanges());
    ASSERT_TRUE(recorder->waitFor(4));
    EXPECT_EQ(beforeSort, (std::vector<std::string>{"10.0.9.1", "10.0.0.0-255"}));
    const auto& ranges = cubit->state().ranges;
    ASSERT_EQ(ranges.size(), 2U);
    // A new object stands in the old place, with the new range's empty description and its
    // selected flag.
    EXPECT_NE(ranges[1], old);
    EXPECT_EQ(ranges[1]->description(), QString());
    EXPECT_TRUE(ranges[1]->isSelected());
}

TEST_F(NetworkRangesCubitTest, DeletingRemovesTheVeryRangeObjects) {
    settle([&] {
        for (const char* q : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) cubit->addNetwork(NetworkRange(QString::fromLatin1(q)));
    });
    // settle waits only for the first publication and the four adds may publish separately, so the
    // test waits until all four are in the state.
    ASSERT_TRUE(test_support::spinUntil([&] { return cubit->state().ranges.size() == 4; }));
    const auto ranges = cubit->state().ranges;
    // A range with the same text but another object is not deleted.
    settle([&] { cubit->deleteNetwork(std::make_shared<const NetworkRange>(QStringLiteral("10.0.0.1"))); });
    // Still four, because deletion matches by object and not by text.
    EXPECT_EQ(cubit->state().ranges.size(), 4U);
    settle([&] { cubit->deleteNetwork(ranges[1]); });
    EXPECT_EQ(queries(cubit->state().ranges), (std::vector<std::string>{"10.0.0.1", "10.0.0.3", "10.0.0.4"}));
    // Two objects are removed in a single call, which settle treats as one operation.
    settle([&] { cubit->deleteNetworks({ranges[0], ranges[3]}); });
    EXPECT_EQ(queries(cubit->state().ranges), (std::vector<std::string>{"10.0.0.3"}));
    EXPECT_EQ(storedQueries(lastRecord(kRangesKey)), (std::vector<std::string>{"10.0.0.3"}));
}

TEST_F(NetworkRangesCubitTest, ARefreshPublishesTheChangedListUnsortedAndStoresItOnce) {
    settle([&] { cubit->addNetwork(NetworkRange(QStringLiteral("10.0.0.1"))); });
    settle([&] { cubit->addNetwork(NetworkRange(QStringLiteral("10.0.0.2"))); });
    // Frames so far, so the writes caused by the refresh alone can be counted.
    const size_t frames = framesOf(kRangesKey);
    settle([&] {
        cubit->refresh([](NetworkRangesCubit::RangeList& list) {
            // Ticked, and an edited range put in place of the first one.
            list[1] = std::make_shared<const NetworkRange>(QStringLiteral("10.0.0.2"), QString(), true);
            list[0] = std::make_shared<const NetworkRange>(QStringLiteral("10.0.0.9"), QStringLiteral("edited"));
        });
    });
    EXPECT_EQ(queries(cubit->state().ranges), (std::vector<std::string>{"10.0.0.9", "10.0.0.2"}));
    EXPECT_TRUE(cubit->state().ranges[1]->isSelected());
    // The refresh writes one frame, where each add above wrote two.
    EXPECT_EQ(framesOf(kRangesKey), frames + 1);
    EXPECT_EQ(storedQueries(lastRecord(kRangesKey)), (std::vector<std::string>{"10.0.0.9", "10.0.0.2"}));
}

TEST_F(NetworkRangesCubitTest, OnlyTheLatestUpdateIsPublishedWhenSortsOverlap) {
    settle([&] { cubit->addNetwork(NetworkRange(QStringLiteral("10.0.0.5"))); });
    settle([&] { cubit->addNetwork(NetworkRange(QStringLiteral("10.0.0.2"))); });
    const size_t published = recorder->states.size();
    gRangesGateOpen = false;
    // The new comparator's sort starts with the gate shut, so it parks.
    cubit->setComparator(&gatedAscendingIp);
    ASSERT_TRUE(test_support::spinUntil([] { return gRangesWaiting.load() > 0; }));
    // Two more changes while the first sort is held: both must stand.
    cubit->addNetwork(NetworkRange(QStringLiteral("10.0.0.1")));
    cubit->refresh([](NetworkRangesCubit::RangeList& list) {
        list.push_back(std::make_shared<const NetworkRange>(QStringLiteral("10.0.0.3")));
    });
    // The refresh publishes without sorting, so it does not wait on the shut gate.
    ASSERT_TRUE(recorder->waitFor(published + 1));
    gRangesGateOpen = true;
    BackgroundJob::waitForAll();
    test_support::spinFor(std::chrono::milliseconds(50));

    // The refresh is the latest update: the sorts started before it are dropped.
    ASSERT_EQ(recorder->states.size(), published + 1);
    const std::vector<std::string> latest{"10.0.0.2", "10.0.0.5", "10.0.0.1", "10.0.0.3"};
    EXPECT_EQ(queries(recorder->states.back().ranges), latest);
    EXPECT_EQ(queries(cubit->state().ranges), latest);
    EXPECT_EQ(storedQueries(lastRecord(kRangesKey)), latest);
}

}  // namespace
