#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "tests/support/miners_services.h"
#include "tests/support/test_support.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/repositories/base/socket_budget.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"

namespace {

using namespace std::chrono_literals;
using device_simulator::DeviceDescription;
using device_simulator::DeviceSimulator;
using device_simulator::SimulatedDevice;

// How long the stress runs: a few tens of seconds in CI; POOL_STRESS_SECONDS
// for a longer run by hand (and POOL_STRESS_DEVICES for another fleet size).
int envNumber(const char* name, int fallback) {
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && number > 0 ? number : fallback;
}

// The threads of this process whose name starts with the prefix.
int threadsNamed(const QString& prefix) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromLatin1(comm.readAll()).startsWith(prefix)) ++count;
    }
    return count;
}

AppSettings stressSettings(int workers) {
    AppSettings s = AppSettings::defaults();
    s.unlock = UnlockSettings::defaults().copyWith(false);
    s.timeouts = NetworkTimeoutSettings{3.0, 5.0, 5.0, 5.0, 5.0};
    s.isolates = IsolateSettings::defaults().copyWith(workers, 60.0, 256);
    s.minersService = MinersServiceSettings{1.0, 3};
    return s;
}

const char* const kFamilies[] = {"quorrel", "antminer", "cgminer", "avalon", "whatsminer"};

// The real services over a fleet of simulated devices of every family, with
// everything that happens in a long run of the window folded into a short
// one: the refresh cycle with rediscoveries, clean discoveries, devices that
// vanish and come back, worker-count changes and the end of the services at
// a random moment, again and again.
class PoolStressTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsService::initialize(stressSettings(2));
        const int count = envNumber("POOL_STRESS_DEVICES", 1500);
        for (int i = 0; i < count; ++i) {
            const auto device = sim.addDevice(QString::fromLatin1(kFamilies[i % 5]));
            devices.push_back(device);
            families[device->addressText()] = device->family();
            ranges.emplace_back(device->ip(), QString(), true);
        }
    }

    void TearDown() override {
        stopServices();
        LoggingService::resetForTesting();
        SettingsService::initialize(AppSettings::defaults());
    }

    void startServices(int workers) {
        SettingsService::instance()->saveSettings(stressSettings(workers));
        IsolateService::initialize();
        auto started = test_support::startMinersServices(stressSettings(workers), [](const MinersMap&) {});
        tasks = std::move(started.tasks);
        service = std::move(started.service);
        service->setNetworkRanges(ranges);
    }

    // In the order of the command line's release.
    void stopServices() {
        IsolateService::dispose();
        if (service) service->dispose();
        if (tasks) tasks->dispose();
        MinersService::resetForTesting();
        service.reset();
        tasks.reset();
    }

    int random(int bound) { return static_cast<int>(rng.bounded(static_cast<quint32>(bound))); }

    void vanishSome() {
        for (int i = 0; i < 20 && !devices.empty(); ++i) {
            const auto at = static_cast<std::size_t>(random(static_cast<int>(devices.size())));
            gone.push_back(devices[at]->addressText());
            sim.removeDevice(devices[at]->name());
            devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }

    void bringBack() {
        for (const QString& address : gone) {
            DeviceDescription description;
            description.family = families[address];
            description.address = address;
            try {
                devices.push_back(sim.addDevice(description));
            } catch (const std::exception&) {
                // Its address is taken meanwhile: it stays gone.
            }
        }
        gone.clear();
    }

    QRandomGenerator rng{QRandomGenerator::securelySeeded()};
    DeviceSimulator sim;
    std::vector<std::shared_ptr<SimulatedDevice>> devices;
    std::map<QString, QString> families;
    std::vector<QString> gone;
    std::vector<NetworkRange> ranges;
    std::shared_ptr<MinersTaskService> tasks;
    std::shared_ptr<MinersService> service;
};

TEST_F(PoolStressTest, WorkersSurviveChangesVanishingDevicesAndEndsAtRandomMoments) {
    const auto seconds = std::chrono::seconds(envNumber("POOL_STRESS_SECONDS", 30));
    const auto end = std::chrono::steady_clock::now() + seconds;
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++rounds;
        startServices(1 + random(10));
        // A round lives 1 to 4 s, with a change every 100 to 600 ms.
        const auto roundEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000 + random(3000));
        while (std::chrono::steady_clock::now() < roundEnd) {
            test_support::spinFor(std::chrono::milliseconds(100 + random(500)));
            switch (random(5)) {
                case 0:
                    SettingsService::instance()->saveSettings(stressSettings(1 + random(10)));
                    break;
                case 1:
                    vanishSome();
                    break;
                case 2:
                    bringBack();
                    break;
                case 3:
                    service->setNetworkRanges(ranges);
                    break;
                default:
                    break;
            }
        }
        stopServices();
        // Every worker, old pools' too, has ended and given its slots back.
        EXPECT_EQ(threadsNamed(QStringLiteral("appIsolate")), 0) << "round " << rounds;
        EXPECT_TRUE(test_support::spinUntil([] { return SocketBudget::instance().inUse() == 0; }, 30s))
            << "round " << rounds << ": " << SocketBudget::instance().inUse() << " slots in use";
    }
    bringBack();
    EXPECT_GT(rounds, 1);
}

// The process ends at a random moment of a busy run over the simulator,
// with the services released in the command line's order first or not at
// all (the pool's workers are then stopped and joined as the application
// object goes): the child ends with code 0 and no sanitizer report. The
// child is this test program again, running the case below over the devices
// of this process, which go on answering while the child ends.
TEST_F(PoolStressTest, AnExitAtARandomMomentEndsTheProcessCleanly) {
    const auto seconds = std::chrono::seconds(envNumber("POOL_STRESS_SECONDS", 30) / 3 + 1);
    const auto end = std::chrono::steady_clock::now() + seconds;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString addresses = dir.filePath(QStringLiteral("addresses"));
    {
        QFile file(addresses);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const auto& range : ranges) file.write(range.query().toUtf8() + '\n');
    }
    int runs = 0;
    while (std::chrono::steady_clock::now() < end || runs < 2) {
        ++runs;
        const int afterMs = 200 + random(2500);
        const bool release = runs % 2 == 0;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("POOL_STRESS_EXIT_AFTER_MS"), QString::number(afterMs));
        env.insert(QStringLiteral("POOL_STRESS_EXIT_RELEASE"), release ? QStringLiteral("1") : QStringLiteral("0"));
        env.insert(QStringLiteral("POOL_STRESS_EXIT_ADDRESSES"), addresses);
        // The child keeps its services to its very end on purpose.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--gtest_filter=PoolStressExit.*")});
        child.start();
        ASSERT_TRUE(child.waitForStarted(30000));
        // This process's devices answer meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 180000))
            << "run " << runs << " did not end";
        const QByteArray err = child.readAllStandardError();
        const QByteArray out = child.readAllStandardOutput();
        SCOPED_TRACE(testing::Message() << "run " << runs << ", exit after " << afterMs << " ms, "
                                        << (release ? "released first" : "not released"));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.right(6000).data();
        EXPECT_EQ(child.exitCode(), 0) << out.right(3000).data() << err.right(6000).data();
        EXPECT_FALSE(err.contains("Sanitizer")) << err.right(6000).data();
        EXPECT_FALSE(err.contains("runtime error:")) << err.right(6000).data();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.right(3000).data();
    }
}

// The child's part of the case above; skipped in an ordinary run.
TEST(PoolStressExit, BusyServicesAtTheMomentTheProcessEnds) {
    const int afterMs = envNumber("POOL_STRESS_EXIT_AFTER_MS", 0);
    if (afterMs == 0) GTEST_SKIP() << "the child of PoolStressTest.AnExitAtARandomMomentEndsTheProcessCleanly";
    std::vector<NetworkRange> ranges;
    QFile file(qEnvironmentVariable("POOL_STRESS_EXIT_ADDRESSES"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) ranges.emplace_back(QString::fromUtf8(line), QString(), true);
    }
    QRandomGenerator rng(static_cast<quint32>(afterMs));
    const int workers = 1 + static_cast<int>(rng.bounded(10u));
    SettingsService::initialize(stressSettings(workers));
    IsolateService::initialize();
    auto started = test_support::startMinersServices(stressSettings(workers), [](const MinersMap&) {});
    started.service->setNetworkRanges(ranges);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(afterMs);
    while (std::chrono::steady_clock::now() < end) {
        test_support::spinFor(std::chrono::milliseconds(50 + rng.bounded(200u)));
        if (rng.bounded(4u) == 0) SettingsService::instance()->saveSettings(stressSettings(1 + rng.bounded(10u)));
    }
    if (qgetenv("POOL_STRESS_EXIT_RELEASE") == "1") {
        IsolateService::dispose();
        started.service->dispose();
        started.tasks->dispose();
    }
    // Whatever runs goes on until the application object goes.
    static auto* const kept = new test_support::MinersServices(std::move(started));
    Q_UNUSED(kept);
}

}  // namespace
