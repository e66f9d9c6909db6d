/*
 * Covers three simulator features: statistics reads that fail for a set count, timestamps in the
 * request log, and the standalone executable spreading devices over several processes. statusOf
 * and cgminer each make a single blocking call with a new client or connection and return only the
 * status or the raw reply bytes. The standalone test talks to a child process through its stdout
 * lines and then reaches each device it reports over HTTP.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include <set>

#include "tests/support/test_support.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "toolkit_services/repositories/base/tcp_connection.h"
#include "tools/device_simulator/device_simulator.h"

using namespace std::chrono_literals;
using namespace device_simulator;
using Json = nlohmann::ordered_json;

namespace {

// Builds a new client for each call; the default port 80 lets ip() stand in as the host.
int statusOf(const SimulatedDevice& device, const QString& path) {
    HttpClientOptions o;
    o.baseUrl = QStringLiteral("http://") + device.ip();
    o.connectTimeout = o.sendTimeout = o.receiveTimeout = 30s;
    o.acceptAllStatuses = true;
    return test_support::runTask(HttpClient(o).send(HttpRequest("GET", path))).statusCode;
}

// Sends one JSON command such as {"command":"stats"} to the device's "cgminer" role port and
// returns whatever bytes come back.
QByteArray cgminer(const SimulatedDevice& device, const char* command) {
    TcpExchangeOptions o;
    o.connectTimeout = o.sendTimeout = o.receiveTimeout = 30s;
    return test_support::runTask(TcpConnection::exchange(device.addressText(), device.port(QStringLiteral("cgminer")),
                                                         QByteArray("{\"command\":\"") + command + "\"}", o));
}

TEST(DeviceSimulator, StatisticsFailForTheNextReadsOnly) {
    DeviceSimulator sim;
    const auto quorrel = sim.addDevice(QStringLiteral("quorrel"));
    // failStatistics(2) fails the next two summary reads, so three reads give 500, 500, 200. The
    // status endpoint is not a statistics read and is unaffected.
    quorrel->failStatistics(2);
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) statuses.push_back(statusOf(*quorrel, QStringLiteral("/api/v1/summary")));
    EXPECT_EQ(statuses, (std::vector<int>{500, 500, 200}));
    EXPECT_EQ(statusOf(*quorrel, QStringLiteral("/api/v1/status")), 200);

    const auto antminer = sim.addDevice(QStringLiteral("antminer"));
    antminer->failStatistics(1);
    // On the TCP family the failed read yields an empty reply, and the next read is normal again.
    EXPECT_TRUE(cgminer(*antminer, "stats").isEmpty());
    EXPECT_TRUE(cgminer(*antminer, "stats").contains("STATS"));

    // The scripted family does not support this fault and throws invalid_argument.
    EXPECT_THROW(sim.addDevice(QStringLiteral("scripted"))->failStatistics(1), std::invalid_argument);
}

TEST(DeviceSimulator, RequestLogEntriesCarryTheirTimes) {
    DeviceSimulator sim;
    const auto device = sim.addDevice(QStringLiteral("quorrel"));
    const auto before = std::chrono::system_clock::now();
    const auto monotonicBefore = std::chrono::steady_clock::now();
    statusOf(*device, QStringLiteral("/api/v1/summary"));
    statusOf(*device, QStringLiteral("/api/v1/status"));
    const auto log = device->log();
    ASSERT_EQ(log.size(), 2u);
    // 1 ms of slack allows for rounding of the wall-clock time stored in the log.
    EXPECT_GE(log[0].time, before - 1ms);
    EXPECT_LE(log[1].time, std::chrono::system_clock::now());
    EXPECT_GE(log[0].received, monotonicBefore);
    // The monotonic receive times keep request order even if the wall clock were adjusted.
    EXPECT_LE(log[0].received, log[1].received);
    const Json json = log[1].toJson();
    const std::string time = json["time"];
    EXPECT_EQ(time.size(), 24u) << time;  // 2024-05-01T10:20:30.123Z
    EXPECT_EQ(time.back(), 'Z');
    // monotonic_ms is the steady-clock receive time in whole milliseconds since that clock's
    // epoch.
    EXPECT_EQ(json["monotonic_ms"],
              std::chrono::duration_cast<std::chrono::milliseconds>(log[1].received.time_since_epoch()).count());
}

// Several processes share the devices; each device is served once.
TEST(StandaloneSimulator, SpreadsTheDevicesOverProcesses) {
    // Seven probe devices over three processes; --max-seconds bounds the child's run time.
    QProcess sim;
    QStringList args{QStringLiteral("--max-seconds"), QStringLiteral("120"), QStringLiteral("--processes"),
                     QStringLiteral("3")};
    for (int i = 0; i < 7; ++i) args << QStringLiteral("--device") << QStringLiteral("probe");
    sim.start(QStringLiteral(DEVICE_SIMULATOR_EXE), args);
    ASSERT_TRUE(sim.waitForStarted(60'000));
    QByteArray out;
    while (!out.contains("ready\n") && sim.waitForReadyRead(60'000)) out += sim.readAllStandardOutput();
    QList<QByteArray> lines = out.trimmed().split('\n');
    // Expects one line per device, in the form "<x> probe <address>", followed by "ready": 7 + 1 =
    // 8 lines.
    ASSERT_EQ(lines.size(), 8) << out.toStdString();
    EXPECT_EQ(lines.back(), "ready");
    lines.removeLast();
    std::set<QByteArray> addresses;
    for (const auto& line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        ASSERT_GE(parts.size(), 3) << line.toStdString();
        EXPECT_EQ(parts[1], "probe");
        addresses.insert(parts[2]);
        HttpClientOptions o;
        o.baseUrl = QStringLiteral("http://") + QString::fromUtf8(parts[2]);
        o.connectTimeout = o.sendTimeout = o.receiveTimeout = 30s;
        o.acceptAllStatuses = true;
        const auto reply = test_support::runTask(HttpClient(o).send(HttpRequest("GET", QStringLiteral("/"))));
        EXPECT_EQ(reply.statusCode, 200);
    }
    // Seven distinct addresses show that no device was started twice across the processes.
    EXPECT_EQ(addresses.size(), 7u);
    // The child is ended explicitly; the final ASSERT checks that it exits within 60 s.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(60'000));
}

}  // namespace
