/*
 * Tests SettingsService, a replaceable singleton whose settings stream delivers saved AppSettings
 * to listeners. The tests check which listener gets the value at subscription time and that an
 * older instance stays usable after initialize replaces it. They also check how exceptions from
 * listeners travel back through saveSettings while every listener still receives the change.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

// Builds default settings with only the miners-service part replaced. The tests read back just its
// statisticsRefreshTime, so each saved value is told apart by the seconds passed here.
AppSettings withRefresh(double seconds) {
    return AppSettings{}.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  MinersServiceSettings{seconds, 5});
}

}  // namespace

TEST(SettingsService, FirstListenerGetsTheCurrentValueOthersOnlyLaterOnes) {
    auto* service = SettingsService::initialize(withRefresh(1));
    EXPECT_EQ(SettingsService::instance(), service);
    std::vector<std::pair<char, double>> seen;
    auto first = service->settings().listen(
        [&](const AppSettings& s) { seen.emplace_back('a', s.minersService.statisticsRefreshTime); });
    // 'a' already listens, so 'b' receives nothing now: only the first listener gets the current
    // value when it subscribes.
    auto second = service->settings().listen(
        [&](const AppSettings& s) { seen.emplace_back('b', s.minersService.statisticsRefreshTime); });
    EXPECT_EQ(seen, (std::vector<std::pair<char, double>>{{'a', 1}}));

    service->saveSettings(withRefresh(2));
    // A save reaches listeners in subscription order with the new value, and currentSettings
    // reflects it.
    EXPECT_EQ(seen, (std::vector<std::pair<char, double>>{{'a', 1}, {'a', 2}, {'b', 2}}));
    EXPECT_EQ(service->currentSettings().minersService.statisticsRefreshTime, 2);
}

TEST(SettingsService, InitializeReplacesTheInstanceAndKeepsTheOldOneUsable) {
    auto* old = SettingsService::initialize(withRefresh(1));
    int oldDeliveries = 0;
    auto sub = old->settings().listen([&](const AppSettings&) { ++oldDeliveries; });
    auto* current = SettingsService::initialize(withRefresh(7));
    EXPECT_NE(old, current);
    EXPECT_EQ(SettingsService::instance(), current);
    EXPECT_EQ(current->settings().value().minersService.statisticsRefreshTime, 7);
    old->saveSettings(withRefresh(3));
    // Two deliveries: the current value when the first listener subscribed, then the save of 3.
    // That save on the old instance leaves the new instance at 7.
    EXPECT_EQ(oldDeliveries, 2);
    EXPECT_EQ(current->settings().value().minersService.statisticsRefreshTime, 7);
}

TEST(SettingsService, AListenerThatThrowsKeepsNoLaterOneFromTheChange) {
    auto* service = SettingsService::initialize(withRefresh(1));
    std::vector<std::pair<char, double>> seen;
    auto record = [&](char who) {
        return [&seen, who](const AppSettings& s) {
            seen.emplace_back(who, s.minersService.statisticsRefreshTime);
        };
    };
    auto first = service->settings().listen(record('a'));
    auto failing = service->settings().listen([&](const AppSettings& s) {
        seen.emplace_back('x', s.minersService.statisticsRefreshTime);
        throw std::runtime_error("first refusal");
    });
    auto alsoFailing = service->settings().listen([&](const AppSettings& s) {
        seen.emplace_back('y', s.minersService.statisticsRefreshTime);
        throw std::logic_error("second refusal");
    });
    auto last = service->settings().listen(record('b'));
    // Drops the value 'a' got on subscribing, so only deliveries of the save below are compared.
    seen.clear();

    // The change reaches every listener; the first error is rethrown after.
    try {
        service->saveSettings(withRefresh(2));
        ADD_FAILURE() << "the listener's error was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first refusal");
    }
    EXPECT_EQ(seen, (std::vector<std::pair<char, double>>{{'a', 2}, {'x', 2}, {'y', 2}, {'b', 2}}));
    // Listener errors do not undo the save: the stored value is already 2.
    EXPECT_EQ(service->currentSettings().minersService.statisticsRefreshTime, 2);

    // The stream goes on delivering later changes.
    seen.clear();
    // With the throwing listeners cancelled they get no further deliveries, so the save of 3
    // completes without an exception.
    failing.cancel();
    alsoFailing.cancel();
    service->saveSettings(withRefresh(3));
    EXPECT_EQ(seen, (std::vector<std::pair<char, double>>{{'a', 3}, {'b', 3}}));
}
