#include <gtest/gtest.h>

#include <QCoroTask>
#include <QString>

#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/worker_pool_suite.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "toolkit_services/repositories/base/socket_budget.h"
#include "toolkit_services/repositories/base/tcp_connection.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/miner_discoverer/miner_probe.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"

using namespace std::chrono_literals;

namespace {

// The sanitizers' build (both run together): the type checks of their runtime
// open a pipe each, so none may run while no descriptor is free.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DESCRIPTOR_LIMIT_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(DESCRIPTOR_LIMIT_TEST_SANITIZED)
constexpr bool kDescriptorLimitSanitized = true;
#else
constexpr bool kDescriptorLimitSanitized = false;
#endif

// Lowers this process's open-files soft limit to the lowest free descriptor,
// so that the next socket cannot be opened; puts the limit back when destroyed.
class NoFreeDescriptor {
public:
    NoFreeDescriptor() {
        ::getrlimit(RLIMIT_NOFILE, &_saved);
        const int lowest = ::dup(STDIN_FILENO);
        if (lowest < 0) return;
        ::close(lowest);
        rlimit lowered = _saved;
        lowered.rlim_cur = static_cast<rlim_t>(lowest);
        _active = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        _limit = lowest;
    }
    NoFreeDescriptor(const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;
    ~NoFreeDescriptor() { restore(); }

    void restore() {
        if (_active) ::setrlimit(RLIMIT_NOFILE, &_saved);
        _active = false;
    }
    bool active() const { return _active; }
    int limit() const { return _limit; }

private:
    rlimit _saved{};
    bool _active = false;
    int _limit = 0;
};

// The error text of a failed run on the pool, or "no error".
template <typename T>
QString limitFailureOf(std::function<QCoro::Task<T>(WorkerContext)> job) {
    try {
        test_support::runTask(IsolateService::instance()->runIsolated<T>(std::move(job)), 30s);
    } catch (...) {
        return errorText(std::current_exception());
    }
    return QStringLiteral("no error");
}

class DescriptorLimitTest : public test_support::WorkerPoolSuite<DescriptorLimitTest> {
protected:
    // The budget is not what holds the sockets back here.
    void SetUp() override { SocketBudget::instance().setCapacity(4096); }
    void TearDown() override { SocketBudget::instance().setCapacity(0); }

    device_simulator::DeviceSimulator sim;
};

// A socket that cannot be opened says why, on every path to a device; the
// probe raises it instead of answering that no device is there.
TEST_F(DescriptorLimitTest, ASocketThatCannotBeOpenedFailsWithItsCause) {
    if (kDescriptorLimitSanitized) GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
    const auto device = sim.addDevice(QStringLiteral("quorrel"));
    const QString host = device->addressText();
    const quint16 port = device->port(QStringLiteral("http"));
    const auto probe = MinerProbe::requestFor(device->ip(), NetworkRange(device->ip()),
                                              SettingsService::instance()->currentSettings());
    ASSERT_TRUE(probe);
    // Before the limit is lowered: the device is there.
    ASSERT_EQ(limitFailureOf<std::optional<MinerTypeEnum>>(MinerProbe::job(*probe)), QStringLiteral("no error"));

    struct Case {
        const char* name;
        std::function<QString()> run;
    };
    const std::vector<Case> cases = {
        {"discovery probe", [&] { return limitFailureOf<std::optional<MinerTypeEnum>>(MinerProbe::job(*probe)); }},
        {"HTTP request",
         [&] {
             HttpClientOptions options;
             options.baseUrl = QStringLiteral("http://") + device->ip();
             return limitFailureOf<int>([client = HttpClient(options)](WorkerContext context) -> QCoro::Task<int> {
                 const HttpResponse response = co_await client.get(QStringLiteral("/"), {}, context.cancel);
                 co_return response.statusCode;
             });
         }},
        {"raw TCP exchange",
         [&] {
             return limitFailureOf<QByteArray>([host, port](WorkerContext context) {
                 return TcpConnection::exchange(host, port, "{}", TcpExchangeOptions{}, context.cancel);
             });
         }},
    };
    std::vector<QString> failures;
    NoFreeDescriptor lowered;
    ASSERT_TRUE(lowered.active());
    const QString expected = QStringLiteral("Cannot open a socket to %1:%2: the open-files limit (%3) is reached")
                                 .arg(host)
                                 .arg(port)
                                 .arg(lowered.limit());
    for (const auto& c : cases) failures.push_back(c.run());
    lowered.restore();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(failures[i], expected);
    }
    EXPECT_EQ(SocketBudget::instance().inUse(), 0);
    EXPECT_EQ(limitFailureOf<std::optional<MinerTypeEnum>>(MinerProbe::job(*probe)), QStringLiteral("no error"));
}

}  // namespace
