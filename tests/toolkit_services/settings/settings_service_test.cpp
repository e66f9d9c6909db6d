#include <gtest/gtest.h>

#include <vector>

#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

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
    auto second = service->settings().listen(
        [&](const AppSettings& s) { seen.emplace_back('b', s.minersService.statisticsRefreshTime); });
    EXPECT_EQ(seen, (std::vector<std::pair<char, double>>{{'a', 1}}));

    service->saveSettings(withRefresh(2));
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
    EXPECT_EQ(oldDeliveries, 2);
    EXPECT_EQ(current->settings().value().minersService.statisticsRefreshTime, 7);
}
