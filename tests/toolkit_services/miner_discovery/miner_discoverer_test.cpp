/*
 * Tests MinerDiscoverer::discoverMiner end to end against simulated devices. It checks that new
 * devices become miners of their family, that a device whose miner has no model is not taken, and
 * how a known miner is refreshed, kept or replaced. It also checks that a refresh error or a
 * worker timeout surfaces as an AppException, and that only slow probes get the staged warnings.
 * Each test publishes settings through the shared SettingsService before discovering, and the
 * discoverer reads them from there. Trace lines are taken from the logging ring buffer and
 * compared after their "[ip][minerDiscoverer]" prefix is stripped.
 */
#include "tests/toolkit_services/miner_discovery/discovery_test_support.h"

#include <algorithm>

#include "tests/support/fake_miner.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"

namespace discovery_test {
namespace {

class MinerDiscovererTest : public DiscoveryTest {
protected:
    // Runs discoverMiner to completion, failing after 30 s. Without a range it uses rangeFor(ip),
    // which carries no range unlock or timeouts, so only the published application settings
    // decide.
    std::shared_ptr<Miner> discover(std::shared_ptr<Miner> existing, const QString& ip,
                                    std::optional<NetworkRange> range = std::nullopt) {
        return test_support::runTask(discoverer.discoverMiner(std::move(existing), ip, range ? *range : rangeFor(ip)),
                                     30s);
    }

    // A known miner of the type whose refreshes are recorded.
    static std::shared_ptr<FakeMiner> known(const QString& ip, MinerTypeEnum type, std::vector<bool>& refreshes) {
        auto miner = FakeMiner::create(ip, type);
        // The callback holds the caller's vector by reference, so that vector must outlive every
        // refresh. Each call appends its force flag, so {true} means exactly one forced refresh.
        miner->onUpdateStatisticsInfo = [&refreshes](bool force) -> QCoro::Task<void> {
            refreshes.push_back(force);
            co_return;
        };
        return miner;
    }

    static std::vector<QString> traceLinesFor(const QString& ip) {
        std::vector<QString> out;
        const QString prefix = QLatin1Char('[') + ip + QStringLiteral("][minerDiscoverer]");
        for (const auto& line : discovererLines(LogLevel::trace)) {
            if (line.startsWith(prefix)) out.push_back(line.mid(prefix.size()));
        }
        return out;
    }

    // Built on the same SettingsService instance that publish writes to, so settings published in
    // the middle of a test apply to the next discovery.
    MinerDiscoverer discoverer{SettingsService::instance()};
};

TEST_F(MinerDiscovererTest, NewDevicesBecomeMinersOfTheirFamily) {
    // copyWith(false) also admits unknown devices, which the cgminer case needs for its expected
    // unknown type.
    publish(settings(UnlockSettings::defaults().copyWith(false)));
    struct Case {
        const char* family;
        MinerTypeEnum type;
    };
    const std::vector<Case> cases = {{"quorrel", MinerTypeEnum::quorrel},
                                     {"antminer", MinerTypeEnum::stockAntminer},
                                     {"avalon", MinerTypeEnum::avalon},
                                     {"whatsminer", MinerTypeEnum::whatsMiner},
                                     {"cgminer", MinerTypeEnum::unknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        // A fresh device per case, each on its own address, so no case sees another's log.
        const auto device = addDevice(QString::fromLatin1(c.family));
        const auto miner = discover(nullptr, device->ip());
        ASSERT_TRUE(miner);
        EXPECT_EQ(miner->type(), c.type);
        EXPECT_EQ(miner->ip(), device->ip());
        EXPECT_TRUE(miner->model().has_value());
        const auto log = device->log();
        ASSERT_FALSE(log.empty());
        // The probe's GET / is the first request every device receives, before the miner talks to
        // it in any other way.
        EXPECT_EQ(log.front().method + ' ' + log.front().target, QByteArray("GET /"));
        // Disposed before the next case.
        miner->dispose();
    }
}

TEST_F(MinerDiscovererTest, ANewMinerWithoutModelIsNotTaken) {
    publish(settings(UnlockSettings::defaults().copyWith(false)));
    // The cgminer role refuses connections, so the "basic" answer classifies the device as unknown
    // but its miner never gets a model. The trace shows the stats update still runs to completion
    // before discovery returns null.
    FaultRule noApi = FaultRule::make(FaultRule::refuse);
    noApi.role = QStringLiteral("cgminer");
    const auto device = addDevice(QStringLiteral("probe"), {{"answer", "basic"}}, {noApi});
    EXPECT_EQ(discover(nullptr, device->ip()), nullptr);
    EXPECT_EQ(traceLinesFor(device->ip()),
              (std::vector<QString>{QStringLiteral("start miner discovering"),
                                    QStringLiteral("miner type detected - unknown. Updating stats"),
                                    QStringLiteral("miner stats update completed")}));
}

TEST_F(MinerDiscovererTest, KnownMinersFollowTheExistingMinerRules) {
    const auto antminer = addDevice(QStringLiteral("antminer"));
    const auto quorrel = addDevice(QStringLiteral("quorrel"));
    FaultRule refuse = FaultRule::make(FaultRule::refuse);
    refuse.role = QStringLiteral("http");
    // Its http role refuses connections, so the probe finds nothing at that address.
    const auto gone = addDevice(QStringLiteral("quorrel"), ordered_json::object(), {refuse});
    struct Case {
        const char* name;
        std::shared_ptr<SimulatedDevice> device;
        MinerTypeEnum knownType;
        std::optional<UnlockSettings> unlock;
        const char* outcome;  // "none", "known" or "new"
        std::vector<bool> refreshes;
        std::vector<QString> lines;
    };
    // Same family answering gives one forced refresh and returns null. Nothing answering, or a
    // family no longer admitted (unlock set to none), keeps the existing miner without any
    // refresh. A different detected family returns a new quorrel miner.
    const std::vector<Case> cases = {
        {"same family answers again", antminer, MinerTypeEnum::stockAntminer, UnlockSettings::defaults(), "none", {true},
         {QStringLiteral("start miner discovering"), QStringLiteral("already present in the list - stockAntminer")}},
        {"nothing answers", gone, MinerTypeEnum::quorrel, UnlockSettings::defaults(), "known", {},
         {QStringLiteral("start miner discovering"), QStringLiteral("no miner detected")}},
        {"family no longer admitted", quorrel, MinerTypeEnum::quorrel, std::nullopt, "known", {},
         {QStringLiteral("start miner discovering"), QStringLiteral("no miner detected")}},
        {"family changed", quorrel, MinerTypeEnum::unknown, UnlockSettings::defaults(), "new", {},
         {QStringLiteral("start miner discovering"), QStringLiteral("miner type detected - quorrel. Updating stats"),
          QStringLiteral("miner stats update completed")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publish(settings(c.unlock));
        // The logger is reset and reinitialised per case because the quorrel device serves two
        // cases at one address; without this, one case's trace lines would mix into the next
        // case's comparison.
        LoggingService::resetForTesting();
        LoggingService::initialize(SettingsService::instance(), false);
        const QString ip = c.device->ip();
        std::vector<bool> refreshes;
        const auto existing = known(ip, c.knownType, refreshes);
        const auto found = discover(existing, ip);
        if (std::string(c.outcome) == "none") {
            EXPECT_EQ(found, nullptr);
        } else if (std::string(c.outcome) == "known") {
            EXPECT_EQ(found, existing);
        } else {
            ASSERT_TRUE(found);
            EXPECT_NE(found, existing);
            EXPECT_EQ(found->type(), MinerTypeEnum::quorrel);
            EXPECT_TRUE(found->model().has_value());
            found->dispose();
        }
        EXPECT_EQ(refreshes, c.refreshes);
        // No outcome disposes the existing miner, not even when a new one replaces it.
        EXPECT_EQ(existing->disposeCount, 0);
        EXPECT_EQ(traceLinesFor(ip), c.lines);
    }
}

TEST_F(MinerDiscovererTest, FailsWithTheRefreshErrorOfAKnownMiner) {
    const auto device = addDevice(QStringLiteral("quorrel"));
    auto existing = FakeMiner::create(device->ip(), MinerTypeEnum::quorrel);
    existing->onUpdateStatisticsInfo = [](bool) -> QCoro::Task<void> {
        // The co_return after the throw makes the lambda a coroutine, so the error surfaces only
        // when discoverMiner awaits the refresh.
        throw AppException(QStringLiteral("refresh broke"));
        co_return;
    };
    try {
        discover(existing, device->ip());
        ADD_FAILURE() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("refresh broke"));
    }
}

TEST_F(MinerDiscovererTest, FailsWhenTheWorkerTimesOut) {
    AppSettings s = settings();
    s.timeouts.receive = 10.0;
    // The isolate limit drops to 0.3 while receive stays at 10, so the silent device keeps the
    // probe waiting past the worker's limit and the isolate timeout fires first.
    s.isolates = s.isolates.copyWith(std::nullopt, 0.3);
    publish(s);
    const auto device = addDevice(QStringLiteral("probe"), ordered_json::object(), {FaultRule::make(FaultRule::silent)});
    try {
        discover(nullptr, device->ip());
        ADD_FAILURE() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Isolated task timeout reached"));
    }
}

// Warnings for a probe still running after the (shortened) delays only. The
// slow probes are held until the warning they wait for is out, then ended
// (their device goes away), so no answer races a delay; the quick one has the
// whole first delay.
TEST_F(MinerDiscovererTest, WarnsAboutSlowProbesOnly) {
    AppSettings s = settings(UnlockSettings::defaults().copyWith(false));
    s.timeouts.receive = 120.0;
    publish(s);
    // Only the waits shrink to 4 s and 10 s; the warning texts still say 15 and 30 seconds.
    discoverer.setWarningDelays(4000ms, 10000ms);
    FaultRule held = FaultRule::make(FaultRule::delay, QStringLiteral("/"), "GET");
    // A 120 s hold matches the 120 s receive timeout and exceeds both warning delays, so only
    // removing the device ends these probes.
    held.delayMs = 120000;
    const auto quick = addDevice(QStringLiteral("probe"), {{"answer", "redirect_http"}});
    const auto slow = addDevice(QStringLiteral("probe"), {{"answer", "redirect_http"}}, {held});
    const auto slower = addDevice(QStringLiteral("probe"), {{"answer", "redirect_http"}}, {held});

    struct Outcome {
        bool done = false;
    };
    // Errors are swallowed because removing a device may fail its discovery; done is set either
    // way, and the shared_ptr keeps the flag alive for the coroutine.
    auto run = [this](QString ip, std::shared_ptr<Outcome> outcome) -> QCoro::Task<void> {
        try {
            co_await discoverer.discoverMiner(nullptr, ip, rangeFor(ip));
        } catch (...) {
        }
        outcome->done = true;
    };
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (const auto& device : {quick, slow, slower}) {
        outcomes.push_back(std::make_shared<Outcome>());
        auto running = run(device->ip(), outcomes.back());
    }
    auto tag = [](const std::shared_ptr<SimulatedDevice>& d) {
        return QLatin1Char('[') + d->ip() + QStringLiteral("][minerDiscoverer]");
    };
    const QString first = QStringLiteral("miner not detected in 15 seconds");
    const QString second = QStringLiteral("miner not detected in 30 seconds!");
    auto warned = [&](const QString& line) {
        const auto warnings = discovererLines(LogLevel::warning);
        return std::find(warnings.begin(), warnings.end(), line) != warnings.end();
    };
    ASSERT_TRUE(test_support::spinUntil([&] { return warned(tag(slow) + first); }, 60s));
    // Removed right after its first warning, so it never reaches the second one.
    sim.removeDevice(slow->name());
    ASSERT_TRUE(test_support::spinUntil([&] { return warned(tag(slower) + second); }, 60s));
    sim.removeDevice(slower->name());
    ASSERT_TRUE(test_support::spinUntil(
        [&] { return outcomes[0]->done && outcomes[1]->done && outcomes[2]->done; }, 60s));

    // The quick device never warns, the slow one warns once and the slower one warns twice, in
    // this order in the buffer.
    EXPECT_EQ(discovererLines(LogLevel::warning),
              (std::vector<QString>{tag(slow) + first, tag(slower) + first, tag(slower) + second}));
}

}  // namespace
}  // namespace discovery_test
