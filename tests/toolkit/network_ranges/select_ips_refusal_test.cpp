// "Select ips" over the address cap: the operator reads the refusal once, as
// after "Re-scan network", not once for the hand-over and again for the
// publication of the same list.

#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/support/widget_test_support.h"
#include "tests/support/window_fixture.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/util/navigator.h"
#include "toolkit_services/services/notification_service/app_notification.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

using test_support::spinUntil;
using widget_test_support::click;

namespace select_ips_refusal {

constexpr std::chrono::seconds kWait{60};

class SelectIpsRefusalTest : public window_test::SimulatedWindowTest {
protected:
    SelectIpsRefusalTest() : SimulatedWindowTest(Refresh{0.0, 0}) {}

    // The refusals shown now (error cards stay until closed: see the test).
    static int refusals() {
        const auto& shown = NotificationService::instance().notifications();
        return static_cast<int>(std::count_if(shown.begin(), shown.end(), [](const auto& n) {
            return n && n->title == QStringLiteral("Network ranges not scanned");
        }));
    }
};

TEST_F(SelectIpsRefusalTest, SelectIpsOverTheCapShowsTheRefusalOnce) {
    ASSERT_TRUE(spinUntil([&] { return listed(3); }, kWait));
    // Error cards stay until closed, so that every refusal is still counted.
    const AppSettings current = SettingsService::instance()->currentSettings();
    auto timeouts = current.notifications.autoHideTimeouts;
    timeouts[NotificationTypeEnum::error] = 0.0;
    SettingsService::instance()->saveSettings(
        current.copyWith(std::nullopt, std::nullopt, std::nullopt, current.notifications.copyWith(timeouts)));

    // 2,097,152 addresses: refused when its publication is handed over.
    holders->networkRanges()->addNetwork(NetworkRange(QStringLiteral("127.0.0.0-31.255.255"), QString(), true));
    ASSERT_TRUE(spinUntil([] { return refusals() == 1; }, kWait));

    click(screen->findChild<QToolButton*>(QStringLiteral("networkRangesButton")));
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<NetworkRangesScreen*>(app->navigator()->top()) != nullptr; }));
    auto* page = qobject_cast<NetworkRangesScreen*>(app->navigator()->top());
    // Listens after the window's hand-over: once this hears the publication
    // of "Select ips", so did the hand-over.
    int published = 0;
    StreamSubscription heard = holders->networkRanges()->listen([&](const NetworkRangesCubitState&) { ++published; });
    click(page->findChild<QPushButton*>(QStringLiteral("selectIps")));
    ASSERT_TRUE(spinUntil([&] { return app->navigator()->top() == screen && published > 0; }, kWait));
    EXPECT_EQ(refusals(), 2) << "one for the range added, one for \"Select ips\"";
    heard.cancel();

    // A re-scan says it again, once.
    click(screen->findChild<QToolButton*>(QStringLiteral("rescanButton")));
    EXPECT_EQ(refusals(), 3);
}

}  // namespace select_ips_refusal
