/*
 * Checks how the Quorrel driver reads a simulated device: which requests a quick or a forced
 * refresh sends, how the replies fill the readings and the field table, and how a failed read is
 * counted or absorbed. A quick refresh reads the summary alone, while a forced one also reads
 * status and info. An unlocked miner reads settings and layout too. A bad summary keeps the last
 * good record and increments failedUpdates, whereas a failed settings or layout read clears the
 * settings or stores a null layout without counting. Malformed replies probe the parser's limits
 * on nesting depth and value count.
 */
#include "tests/toolkit_services/quorrel_driver/quorrel_driver_test_support.h"

#include "tests/support/nested_json.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/util/bounded_json_parser.h"
#include "tools/device_simulator/quorrel_family.h"

namespace quorrel_test {

namespace {

// Builds a config patch that replaces members of the summary record's miner object, in the form
// addDevice accepts.
ordered_json summaryPatch(const ordered_json& miner) { return {{"records", {{"summary", {{"miner", miner}}}}}}; }

}  // namespace

TEST_F(QuorrelDriverTest, ForcedReadFillsTheReadingsShownThroughTheFieldTable) {
    auto device = addDevice();
    auto miner = minerFor(device->ip());
    run(miner->updateStatisticsInfo(true));

    const auto log = requests(*device);
    std::multiset<std::string> reads(log.begin(), log.end());
    // A forced read of a locked miner makes three reads in no fixed order.
    EXPECT_EQ(reads, (std::multiset<std::string>{"GET /api/v1/summary", "GET /api/v1/status", "GET /api/v1/info"}));
    EXPECT_EQ(miner->failedUpdates, 0);
    EXPECT_FALSE(miner->unlocked());
    EXPECT_FALSE(miner->settings());  // locked: no settings read

    struct Shown {
        MinerFieldEnum field;
        const char* text;
    };
    for (const auto& [field, text] : std::vector<Shown>{
             {MinerFieldEnum::lockState, "Locked"},
             {MinerFieldEnum::model, "Antminer S19j Pro"},
             // The device reports GH/s; the same refresh's info gives the unit.
             {MinerFieldEnum::hashrate, "104.00 TH/s"},
             {MinerFieldEnum::firmware, "2024.06.1"},
             {MinerFieldEnum::platform, "Xil"},
             {MinerFieldEnum::installType, "Nand"},
             {MinerFieldEnum::power, "3050"},
             {MinerFieldEnum::chipTemp, "60~73"},
             {MinerFieldEnum::boardTemp, "44~58"},
             {MinerFieldEnum::pool1ulr, "stratum+tcp://pool.invalid:3333"},
             {MinerFieldEnum::pool1worker, "worker.1"},
             {MinerFieldEnum::hotelFeeEnabled, "enabled"},
             {MinerFieldEnum::hotelFeeUrl, "stratum+tcp://fee.invalid:3333"},
             {MinerFieldEnum::pool2ulr, "no data"},
         }) {
        // The field's name is appended to any failure message, so a wrong row is easy to spot.
        EXPECT_EQ((*miner)[field].displayValue(), QString::fromUtf8(text)) << getStringValue(field).toStdString();
    }
    EXPECT_EQ(miner->uptime(), std::chrono::seconds(86400));
    EXPECT_EQ(miner->minerStatus(), MinerStateEnum::mining);
    EXPECT_EQ(miner->chainState(),
              (std::vector<ChainStateEnum>{ChainStateEnum::mining, ChainStateEnum::mining, ChainStateEnum::mining}));
    ASSERT_TRUE(miner->fanSpeed());
    EXPECT_EQ(miner->fanSpeed()->size(), 4u);
    ASSERT_TRUE(miner->info() && miner->info()->system);
    EXPECT_FALSE(miner->info()->system->networkStatus.mac.isEmpty());
    // toString joins the address and the model with " | ".
    EXPECT_EQ(miner->toString(), device->ip() + " | Antminer S19j Pro");
}

TEST_F(QuorrelDriverTest, HashrateUnitComesFromTheInfoOfTheSameRefresh) {
    // 95000 GH/s without "hr_average": 95 TH/s once the unit is known.
    const auto patch = summaryPatch({{"hr_average", nullptr}, {"average_hashrate", 95000}});
    struct Case {
        const char* name;
        std::vector<bool> refreshes;  // force flags, in order
        const char* shown;
    };
    // Before any forced read the unit is unknown and TH/s is assumed, so 95000 shows as 95.00
    // PH/s. Once a forced read has brought the info, later quick reads keep the unit.
    for (const auto& c : std::vector<Case>{
             {"quick read of a new miner: unit unknown, TH/s assumed", {false}, "95.00 PH/s"},
             {"forced read of a new miner", {true}, "95.00 TH/s"},
             {"quick read after a forced one", {true, false}, "95.00 TH/s"},
             {"forced read after a quick one", {false, true}, "95.00 TH/s"},
         }) {
        SCOPED_TRACE(c.name);
        auto device = addDevice(patch);
        auto miner = minerFor(device->ip());
        // Runs each refresh in order, with its force flag, on the same driver.
        for (bool force : c.refreshes) run(miner->updateStatisticsInfo(force));
        EXPECT_EQ((*miner)[MinerFieldEnum::hashrate].displayValue(), c.shown);
        sim.removeDevice(device->name());
    }
}

TEST_F(QuorrelDriverTest, QuickReadReadsTheSummaryAndKeepsTheLastGoodRecord) {
    auto device = addDevice();
    auto miner = minerFor(device->ip());
    run(miner->updateStatisticsInfo());
    EXPECT_EQ(requests(*device), (std::vector<std::string>{"GET /api/v1/summary"}));
    EXPECT_EQ(miner->model(), "Antminer S19j Pro");  // from the summary without an info
    // The firmware comes from the info, which a quick read does not fetch.
    EXPECT_FALSE(miner->firmware());

    // A chain state outside the labels rejects the whole summary.
    device->configure({{"records", {{"summary", {{"miner", {{"chains", ordered_json::array({{
        {"chip_statuses", {{"grey", 0}, {"orange", 0}, {"red", 0}}}, {"chip_temp", {{"max", 1}, {"min", 0}}},
        {"frequency", 1}, {"hashrate_ideal", 1}, {"hashrate_rt", 1}, {"hw_errors", 0}, {"id", 1},
        {"status", {{"state", "overheated"}}}, {"voltage", 1}}})}}}}}}}});
    run(miner->updateStatisticsInfo());
    // Two quick reads of the rejected summary count two failures.
    run(miner->updateStatisticsInfo());
    EXPECT_EQ(miner->failedUpdates, 2);
    EXPECT_EQ(miner->chainState()->size(), 3u);  // the previous summary stays
    // The held summary still shows. The unit is still unknown, so 104 reads as PH/s.
    EXPECT_EQ((*miner)[MinerFieldEnum::hashrate].displayValue(), "104.00 PH/s");
}

TEST_F(QuorrelDriverTest, SilentOrAbsentDeviceGivesNoReadingAndCountsFailures) {
    NetworkTimeoutSettings shortTimeouts;
    shortTimeouts.updateConnection = 0.5;
    shortTimeouts.send = 0.5;
    // Short timeouts let the silent case end quickly.
    shortTimeouts.receive = 0.3;
    struct Case {
        const char* name;
        // address sets up the case's device and returns the address to read from.
        std::function<QString(QuorrelDriverTest&)> address;
    };
    for (const auto& c : std::vector<Case>{
             {"accepts and never answers",
              [](QuorrelDriverTest& t) {
                  auto device = t.addDevice();
                  device->addFault(fault(FaultRule::silent, {}, {}));
                  return device->ip();
              }},
             {"nothing listens",
              [](QuorrelDriverTest& t) {
                  auto device = t.addDevice();
                  const QString ip = device->ip();
                  // Once the device is removed, nothing listens at its address.
                  t.sim.removeDevice(device->name());
                  return ip;
              }},
             {"malformed body",
              [](QuorrelDriverTest& t) {
                  auto device = t.addDevice();
                  device->addFault(fault(FaultRule::malformed, {}, {}));
                  return device->ip();
              }},
         }) {
        SCOPED_TRACE(c.name);
        auto miner = minerFor(c.address(*this), shortTimeouts);
        run(miner->updateStatisticsInfo(true));
        run(miner->updateStatisticsInfo(false));
        // One forced and one quick read, each counted as one failure.
        EXPECT_EQ(miner->failedUpdates, 2);
        EXPECT_FALSE(miner->model());
        EXPECT_FALSE(miner->hashrate());
        EXPECT_FALSE(miner->unlocked());
        // A missing reading shows as "no data" in the field table.
        EXPECT_EQ((*miner)[MinerFieldEnum::model].displayValue(), "no data");
    }
}

TEST_F(QuorrelDriverTest, AddressWithPortKeepsThePort) {
    auto device = addDevice(ordered_json::object(), {{QStringLiteral("http"), 18080}});
    ASSERT_TRUE(device->ip().endsWith(":18080"));
    auto miner = minerFor(device->ip());
    run(miner->updateStatisticsInfo());
    const auto log = device->log();
    ASSERT_EQ(log.size(), 1u);
    // Requests go to the port given in the address.
    EXPECT_EQ(log[0].port, 18080);
    EXPECT_EQ(log[0].path, "/api/v1/summary");
    EXPECT_EQ(miner->model(), "Antminer S19j Pro");
}

TEST_F(QuorrelDriverTest, ReadingsFallBackToTheSummaryWithoutSettingsMembers) {
    // The settings lack pools and hotel_fee, and the summary lacks power_consumption, so these
    // readings must come from the summary.
    auto device = addDevice({{"records",
                              {{"settings", {{"miner", {{"pools", nullptr}, {"hotel_fee", nullptr}}}}},
                               {"summary", {{"miner", {{"power_consumption", nullptr}, {"power_usage", 3250.9}}}}}}}});
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
    ASSERT_TRUE(miner->settings());
    EXPECT_TRUE(miner->settings()->contains("layout"));
    EXPECT_FALSE(miner->settingsHotelFee());
    // The summary's hotel fee has a percent of 0.0.
    EXPECT_EQ(miner->hotelFee(), (MinerHotelFee{"stratum+tcp://fee.invalid:3333", "hotel.1", 0.0, true}));
    EXPECT_EQ(miner->pools(), (std::vector<MinerPool>{{"stratum+tcp://pool.invalid:3333", "worker.1", "x"}}));
    // A power_usage of 3250.9 reads as 3250, cut rather than rounded.
    EXPECT_EQ(miner->power(), 3250);
}

TEST_F(QuorrelDriverTest, SettingsReadFailureClearsSettingsAndLayoutFailureStoresNull) {
    auto device = addDevice();
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
    ASSERT_TRUE(miner->settings());
    EXPECT_EQ(miner->host(), "quorrel-sim");
    EXPECT_EQ(miner->minerPreset(), "p2");
    EXPECT_EQ(miner->topPreset(), "p4");
    EXPECT_EQ(miner->pools()->size(), 3u);
    EXPECT_EQ(miner->hotelFee(), (MinerHotelFee{"stratum+tcp://fee.invalid:3333", "hotel.1", 1.5, true}));
    EXPECT_EQ((*miner->settings())["layout"], (ordered_json{{"columns", 3}, {"order", {1, 2, 3}}}));

    // A failed layout read keeps the settings and stores a null layout.
    device->addFault(fault(FaultRule::errorStatus, "GET", "/api/v1/layout"));
    run(miner->updateStatisticsInfo(true));
    ASSERT_TRUE(miner->settings());
    EXPECT_TRUE((*miner->settings())["layout"].is_null());

    // A failed settings read clears the settings and every reading drawn from them.
    device->addFault(fault(FaultRule::errorStatus, "GET", "/api/v1/settings"));
    run(miner->updateStatisticsInfo(true));
    EXPECT_FALSE(miner->settings());
    EXPECT_FALSE(miner->settingsHotelFee());
    EXPECT_FALSE(miner->host());
    // The hotel fee falls back to the summary's pool, which has a percent of 0.
    EXPECT_EQ(miner->hotelFee()->percent, 0.0);  // the summary's hotel-fee pool
    // Settings and layout failures are not counted as failed updates.
    EXPECT_EQ(miner->failedUpdates, 0);

    // A quick refresh of an unlocked miner without settings reads them again.
    device->clearFaults();
    device->clearLog();
    run(miner->updateStatisticsInfo());
    EXPECT_EQ(requests(*device),
              (std::vector<std::string>{"GET /api/v1/summary", "GET /api/v1/settings", "GET /api/v1/layout"}));
    EXPECT_TRUE(miner->settings());
}

TEST_F(QuorrelDriverTest, DeeplyNestedAnswersAreFailedReadsAndPlainErrors) {
    using test_support::hostileDepth;
    using test_support::nestedJsonLists;
    auto device = addDevice();
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
    ASSERT_TRUE(miner->settings());

    // Within the limit a nested member is kept as it came.
    const std::string shallow = nestedJsonLists(64, "7");
    device->setFaults({malformed("GET", "/api/v1/settings", R"({"network":{"hostname":"h1"},"deep":)" + shallow + "}")});
    run(miner->updateStatisticsInfo(true));
    ASSERT_TRUE(miner->settings());
    EXPECT_EQ(miner->host(), "h1");
    EXPECT_EQ((*miner->settings())["deep"].dump(), shallow);

    // Past it: a failed layout read stores null, a failed settings read clears the settings.
    const std::string deep = nestedJsonLists(hostileDepth);
    device->setFaults({malformed("GET", "/api/v1/layout", deep)});
    run(miner->updateStatisticsInfo(true));
    ASSERT_TRUE(miner->settings());
    EXPECT_TRUE((*miner->settings())["layout"].is_null());
    device->setFaults({malformed("GET", "/api/v1/settings", R"({"network":{"hostname":"h2"},"deep":)" + deep + "}")});
    run(miner->updateStatisticsInfo(true));
    EXPECT_FALSE(miner->settings());

    // A summary with a deep member counts a failed refresh and keeps the last record.
    std::string summary = device_simulator::QuorrelFamily::defaultConfig()["records"]["summary"].dump();
    // The deep member is inserted before the summary's final closing brace.
    summary.insert(summary.size() - 1, R"(,"extra":)" + deep);
    device->setFaults({malformed("GET", "/api/v1/summary", summary)});
    const auto heldModel = miner->model();
    run(miner->updateStatisticsInfo());
    // Only the summary failure is counted, and the held model stays.
    EXPECT_EQ(miner->failedUpdates, 1);
    EXPECT_EQ(miner->model(), heldModel);

    // A refused command whose JSON body is too deep shows the body as text.
    auto refused = fault(FaultRule::errorStatus, "POST", "/api/v1/system/reboot");
    refused.contentType = "application/json";
    refused.body = QByteArray::fromStdString(deep);
    device->setFaults({refused});
    const QString message = errorText(failureOf(miner->reboot()));
    // The deep JSON body is shown as raw text after the status, starting with its brackets.
    EXPECT_TRUE(message.startsWith(QStringLiteral("[500]: [[[["))) << message.left(40).toStdString();
}

TEST_F(QuorrelDriverTest, DenseAnswersPastTheValueBudgetAreFailedReads) {
    auto device = addDevice();
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
    ASSERT_TRUE(miner->settings());
    // One value past the budget, in 770 KiB: [{},{},...]
    std::string dense = "[{}";
    // The loop adds maxValues - 1 objects after the first, giving maxValues objects plus the
    // array: one value past the budget.
    for (std::size_t i = 1; i < BoundedJsonParser::maxValues; ++i) dense += ",{}";
    dense += "]";

    // Each read of such an answer parses a quarter of a million values, seconds
    // of work under the sanitizers and far more on a loaded machine.
    constexpr auto parseBound = std::chrono::seconds(150);
    device->setFaults({malformed("GET", "/api/v1/layout", dense)});
    // runTask waits up to parseBound, far longer than the default run.
    test_support::runTask(miner->updateStatisticsInfo(true), parseBound);
    ASSERT_TRUE(miner->settings());
    // An over-budget layout is stored as null, and the settings are kept.
    EXPECT_TRUE((*miner->settings())["layout"].is_null());

    std::string summary = device_simulator::QuorrelFamily::defaultConfig()["records"]["summary"].dump();
    summary.insert(summary.size() - 1, R"(,"extra":)" + dense);
    device->setFaults({malformed("GET", "/api/v1/summary", summary)});
    const auto heldModel = miner->model();
    test_support::runTask(miner->updateStatisticsInfo(), parseBound);
    // An over-budget summary counts one failed refresh and keeps the last record.
    EXPECT_EQ(miner->failedUpdates, 1);
    EXPECT_EQ(miner->model(), heldModel);
}

namespace {

// A notificator that drops every notification, so the service can be set up without a display.
class SilentNotificator : public Notificator {
public:
    void add(const std::shared_ptr<AppNotification>&) override {}
    void remove(const std::shared_ptr<AppNotification>&) override {}
};

}  // namespace

TEST_F(QuorrelDriverTest, WindowModeLetsTheSettingsReadRunOnAndKeepsTheMinerAlive) {
    auto device = addDevice();
    NetworkTimeoutSettings timeouts;
    timeouts.receive = 120;  // no read ends by its time-out here
    auto miner = minerFor(device->ip(), timeouts);
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));  // command-line mode: waits for the layout
    ASSERT_TRUE(miner->settings());
    EXPECT_TRUE((*miner->settings())["layout"].is_object());

    // The layout read now ends only when the device goes away.
    device->addFault(fault(FaultRule::silent, "GET", "/api/v1/layout"));
    // With the notification service set up, the forced read below returns without waiting for the
    // silent layout read.
    NotificationService::initialize(std::make_shared<SilentNotificator>());
    run(miner->updateStatisticsInfo(true));
    std::weak_ptr<Quorrel> weak = miner;
    miner->dispose();
    miner.reset();
    EXPECT_FALSE(weak.expired());  // held by the read still running
    sim.removeDevice(device->name());
    // Removing the device ends the pending read, which releases the last reference to the driver.
    EXPECT_TRUE(test_support::spinUntil([&] { return weak.expired(); }, test_support::kDriverCallBound));
    // Reset so later tests run without the notification service.
    NotificationService::resetForTesting();
}

}  // namespace quorrel_test
