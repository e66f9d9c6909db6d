/*
 * End-to-end tests of the discover-select-act flow of the command line, run against simulated
 * devices through CliProcess. Each test gives addresses on standard input or as arguments, then
 * checks the printed counts and reports and counts the requests each simulated device logged.
 * Further cases cover filters by model and platform, pool slot handling, output to closed or gone
 * descriptors, and how a missing or broken settings file is handled.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <vector>

#include "tests/cli/end_to_end/cli_process.h"
#include "tools/device_simulator/device_simulator.h"

namespace {

using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::SimulatedDevice;
using Json = nlohmann::ordered_json;

int countRequests(const SimulatedDevice& device, const QByteArray& method, const QByteArray& path) {
    int count = 0;
    for (const auto& entry : device.log()) count += entry.method == method && entry.path == path ? 1 : 0;
    return count;
}

// The pools of the last settings write.
Json lastPoolsWrite(const SimulatedDevice& device) {
    // Stays null when no write carried pools; a null value has size 0, so the callers' size
    // assertions fail then.
    Json pools;
    for (const auto& entry : device.log()) {
        if (entry.method != "POST" || entry.path != "/api/v1/settings") continue;
        const Json body = Json::parse(entry.body.toStdString(), nullptr, false);
        if (body.is_object() && body.contains("miner") && body["miner"].contains("pools")) pools = body["miner"]["pools"];
    }
    return pools;
}

// The first address after the last of the devices, where nothing answers.
QString deadAddress() { return QStringLiteral("127.0.0.1:9"); }

class RunFlowTest : public ::testing::Test {
protected:
    void SetUp() override { cli.writeQuickSettings(); }

    DeviceSimulator sim;
    CliProcess cli;
};

// The input is free text: addresses are picked out between commas and words, and the dead one is
// not found, so two devices are counted.
TEST_F(RunFlowTest, DiscoveryCountsThenTheReportOfOneFailedReboot) {
    auto good = sim.addDevice("quorrel");
    auto failing = sim.addDevice("quorrel");
    failing->addFault(FaultRule::make(FaultRule::errorStatus, "/api/v1/system/reboot", "POST"));

    // The file on standard input wins over the option.
    const auto outcome = cli.run({"reboot", "-s", "s.json", "-i", "127.0.0.1:9"}, CliProcess::Input::file,
                                 (good->ip() + ", " + failing->ip() + " and " + deadAddress() + "\n").toUtf8());
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0);
    const QByteArray& out = outcome.output;
    const qsizetype counts = out.indexOf("\r\n2 total miners found, 2 unlocked\r\n2 miners selected\r\n");
    ASSERT_GE(counts, 0) << out.data();
    // Discovery's completion line must come before the counts, and the reboot report after them.
    EXPECT_TRUE(out.left(counts).contains("\r\nTask: Discover Miners, Unlock completed\r\n"));
    const qsizetype report = out.indexOf("\r\nTask: Reboot completed\r\n");
    ASSERT_GT(report, counts);
    // Failed devices are listed under the totals, each on a tab-indented line starting with its
    // address.
    EXPECT_TRUE(out.mid(report).contains("Success: 1\r\nErrors: 1\r\n\t" + failing->ip().toUtf8() + ": "));
    EXPECT_TRUE(out.endsWith("\r\n\n\n"));
    EXPECT_EQ(countRequests(*good, "POST", "/api/v1/system/reboot"), 1);
}

TEST_F(RunFlowTest, NothingFoundRunsNothing) {
    const auto outcome = cli.run({"reboot", "-s", "s.json", deadAddress()});
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.output.endsWith("0 total miners found, 0 unlocked\r\nThere is no miners with selected model. "
                                        "Try change model or ip range\r\n\n\n"))
        << outcome.output.data();
}

TEST_F(RunFlowTest, AGoneReaderOrClosedStandardDescriptorsDoNotStopOrMisdirectTheRun) {
    auto device = sim.addDevice("quorrel");
    struct Case {
        const char* what;
        bool closedPipe;
        std::vector<int> closed;
    };
    const Case cases[] = {
        {"output to a pipe whose reader has gone", true, {}},
        {"standard input and output closed", false, {0, 1}},
        {"all three standard descriptors closed", false, {0, 1, 2}},
    };
    // The same device and CliProcess serve every case, so the reboot count is read again before
    // each run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cli.outputToClosedPipe = c.closedPipe;
        cli.closedDescriptors = c.closed;
        const int reboots = countRequests(*device, "POST", "/api/v1/system/reboot");
        const auto outcome = cli.run({"reboot", "-s", "s.json", device->ip()});
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(countRequests(*device, "POST", "/api/v1/system/reboot"), reboots + 1);
        // The command line writes none of the program's own files (store, lock).
        QDirIterator files(cli.homeDir() + "/data", QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            EXPECT_EQ(QFileInfo(path).size(), 0) << path.toStdString();
        }
    }
}

TEST_F(RunFlowTest, FiltersChooseTheMinersOfTheAction) {
    auto s19 = sim.addDevice("quorrel");
    // The second device reports itself as an Antminer T19, while the first keeps the simulator's
    // default records, which the s19 filter must select.
    auto t19 = sim.addDevice("quorrel", Json{{"records", {{"summary", {{"miner", {{"miner_type", "Antminer T19"}}}}},
                                                          {"info", {{"miner", "Antminer T19"}}}}}});
    cli.writeFile("r.txt", (s19->ip() + "\n" + t19->ip()).toUtf8());
    // Both runs discover both devices, and only the filter decides what is selected.
    auto outcome = cli.run({"start", "-s", "s.json", "-m", "s19"}, CliProcess::Input::file, cli.readFile("r.txt"));
    EXPECT_TRUE(outcome.output.contains("2 total miners found, 2 unlocked\r\n1 miners selected\r\n"))
        << outcome.output.data();
    EXPECT_EQ(countRequests(*s19, "POST", "/api/v1/mining/start"), 1);
    EXPECT_EQ(countRequests(*t19, "POST", "/api/v1/mining/start"), 0);

    // No device matches l7, so nothing is started and the start count from the first run stays 1.
    outcome = cli.run({"start", "-s", "s.json", "-m", "l7"}, CliProcess::Input::file, cli.readFile("r.txt"));
    EXPECT_TRUE(outcome.output.contains("There is no miners with selected model. Try change model or ip range\r\n"));
    EXPECT_EQ(countRequests(*s19, "POST", "/api/v1/mining/start"), 1);
}

TEST_F(RunFlowTest, UpdateSendsFirmwareOnlyToMinersKnownToMatch) {
    auto known = sim.addDevice("quorrel");
    // A null platform makes the second device's match unknown, so it is discovered and unlocked
    // but not selected for the firmware.
    auto noPlatform = sim.addDevice("quorrel", Json{{"records", {{"info", {{"platform", nullptr}}}}}});
    cli.writeFile("fw.tar.gz", QByteArray(1024, 'f'));
    const auto outcome = cli.run({"update", "-s", "s.json", "-u", "fw.tar.gz", "-p", "xil", "-t", "nand", "-m",
                                  "s19jpro"},
                                 CliProcess::Input::file, (known->ip() + "\n" + noPlatform->ip()).toUtf8());
    EXPECT_TRUE(outcome.output.contains("2 total miners found, 2 unlocked\r\n1 miners selected\r\n"))
        << outcome.output.data();
    EXPECT_EQ(countRequests(*known, "POST", "/api/v1/firmware/update"), 1);
    EXPECT_EQ(countRequests(*noPlatform, "POST", "/api/v1/firmware/update"), 0);
}

TEST_F(RunFlowTest, UpdatePoolsFillsTheWorkerPerMinerAndClearsSlots) {
    device_simulator::DeviceDescription at7;
    at7.family = "quorrel";
    std::shared_ptr<SimulatedDevice> device;
    // Tries third octets from 201 to 253 until addDevice accepts the address; the last octet stays
    // 7, which the {ip4} placeholder turns into "w7".
    for (int third = 201; !device && third < 254; ++third) {
        at7.address = QStringLiteral("127.77.%1.7").arg(third);
        try {
            device = sim.addDevice(at7);
        } catch (const std::exception&) {
        }
    }
    ASSERT_TRUE(device);
    auto outcome = cli.run({"update-pools", "-s", "s.json", "--p1u", "stratum+tcp://127.0.0.1:3333", "--p1w", "w{ip4}",
                            "--p1p", "x", device->ip()});
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.output.contains("\r\nTask: Change pools, Reboot or restart if required completed\r\n"))
        << outcome.output.data();
    Json pools = lastPoolsWrite(*device);
    // Only slot 1 was given, so slots 2 and 3 keep the device's existing values.
    ASSERT_EQ(pools.size(), 3u) << pools.dump();
    EXPECT_EQ(pools[0].value("url", ""), "stratum+tcp://127.0.0.1:3333");
    EXPECT_EQ(pools[0].value("user", ""), "w7");
    EXPECT_EQ(pools[0].value("pass", ""), "x");
    EXPECT_EQ(pools[1].value("user", ""), "worker.2");
    EXPECT_EQ(pools[2].value("url", ""), "stratum+tcp://spare.invalid:3333");

    // Empty strings for all three fields of slot 3 clear that slot, while slots 1 and 2 keep what
    // the first run wrote.
    outcome = cli.run({"update-pools", "-s", "s.json", "--p3u", "", "--p3w", "", "--p3p", "", device->ip()});
    pools = lastPoolsWrite(*device);
    ASSERT_EQ(pools.size(), 3u) << pools.dump();
    EXPECT_EQ(pools[0].value("user", ""), "w7");
    EXPECT_EQ(pools[1].value("user", ""), "worker.2");
    EXPECT_EQ(pools[2], Json({{"pass", ""}, {"url", ""}, {"user", ""}})) << pools.dump();
}

TEST(RunFlowSettings, AMissingSettingsFileIsCreatedAndTheRunGoesOn) {
    CliProcess cli;
    // No -s option, so the run looks for toolkit_settings.json in its working directory.
    const auto outcome = cli.run({"reboot", deadAddress()});
    EXPECT_TRUE(outcome.output.startsWith("No settings found. Loading default settings\nDefault settings saved\n"))
        << outcome.output.data();
    EXPECT_TRUE(outcome.output.contains("0 total miners found, 0 unlocked\r\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(cli.filePath("toolkit_settings.json")).constData(), &info), 0);
    // The created settings file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Written with a four-space indent, with "timeouts" as the first key.
    EXPECT_TRUE(cli.readFile("toolkit_settings.json").startsWith("{\n    \"timeouts\": {\n"));
}

}  // namespace

namespace {

TEST(RunFlowSettings, AnUnreadableSettingsFileIsKeptAndTheDefaultsServe) {
    CliProcess cli;
    // Truncated inside a string, so the JSON never closes.
    const QByteArray broken = R"({"unlock": {"minersUnlock": {"quorrel": {"type": "password", "password": "hunter2)";
    cli.writeFile("toolkit_settings.json", broken);
    const auto outcome = cli.run({"reboot", "127.0.0.1:9"});
    // The message gives the parse position and says the file is left alone, but does not quote its
    // content.
    EXPECT_TRUE(outcome.output.startsWith("No settings found. Loading default settings\nCould not read settings file "
                                          "\"toolkit_settings.json\": not valid JSON (line 1, column 81). It is left "
                                          "as it is.\n"))
        << outcome.output.data();
    // The password value from the broken file must not leak into the output.
    EXPECT_FALSE(outcome.output.contains("hunter2"));
    EXPECT_FALSE(outcome.output.contains("Default settings saved"));
    EXPECT_TRUE(outcome.output.contains("0 total miners found, 0 unlocked\r\n"));
    // The broken file is not overwritten with defaults.
    EXPECT_EQ(cli.readFile("toolkit_settings.json"), broken);
}

}  // namespace
