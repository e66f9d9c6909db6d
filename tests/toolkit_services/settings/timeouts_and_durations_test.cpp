/*
 * Checks the seconds-to-milliseconds rule used for settings durations. It also checks how a
 * network timeout is resolved from a list of optional timeout records, falling back to defaults.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "toolkit_services/extensions/network_timeout_iterator_extension.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/util/duration_util.h"

using std::chrono::milliseconds;

TEST(SecondsToDuration, TruncatesTowardZeroAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    // Milliseconds are truncated toward zero: 0.0015 s is 1.5 ms and gives 1, and -1.5 s gives
    // -1500. NaN maps to 0, and infinities or values beyond range are clamped to plus or minus
    // INT_MAX; 2147483.647 s lands exactly on INT_MAX.
    const std::vector<std::pair<double, long long>> table = {
        {0.0015, 1},
        {10.9999, 10999},
        {30.0, 30000},
        {0.0, 0},
        {0.0009, 0},
        {-1.5, -1500},
        {std::nan(""), 0},
        {inf, INT_MAX},
        {-inf, -INT_MAX},
        {1e300, INT_MAX},
        {-1e300, -INT_MAX},
        {2147483.647, 2147483647},
    };
    for (const auto& [seconds, expected] : table) {
        EXPECT_EQ(secondsToDuration(seconds).count(), expected) << seconds;
    }
}

TEST(SettingsDurations, PropertiesUseTheSameRule) {
    // The default-constructed isolate task timeout, 550 s, as milliseconds.
    EXPECT_EQ(IsolateSettings{}.isolateTaskTimeoutDuration(), milliseconds(550000));
    EXPECT_EQ((MinersServiceSettings{0.0015, 5}).statisticsRefreshDuration(), milliseconds(1));
    NotificationSettings n;
    // Each seconds value in the map is converted separately with the same truncation, and 0.0
    // stays as a zero duration rather than being dropped.
    n.autoHideTimeouts = {{NotificationTypeEnum::warning, 10.9999}, {NotificationTypeEnum::error, 0.0}};
    const auto d = n.autoHideDurations();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d.begin()->first, NotificationTypeEnum::warning);
    EXPECT_EQ(d.at(NotificationTypeEnum::warning), milliseconds(10999));
    EXPECT_EQ(d.at(NotificationTypeEnum::error), milliseconds(0));
}

TEST(TimeoutResolution, FirstRecordWithTheFieldWins) {
    const NetworkTimeoutSettings rangeSendOnly{std::nullopt, std::nullopt, std::nullopt, 60.0, std::nullopt};
    const NetworkTimeoutSettings appPartial{12.0, std::nullopt, std::nullopt, 100.0, 0.0015};
    const NetworkTimeoutSettings none{};
    const std::vector<NetworkTimeoutSelector> fields = {
        &NetworkTimeoutSettings::detectConnection, &NetworkTimeoutSettings::updateConnection,
        &NetworkTimeoutSettings::sendFile, &NetworkTimeoutSettings::send, &NetworkTimeoutSettings::receive};
    struct Case {
        std::vector<std::optional<NetworkTimeoutSettings>> list;
        std::vector<double> expected;
    };
    // For each field, the first present record in the list that has the field set wins. Absent
    // records and unset fields fall through, and with no match the default value is used. In the
    // third case detectConnection comes from appPartial (12) because rangeSendOnly lacks it, while
    // send comes from rangeSendOnly (60).
    const std::vector<Case> cases = {
        {{rangeSendOnly, none}, {10, 30, 500, 60, 15}},
        {{std::nullopt, NetworkTimeoutSettings::defaults()}, {10, 30, 500, 120, 15}},
        {{rangeSendOnly, appPartial}, {12, 30, 500, 60, 0.0015}},
        {{std::nullopt, appPartial}, {12, 30, 500, 100, 0.0015}},
        {{}, {10, 30, 500, 120, 15}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        for (size_t f = 0; f < fields.size(); ++f) {
            EXPECT_EQ(getValueFromSettingsList(cases[c].list, fields[f]), cases[c].expected[f])
                << "case " << c << " field " << f;
            EXPECT_EQ(getDurationFromSettingsList(cases[c].list, fields[f]),
                      secondsToDuration(cases[c].expected[f]));
        }
    }
    // The receive timeout of 0.0015 s, resolved from appPartial, truncates to 1 ms.
    EXPECT_EQ(getDurationFromSettingsList({std::nullopt, appPartial}, &NetworkTimeoutSettings::receive),
              milliseconds(1));
}
