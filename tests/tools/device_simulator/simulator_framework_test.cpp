/*
 * Tests the simulator's framework rather than any one device family: random loopback addresses,
 * device descriptions from JSON, binding rules in addDevice, exact request logging, wire
 * serialization with filler, fault injection and raw TCP framing. clientFor builds a client with
 * the device's explicit port. call folds the outcome into a variant, either a response or an
 * HttpClientException kind, so table cases can expect either. okRoute builds the scripted route
 * entries used by the "scripted" family.
 */
#include <gtest/gtest.h>

#include <QTcpSocket>

#include <set>
#include <stdexcept>

#include "tests/support/test_support.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "tools/device_simulator/device_simulator.h"
#include "tools/device_simulator/loopback_allocator.h"
#include "tools/device_simulator/scripted_family.h"
#include "tools/device_simulator/sim_http_response.h"

using namespace std::chrono_literals;
using namespace device_simulator;
using Json = nlohmann::ordered_json;
using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

namespace {

// Caps how long each call may take overall, apart from the client's own time-outs.
constexpr auto kCallBound = 60s;

// Adds the http port explicitly, so it also works for devices not on port 80.
HttpClient clientFor(const SimulatedDevice& dev, std::chrono::milliseconds receive = 30s) {
    HttpClientOptions o;
    o.baseUrl = QStringLiteral("http://") + dev.addressText() + QLatin1Char(':') + QString::number(dev.port(QStringLiteral("http")));
    o.connectTimeout = 30s;
    o.sendTimeout = 30s;
    o.receiveTimeout = receive;
    o.acceptAllStatuses = true;
    return HttpClient(o);
}

// Turns a client exception into its kind, so a refused or timed-out request is a value to compare
// rather than a failure.
std::variant<HttpResponse, HttpClientException::Kind> call(const HttpClient& client, HttpRequest request) {
    try {
        return test_support::runTask(client.send(std::move(request)), kCallBound);
    } catch (const HttpClientException& e) {
        return e.kind();
    }
}

Json okRoute(const std::string& body) {
    return {{"status", 200}, {"body", body}};
}

}  // namespace

TEST(LoopbackAllocator, PicksRandomLoopbackAddressesAwayFrom127001) {
    std::set<quint32> seen;
    for (int i = 0; i < 5000; ++i) {
        const quint32 a = LoopbackAllocator::randomAddress().toIPv4Address();
        ASSERT_EQ(a >> 24, 127u);
        for (const int shift : {16, 8, 0}) {
            const quint32 octet = (a >> shift) & 0xff;
            ASSERT_GE(octet, 1u);
            ASSERT_LE(octet, 254u);
        }
        seen.insert(a);
    }
    EXPECT_GT(seen.size(), 4900u);  // random, not a short cycle
}

TEST(LoopbackAllocator, RetriesWhileTheAddressIsInUse) {
    std::vector<QHostAddress> tried;
    // The bind callback reports addressInUse twice and then ok, so allocate tries three addresses
    // and returns the last one.
    const QHostAddress got = LoopbackAllocator::allocate([&](const QHostAddress& a, QString&) {
        tried.push_back(a);
        return tried.size() < 3 ? LoopbackAllocator::BindResult::addressInUse : LoopbackAllocator::BindResult::ok;
    });
    ASSERT_EQ(tried.size(), 3u);
    EXPECT_EQ(got, tried.back());

    // A failed bind throws at once, without retrying.
    EXPECT_THROW(LoopbackAllocator::allocate([](const QHostAddress&, QString& error) {
                     error = QStringLiteral("permission denied");
                     return LoopbackAllocator::BindResult::failed;
                 }),
                 std::runtime_error);
    int attempts = 0;
    // The last argument caps the attempts; after 7 addressInUse replies allocate gives up and
    // throws.
    EXPECT_THROW(LoopbackAllocator::allocate(
                     [&](const QHostAddress&, QString&) {
                         ++attempts;
                         return LoopbackAllocator::BindResult::addressInUse;
                     },
                     7),
                 std::runtime_error);
    EXPECT_EQ(attempts, 7);
}

TEST(DeviceDescription, DescriptionsExpandCountsOnConsecutiveAddresses) {
    const auto descriptions = DeviceDescription::listFromJson(Json::parse(R"({"devices": [
        {"family": "quorrel", "name": "q", "address": "127.9.0.254", "count": 3,
         "ports": {"http": 18080}, "config": {"password": "x"},
         "faults": [{"kind": "delay", "path": "/api/v1/summary", "delay_ms": 5}]},
        {"family": "cgminer"}]})"));
    ASSERT_EQ(descriptions.size(), 4u);
    const QStringList addresses = {descriptions[0].address, descriptions[1].address, descriptions[2].address};
    EXPECT_EQ(addresses, (QStringList{"127.9.0.254", "127.9.1.1", "127.9.1.2"}));
    // Expanded copies get names with a "-n" suffix; ports, config and faults are copied into each
    // one.
    EXPECT_EQ(descriptions[2].name, QStringLiteral("q-3"));
    EXPECT_EQ(descriptions[1].ports.at(QStringLiteral("http")), 18080);
    EXPECT_EQ(descriptions[1].config["password"], "x");
    ASSERT_EQ(descriptions[1].faults.size(), 1u);
    EXPECT_EQ(descriptions[1].faults[0].kind, FaultRule::delay);
    EXPECT_EQ(descriptions[1].faults[0].delayMs, 5);
    EXPECT_TRUE(descriptions[3].address.isEmpty());

    // Rejected inputs: no family; a count without an address; a port above 65535; an unknown fault
    // kind; a fractional delay_ms; and "devices" given as an object instead of an array.
    for (const char* bad : {R"({"devices": [{"name": "no family"}]})", R"({"devices": [{"family": "q", "count": 2}]})",
                            R"({"devices": [{"family": "q", "ports": {"http": 70000}}]})",
                            R"({"devices": [{"family": "q", "faults": [{"kind": "explode"}]}]})",
                            R"({"devices": [{"family": "q", "faults": [{"kind": "delay", "delay_ms": 1.5}]}]})",
                            R"({"devices": {}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(DeviceDescription::listFromJson(Json::parse(bad)), std::invalid_argument);
    }
}

TEST(DeviceSimulator, DevicesGetTheirOwnAddressesOnTheRealPorts) {
    DeviceSimulator sim;
    const auto a = sim.addDevice(QStringLiteral("quorrel"));
    const auto b = sim.addDevice(QStringLiteral("quorrel"));
    // Each device without a given address gets its own random loopback address, so both can listen
    // on port 80.
    EXPECT_NE(a->address(), b->address());
    EXPECT_EQ(a->port(QStringLiteral("http")), 80);
    EXPECT_EQ(a->ip(), a->addressText());
    EXPECT_TRUE(std::get<HttpResponse>(call(clientFor(*a), HttpRequest("GET", "/"))).isSuccess());

    DeviceDescription taken;
    taken.family = QStringLiteral("quorrel");
    taken.address = a->addressText();
    EXPECT_THROW(sim.addDevice(taken), std::runtime_error);  // its port 80 is bound already

    DeviceDescription custom;
    custom.family = QStringLiteral("quorrel");
    custom.address = a->addressText();
    custom.ports[QStringLiteral("http")] = 0;  // same address, another port
    const auto c = sim.addDevice(custom);
    EXPECT_EQ(c->address(), a->address());
    EXPECT_NE(c->port(QStringLiteral("http")), 80);
    // Off port 80, ip() carries the port, here the one the system picked for port 0.
    EXPECT_EQ(c->ip(), a->addressText() + QLatin1Char(':') + QString::number(c->port(QStringLiteral("http"))));

    // Rejected by addDevice: an unknown family, an address outside loopback, and a port role the
    // family does not have.
    for (const auto& bad : {Json{{"family", "nope"}}, Json{{"family", "quorrel"}, {"address", "10.1.2.3"}},
                            Json{{"family", "quorrel"}, {"ports", {{"cgminer", 4028}}}}}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(sim.addDevice(DeviceDescription::fromJson(bad)), std::runtime_error);
    }

    sim.removeDevice(b->name());
    // After removal the listener is gone, so connecting is refused; devices a and c remain.
    EXPECT_EQ(std::get<HttpClientException::Kind>(call(clientFor(*b), HttpRequest("GET", "/"))),
              HttpClientException::connectionRefused);
    EXPECT_EQ(sim.devices().size(), 2u);
}

TEST(DeviceSimulator, LogsRequestsExactlyAndAnswersWhileTheCallerThreadBlocks) {
    DeviceSimulator sim;
    // Each route key matches any method ("*") on one path.
    const auto dev = sim.addDevice(QStringLiteral("scripted"), {{"routes", {{"* /a", okRoute("A")}, {"* /b", okRoute("B")}}}});
    // Plain blocking socket on this thread: no event loop runs here meanwhile.
    QTcpSocket socket;
    socket.connectToHost(dev->address(), dev->port(QStringLiteral("http")));
    ASSERT_TRUE(socket.waitForConnected(30000));
    // Two pipelined requests. The first has a chunked body with an embedded NUL byte and
    // mixed-case header names; the second has CONNECTION: close, so the device closes after
    // answering and the read loop below ends.
    static const char kRequests[] =
        "POST /a?x=1 HTTP/1.1\r\nhost: h\r\nX-Odd-Case: 1\r\ncontent-type: text/plain\r\n"
        "Transfer-Encoding: chunked\r\n\r\n3\r\nab\0\r\n2\r\ncd\r\n0\r\n\r\n"
        "GET /b HTTP/1.1\r\nCONNECTION: close\r\n\r\n";
    // sizeof minus 1 drops only the array's final terminator; the embedded NUL is still sent.
    socket.write(kRequests, sizeof kRequests - 1);
    QByteArray reply;
    while (socket.waitForReadyRead(30000)) reply += socket.readAll();
    reply += socket.readAll();
    // Both replies arrive on one connection, in request order.
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(reply.contains("\r\n\r\nA"));
    EXPECT_TRUE(reply.endsWith("\r\n\r\nB"));

    const auto log = dev->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].target, "/a?x=1");
    EXPECT_EQ(log[0].path, "/a");
    // Header names keep their case and order as received.
    EXPECT_EQ(log[0].headers, (Headers{{"host", "h"},
                                       {"X-Odd-Case", "1"},
                                       {"content-type", "text/plain"},
                                       {"Transfer-Encoding", "chunked"}}));
    // The logged body is the decoded chunk data, "ab\0cd", not the chunked framing.
    EXPECT_EQ(log[0].body, QByteArray("ab\0cd", 5));
    EXPECT_EQ(log[1].path, "/b");
    EXPECT_LT(log[0].sequence, log[1].sequence);
    EXPECT_EQ(sim.log().size(), 2u);
    const Json line = log[0].toJson();
    // In JSON form, headers are name-value pairs and the body is base64, so binary bodies survive.
    EXPECT_EQ(line["headers"][1], Json::array({"X-Odd-Case", "1"}));
    EXPECT_EQ(line["body_base64"], QByteArray("ab\0cd", 5).toBase64().toStdString());
}

// Filler goes on the wire exactly as if it were written into the body, in
// whatever pieces it is taken.
TEST(SimHttpWire, SendsFillerAsPartOfTheBody) {
    struct Case {
        const char* name;
        int status;
        bool chunked;
        bool keepAlive;
    };
    // Cases cover a plain body, a chunked body with keep-alive, and a 204 response, which carries
    // no body even when marked chunked.
    const std::vector<Case> cases = {
        {"plain", 200, false, false},
        {"chunked", 200, true, true},
        {"no body", 204, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimHttpResponse withFiller = SimHttpResponse::text(c.status, "<p>page</p>", "text/html");
        withFiller.addHeader("X-Extra", "1");
        withFiller.chunked = c.chunked;
        withFiller.filler = 5000;
        // The reference response carries the same 5000 spaces as real body bytes and no filler, so
        // its serialization is the expected output.
        SimHttpResponse written = withFiller;
        written.body += QByteArray(5000, ' ');
        written.filler = 0;
        const QByteArray whole = written.serialize(c.keepAlive);
        EXPECT_EQ(withFiller.serialize(c.keepAlive), whole);
        // A length limit of 100 gives exactly the first 100 bytes of the full output.
        EXPECT_EQ(withFiller.serialize(c.keepAlive, 100), whole.left(100));
        SimHttpWire wire(withFiller, c.keepAlive);
        QByteArray pieces;
        while (!wire.atEnd()) pieces += wire.next(33);
        EXPECT_EQ(pieces, whole);
    }
}

TEST(DeviceSimulator, InjectsFaultsPerEndpoint) {
    DeviceSimulator sim;
    const auto dev = sim.addDevice(QStringLiteral("scripted"),
                                   {{"routes", {{"* /api/v1/summary", okRoute(R"({"miner":{}})")},
                                                {"* /api/v1/status", okRoute("status")}}}});
    // A short receive time-out only where the time-out is the outcome.
    const HttpClient client = clientFor(*dev);
    // 300 ms applies only to the silent case, so the other cases do not fail on a short time-out.
    const HttpClient impatient = clientFor(*dev, 300ms);
    auto fault = [](Json j) { return FaultRule::fromJson(j); };
    struct Case {
        const char* name;
        FaultRule rule;
        std::variant<HttpResponse, HttpClientException::Kind> expected;
    };
    HttpResponse error;
    error.statusCode = 503;
    error.body = "busy";
    error.headers = {{"Content-Type", "text/html"}};
    HttpResponse broken;
    broken.statusCode = 200;
    broken.body = "{\"broken\": ";
    HttpResponse normal;
    normal.statusCode = 200;
    normal.body = R"({"miner":{}})";
    // The path may be exact or end in "*"; rules without a path, method or role match every
    // request. The last two cases target another path or method and so leave the reply normal.
    const std::vector<Case> cases = {
        {"error status", fault({{"kind", "error_status"}, {"path", "/api/v1/summary"}, {"status", 503}, {"body", "busy"}, {"content_type", "text/html"}}), error},
        {"malformed", fault({{"kind", "malformed"}, {"path", "/api/v1/sum*"}}), broken},
        {"delay", fault({{"kind", "delay"}, {"delay_ms", 50}}), normal},
        {"truncated", fault({{"kind", "truncate"}, {"truncate_at", 20}}), HttpClientException::connectionClosed},
        {"closed", fault({{"kind", "close_without_reply"}, {"method", "GET"}}), HttpClientException::connectionClosed},
        {"silent", fault({{"kind", "silent"}}), HttpClientException::receiveTimeout},
        {"refused", fault({{"kind", "refuse"}, {"role", "http"}}), HttpClientException::connectionRefused},
        {"other path only", fault({{"kind", "silent"}, {"path", "/api/v1/status"}}), normal},
        {"other method only", fault({{"kind", "silent"}, {"method", "POST"}}), normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dev->setFaults({c.rule});
        dev->clearLog();
        const auto* expectedKind = std::get_if<HttpClientException::Kind>(&c.expected);
        const bool timesOut = expectedKind && *expectedKind == HttpClientException::receiveTimeout;
        const auto got = call(timesOut ? impatient : client, HttpRequest("GET", QStringLiteral("/api/v1/summary")));
        ASSERT_EQ(got.index(), c.expected.index());
        if (const auto* kind = std::get_if<HttpClientException::Kind>(&c.expected)) {
            EXPECT_EQ(std::get<HttpClientException::Kind>(got), *kind);
        } else {
            const auto& want = std::get<HttpResponse>(c.expected);
            const auto& have = std::get<HttpResponse>(got);
            EXPECT_EQ(have.statusCode, want.statusCode);
            EXPECT_EQ(have.body, want.body);
            for (const auto& [name, value] : want.headers) EXPECT_EQ(have.header(name), value);
        }
        // A refusal drops the connection before any request is read, so nothing is logged for it.
        if (!c.rule.isListenerRefusal()) {
            ASSERT_EQ(dev->log().size(), 1u);
            // When the rule matches the request, the log entry names the fault kind; "other path
            // only" does not match, so its entry names none.
            const bool applied = c.rule.matches(QStringLiteral("http"), "GET", QStringLiteral("/api/v1/summary"));
            EXPECT_EQ(dev->log()[0].fault, applied ? QString::fromLatin1(FaultRule::kindName(c.rule.kind)) : QString());
        }
    }

    // Cleared faults reopen the listener; a counted fault runs out.
    dev->clearFaults();
    EXPECT_EQ(std::get<HttpResponse>(call(client, HttpRequest("GET", QStringLiteral("/api/v1/summary")))).statusCode, 200);
    // "times": 1 applies the fault once; with no status given it answers 500, and the next call
    // gets the normal 200.
    dev->setFaults({fault({{"kind", "error_status"}, {"times", 1}})});
    EXPECT_EQ(std::get<HttpResponse>(call(client, HttpRequest("GET", QStringLiteral("/api/v1/summary")))).statusCode, 500);
    EXPECT_EQ(std::get<HttpResponse>(call(client, HttpRequest("GET", QStringLiteral("/api/v1/summary")))).statusCode, 200);

    // A device that stops reading makes a large upload stall.
    dev->setFaults({fault({{"kind", "stall_read"}})});
    HttpClientOptions o = client.options();
    o.sendTimeout = 300ms;
    HttpRequest upload("POST", QStringLiteral("/api/v1/summary"));
    // 32 MiB is sent with a 300 ms send time-out, so the upload fails on sending once the device
    // stops reading.
    upload.body = QByteArray(32 * 1024 * 1024, 'u');
    EXPECT_EQ(std::get<HttpClientException::Kind>(call(HttpClient(o), upload)), HttpClientException::sendTimeout);
}

TEST(DeviceSimulator, RawTcpRolesSplitRequestsByBalancedJson) {
    DeviceSimulator sim;
    // Adds a raw TCP port for the "api" role on a port the system picks.
    const auto dev = sim.addDevice(QStringLiteral("scripted"),
                                   {{"ports", Json::array({{{"role", "api"}, {"port", 0}, {"protocol", "tcp"}}})}});
    dev->withFamily([](DeviceFamily& f) {
        // The handler echoes the role and the request, which shows exactly what one framed request
        // contained.
        static_cast<ScriptedFamily&>(f).setTcpHandler(
            [](const QString& role, const QByteArray& request) { return TcpReply{role.toUtf8() + ":" + request, true}; });
    });
    QTcpSocket socket;
    socket.connectToHost(dev->address(), dev->port(QStringLiteral("api")));
    ASSERT_TRUE(socket.waitForConnected(30000));
    // The request is split across two writes, and its string contains a "}" that must not end the
    // message; the device waits until the braces outside strings balance.
    socket.write(R"({"command":"su}mm)");
    ASSERT_TRUE(socket.waitForBytesWritten(30000));
    socket.write(R"(ary","x":[{}]})");
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(30000)) reply += socket.readAll();
    reply += socket.readAll();
    EXPECT_EQ(reply, R"(api:{"command":"su}mmary","x":[{}]})");
    const auto log = dev->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].protocol, "tcp");
    EXPECT_EQ(log[0].body, R"({"command":"su}mmary","x":[{}]})");
}
