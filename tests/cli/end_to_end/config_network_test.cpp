/*
 * End-to-end tests of the config-network command against simulated devices, run as a child process
 * through CliProcess. Each test builds three devices and a CSV in SetUp, runs the command with
 * that CSV given either by option or on standard input, then checks both the printed text and the
 * settings writes each device logged. The CSV deliberately names the first device twice, has one
 * bad line and names a stock Antminer, so one set of expectations covers replacement, parse
 * warnings and device filtering.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/end_to_end/cli_process.h"
#include "tools/device_simulator/device_simulator.h"

namespace {

using device_simulator::DeviceSimulator;
using device_simulator::SimulatedDevice;
using Json = nlohmann::ordered_json;

// The network records that the device received, in order.
std::vector<Json> networkWrites(const SimulatedDevice& device) {
    std::vector<Json> writes;
    for (const auto& entry : device.log()) {
        // Only POST writes to the settings endpoint count; discovery reads and other requests in
        // the log are skipped.
        if (entry.method != "POST" || entry.path != "/api/v1/settings") continue;
        // Parsing without exceptions yields a discarded value on bad JSON, which is not an object,
        // so an unreadable body is skipped rather than failing the test.
        const Json body = Json::parse(entry.body.toStdString(), nullptr, false);
        if (body.is_object() && body.contains("network")) writes.push_back(body["network"]);
    }
    return writes;
}

class ConfigNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        first = sim.addDevice("quorrel");
        second = sim.addDevice("quorrel");
        stock = sim.addDevice("antminer");
        cli.writeQuickSettings();
        // Line 2 for the first device is replaced by line 5; line 3 does not parse.
        csv = "Current Address,Hostname,DHCP,IP Address,Mask,Gateway,DNS1,DNS2\r\n" +
              first->ip().toUtf8() + ",rig-old,true\r\n" +
              "127.0.0.200,,yes\r\n" +
              second->ip().toUtf8() + ",,true\r\n" +
              first->ip().toUtf8() + ",rig7,false,127.0.1.7,255.255.255.0,127.0.1.1,127.0.1.2,127.0.1.3\r\n" +
              stock->ip().toUtf8() + ",,true\r\n" + "\r\n";
    }

    void expectConfigured(const QByteArray& output) {
        EXPECT_TRUE(output.startsWith("DNS flag is not provided or could not be parsed for line 3\n")) << output.data();
        // Four lines parse (2, 4, 5, 6), but only the two QuorrelOS devices are acceptable; the
        // stock Antminer is not counted.
        EXPECT_TRUE(output.contains("\n4 configurations successfully parsed from file\n2 acceptable miners where "
                                    "discovered\n"))
            << output.data();
        EXPECT_TRUE(output.contains("\r\nTask: Configure network, Reboot or restart if required completed\r\n"));
        // Unlike reboot or pause, this command prints no discovery counts or selection line.
        EXPECT_FALSE(output.contains("miners selected"));
        EXPECT_FALSE(output.contains("total miners found"));
        EXPECT_TRUE(output.endsWith("\n\n"));

        const auto firstWrites = networkWrites(*first);
        ASSERT_EQ(firstWrites.size(), 1u);
        EXPECT_EQ(firstWrites[0].value("hostname", ""), "rig7");
        // Default true, so a missing "dhcp" key fails the check instead of passing.
        EXPECT_EQ(firstWrites[0].value("dhcp", true), false);
        EXPECT_EQ(firstWrites[0].value("ipaddress", ""), "127.0.1.7");
        EXPECT_EQ(firstWrites[0]["dnsservers"], Json::array({"127.0.1.2", "127.0.1.3"}));
        EXPECT_EQ(firstWrites[0].value("enable_network_check", true), false);
        const auto secondWrites = networkWrites(*second);
        ASSERT_EQ(secondWrites.size(), 1u);
        // Default false, so the check needs "dhcp" present and true.
        EXPECT_EQ(secondWrites[0].value("dhcp", false), true);
        EXPECT_TRUE(networkWrites(*stock).empty());
    }

    DeviceSimulator sim;
    std::shared_ptr<SimulatedDevice> first, second, stock;
    CliProcess cli;
    QByteArray csv;
};

TEST_F(ConfigNetworkTest, ACrlfFileNamedByTheOption) {
    cli.writeFile("net.csv", csv);
    const auto outcome = cli.run({"config-network", "-s", "s.json", "-f", "net.csv"});
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0);
    expectConfigured(outcome.output);
}

// No -f option: the CSV arrives as a regular file on standard input, and the exit code is not
// checked here.
TEST_F(ConfigNetworkTest, TheSameFileOnStandardInput) {
    const auto outcome = cli.run({"config-network", "-s", "s.json"}, CliProcess::Input::file, csv);
    ASSERT_TRUE(outcome.finished);
    expectConfigured(outcome.output);
}

// The file name is passed positionally, with LF line ends and no data rows.
TEST_F(ConfigNetworkTest, AHeaderOnlyFileFindsNoMiner) {
    cli.writeFile("net.csv", "Current Address,Hostname,DHCP,IP Address,Mask,Gateway,DNS1,DNS2\n");
    const auto outcome = cli.run({"config-network", "-s", "s.json", "net.csv"});
    EXPECT_TRUE(outcome.output.contains("No acceptable miners discovered. Please check connection\n"))
        << outcome.output.data();
    EXPECT_TRUE(outcome.output.endsWith("\n\n"));
}

}  // namespace
