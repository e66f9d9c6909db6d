/*
 * Tests the NotificationService singleton, which keeps the list of shown notifications and
 * forwards each add and remove to one presenter (a Notificator). Without a presenter, additions
 * are dropped, unless holdUntilPresenter() was called; in that case they are held and replayed
 * once initialize() supplies one. RecordingNotificator notes the list size at each call, which
 * shows that the presenter is told before the list changes. The fixture resets the singleton
 * around every test because its state is shared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/test_support.h"
#include "toolkit_services/services/notification_service/notification_service.h"

namespace {

// Records each call together with the list the service held at that moment.
class RecordingNotificator : public Notificator {
public:
    void add(const std::shared_ptr<AppNotification>& n) override {
        // Reads the service's list during the callback, so the recorded size shows whether the
        // element was already in it.
        calls.push_back({'+', n, NotificationService::instance().notifications().size()});
    }
    void remove(const std::shared_ptr<AppNotification>& n) override {
        calls.push_back({'-', n, NotificationService::instance().notifications().size()});
    }
    struct Call {
        char kind;
        std::shared_ptr<AppNotification> notification;
        size_t listSizeAtCall;
    };
    std::vector<Call> calls;
};

class NotificationServiceTest : public ::testing::Test {
protected:
    // Resets both before and after, so a presenter or held notifications from one test cannot leak
    // into the next.
    void SetUp() override { NotificationService::resetForTesting(); }
    void TearDown() override { NotificationService::resetForTesting(); }
};

}  // namespace

// Neither add nor remove fails without a presenter; both simply leave the list empty.
TEST_F(NotificationServiceTest, WithoutPresenterNotificationsAreDropped) {
    auto& service = NotificationService::instance();
    auto n = std::make_shared<ErrorNotification>(std::nullopt, QStringLiteral("lost"));
    service.add(n);
    service.remove(n);
    EXPECT_TRUE(service.notifications().empty());
    EXPECT_FALSE(service.hasNotificator());
}

TEST_F(NotificationServiceTest, PresenterIsToldFirstAndRemovalIsByObject) {
    auto presenter = std::make_shared<RecordingNotificator>();
    NotificationService::initialize(presenter);
    auto& service = NotificationService::instance();
    auto a = std::make_shared<InformationNotification>(QStringLiteral("T"), QStringLiteral("same"));
    auto b = std::make_shared<InformationNotification>(QStringLiteral("T"), QStringLiteral("same"));
    service.add(a);
    service.add(b);
    ASSERT_EQ(service.notifications().size(), 2u);
    EXPECT_EQ(service.notifications()[0], a);

    service.remove(b);
    ASSERT_EQ(service.notifications().size(), 1u);
    EXPECT_EQ(service.notifications()[0], a);

    // Removing through the list's own element must not dangle.
    service.remove(service.notifications()[0]);
    EXPECT_TRUE(service.notifications().empty());

    ASSERT_EQ(presenter->calls.size(), 4u);
    const std::vector<std::tuple<char, std::shared_ptr<AppNotification>, size_t>> expected = {
        {'+', a, 0}, {'+', b, 1}, {'-', b, 2}, {'-', a, 1}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(presenter->calls[i].kind, std::get<0>(expected[i])) << i;
        EXPECT_EQ(presenter->calls[i].notification, std::get<1>(expected[i])) << i;
        EXPECT_EQ(presenter->calls[i].listSizeAtCall, std::get<2>(expected[i])) << i;
    }
}

// The window's start-up announces its presenter: what is added before the
// presenter registers reaches it afterwards, in order, after what was
// removed meanwhile has been taken back.
TEST_F(NotificationServiceTest, AnAnnouncedPresenterGetsWhatWasAddedBeforeIt) {
    auto& service = NotificationService::instance();
    service.holdUntilPresenter();
    auto first = std::make_shared<ErrorNotification>(QStringLiteral("T"), QStringLiteral("first"));
    auto withdrawn = std::make_shared<WarningNotification>(std::nullopt, QStringLiteral("withdrawn"));
    auto second = std::make_shared<InformationNotification>(std::nullopt, QStringLiteral("second"));
    service.add(first);
    service.add(withdrawn);
    service.remove(withdrawn);
    service.add(second);
    EXPECT_TRUE(service.notifications().empty());
    EXPECT_FALSE(service.hasNotificator());

    auto presenter = std::make_shared<RecordingNotificator>();
    NotificationService::initialize(presenter);
    auto third = std::make_shared<SuccessNotification>(std::nullopt, QStringLiteral("third"));
    service.add(third);
    // The replay may arrive after initialize() returns, so the test spins the event loop until all
    // three are listed.
    ASSERT_TRUE(test_support::spinUntil([&] { return service.notifications().size() == 3; }));
    EXPECT_EQ(service.notifications(), (std::vector<std::shared_ptr<AppNotification>>{first, second, third}));
    ASSERT_EQ(presenter->calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(presenter->calls[i].kind, '+') << i;
        EXPECT_EQ(presenter->calls[i].notification, service.notifications()[i]) << i;
        // Replayed items are announced one at a time with sizes 0, 1, 2, like live additions.
        EXPECT_EQ(presenter->calls[i].listSizeAtCall, i) << i;
    }
}

TEST_F(NotificationServiceTest, FirstPresenterIsKept) {
    auto first = std::make_shared<RecordingNotificator>();
    auto second = std::make_shared<RecordingNotificator>();
    NotificationService::initialize(first);
    // The second initialize() is ignored: only the first presenter receives the warning.
    NotificationService::initialize(second);
    NotificationService::instance().add(std::make_shared<WarningNotification>(std::nullopt, QStringLiteral("w")));
    EXPECT_EQ(first->calls.size(), 1u);
    EXPECT_TRUE(second->calls.empty());
}

TEST(NotificationTypes, KindsAndNames) {
    const std::vector<std::pair<std::shared_ptr<AppNotification>, std::pair<NotificationTypeEnum, const char*>>>
        table = {
            {std::make_shared<InformationNotification>(std::nullopt, "m"), {NotificationTypeEnum::information, "information"}},
            {std::make_shared<SuccessNotification>(std::nullopt, "m"), {NotificationTypeEnum::success, "success"}},
            {std::make_shared<WarningNotification>(std::nullopt, "m"), {NotificationTypeEnum::warning, "warning"}},
            {std::make_shared<ErrorNotification>(QStringLiteral("t"), "m"), {NotificationTypeEnum::error, "error"}},
        };
    for (const auto& [notification, expected] : table) {
        EXPECT_EQ(notification->type, expected.first);
        // Each name maps back to its enum value; an unknown name such as "fatal" gives nullopt.
        EXPECT_EQ(notificationTypeName(expected.first), QString::fromLatin1(expected.second));
        EXPECT_EQ(notificationTypeFromName(QString::fromLatin1(expected.second)), expected.first);
    }
    EXPECT_EQ(notificationTypeFromName(QStringLiteral("fatal")), std::nullopt);
}
