/*
 * Tests how MinerNetworkConfigChange reads one CSV line, how it turns into a settings record, and
 * how QuorrelConfigureNetworkTask handles miners it can not configure. The helper parsed flattens
 * a parsed change into one pipe-separated text, or returns the thrown message, so valid and
 * invalid lines share one table of expected strings. The helper minerNetwork plays the miner's
 * current network settings, which toSettingsConfig merges with the change. The task test runs the
 * task to completion and then reads the error recorded for each IP.
 */
#include <gtest/gtest.h>

#include "tests/toolkit_services/operation_tasks/operation_tasks_test_support.h"
#include "toolkit_services/models/tasks/implementations/quorrel_configure_network/miner_network_config_change.h"
#include "toolkit_services/models/tasks/implementations/quorrel_configure_network/quorrel_configure_network_task.h"

using namespace engine_test;
using namespace operation_test;
using nlohmann::ordered_json;

namespace {

class NetworkConfigChangeTest : public EngineTest {};

// The fields of a change as one text, or the failure's message.
QString parsed(const QString& line, int index) {
    // Parsing either returns a change or throws AppException; catching it here makes the failure
    // message the compared value.
    try {
        const auto c = MinerNetworkConfigChange::fromCsvFileLine(line, index);
        // An absent optional prints "-", so a missing field stays distinguishable from a present
        // but empty text.
        auto text = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("-"); };
        // The eight fields are, in order: current ip, hostname, dhcp flag, new ip, netmask,
        // gateway, first DNS server, second DNS server. Only dnsServers[0] and [1] are read.
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
            .arg(c.currentIp, text(c.hostname), c.dhcp ? "true" : "false", text(c.ip), text(c.netmask),
                 text(c.gateway), text(c.dnsServers[0]), text(c.dnsServers[1]));
    } catch (const AppException& e) {
        return e.message();
    }
}

// Key order matters: ordered_json objects compare entry by entry in insertion order, so the
// expected records below list keys in this order and add enable_network_check last.
ordered_json minerNetwork() {
    return {{"dhcp", true},
            {"dnsservers", ordered_json::array({"10.0.0.53", "10.0.0.54"})},
            {"gateway", "10.0.0.1"},
            {"hostname", "old"},
            {"ipaddress", "10.0.0.5"},
            {"netmask", "255.255.0.0"}};
}

}  // namespace

TEST_F(NetworkConfigChangeTest, CsvLines) {
    struct Case {
        QString line;
        int index;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"10.0.0.5,,true", 1, "10.0.0.5|-|true|-|-|-|-|-"},
        {"10.0.0.5,rig1,false,10.0.1.5,255.255.255.0,10.0.1.1,10.0.1.53,", 1,
         "10.0.0.5|rig1|false|10.0.1.5|255.255.255.0|10.0.1.1|10.0.1.53|-"},
        {"10.0.0.5,rig1,false,,,,,8.8.4.4,extra,columns", 2, "10.0.0.5|rig1|false|-|-|-|-|8.8.4.4"},
        {"10.0.0.5:8080,,true", 1, "10.0.0.5:8080|-|true|-|-|-|-|-"},
        {"10.0.0.5, rig 1 ,true", 1, "10.0.0.5| rig 1 |true|-|-|-|-|-"},
        // A CRLF file: the "\r" never reaches a value.
        {"10.0.0.5,,true\r", 1, "10.0.0.5|-|true|-|-|-|-|-"},
        {"10.0.0.5,rig1,false,10.0.1.5,255.255.255.0,10.0.1.1,8.8.8.8,8.8.4.4\r", 1,
         "10.0.0.5|rig1|false|10.0.1.5|255.255.255.0|10.0.1.1|8.8.8.8|8.8.4.4"},
        {",rig1,true", 4, "Current ip is not provided for line 5"},
        {"", 0, "Current ip is not provided for line 1"},
        {"10.0.0.5,rig1,yes", 2, "DNS flag is not provided or could not be parsed for line 3"},
        {"10.0.0.5,rig1", 2, "DNS flag is not provided or could not be parsed for line 3"},
        {"10.0.0.5,rig1,True", 2, "DNS flag is not provided or could not be parsed for line 3"},
        {"10.0.0.5,rig1, true", 2, "DNS flag is not provided or could not be parsed for line 3"},
        {"10.0.0.5-9,,true", 6, "Current ip is not a valid IPv4 address for line 7"},
        {"10.0.0.256,,true", 6, "Current ip is not a valid IPv4 address for line 7"},
        {"10.0.0,,true", 6, "Current ip is not a valid IPv4 address for line 7"},
        {"miner.local,,true", 6, "Current ip is not a valid IPv4 address for line 7"},
        {" 10.0.0.5,,true", 6, "Current ip is not a valid IPv4 address for line 7"},
        {"10.0.0.5:0,,true", 6, "Current ip is not a valid IPv4 address for line 7"},
        {"10.0.0.5:70000,,true", 6, "Current ip is not a valid IPv4 address for line 7"},
        {"10.0.0.5:80:81,,true", 6, "Current ip is not a valid IPv4 address for line 7"},
        {"10.0.0.5,,false,10.0.1.5:80", 1, "New ip is not a valid IPv4 address for line 2"},
        {"10.0.0.5,,false,10.0.1.05", 1, "New ip is not a valid IPv4 address for line 2"},
        {"10.0.0.5,,false,,255.255.255.0 ", 1, "Netmask is not a valid IPv4 address for line 2"},
        {"10.0.0.5,,false,,,gateway", 1, "Gateway is not a valid IPv4 address for line 2"},
        {"10.0.0.5,,false,,,,8.8.8.8;reboot", 1, "First DNS server is not a valid IPv4 address for line 2"},
        {"10.0.0.5,,false,,,,,8.8.4.4\r\r", 1, "Second DNS server is not a valid IPv4 address for line 2"},
    };
    // SCOPED_TRACE adds the offending CSV line to any failure message, so the whole table runs and
    // each mismatch is identifiable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(parsed(c.line, c.index), c.expected);
    }
}

// With no miner settings the change yields no record. Given settings, only the columns present in
// the change replace them. Here only dhcp flips from true to false, and ipaddress stays the
// miner's 10.0.0.5.
TEST_F(NetworkConfigChangeTest, RecordTakesTheChangeWhereGivenAndTheMinersOwnElsewhere) {
    const auto keep = MinerNetworkConfigChange::fromCsvFileLine("10.0.0.5,,false", 1);
    EXPECT_EQ(keep.toSettingsConfig(std::nullopt), std::nullopt);
    const auto kept = keep.toSettingsConfig(minerNetwork());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->toJson(), (ordered_json{{"dhcp", false},
                                            {"dnsservers", ordered_json::array({"10.0.0.53", "10.0.0.54"})},
                                            {"gateway", "10.0.0.1"},
                                            {"hostname", "old"},
                                            {"ipaddress", "10.0.0.5"},
                                            {"netmask", "255.255.0.0"},
                                            {"enable_network_check", false}}));

    const auto change = MinerNetworkConfigChange::fromCsvFileLine(
        "10.0.0.5,rig1,false,10.0.1.5,255.255.255.0,10.0.1.1,,10.0.1.54", 1);
    const auto record = change.toSettingsConfig(minerNetwork());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->toJson(), (ordered_json{{"dhcp", false},
                                              {"dnsservers", ordered_json::array({"10.0.1.54"})},
                                              {"gateway", "10.0.1.1"},
                                              {"hostname", "rig1"},
                                              {"ipaddress", "10.0.1.5"},
                                              {"netmask", "255.255.255.0"},
                                              {"enable_network_check", false}}));
}

// Families without QuorrelOS settings, and a miner without a change, fail
// their own iteration with nothing sent.
TEST_F(NetworkConfigChangeTest, TaskFailsMinersItCanNotConfigure) {
    auto antminer = RecordingMiner::create("10.0.0.61", MinerTypeEnum::stockAntminer);
    auto whatsMiner = RecordingMiner::create("10.0.0.62", MinerTypeEnum::whatsMiner);
    // Changes are keyed by current ip. Only the Antminer gets one, yet the WhatsMiner's error
    // still names its family rather than a missing change.
    QuorrelConfigureNetworkTask::Changes changes;
    changes.insert({"10.0.0.61", MinerNetworkConfigChange::fromCsvFileLine("10.0.0.61,,true", 1)});
    auto task = TaskBase::create<QuorrelConfigureNetworkTask>(mapOf(std::vector{antminer, whatsMiner}), changes);
    EXPECT_EQ(task->name(), QStringLiteral("Configure network"));
    test_support::runTask(task->startAny());
    EXPECT_EQ(errorText(task->getErrorForIp("10.0.0.61")),
              QStringLiteral("Network configuration is not supported for Antminer miner"));
    EXPECT_EQ(errorText(task->getErrorForIp("10.0.0.62")),
              QStringLiteral("Network configuration is not supported for Whats Miner miner"));
    // An empty call log shows the Antminer failed before any miner operation was issued.
    EXPECT_TRUE(antminer->calls.empty());
}
