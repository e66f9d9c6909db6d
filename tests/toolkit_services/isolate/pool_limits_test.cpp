#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QString>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/toolkit_services/http_client/loopback_peers.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/repositories/base/descriptor_reserve.h"
#include "toolkit_services/repositories/base/socket_budget.h"
#include "toolkit_services/repositories/base/tcp_connection.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

using namespace std::chrono_literals;

namespace {

AppSettings limitsSettingsWith(int64_t workers) {
    LoggingSettings logging = LoggingSettings::defaults().copyWith(1000, LogLevel::off, std::nullopt, LogLevel::all);
    return AppSettings::defaults().copyWith(std::nullopt, std::nullopt,
                                            IsolateSettings::defaults().copyWith(workers, 120.0), std::nullopt,
                                            std::nullopt, logging);
}

// Lowers the open-files soft limit and takes every free descriptor below it
// but `left`, until released.
class DescriptorHog {
public:
    DescriptorHog(rlim_t limit, int left) {
        ::getrlimit(RLIMIT_NOFILE, &_saved);
        rlimit lowered = _saved;
        lowered.rlim_cur = limit;
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
        _active = true;
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            _taken.push_back(fd);
        }
        for (int i = 0; i < left && !_taken.empty(); ++i) {
            ::close(_taken.back());
            _taken.pop_back();
        }
    }
    DescriptorHog(const DescriptorHog&) = delete;
    DescriptorHog& operator=(const DescriptorHog&) = delete;
    ~DescriptorHog() { release(); }

    bool active() const { return _active; }
    void release() {
        for (const int fd : _taken) ::close(fd);
        _taken.clear();
        if (_active) ::setrlimit(RLIMIT_NOFILE, &_saved);
        _active = false;
    }

private:
    rlimit _saved{};
    std::vector<int> _taken;
    bool _active = false;
};

// Lowers the open-files soft limit and declares front-end threads to the
// descriptor reserve, until released.
class LoweredLimit {
public:
    LoweredLimit(rlim_t limit, int frontEndThreads) {
        ::getrlimit(RLIMIT_NOFILE, &_saved);
        rlimit lowered = _saved;
        lowered.rlim_cur = limit;
        if (limit > _saved.rlim_max || ::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
        _active = true;
        DescriptorReserve::instance().setFrontEndThreads(frontEndThreads);
    }
    LoweredLimit(const LoweredLimit&) = delete;
    LoweredLimit& operator=(const LoweredLimit&) = delete;
    ~LoweredLimit() { release(); }

    bool active() const { return _active; }
    void release() {
        if (!_active) return;
        ::setrlimit(RLIMIT_NOFILE, &_saved);
        DescriptorReserve::instance().setFrontEndThreads(0);
        _active = false;
    }

private:
    rlimit _saved{};
    bool _active = false;
};

// On the worker: connects (with or without the work's cancel signal), then
// holds the connection for a minute, deaf to the cancel.
std::function<QCoro::Task<int>(WorkerContext)> holdingJob(loopback_peers::Endpoint peer, bool withCancel) {
    return [peer, withCancel](WorkerContext context) -> QCoro::Task<int> {
        auto connection = co_await TcpConnection::connect(peer.address.toString(), peer.port, 30s,
                                                          withCancel ? context.cancel : nullptr);
        co_await QCoro::sleepFor(60s);
        co_return connection ? 1 : 0;
    };
}

class PoolLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoggingService::resetForTesting();
        SettingsService::initialize(limitsSettingsWith(2));
        LoggingService::initialize(SettingsService::instance(), false);
        IsolateService::initialize();
    }

    void TearDown() override {
        IsolateService::dispose();
        SocketBudget::instance().setCapacity(0);
        LoggingService::resetForTesting();
        SettingsService::initialize(AppSettings::defaults());
    }

    static QStringList logged(LogLevel level) {
        QStringList texts;
        if (auto* logging = LoggingService::instance()) {
            for (const auto& record : logging->memoryEvents()) {
                if (record.level == level) texts << record.message.message;
            }
        }
        return texts;
    }
};

// A worker-count change whose workers cannot all be started leaves the pool
// as it was: its pending work goes on, new work runs on it, it still follows
// the settings, and every later settings listener hears of the change.
TEST_F(PoolLimitsTest, AChangeWhoseWorkersCannotStartKeepsThePoolAndEveryListenerHearsOfIt) {
    IsolateService* const before = IsolateService::instance();
    ASSERT_EQ(before->workerCount(), 2);
    int heard = 0;
    StreamSubscription later =
        SettingsService::instance()->settings().listen([&heard](const AppSettings&) { ++heard; });
    auto pending = before->runIsolated<int>([](WorkerContext) -> QCoro::Task<int> {
        co_await QCoro::sleepFor(300ms);
        co_return 7;
    });
    {
        // Room on paper for ten workers, but the descriptors are held (as by
        // device sockets) but for fewer than ten workers need.
        DescriptorHog hog(static_cast<rlim_t>(loopback_peers::openDescriptorCount() + 256), 16);
        ASSERT_TRUE(hog.active());
        SettingsService::instance()->saveSettings(limitsSettingsWith(10));
    }

    EXPECT_EQ(IsolateService::instance(), before);
    EXPECT_EQ(IsolateService::instance()->workerCount(), 2);
    EXPECT_EQ(heard, 1);
    const QStringList errors = logged(LogLevel::error);
    ASSERT_FALSE(errors.filter(QStringLiteral("Could not change the workers from 2 to 10")).isEmpty())
        << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors.filter(QStringLiteral("Could not change the workers"))
                    .front()
                    .contains(QStringLiteral("the open-files limit (")));
    EXPECT_EQ(test_support::runTask(std::move(pending), 30s), 7);
    EXPECT_EQ(test_support::runTask(IsolateService::instance()->runIsolated<int>(
                                        [](WorkerContext) -> QCoro::Task<int> { co_return 8; }),
                                    30s),
              8);

    // Still subscribed: the next change rebuilds it.
    SettingsService::instance()->saveSettings(limitsSettingsWith(3));
    ASSERT_NE(IsolateService::instance(), nullptr);
    EXPECT_EQ(IsolateService::instance()->workerCount(), 3);
    EXPECT_EQ(heard, 2);
    later.cancel();
}

// Work that a worker-count change abandons, held past the close grace, keeps
// no slot: the socket's close at the cancel gives its slot back, and the old
// worker's end gives back what its loop still held, a grant made to it after
// its loop stopped included.
TEST_F(PoolLimitsTest, WorkHeldPastTheGraceOfAChangeGivesEverySlotBack) {
    SocketBudget::instance().setCapacity(1);
    loopback_peers::NonReadingListener peer;
    // Worker 0 holds the only slot; worker 1 waits for it, without a cancel signal.
    auto held = IsolateService::instance()->runIsolated<int>(holdingJob(peer.endpoint(), true));
    ASSERT_TRUE(test_support::spinUntil([] { return SocketBudget::instance().inUse() == 1; }, 30s));
    auto waiting = IsolateService::instance()->runIsolated<int>(holdingJob(peer.endpoint(), false));
    ASSERT_TRUE(test_support::spinUntil([] { return SocketBudget::instance().waiting() == 1; }, 30s));

    SettingsService::instance()->saveSettings(limitsSettingsWith(3));
    EXPECT_TRUE(test_support::spinUntil(
        [] { return SocketBudget::instance().inUse() == 0 && SocketBudget::instance().waiting() == 0; }, 30s))
        << SocketBudget::instance().inUse() << " in use, " << SocketBudget::instance().waiting() << " waiting";
    EXPECT_THROW(test_support::runTask(std::move(held), 30s), AppException);
    EXPECT_THROW(test_support::runTask(std::move(waiting), 30s), AppException);
}

// Where the open-files limit cannot hold the workers set beside a useful
// number of device sockets, fewer run, and the warning naming the limit is
// given once however often the settings change.
TEST_F(PoolLimitsTest, FewerWorkersRunWhereTheLimitCannotHoldThemAndItIsSaidOnce) {
    const rlim_t limit = static_cast<rlim_t>(loopback_peers::openDescriptorCount() + 100);
    // Front-end threads that leave room for four workers and no more.
    DescriptorReserve& reserve = DescriptorReserve::instance();
    const std::int64_t spare = reserve.deviceSocketsFor(limit, 4) - DescriptorReserve::minDeviceSockets;
    ASSERT_GE(spare, 0);
    LoweredLimit lowered(limit, static_cast<int>(spare));
    ASSERT_TRUE(lowered.active());

    SettingsService::instance()->saveSettings(limitsSettingsWith(10));
    ASSERT_NE(IsolateService::instance(), nullptr);
    EXPECT_EQ(IsolateService::instance()->workerCount(), 4);
    const QStringList warnings = logged(LogLevel::warning).filter(QStringLiteral("workers run"));
    ASSERT_EQ(warnings.size(), 1) << logged(LogLevel::warning).join(u'\n').toStdString();
    EXPECT_EQ(warnings.front(), QStringLiteral("The open-files limit (%1) holds 4 of the 10 workers set beside %2 "
                                               "device sockets: 4 workers run")
                                    .arg(limit)
                                    .arg(reserve.deviceSocketsFor(limit, 4)));
    // Other settings change (the log starts again with them): the plan holds
    // and the warning is not repeated.
    SettingsService::instance()->saveSettings(AppSettings(limitsSettingsWith(10)).copyWith(
        std::nullopt, std::nullopt, IsolateSettings::defaults().copyWith(10, 90.0)));
    EXPECT_EQ(IsolateService::instance()->workerCount(), 4);
    EXPECT_TRUE(logged(LogLevel::warning).filter(QStringLiteral("workers run")).isEmpty());
    // Each live worker's descriptors are kept from the device sockets.
    const std::int64_t capacity = std::int64_t(limit) - reserve.reservedFor(4);
    EXPECT_TRUE(test_support::spinUntil([&] { return SocketBudget::instance().capacity() == capacity; }, 30s))
        << SocketBudget::instance().capacity() << " slots, not " << capacity;

    lowered.release();
    SettingsService::instance()->saveSettings(limitsSettingsWith(10));
    EXPECT_EQ(IsolateService::instance()->workerCount(), 10);
}

}  // namespace
