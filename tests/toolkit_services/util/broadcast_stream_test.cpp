#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "toolkit_services/util/broadcast_stream.h"
#include "toolkit_services/util/stream_subscription.h"

namespace broadcast_stream_test {

TEST(BroadcastStream, ListenersHearValuesInTheOrderTheySubscribedAndACancelInADeliveryHolds) {
    BroadcastStream<int> stream;
    std::vector<int> heard;
    std::optional<StreamSubscription> second;
    std::optional<StreamSubscription> late;
    auto first = stream.listen([&](int v) {
        heard.push_back(10 + v);
        second.reset();  // cancelled before its turn: it hears nothing
        if (!late) late = stream.listen([&](int w) { heard.push_back(30 + w); });
    });
    second = stream.listen([&](int v) { heard.push_back(20 + v); });
    auto third = stream.listen([&](int v) { heard.push_back(40 + v); });

    stream.add(1);
    EXPECT_EQ(heard, (std::vector<int>{11, 41})) << "one that joins in a delivery hears only later values";
    heard.clear();
    stream.add(2);
    EXPECT_EQ(heard, (std::vector<int>{12, 42, 32}));
}

// Each miner of a fleet listens to the settings: a list of 100,000 miners
// subscribes, hears a change and goes (a clean re-scan) in well under a
// second; kept in a list searched from the front, that took minutes.
TEST(BroadcastStream, ManyListenersSubscribeHearAndCancelQuickly) {
    constexpr std::size_t kListeners = 100000;
    BroadcastStream<int> stream;
    std::size_t heard = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<StreamSubscription> subscriptions;
    subscriptions.reserve(kListeners);
    for (std::size_t i = 0; i < kListeners; ++i) {
        subscriptions.push_back(stream.listen([&heard](int) { ++heard; }));
    }
    stream.add(1);
    EXPECT_EQ(heard, kListeners);
    for (auto& subscription : subscriptions) subscription.cancel();
    EXPECT_FALSE(stream.hasListener());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(5))
        << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
}

}  // namespace broadcast_stream_test
