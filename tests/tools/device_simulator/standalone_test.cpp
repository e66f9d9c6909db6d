/*
 * Starts the standalone device simulator as a child process with a JSON file that describes two
 * devices. The test reads the lines the simulator prints until "ready", asks the first device for
 * its status over HTTP, then waits for the process to end on its own time limit. Last, it checks
 * the first line of the request log file the simulator wrote.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/test_support.h"
#include "toolkit_services/repositories/base/http_client.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

TEST(StandaloneSimulator, ServesTheDescribedDevicesAndStopsByItself) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both files live in the temporary directory and go away with it.
    const QString config = dir.filePath(QStringLiteral("devices.json"));
    const QString log = dir.filePath(QStringLiteral("requests.jsonl"));
    {
        // The inner scope closes the file, so the JSON is flushed to disk before the simulator
        // process reads it.
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two devices: a quorrel named q with http port 0, whose real port is read back from the
        // output, and a scripted one named s with a single route that answers GET / with status
        // 204.
        const Json devices = {{"devices",
                               Json::array({{{"family", "quorrel"}, {"name", "q"}, {"ports", {{"http", 0}}}},
                                            {{"family", "scripted"},
                                             {"name", "s"},
                                             {"config", {{"routes", {{"GET /", {{"status", 204}}}}}}}}})}};
        file.write(QByteArray::fromStdString(devices.dump()));
    }
    QProcess sim;
    // Long enough for a busy machine to start it and send the request first.
    sim.start(QStringLiteral(DEVICE_SIMULATOR_EXE),
              {QStringLiteral("--config"), config, QStringLiteral("--max-seconds"), QStringLiteral("10"),
               QStringLiteral("--log"), log});
    ASSERT_TRUE(sim.waitForStarted(60'000));
    QByteArray out;
    while (!out.contains("ready\n") && sim.waitForReadyRead(60'000)) out += sim.readAllStandardOutput();
    const QList<QByteArray> lines = out.split('\n');
    // One line per device in the order described, then "ready", so at least three lines.
    ASSERT_GE(lines.size(), 3) << out.toStdString();
    // "q quorrel 127.x.y.z http=<port>"
    const QList<QByteArray> q = lines[0].split(' ');
    ASSERT_EQ(q.size(), 4) << out.toStdString();
    EXPECT_EQ(q[0], "q");
    EXPECT_EQ(q[1], "quorrel");
    EXPECT_TRUE(q[2].startsWith("127."));
    EXPECT_TRUE(lines[1].startsWith("s scripted 127."));
    EXPECT_EQ(lines[2], "ready");

    HttpClientOptions o;
    // q[3] is "http=<port>", and mid(5) drops the five characters of "http=", so for "http=40123"
    // the base URL ends in ":40123".
    o.baseUrl = QStringLiteral("http://") + QString::fromUtf8(q[2]) + QLatin1Char(':') + QString::fromUtf8(q[3].mid(5));
    o.connectTimeout = o.sendTimeout = o.receiveTimeout = 30s;
    // runTask waits for the send to finish and gives its response.
    const auto status = test_support::runTask(HttpClient(o).send(HttpRequest("GET", QStringLiteral("/api/v1/status"))));
    // A quorrel device answers its status as locked until it is unlocked.
    EXPECT_EQ(status.json()["unlocked"], false);

    // The 60 s wait is only a bound; the simulator's own 10 s limit ends it.
    ASSERT_TRUE(sim.waitForFinished(60'000));  // --max-seconds ends it
    EXPECT_EQ(sim.exitCode(), 0);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log is one JSON object per line; its first entry is q's status request, the only request
    // sent.
    const Json entry = Json::parse(file.readLine().toStdString());
    EXPECT_EQ(entry["device"], "q");
    EXPECT_EQ(entry["target"], "/api/v1/status");
}
