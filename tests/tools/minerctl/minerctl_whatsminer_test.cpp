/*
 * Runs minerctl against simulated whatsminer devices, which are driven through web pages over
 * https after a form login that yields a session cookie. Helpers filter the device's request log
 * by protocol, method and path. The tests check the readings of a full read, including the pools
 * page, and that a restart chained after it logs in once and posts the token from that page. A
 * table of failures and a refused login check that errors appear in the printed object.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/tools/minerctl/minerctl_process.h"
#include "tools/device_simulator/device_simulator.h"

using device_simulator::DeviceSimulator;
using device_simulator::RequestLogEntry;
using device_simulator::SimulatedDevice;
using nlohmann::ordered_json;

namespace {

// The login page, the pools page, and the action that restarts the pools.
const QByteArray kLogin = "/cgi-bin/luci/";
const QByteArray kPools = "/cgi-bin/luci/admin/network/cgminer";
const QByteArray kRestartPools = "/cgi-bin/luci/servicectl/restart/pools";

using minerctl_test::minerctl;
using minerctl_test::Outcome;

// With no config the device keeps its defaults, among them the password "brisk".
std::shared_ptr<SimulatedDevice> addWhatsMiner(DeviceSimulator& sim, const ordered_json& config = ordered_json::object()) {
    return sim.addDevice(QStringLiteral("whatsminer"), config);
}

// "METHOD /path" of the web requests, in order.
std::vector<std::string> webRequests(const SimulatedDevice& device) {
    // Keeps only https entries, since the log holds the device's other protocols too.
    std::vector<std::string> out;
    for (const auto& e : device.log()) {
        if (e.protocol == "https") out.push_back((e.method + ' ' + e.path).toStdString());
    }
    return out;
}

int logins(const SimulatedDevice& device) {
    int n = 0;
    // Each matching POST to the login page adds 1, as the bool converts to 0 or 1.
    for (const auto& e : device.log()) n += e.protocol == "https" && e.method == "POST" && e.path == kLogin;
    return n;
}

// Whole entries are copied, so the tests can look at bodies and headers.
std::vector<RequestLogEntry> requestsTo(const SimulatedDevice& device, const QByteArray& method, const QByteArray& path) {
    std::vector<RequestLogEntry> out;
    for (const auto& e : device.log()) {
        if (e.method == method && e.path == path) out.push_back(e);
    }
    return out;
}

}  // namespace

TEST(MinerctlWhatsMinerTest, ReadFullPrintsThePagesReadings) {
    DeviceSimulator sim;
    auto device = addWhatsMiner(sim);
    const auto out = minerctl({"whatsminer", device->addressText(), "read-full"});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.json["ok"], true) << out.json.dump();
    EXPECT_TRUE(out.json["error"].is_null());
    EXPECT_TRUE(out.json["result"].is_null());
    EXPECT_EQ(out.json["failedUpdates"], 0);
    // This family logs in as part of a full read, so an unlock is attempted without an unlock
    // operation.
    EXPECT_EQ(out.json["unlockAttempted"], true);

    const auto& r = out.json["readings"];
    EXPECT_EQ(r["unlocked"], true);
    EXPECT_EQ(r["model"], "[Stock] M30S+");
    EXPECT_EQ(r["firmware"], "20200917.22.REL");
    ASSERT_TRUE(r["hashrate"].is_number_float()) << r.dump();
    // A float reading is compared within a tolerance, not exactly.
    EXPECT_NEAR(r["hashrate"].get<double>(), 95.12345678, 1e-9);
    EXPECT_EQ(r["hashrateMeasure"], "TH/s");
    EXPECT_EQ(r["power"], 3250);
    // 2 days, 3 h, 4 min and 5 s: 172800 + 10800 + 240 + 5 = 183845 seconds.
    EXPECT_EQ(r["uptime"], 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(r["chipTemp"], (ordered_json{{"max", 71}, {"min", 65}})) << r["chipTemp"].dump();
    ASSERT_TRUE(r["fanSpeed"].is_array()) << r.dump();
    EXPECT_EQ(r["fanSpeed"].size(), 2u);
    // The pools page, read in the background, is in the printed readings; no passwords.
    EXPECT_EQ(r["pools"], (ordered_json::array({
                              {{"url", "stratum+tcp://pool-a.invalid:3333"}, {"user", "worker.a"}},
                              {{"url", "stratum+tcp://pool-b.invalid:3333"}, {"user", "worker.b"}},
                              {{"url", "stratum+tcp://pool-c.invalid:3333"}, {"user", "worker.c"}},
                          })))
        << r["pools"].dump();
    // Readings this family does not have.
    for (const char* absent : {"host", "platform", "installType", "boardTemp", "chainState", "minerStatus"}) {
        EXPECT_TRUE(r[absent].is_null()) << absent;
    }

    EXPECT_EQ(logins(*device), 1);
    const auto login = requestsTo(*device, "POST", kLogin);
    ASSERT_EQ(login.size(), 1u);
    // The default user and password are sent as a form body.
    EXPECT_EQ(login[0].body, "luci_username=brisk&luci_password=brisk");
    // Every page request after the login carries the session cookie.
    for (const auto& e : device->log()) {
        if (e.protocol != "https" || e.path == kLogin) continue;
        EXPECT_TRUE(e.header("cookie").startsWith("sysauth=")) << e.path.toStdString();
    }
    // No page request was refused for lack of a session.
    EXPECT_EQ(device->state()["counters"].value("unauthorized", 0), 0);
}

TEST(MinerctlWhatsMinerTest, RestartAfterReadFullLogsInOnceAndPostsThePagesToken) {
    // A known 32-character token, so the test can see it posted back.
    const std::string token = "0123456789abcdef0123456789abcdef";
    DeviceSimulator sim;
    auto device = addWhatsMiner(sim, {{"token", token}});
    const auto out = minerctl({"whatsminer", device->addressText(), "read-full", "--", "restart"});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.json["ok"], true) << out.json.dump();
    EXPECT_TRUE(out.json["error"].is_null());
    EXPECT_EQ(out.json["readings"]["unlocked"], true);

    // Both operations share the one login.
    EXPECT_EQ(logins(*device), 1);
    const auto log = webRequests(*device);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "POST " + kLogin.toStdString());
    EXPECT_EQ(log.back(), "POST " + kRestartPools.toStdString());
    // The pools page is fetched once, and the restart uses the token from it.
    ASSERT_EQ(requestsTo(*device, "GET", kPools).size(), 1u);

    const auto restarts = requestsTo(*device, "POST", kRestartPools);
    ASSERT_EQ(restarts.size(), 1u);
    // The token is posted as a form field, with the session cookie.
    EXPECT_EQ(restarts[0].body.toStdString(), "token=" + token);
    EXPECT_EQ(restarts[0].header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(restarts[0].header("cookie").startsWith("sysauth="));

    // The pools were restarted once, with a token the device accepted, and cgminer was not
    // restarted.
    const auto counters = device->state()["counters"];
    EXPECT_EQ(counters.value("pool_restarts", 0), 1);
    EXPECT_EQ(counters.value("bad_tokens", 0), 0);
    EXPECT_EQ(counters.value("cgminer_restarts", 0), 0);
}

TEST(MinerctlWhatsMinerTest, FailuresAreReportedInTheObject) {
    DeviceSimulator sim;
    auto device = addWhatsMiner(sim);
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        bool ok;
        const char* error;
    };
    // Without a full read first, no pools page was read, so no token exists and restart and reboot
    // fail with exit code 1. For stop, any error text is accepted.
    const std::vector<Case> cases = {
        {"restart without a pools page", {"restart"}, 1, false,
         "Can not restart mining. Security token not obtained"},
        {"reboot without a pools page", {"reboot"}, 1, false,
         "Can not change pools. Configuration token is not available"},
        {"an operation the family lacks", {"stop"}, 1, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device->clearLog();
        const auto out = minerctl(QStringList{"whatsminer", device->addressText()} + c.arguments);
        EXPECT_EQ(out.exitCode, c.exitCode);
        EXPECT_EQ(out.json["ok"], c.ok) << out.json.dump();
        if (c.ok) {
            EXPECT_TRUE(out.json["error"].is_null());
        } else if (c.error) {
            EXPECT_EQ(out.json["error"], c.error);
        } else {
            EXPECT_TRUE(out.json["error"].is_string());
        }
    }
    // A refused login: no session, the pages answer the login page; a failed
    // refresh, not an error.
    device->configure({{"password", "other"}});
    device->clearLog();
    // The login fails, so no page gives readings and the pools stay unread.
    const auto out = minerctl({"whatsminer", device->addressText(), "read-full"});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.json["ok"], true);
    EXPECT_EQ(out.json["readings"]["unlocked"], false);
    EXPECT_TRUE(out.json["readings"]["model"].is_null());
    EXPECT_TRUE(out.json["readings"]["pools"].is_null());
    // The refused login counts as one failed refresh.
    EXPECT_EQ(out.json["failedUpdates"], 1);
    // The device counted the one refused login.
    EXPECT_EQ(device->state()["counters"].value("failed_logins", 0), 1);
}
