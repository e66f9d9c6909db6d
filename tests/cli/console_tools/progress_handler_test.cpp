/*
 * Tests CliTaskProgressHandler against a real MinersTaskService driven by fake discoverers and
 * fake miners. Each test creates a handler on the service, runs a task to completion, then checks
 * what was written to the captured console. That covers progress lines, the completion report,
 * per-address error lines and colors. The MARK written after each task shows that the report is
 * complete before the caller's next step runs.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "cli/console_tools/cli_task_progress_handler.h"
#include "cli/console_tools/console.h"
#include "tests/support/fake_miner.h"
#include "tests/support/test_support.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/descriptor_limit_exception.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

// Finds a miner at every address ending in an odd number, nothing elsewhere.
class OddDiscoverer final : public MinerDiscoverer {
public:
    using MinerDiscoverer::MinerDiscoverer;
    QCoro::Task<std::shared_ptr<Miner>> discoverMiner(std::shared_ptr<Miner>, QString ip, NetworkRange) override {
        if (ip.back().digitValue() % 2 == 0) co_return std::shared_ptr<Miner>();
        auto miner = FakeMiner::create(ip);
        // A no-op unlock lets the Unlock step in a discovery chain succeed for every miner found.
        miner->onUnlock = [](UnlockMethod) -> QCoro::Task<void> { co_return; };
        co_return miner;
    }
};

// As above, but an address ending in 4 cannot be probed for lack of descriptors.
class StarvedDiscoverer final : public MinerDiscoverer {
public:
    using MinerDiscoverer::MinerDiscoverer;
    QCoro::Task<std::shared_ptr<Miner>> discoverMiner(std::shared_ptr<Miner> existing, QString ip,
                                                      NetworkRange range) override {
        if (ip.endsWith(u'4')) throw DescriptorLimitException(QStringLiteral("no descriptor for ") + ip);
        co_return co_await _odd.discoverMiner(std::move(existing), std::move(ip), std::move(range));
    }

private:
    // Delegates to an OddDiscoverer built on the already initialized settings singleton.
    OddDiscoverer _odd{SettingsService::instance()};
};

class ProgressHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppSettings settings = AppSettings::defaults();
        settings.unlock->restoreCvitekFirmware = false;
        auto* settingsService = SettingsService::initialize(settings);
        service = MinersTaskService::initialize(std::make_shared<OddDiscoverer>(settingsService), settingsService);
        Console::standInForTesting(Console::Stand{.output = [this](const QByteArray& b) { output += b; }});
    }
    void TearDown() override { Console::standInForTesting(std::nullopt); }

    // Runs the operation, then writes a mark.
    void runThenMark(QCoro::Task<void> operation) {
        // MARK is written only after the operation completes, so anything printed after it came
        // too late.
        auto withMark = [](QCoro::Task<void> op) -> QCoro::Task<void> {
            co_await std::move(op);
            Console::write("MARK");
        };
        test_support::runTask(withMark(std::move(operation)));
    }

    std::shared_ptr<MinersTaskService> service;
    QByteArray output;
};

// Miner number failing throws on reboot. Passing 0 means none fail, since numbering starts at 1.
MinersMap rebootMiners(int count, int failing) {
    MinersMap miners;
    for (int i = 1; i <= count; ++i) {
        const QString ip = QStringLiteral("127.0.0.%1").arg(i);
        auto miner = FakeMiner::create(ip);
        miner->onReboot = [i, failing]() -> QCoro::Task<void> {
            if (i == failing) throw AppException("boom");
            co_return;
        };
        miners.insert({ip, miner});
    }
    return miners;
}

TEST_F(ProgressHandlerTest, ReportsAFailedStepWithItsAddressBeforeTheCallerGoesOn) {
    CliTaskProgressHandler handler(service, ProgressText::Style{.columns = 80});
    runThenMark(service->reboot(rebootMiners(3, 2)));
    // At 80 columns the report begins by overwriting the progress line with 79 spaces between
    // carriage returns.
    const qsizetype report = output.indexOf("\r" + QByteArray(79, ' ') + "\r\nTask: Reboot completed\r\nDuration: ");
    ASSERT_GE(report, 0) << output.constData();
    EXPECT_TRUE(output.endsWith("Success: 2\r\nErrors: 1\r\n\t127.0.0.2: boom\r\nMARK")) << output.constData();
    // The 22 characters before the bar and the 16 after it leave 41 cells in 79 columns, all
    // filled at 3 of 3.
    EXPECT_TRUE(output.left(report).contains("\rCurrent task: Reboot [" + QByteArray(41, '=') + "] 3 / 3 [100.0%]"));
    EXPECT_FALSE(output.contains('\x1b'));
}

TEST_F(ProgressHandlerTest, ADiscoveryChainShowsItsOwnStepsAndNoErrorLines) {
    // A default Style has no column count, so lines use the " ... " form instead of a bar.
    CliTaskProgressHandler handler(service, ProgressText::Style{});
    auto discover = [](std::shared_ptr<MinersTaskService> s) -> QCoro::Task<void> {
        MinersTaskService::IpRanges ranges;
        std::vector<QString> ips;
        for (int i = 1; i <= 4; ++i) {
            const QString ip = QStringLiteral("127.0.0.%1").arg(i);
            ips.push_back(ip);
            ranges.insert({ip, NetworkRange(ip)});
        }
        co_await s->discoverMiners(ips, {}, ranges, 10);
    };
    runThenMark(discover(service));
    // Dead addresses count as errors, with no line of their own.
    static const QRegularExpression counts(R"(\r\nSuccess: \d\r\nErrors: [1-4]\r\nMARK$)");
    EXPECT_TRUE(counts.match(QString::fromUtf8(output)).hasMatch()) << output.constData();
    EXPECT_FALSE(output.contains('\t'));
    EXPECT_TRUE(output.contains("\r\r\nTask: Discover Miners, Unlock completed\r\n"));
    // Every line shows the chain's completed steps over its step count.
    static const QRegularExpression line(R"(\rCurrent task: Discover Miners, Unlock \.\.\. (\d) / 4 \[([\d.]+)%\])");
    int lines = 0;
    for (auto it = line.globalMatch(QString::fromUtf8(output)); it.hasNext(); ++lines) {
        const auto match = it.next();
        EXPECT_DOUBLE_EQ(match.captured(2).toDouble(), match.captured(1).toInt() * 25.0) << match.captured(0).toStdString();
    }
    EXPECT_GT(lines, 0);
}

// An address that could not be probed for lack of descriptors may hold a
// miner: it gets a line of its own; dead addresses still get none.
TEST_F(ProgressHandlerTest, ADiscoveryListsTheAddressesThatCouldNotBeProbedForLackOfDescriptors) {
    // Replaces the SetUp service with one whose discoverer throws DescriptorLimitException for
    // addresses ending in 4.
    service = MinersTaskService::initialize(std::make_shared<StarvedDiscoverer>(SettingsService::instance()),
                                            SettingsService::instance());
    CliTaskProgressHandler handler(service, ProgressText::Style{});
    auto discover = [](std::shared_ptr<MinersTaskService> s) -> QCoro::Task<void> {
        MinersTaskService::IpRanges ranges;
        std::vector<QString> ips;
        for (const char* ip : {"127.0.0.1", "127.0.0.2", "127.0.0.4", "127.0.0.14"}) {
            ips.emplace_back(QString::fromLatin1(ip));
            ranges.insert({ips.back(), NetworkRange(ips.back())});
        }
        co_await s->discoverMiners(ips, {}, ranges, 10);
    };
    runThenMark(discover(service));
    // Both starved addresses get error lines, in the order given, right before MARK. Dead .2 gets
    // none.
    EXPECT_TRUE(output.contains("\r\n\t127.0.0.4: no descriptor for 127.0.0.4\r\n"
                                "\t127.0.0.14: no descriptor for 127.0.0.14\r\nMARK"))
        << output.constData();
    EXPECT_FALSE(output.contains("127.0.0.2:"));
}

// Red marks the error line and green the task name. After dispose the handler writes nothing, so
// only MARK remains.
TEST_F(ProgressHandlerTest, ColorsAndNothingAfterDispose) {
    {
        CliTaskProgressHandler handler(service, ProgressText::Style{.columns = 50, .colors = true});
        runThenMark(service->reboot(rebootMiners(1, 1)));
        EXPECT_TRUE(output.contains("\x1b[31m\t127.0.0.1: boom\x1b[0m\r\n"));
        EXPECT_TRUE(output.contains("Task: \x1b[32mReboot\x1b[0m completed"));
        handler.dispose();
        output.clear();
        runThenMark(service->reboot(rebootMiners(1, 0)));
        EXPECT_EQ(output, "MARK");
    }
}

TEST(ProgressHandlerReport, ATaskWithoutStepsReportsZeros) {
    auto* settingsService = SettingsService::initialize(AppSettings::defaults());
    auto service = MinersTaskService::initialize(std::make_shared<OddDiscoverer>(settingsService), settingsService);
    QByteArray output;
    Console::standInForTesting(Console::Stand{.output = [&output](const QByteArray& b) { output += b; }});
    {
        CliTaskProgressHandler handler(service, ProgressText::Style{});
        test_support::runTask(service->reboot({}));
    }
    Console::standInForTesting(std::nullopt);
    EXPECT_TRUE(output.endsWith("\r\r\nTask: Reboot completed\r\nDuration: 0:00:00.000000\r\n\r\nSuccess: 0\r\nErrors: 0\r\n"))
        << output.constData();
}

}  // namespace
