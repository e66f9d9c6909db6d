/*
 * Tests NetworkRangesHandOver, which passes a list of ranges to a receiver that may refuse it and
 * keeps the last accepted list as inUse. onRanges returns true when it offered the list, whether
 * or not the receiver accepted it. The cases expect an offer only when the list, order and
 * descriptions aside, differs both from the list given just before and from the list in use, while
 * handOver offers in every case here. inUse starts empty and follows re-sorts of the accepted
 * list. The page test feeds the holder's published states to onRanges and checks that sorting the
 * table offers nothing.
 */
#include "tests/toolkit/network_ranges/network_ranges_fixture.h"
#include "toolkit/screens/network_ranges/network_ranges_hand_over.h"

using namespace ranges_test;

namespace {

// Only texts are compared, in the order given, since the checks are about which ranges arrived and
// in what order.
std::vector<QString> texts(const std::vector<NetworkRange>& ranges) {
    std::vector<QString> out;
    for (const auto& r : ranges) out.push_back(r.query());
    return out;
}

}  // namespace

TEST(NetworkRangesHandOverTest, OnlyAChangeOfWhatDiscoveryUsesIsHandedOver) {
    std::vector<std::vector<NetworkRange>> handed;
    NetworkRangesHandOver handOver([&](std::vector<NetworkRange> ranges) {
        handed.push_back(std::move(ranges));
        return true;
    });
    const NetworkRange a(QStringLiteral("10.0.0.1-5"), QStringLiteral("a"), true);
    const NetworkRange b(QStringLiteral("10.0.0.9"), QStringLiteral("b"), false);

    // The list in use starts empty, so an empty list is no change.
    EXPECT_FALSE(handOver.onRanges({}));  // nothing was handed over yet, and nothing changed
    EXPECT_TRUE(handOver.onRanges({a, b}));
    struct Case {
        const char* what;
        std::vector<NetworkRange> ranges;
        bool handedOver;
    };
    NetworkTimeoutSettings timeouts;
    timeouts.send = 4.0;
    // Each case is measured against the one before it: "a range deleted" drops b, which is
    // unticked, and is still handed over, so unticked ranges count too; "own timeouts" differs
    // from the case before only in b's timeouts.
    const std::vector<Case> cases{
        {"re-sorted", {b, a}, false},
        {"description edited", {NetworkRange(a.query(), QStringLiteral("x"), true), b}, false},
        {"selection changed", {a, NetworkRange(b.query(), b.description(), true)}, true},
        {"back to the first list", {a, b}, true},
        {"own timeouts", {a, NetworkRange(b.query(), b.description(), false, timeouts)}, true},
        {"same again, re-sorted", {NetworkRange(b.query(), b.description(), false, timeouts), a}, false},
        {"text edited", {a, NetworkRange(QStringLiteral("10.0.0.10"), b.description(), false, timeouts)}, true},
        {"a range deleted", {a}, true},
        {"every range deleted", {}, true},
        {"still empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = handed.size();
        EXPECT_EQ(handOver.onRanges(c.ranges), c.handedOver);
        // At most one receiver call per list.
        EXPECT_EQ(handed.size(), before + (c.handedOver ? 1 : 0));
        // The handed list keeps the caller's order, not the order of the previous list.
        if (c.handedOver) EXPECT_EQ(texts(handed.back()), texts(c.ranges));
    }
}

TEST(NetworkRangesHandOverTest, ARefusedListDoesNotCountAsHandedOver) {
    int accepted = 0;
    NetworkRangesHandOver handOver([&](std::vector<NetworkRange> ranges) {
        if (ranges.size() > 1) return false;
        ++accepted;
        return true;
    });
    const NetworkRange a(QStringLiteral("10.0.0.0-10.8.0.0"), QString(), true);
    const NetworkRange b(QStringLiteral("10.9.0.0-10.17.0.0"), QString(), true);
    EXPECT_TRUE(handOver.onRanges({a}));
    EXPECT_EQ(accepted, 1);
    // The receiver refused it, yet the result is true: it reports an offer, not an acceptance.
    EXPECT_TRUE(handOver.onRanges({a, b}));  // refused
    // What is in use is still the accepted list.
    EXPECT_FALSE(handOver.isInUse({a, b}));
    EXPECT_TRUE(handOver.isInUse({a}));
    EXPECT_EQ(texts(handOver.inUse().value()), texts({a}));
    // Back to the accepted list: unchanged for discovery, nothing handed over.
    EXPECT_FALSE(handOver.onRanges({a}));
    EXPECT_EQ(accepted, 1);
    // The refused list again is tried again, and so is an explicit hand-over.
    EXPECT_TRUE(handOver.onRanges({b, a}));
    handOver.handOver({a});
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(texts(handOver.inUse().value()), texts({a}));
}

// "Select ips" over the address cap hands its list over and then publishes
// it: the receiver is asked once, so the operator reads its refusal once. A
// refused list is asked for again only once it changed, or explicitly.
TEST(NetworkRangesHandOverTest, ARefusedListIsOfferedOnceUntilItChangesOrIsHandedOverAgain) {
    int offers = 0;
    NetworkRangesHandOver handOver([&](std::vector<NetworkRange> ranges) {
        ++offers;
        return ranges.size() < 2;
    });
    const NetworkRange a(QStringLiteral("10.0.0.1"), QStringLiteral("a"), true);
    const NetworkRange b(QStringLiteral("10.0.0.2"), QString(), true);
    const NetworkRange c(QStringLiteral("10.0.0.3"), QString(), true);
    struct Step {
        const char* what;
        bool explicitly;
        std::vector<NetworkRange> ranges;
        bool offered;
    };
    // "back to the refused list" is offered because the list just before it was {a, b, c}, while
    // each "its publication" after an explicit hand-over of the same list is not.
    const std::vector<Step> steps{
        {"the stored list", true, {a}, true},
        {"its publication", false, {a}, false},
        {"Select ips over the cap", true, {a, b}, true},
        {"its publication", false, {a, b}, false},
        {"re-sorted", false, {b, a}, false},
        {"a description edited", false, {NetworkRange(a.query(), QStringLiteral("x"), true), b}, false},
        {"Select ips again", true, {b, a}, true},
        {"a range added", false, {a, b, c}, true},
        {"back to the refused list", false, {a, b}, true},
        {"back to the list in use", false, {a}, false},
        {"the refused list once more", false, {b, a}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = offers;
        if (step.explicitly) {
            handOver.handOver(step.ranges);
        } else {
            EXPECT_EQ(handOver.onRanges(step.ranges), step.offered);
        }
        EXPECT_EQ(offers, before + (step.offered ? 1 : 0));
        // Every list of two or more is refused, so the list in use stays {a} at every step.
        EXPECT_EQ(texts(handOver.inUse().value()), texts({a}));
    }
}

// The ranges in use follow the accepted lists and the order of a re-sort.
TEST(NetworkRangesHandOverTest, TheRangesInUseAreTheLastAcceptedInTheLatestOrder) {
    NetworkRangesHandOver handOver([](std::vector<NetworkRange> ranges) { return ranges.size() < 3; });
    const NetworkRange a(QStringLiteral("10.0.0.1"), QString(), true);
    const NetworkRange b(QStringLiteral("10.0.0.2"), QString(), true);
    const NetworkRange c(QStringLiteral("10.0.0.3"), QString(), true);
    std::vector<std::vector<QString>> shown;
    StreamSubscription watch =
        handOver.inUse().listen([&](const std::vector<NetworkRange>& ranges) { shown.push_back(texts(ranges)); });
    handOver.onRanges({a, b});
    handOver.onRanges({b, a});     // re-sorted
    handOver.onRanges({a, b, c});  // refused
    using Texts = std::vector<QString>;
    // The listener gets the current empty list at once; the re-sort of the accepted list is
    // published in its new order, and the refused list publishes nothing.
    EXPECT_EQ(shown, (std::vector<Texts>{{}, {"10.0.0.1", "10.0.0.2"}, {"10.0.0.2", "10.0.0.1"}}));
}

using NetworkRangesHandOverPageTest = NetworkRangesFixture;

TEST_F(NetworkRangesHandOverPageTest, SortingTheRangesTableHandsNothingOver) {
    seed({NetworkRange(QStringLiteral("10.0.0.2"), QStringLiteral("b"), true),
          NetworkRange(QStringLiteral("10.0.0.1"), QStringLiteral("a"), true)});
    openPage();
    ASSERT_TRUE(waitForRows(2));
    int handedOver = 0;
    // Counts every offer and accepts all of them.
    NetworkRangesHandOver handOver([&](std::vector<NetworkRange>) { return ++handedOver > 0; });
    // Makes the page's current list the one in use, so the count starts at 1 and any later offer
    // comes from onRanges.
    handOver.handOver(cubit->state().rangeValues());
    auto subscription =
        cubit->listen([&](const NetworkRangesCubitState& state) { handOver.onRanges(state.rangeValues()); });
    auto* header = table()->header();
    // Clicks the headers of descriptions 1 twice, then 3, then 0; after each click pending jobs
    // finish and events run, so every state the sorts publish has reached onRanges before the
    // count is checked.
    for (int description : {1, 1, 3, 0}) {
        click(header->viewport(), widget_test_support::sectionCenter(header, model()->columnOf(description)));
        BackgroundJob::waitForAll();
        test_support::spinFor(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(handedOver, 1);
    // Both seeded ranges are ticked, so this click changes the first row's tick and the next offer
    // is expected.
    clickUsage(0);
    find<QPushButton>(QStringLiteral("selectIps"))->click();
    ASSERT_TRUE(spinUntil([&] { return handedOver == 2; }));
}
