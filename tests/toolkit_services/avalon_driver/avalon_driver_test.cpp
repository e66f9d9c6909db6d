/*
 * Runs the Avalon driver against a simulated device: statistics refreshes, pool changes through
 * the web form, reboots and timeouts. Each test adds an "avalon" device to the fixture's
 * DeviceSimulator and builds an Avalon for that address. It then checks the simulator's HTTP
 * request log and counters and the miner's readings. A plain Cgminer reading the same device is
 * the reference for values that come from the cgminer API alone.
 */
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/driver_test_support.h"
#include "tests/support/nested_json.h"
#include "tests/support/test_support.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/implementations/avalon.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"

namespace {

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::RequestLogEntry;
using device_simulator::SimulatedDevice;
using nlohmann::ordered_json;

// The three pools the simulated device reports before any change, in slot order.
const MinerPool kPoolA{QStringLiteral("stratum+tcp://pool-a.invalid:3333"), QStringLiteral("worker.a"),
                       QStringLiteral("x")};
const MinerPool kPoolB{QStringLiteral("stratum+tcp://pool-b.invalid:3333"), QStringLiteral("worker.b"),
                       QStringLiteral("y")};
const MinerPool kPoolC{QStringLiteral("stratum+tcp://pool-c.invalid:3333"), QStringLiteral("worker.c"),
                       QStringLiteral("z")};
// Its password holds a space, which the form body must send as %20.
const MinerPool kAvalonNewPool{QStringLiteral("stratum+tcp://new.invalid:3333"), QStringLiteral("w2"), QStringLiteral("p 2")};

// One simulated Avalon per test on its own loopback address (ports 80 and
// 4028), and the pool of workers the driver's requests run on.
class AvalonDriverTest : public test_support::DriverTest<AvalonDriverTest> {
protected:
    std::shared_ptr<SimulatedDevice> addDevice(const ordered_json& config = ordered_json::object()) {
        return sim.addDevice(QStringLiteral("avalon"), config);
    }

    static std::shared_ptr<Avalon> minerFor(const SimulatedDevice& device) {
        const QString ip = device.addressText();
        return std::make_shared<Avalon>(ip, NetworkRange(ip), SettingsService::instance());
    }

    // The readings of a generic cgminer miner of the same device.
    static std::shared_ptr<Cgminer> cgminerFor(const SimulatedDevice& device) {
        const QString ip = device.addressText();
        auto miner = std::make_shared<Cgminer>(ip, NetworkRange(ip), SettingsService::instance());
        // Forced refresh, waited on for up to 10 s, so the readings are filled in before the miner
        // is returned.
        test_support::runTask(miner->updateStatisticsInfo(true), 10s);
        return miner;
    }

    // "METHOD /path" of the HTTP requests.
    static std::vector<std::string> requestLines(const SimulatedDevice& device) {
        std::vector<std::string> out;
        for (const auto& entry : httpRequests(device)) out.push_back((entry.method + ' ' + entry.path).toStdString());
        return out;
    }

    // The values of the headers whose name is exactly `name` (letter case included),
    // and the number of headers of that name in any case.
    static std::pair<std::vector<QByteArray>, int> exactHeader(const RequestLogEntry& entry, const QByteArray& name) {
        std::vector<QByteArray> values;
        int anyCase = 0;
        for (const auto& [key, value] : entry.headers) {
            if (key == name) values.push_back(value);
            // Counting in any case shows whether a second header of the same name was also sent
            // under other casing.
            if (key.compare(name, Qt::CaseInsensitive) == 0) ++anyCase;
        }
        return {values, anyCase};
    }

    DeviceSimulator sim;
};

// The front page answers 200 with a page pointing at login.cgi and without the other string
// checked below.
TEST_F(AvalonDriverTest, SimulatorFrontPageIsALoginPage) {
    auto device = addDevice();
    const HttpClient client(HttpClientOptions{QStringLiteral("http://") + device->addressText()});
    const HttpResponse response = run(client.get(QString()));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_TRUE(response.text().contains(QStringLiteral("login.cgi")));
    EXPECT_FALSE(response.text().contains(QStringLiteral("QuorrelOS")));
}

TEST_F(AvalonDriverTest, ForcedRefreshReadsTheWrappedPagesQuickOnesOnlyTheCgminerApi) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    const auto generic = cgminerFor(*device);
    EXPECT_EQ(miner->type(), MinerTypeEnum::avalon);
    EXPECT_TRUE(miner->unlocked());

    // A quick refresh sends no HTTP request: only the cgminer API is read, so the model matches
    // the generic miner and no pools are known yet.
    run(miner->updateStatisticsInfo(false));
    EXPECT_TRUE(httpRequests(*device).empty());
    ASSERT_TRUE(generic->model());
    EXPECT_EQ(miner->model(), generic->model());
    EXPECT_FALSE(miner->pools());

    // A forced refresh fetches exactly the two wrapped pages, compared as a multiset so their
    // order does not matter. The web readings then give the model with its [Stock] prefix, the
    // firmware and the pools, while uptime still matches the cgminer reading.
    run(miner->updateStatisticsInfo(true));
    const auto lines = requestLines(*device);
    EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()),
              (std::multiset<std::string>{"GET /get_minerinfo.cgi", "GET /updatecgconf.cgi"}));
    EXPECT_EQ(miner->model(), QStringLiteral("[Stock] AVA1126"));
    EXPECT_EQ(miner->firmware(), QStringLiteral("1126"));
    EXPECT_EQ(miner->pools(), (std::vector<MinerPool>{kPoolA, kPoolB, kPoolC}));
    EXPECT_EQ(miner->uptime(), generic->uptime());
    EXPECT_EQ(miner->failedUpdates, 0);
}

TEST_F(AvalonDriverTest, PageWithoutTheCallGivesNothingAndKeepsTheEarlierReadings) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    run(miner->updateStatisticsInfo(true));

    struct Case {
        const char* name;
        std::string page;
    };
    // None of these pages holds a usable minerinfoCallback object: one has no call at all, one
    // calls another name, one has only a "version" key, and one nests lists beyond the parser's
    // depth limit.
    for (const auto& c : std::vector<Case>{
             {"no call", "<html>minerinfo</html>"},
             {"another function", R"(CGConfCallback({"version":"2","hwtype":"B",}))"},
             {"an incomplete object", R"(minerinfoCallback({"version":"2",}))"},
             {"nested past the parser's limit",
              R"(minerinfoCallback({"version":"2","hwtype":"B","x":)" +
                  test_support::nestedJsonLists(test_support::hostileDepth) + "}))"},
         }) {
        SCOPED_TRACE(c.name);
        // The raw map serves this text for both page paths in place of the simulator's normal
        // pages.
        device->configure({{"raw", {{"/get_minerinfo.cgi", c.page}, {"/updatecgconf.cgi", c.page}}}});
        run(miner->updateStatisticsInfo(true));
        // A page that yields nothing leaves the readings of the earlier forced refresh in place.
        EXPECT_EQ(miner->model(), QStringLiteral("[Stock] AVA1126"));
        EXPECT_EQ(miner->firmware(), QStringLiteral("1126"));
        EXPECT_EQ(miner->pools(), (std::vector<MinerPool>{kPoolA, kPoolB, kPoolC}));

        // A miner that never read the pages falls back to the cgminer model and firmware and has
        // no pools.
        auto fresh = minerFor(*device);
        run(fresh->updateStatisticsInfo(true));
        const auto generic = cgminerFor(*device);
        EXPECT_EQ(fresh->model(), generic->model());
        EXPECT_EQ(fresh->firmware(), generic->firmware());
        EXPECT_FALSE(fresh->pools());
    }
}

TEST_F(AvalonDriverTest, ChangePoolsPostsTheFormWithExactHeadersAndNeedsAReboot) {
    struct Case {
        const char* name;
        std::vector<std::optional<MinerPool>> given;
        const char* body;
        std::vector<MinerPool> after;
    };
    // A nullopt slot keeps the pool the device reported, and MinerPool::empty() clears the slot to
    // empty fields. The body always lists all three slots as pool, worker and passwd,
    // percent-encoded, then the mode taken from the configuration read earlier.
    for (const auto& c : std::vector<Case>{
             {"only slot 2 given",
              {std::nullopt, kAvalonNewPool, std::nullopt},
              "pool1=stratum%2Btcp%3A%2F%2Fpool-a.invalid%3A3333&worker1=worker.a&passwd1=x"
              "&pool2=stratum%2Btcp%3A%2F%2Fnew.invalid%3A3333&worker2=w2&passwd2=p%202"
              "&pool3=stratum%2Btcp%3A%2F%2Fpool-c.invalid%3A3333&worker3=worker.c&passwd3=z&mode=1",
              {kPoolA, kAvalonNewPool, kPoolC}},
             {"slot 1 cleared",
              {MinerPool::empty(), std::nullopt, std::nullopt},
              "pool1=&worker1=&passwd1=&pool2=stratum%2Btcp%3A%2F%2Fpool-b.invalid%3A3333&worker2=worker.b&passwd2=y"
              "&pool3=stratum%2Btcp%3A%2F%2Fpool-c.invalid%3A3333&worker3=worker.c&passwd3=z&mode=1",
              {MinerPool::empty(), kPoolB, kPoolC}},
         }) {
        SCOPED_TRACE(c.name);
        auto device = addDevice();
        auto miner = minerFor(*device);
        run(miner->updateStatisticsInfo(true));
        // Clearing the log leaves only the requests changePools makes.
        device->clearLog();

        EXPECT_EQ(run(miner->changePools(c.given)), MinerRestartResponse(true, false));

        // The POST is followed by a fresh GET of the configuration page.
        EXPECT_EQ(requestLines(*device), (std::vector<std::string>{"POST /cgconf.cgi", "GET /updatecgconf.cgi"}));
        const auto post = httpRequests(*device).front();
        EXPECT_EQ(post.body, QByteArray(c.body));
        // Content-Type and Content-Length must each appear once, spelled with this exact casing,
        // and the length must equal the body size.
        const auto [types, typeCount] = exactHeader(post, "Content-Type");
        EXPECT_EQ(types, std::vector<QByteArray>{"application/x-www-form-urlencoded"});
        EXPECT_EQ(typeCount, 1);
        const auto [lengths, lengthCount] = exactHeader(post, "Content-Length");
        EXPECT_EQ(lengths, std::vector<QByteArray>{QByteArray::number(post.body.size())});
        EXPECT_EQ(lengthCount, 1);
        EXPECT_EQ(miner->pools(), c.after);
        EXPECT_EQ(miner->cgConf()->mode, QStringLiteral("1"));
        // Each case gets a new device, so this one is removed before the next.
        sim.removeDevice(device->name());
    }
}

TEST_F(AvalonDriverTest, ChangePoolsFailures) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    // Before any forced refresh there is no configuration to fill the untouched slots, so the
    // change fails before any request is sent.
    EXPECT_EQ(failureOf(miner->changePools({kAvalonNewPool, std::nullopt, std::nullopt})),
              QStringLiteral("Can not change pools. Initial miner configuration is not received"));
    EXPECT_TRUE(httpRequests(*device).empty());

    run(miner->updateStatisticsInfo(true));
    FaultRule refused;
    refused.kind = FaultRule::errorStatus;
    refused.method = "POST";
    refused.path = QStringLiteral("/cgconf.cgi");
    refused.status = 500;
    refused.body = "internal";
    device->addFault(refused);
    // The failure text is the status in brackets followed by the response body, and the pools keep
    // their earlier values.
    EXPECT_EQ(failureOf(miner->changePools({kAvalonNewPool, std::nullopt, std::nullopt})), QStringLiteral("[500]: internal"));
    EXPECT_EQ(miner->pools(), (std::vector<MinerPool>{kPoolA, kPoolB, kPoolC}));
}

TEST_F(AvalonDriverTest, RebootPostsAnEmptyBodyAndForgetsThePools) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    run(miner->updateStatisticsInfo(true));
    ASSERT_TRUE(miner->pools());
    device->clearLog();

    // A reboot is a single POST to /reboot.cgi with an empty body and exactly one Content-Length
    // of 0. It drops the pools but keeps the model, and the next forced refresh reads the pools
    // again.
    run(miner->reboot());
    const auto http = httpRequests(*device);
    ASSERT_EQ(http.size(), 1u);
    EXPECT_EQ(http[0].method, "POST");
    EXPECT_EQ(http[0].path, "/reboot.cgi");
    EXPECT_TRUE(http[0].body.isEmpty());
    const auto [lengths, lengthCount] = exactHeader(http[0], "Content-Length");
    EXPECT_EQ(lengths, std::vector<QByteArray>{"0"});
    EXPECT_EQ(lengthCount, 1);
    EXPECT_EQ(device->state()["counters"].value("reboots", 0), 1);
    EXPECT_FALSE(miner->pools());
    EXPECT_EQ(miner->model(), QStringLiteral("[Stock] AVA1126"));

    run(miner->updateStatisticsInfo(true));
    EXPECT_TRUE(miner->pools());

    // A reboot that reaches nothing still completes, and still forgets the pools.
    sim.removeDevice(device->name());
    EXPECT_EQ(failureOf(miner->reboot()), QString());
    EXPECT_FALSE(miner->pools());
}

TEST_F(AvalonDriverTest, SilentDeviceNeverHangsAReadAndCountsOneFailedRefresh) {
    // The timeouts are saved before the miner is built, because its web client keeps the values it
    // was built with, as the test below shows.
    SettingsService::instance()->saveSettings(
        AppSettings::defaults().copyWith(NetworkTimeoutSettings{1.5, 1.5, 1.5, 1.5, 1.5}));
    auto device = addDevice();
    auto miner = minerFor(*device);
    // The web client keeps these short time-outs from its construction; on a
    // busy machine an answer may miss them, so read again until one gets through.
    for (int attempt = 0; attempt < 20 && !(miner->pools() && miner->failedUpdates == 0); ++attempt) {
        run(miner->updateStatisticsInfo(true));
    }
    ASSERT_TRUE(miner->pools());
    ASSERT_EQ(miner->failedUpdates, 0);

    FaultRule silent;
    silent.kind = FaultRule::silent;
    device->addFault(silent);
    // Against the silent device, one forced refresh counts one failure and keeps every earlier
    // reading, and a reboot still completes with no failure text.
    run(miner->updateStatisticsInfo(true));
    EXPECT_EQ(miner->failedUpdates, 1);
    EXPECT_EQ(miner->model(), QStringLiteral("[Stock] AVA1126"));
    EXPECT_EQ(miner->pools(), (std::vector<MinerPool>{kPoolA, kPoolB, kPoolC}));
    EXPECT_TRUE(miner->uptime());
    EXPECT_EQ(failureOf(miner->reboot()), QString());
}

TEST_F(AvalonDriverTest, WebClientKeepsTheTimeoutsOfItsConstruction) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    // These settings are saved after the miner exists, so the web repository keeps its 15 s
    // receive timeout from construction instead of taking any of these values.
    SettingsService::instance()->saveSettings(
        AppSettings::defaults().copyWith(NetworkTimeoutSettings{1.0, 2.0, 3.0, 4.0, 5.0}));
    EXPECT_EQ(miner->webRepository().receiveTimeout(), 15s);
    EXPECT_EQ(miner->webRepository().transport().client().options().receiveTimeout, 15s);
    EXPECT_EQ(miner->repository().connectTimeout(), 2s);  // the cgminer client follows the settings
}

}  // namespace
