#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <tuple>
#include <vector>

#include "tests/cli/end_to_end/cli_process.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "tools/device_simulator/device_simulator.h"

namespace {

using device_simulator::DeviceSimulator;
using device_simulator::SimulatedDevice;

int stopRequestsOf(const SimulatedDevice& device) {
    int count = 0;
    for (const auto& entry : device.log()) count += entry.method == "POST" && entry.path == "/api/v1/mining/stop";
    return count;
}

// The run is a child process whose open-files limit (soft and hard, so it
// cannot be raised) is far below what its requests would hold at once: every
// device is discovered at the same time, a stock Antminer's full read alone
// opening six connections, three of them with two descriptors.
TEST(OpenFilesLimitTest, ALowLimitLosesNoDeviceToDiscoveryOrToTheCommand) {
    constexpr int kQuorrels = 48;
    constexpr int kAntminers = 16;
    DeviceSimulator sim;
    std::vector<std::shared_ptr<SimulatedDevice>> quorrels;
    QByteArray addresses;
    for (int i = 0; i < kQuorrels; ++i) {
        quorrels.push_back(sim.addDevice(QStringLiteral("quorrel")));
        addresses += quorrels.back()->ip().toUtf8() + '\n';
    }
    for (int i = 0; i < kAntminers; ++i) addresses += sim.addDevice(QStringLiteral("antminer"))->ip().toUtf8() + '\n';

    CliProcess cli;
    cli.writeQuickSettings();
    cli.openFilesLimit = 96;
    const auto outcome = cli.run({"pause", "-s", "s.json"}, CliProcess::Input::file, addresses);
    ASSERT_TRUE(outcome.finished);
    const QByteArray& out = outcome.output;
    EXPECT_TRUE(out.contains(QByteArray::number(kQuorrels + kAntminers) + " total miners found, ")) << out.data();
    EXPECT_TRUE(out.contains("\r\n" + QByteArray::number(kQuorrels + kAntminers) + " miners selected\r\n"));
    // Stopping is for QuorrelOS miners only: every one of them got it.
    EXPECT_TRUE(out.contains("Success: " + QByteArray::number(kQuorrels) + "\r\nErrors: " +
                             QByteArray::number(kAntminers) + "\r\n"))
        << out.data();
    for (const auto& device : quorrels) EXPECT_EQ(stopRequestsOf(*device), 1) << device->ip().toStdString();
    EXPECT_FALSE(out.contains("open-files limit"));
}

// At a hard limit from 64 up, with any worker count the settings allow, the
// command line finds every device of every family it scans (a WhatsMiner's
// read loads the TLS plug-in).
class OpenFilesLimitTable : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(OpenFilesLimitTable, EveryDeviceIsFound) {
    const auto [limit, workers] = GetParam();
    DeviceSimulator sim;
    QByteArray addresses;
    int quorrels = 0;
    int devices = 0;
    for (const char* family : {"quorrel", "antminer", "whatsminer", "avalon"}) {
        const int count = QByteArrayView(family) == "quorrel" ? 16 : 6;
        for (int i = 0; i < count; ++i, ++devices) {
            addresses += sim.addDevice(QString::fromLatin1(family))->ip().toUtf8() + '\n';
        }
        if (QByteArrayView(family) == "quorrel") quorrels = count;
    }

    CliProcess cli;
    AppSettings settings = AppSettings::defaults();
    settings.unlock->restoreCvitekFirmware = false;
    settings.timeouts.detectConnection = 3.0;
    settings.timeouts.updateConnection = 5.0;
    settings.isolates = settings.isolates.copyWith(workers);
    cli.writeFile(QStringLiteral("s.json"), QByteArray::fromStdString(settings.toJson().dump(4)));
    cli.openFilesLimit = static_cast<unsigned long>(limit);
    const auto outcome = cli.run({"pause", "-s", "s.json"}, CliProcess::Input::file, addresses);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0);
    const QByteArray& out = outcome.output;
    // The budget waits rather than fails, so at these limits every device
    // is found, and no line names the limit (one would be honest, but would
    // mean the descriptor reserve is wrong).
    EXPECT_TRUE(out.contains(QByteArray::number(devices) + " total miners found, ")) << out.data();
    EXPECT_FALSE(out.contains("open-files limit")) << out.data();
    // Stopping is for QuorrelOS miners only: every one of them got it.
    EXPECT_TRUE(out.contains("Success: " + QByteArray::number(quorrels) + "\r\n")) << out.data();
}

INSTANTIATE_TEST_SUITE_P(HardLimitsAndWorkers, OpenFilesLimitTable,
                         ::testing::Combine(::testing::Values(64, 96, 128), ::testing::Values(2, 8, 10)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return "limit" + std::to_string(std::get<0>(info.param)) + "workers" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
