#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "tests/cli/end_to_end/cli_process.h"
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

}  // namespace
