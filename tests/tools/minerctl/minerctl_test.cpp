/*
 * Runs the minerctl tool as a separate process against quorrel devices of an in-process
 * DeviceSimulator. Each test checks the single JSON object the tool prints and the requests the
 * device logged. The tests cover a full read, an unlock chained to an operation with "--", an
 * API-key unlock followed by a pool change, and a table of failure cases. Each test makes its own
 * simulator, so devices and logs are not shared between tests.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "tests/tools/minerctl/minerctl_process.h"
#include "tools/device_simulator/device_simulator.h"

using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using nlohmann::ordered_json;

namespace {

using minerctl_test::minerctl;
using minerctl_test::Outcome;

// Gives the logged requests as "METHOD path" strings, in the order the device received them.
std::vector<std::string> requests(const device_simulator::SimulatedDevice& device) {
    std::vector<std::string> out;
    for (const auto& entry : device.log()) out.push_back((entry.method + ' ' + entry.path).toStdString());
    return out;
}

}  // namespace

TEST(MinerctlTest, ReadFullPrintsTheServedReadings) {
    DeviceSimulator sim;
    auto device = sim.addDevice(QStringLiteral("quorrel"));
    // The arguments are the family, the device address and the operation.
    const auto out = minerctl({"quorrel", device->ip(), "read-full"});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.json["ok"], true);
    EXPECT_TRUE(out.json["error"].is_null());
    EXPECT_EQ(out.json["failedUpdates"], 0);
    EXPECT_EQ(out.json["unlockAttempted"], false);
    const auto& r = out.json["readings"];
    EXPECT_EQ(r["model"], "Antminer S19j Pro");
    EXPECT_EQ(r["firmware"], "2024.06.1");
    EXPECT_EQ(r["hashrate"], 104.0);
    EXPECT_EQ(r["hashrateMeasure"], "TH/s");
    EXPECT_EQ(r["power"], 3050);
    EXPECT_EQ(r["unlocked"], false);
    // The object holds every reading, 19 keys, not only the ones checked here.
    EXPECT_EQ(r.size(), 19u);
}

TEST(MinerctlTest, OperationsRunInOrderWithTheTokenOfTheUnlock) {
    DeviceSimulator sim;
    auto device = sim.addDevice(QStringLiteral("quorrel"));
    // "--" separates chained operations: an unlock with the password "brisk", then a reboot.
    const auto out = minerctl({"quorrel", device->ip(), "unlock", "brisk", "--", "reboot"});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.json["ok"], true);
    EXPECT_EQ(out.json["unlockAttempted"], true);
    EXPECT_EQ(out.json["readings"]["unlocked"], true);
    EXPECT_EQ(out.json["readings"]["host"], "quorrel-sim");

    const auto log = device->log();
    // At least the unlock and the reboot must be logged.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front().path, "/api/v1/unlock");
    EXPECT_EQ(log.back().method + ' ' + log.back().path, "POST /api/v1/system/reboot");
    // The reboot carries the token the unlock returned, as a Bearer authorization header.
    EXPECT_TRUE(log.back().header("authorization").startsWith("Bearer "));
    // The device state confirms exactly one reboot.
    EXPECT_EQ(device->state()["counters"]["reboot"], 1);
}

TEST(MinerctlTest, ApiKeyUnlockAndPoolSlots) {
    DeviceSimulator sim;
    // The device accepts the API key "k-1".
    auto device = sim.addDevice(QStringLiteral("quorrel"), {{"api_keys", {"k-1"}}});
    // The first slot is "url,user,pass", and the password keeps any further commas; "-" keeps the
    // device's own second pool (the body below shows it), and "clear" empties the third slot.
    const auto out = minerctl({"quorrel", device->ip(), "unlock", "--api-key", "k-1", "--", "change-pools",
                               "stratum+tcp://n.invalid:3333,w,p,with,commas", "-", "clear"});
    EXPECT_EQ(out.json["ok"], true) << out.json.dump();
    // A pool change asks for a restart, not a reboot.
    EXPECT_EQ(out.json["result"], (ordered_json{{"rebootRequired", false}, {"restartRequired", true}}));
    const auto log = device->log();
    ASSERT_FALSE(log.empty());
    // The last request, the pool change, carries the key in the x-api-key header.
    EXPECT_EQ(log.back().header("x-api-key"), "k-1");
    const auto body = ordered_json::parse(log.back().body.toStdString());
    EXPECT_EQ(body["miner"]["pools"].dump(),
              R"([{"pass":"p,with,commas","url":"stratum+tcp://n.invalid:3333","user":"w"},)"
              R"({"pass":"x","url":"stratum+tcp://backup.invalid:3333","user":"worker.2"},)"
              R"({"pass":"","url":"","user":""}])");
    // Pool passwords are not printed.
    EXPECT_EQ(out.json.dump().find("p,with,commas"), std::string::npos);
}

TEST(MinerctlTest, FailuresAreReportedInTheObject) {
    DeviceSimulator sim;
    auto device = sim.addDevice(QStringLiteral("quorrel"));
    // The device never answers a request for the summary.
    const FaultRule silentSummary = FaultRule::make(FaultRule::silent, QStringLiteral("/api/v1/summary"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a settings file into the temporary directory and gives its path.
    auto settingsFile = [&](const char* name, const char* text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    };
    // A short receive time-out only where no request is to be answered (the
    // read of a silent summary); requests the device answers have the
    // default time-outs, which a busy machine cannot exhaust.
    const QString silentReads = settingsFile("silent.json", R"({"timeouts": {"receive": 0.3}})");
    // An empty object leaves every setting at its default.
    const QString answered = settingsFile("answered.json", "{}");
    struct Case {
        const char* name;
        QStringList arguments;
        bool silent;  // the summary is never answered
        QString settings;
        int exitCode;
        bool ok;
        const char* error;  // nullptr: any text
    };
    // Per these cases, exit code 1 marks a failed device operation, and 2 marks an unknown
    // operation or an unreadable settings file. A silent read still exits with 0 and ok.
    const std::vector<Case> cases = {
        {"silent summary: a failed refresh, not an error", {"read"}, true, silentReads, 0, true, nullptr},
        {"a command without an unlock", {"stop"}, false, answered, 1, false, "Unauthorized - Unauthorized"},
        {"the chain stops at the first failure", {"unlock", "wrong", "--", "reboot"}, false, answered, 1, false,
         "Miner was not unlocked"},
        {"unknown operation", {"jump"}, false, answered, 2, false, "unknown operation: jump"},
        {"unreadable settings file", {"read"}, false, dir.filePath("none.json"), 2, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and faults are reset for each case, so one case cannot affect the next;
        // setFaults replaces the previous rules.
        device->clearLog();
        device->setFaults(c.silent ? std::vector<FaultRule>{silentSummary} : std::vector<FaultRule>{});
        const auto out =
            minerctl(QStringList{"quorrel", device->ip()} + c.arguments + QStringList{"--settings", c.settings});
        EXPECT_EQ(out.exitCode, c.exitCode);
        EXPECT_EQ(out.json["ok"], c.ok);
        if (c.ok) {
            EXPECT_TRUE(out.json["error"].is_null());
        } else if (c.error) {
            EXPECT_EQ(out.json["error"], c.error);
        } else {
            EXPECT_TRUE(out.json["error"].is_string());
        }
    }
    // No case reached a reboot: the wrong password stopped the chain at the unlock.
    EXPECT_EQ(device->state()["counters"].value("reboot", 0), 0);
    // The silent read counted as a failed refresh.
    device->clearLog();
    device->setFaults({silentSummary});
    // A silent read alone, to check how it is counted and that nothing else was asked.
    const auto read = minerctl({"quorrel", device->ip(), "read", "--settings", silentReads});
    EXPECT_EQ(read.json["failedUpdates"], 1);
    EXPECT_TRUE(read.json["readings"]["model"].is_null());
    // Only the summary was requested, and no retry or other read followed it.
    EXPECT_EQ(requests(*device), (std::vector<std::string>{"GET /api/v1/summary"}));
}
