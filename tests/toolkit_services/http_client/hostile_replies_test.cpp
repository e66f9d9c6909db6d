/*
 * Tests HttpClient and HttpReplyReader against peers that send oversized, malformed, endless or
 * slow replies. The fixture shares one DeviceSimulator across the suite, adds a "scripted" device
 * with one FaultRule per case, and sends through a new client whose timeouts are all 120s. Any
 * failure inside kCallBound therefore comes from the reader's own limits: the reply cap, strict
 * parsing of lengths and chunk sizes, the limit on interim heads and the deadline over the whole
 * reply. Two plain tests call HttpReplyReader's static findHeadEnd and parseHead directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "toolkit_services/repositories/base/http_reply_reader.h"
#include "tools/device_simulator/device_simulator.h"
#include "tools/device_simulator/scripted_family.h"

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::SimHttpRequest;
using device_simulator::SimHttpResponse;
using device_simulator::SimulatedDevice;
using Json = nlohmann::ordered_json;

namespace {

// Far below the timeouts that a hostile peer could otherwise hold a request for.
constexpr auto kCallBound = 30s;

// Message for the default cap; AReplyUpToTheCapIsRead reads a body of exactly 4 * 1024 * 1024
// bytes, so the cap is reached without being crossed.
const QString kTooLarge = QStringLiteral("Reply larger than 4194304 bytes");

class HostileRepliesTest : public ::testing::Test {
protected:
    // Created once for the whole suite and deleted after it, so the devices of every test collect
    // in one simulator.
    static void SetUpTestSuite() { sim = new DeviceSimulator(); }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }

    // A scripted device carrying exactly one fault; config can add ports or raw replies.
    static std::shared_ptr<SimulatedDevice> deviceWith(FaultRule fault, const Json& config = Json::object()) {
        auto device = sim->addDevice(QStringLiteral("scripted"), config);
        device->addFault(std::move(fault));
        return device;
    }
    // rule(kind) leaves body empty and delayMs at 0; callers set them only for faults that use
    // them.
    static FaultRule rule(FaultRule::Kind kind, QByteArray body = {}, int delayMs = 0) {
        FaultRule fault = FaultRule::make(kind);
        fault.body = std::move(body);
        fault.delayMs = delayMs;
        return fault;
    }
    // Timeouts long enough that only the defence under test can end the call in its bound.
    static HttpClientOptions patient(const SimulatedDevice& device, const QString& role = QStringLiteral("http"),
                                     const QString& scheme = QStringLiteral("http")) {
        // The URL names the port of the chosen role, so one device can be reached on its http,
        // https or raw port.
        HttpClientOptions o;
        o.baseUrl = scheme + QStringLiteral("://") + device.addressText() + QLatin1Char(':') +
                    QString::number(device.port(role));
        // 120s for every phase is far above kCallBound, so a test that passed only by waiting out
        // a timeout would fail the bound instead.
        o.connectTimeout = o.sendTimeout = o.receiveTimeout = 120s;
        // Lets the https cases reach the simulator, whose certificate would otherwise be refused.
        o.acceptAnyCertificate = true;
        return o;
    }
    static HttpResponse send(const HttpClientOptions& options, HttpRequest request) {
        // A fresh HttpClient per call, bounded by kCallBound.
        return test_support::runTask(HttpClient(options).send(std::move(request)), kCallBound);
    }
    // Returns the exception of a request that must fail; if the request succeeds, the test is
    // marked failed and a placeholder of kind other is returned, so the caller's checks fail as
    // well.
    static HttpClientException failure(const HttpClientOptions& options, HttpRequest request) {
        try {
            send(options, std::move(request));
        } catch (const HttpClientException& e) {
            return e;
        }
        ADD_FAILURE() << "the request did not fail";
        return HttpClientException(HttpClientException::other, QStringLiteral("no failure"));
    }

    static DeviceSimulator* sim;
};

DeviceSimulator* HostileRepliesTest::sim = nullptr;

}  // namespace

TEST_F(HostileRepliesTest, LengthsPastTheCapOrBeyond64BitsFailAtOnce) {
    struct Case {
        const char* name;
        FaultRule fault;
        QString message;
    };
    // Values past the cap give kTooLarge at once, while lengths that do not fit in 64 bits or
    // carry a "+" sign give a parse error; in "chunks adding up past the cap", 3 + 0x3fffff =
    // 4194306 bytes, which crosses 4194304 although neither chunk does alone.
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    // Each peer goes on sending after its head: only refusing the length at once ends the call.
    const std::vector<Case> cases = {
        {"largest Content-Length", rule(FaultRule::flood, ok + "Content-Length: 9223372036854775807\r\n\r\n"), kTooLarge},
        {"largest chunk size", rule(FaultRule::flood, chunked + "7fffffffffffffff\r\n"), kTooLarge},
        {"chunks adding up past the cap", rule(FaultRule::flood, chunked + "3\r\nabc\r\n3fffff\r\n"), kTooLarge},
        {"Content-Length one past the cap", rule(FaultRule::flood, ok + "Content-Length: 4194305\r\n\r\n"), kTooLarge},
        {"no length at all", rule(FaultRule::flood), kTooLarge},
        {"Content-Length beyond 64 bits", rule(FaultRule::flood, ok + "Content-Length: 99999999999999999999\r\n\r\n"),
         QStringLiteral("Bad Content-Length in reply")},
        {"signed Content-Length", rule(FaultRule::rawReply, ok + "Content-Length: +2\r\n\r\nok"),
         QStringLiteral("Bad Content-Length in reply")},
        {"chunk size of 2^64", rule(FaultRule::flood, chunked + "10000000000000000\r\n"), QStringLiteral("Bad chunk size")},
        {"chunk size beyond signed 64 bits", rule(FaultRule::flood, chunked + "ffffffffffffffff\r\n"),
         QStringLiteral("Bad chunk size")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto device = deviceWith(c.fault);
        // The GET is answered by the flood or the raw reply; kind and message both have to match.
        const auto e = failure(patient(*device), HttpRequest("GET", QStringLiteral("/")));
        EXPECT_EQ(e.kind(), HttpClientException::badResponse);
        EXPECT_EQ(e.message(), c.message);
    }
}

TEST_F(HostileRepliesTest, AReplyUpToTheCapIsRead) {
    // Exactly the cap: reading it must succeed in both framings.
    const QByteArray body(4 * 1024 * 1024, 'b');
    struct Case {
        const char* name;
        bool chunked;
    };
    for (const Case& c : {Case{"with a length", false}, Case{"chunked", true}}) {
        SCOPED_TRACE(c.name);
        auto device = sim->addDevice(QStringLiteral("scripted"));
        // The device was added as "scripted", so its family is a ScriptedFamily and the downcast
        // holds.
        device->withFamily([&](device_simulator::DeviceFamily& family) {
            static_cast<device_simulator::ScriptedFamily&>(family).setHttpHandler(
                [body, chunked = c.chunked](const SimHttpRequest&) {
                SimHttpResponse response = SimHttpResponse::text(200, body);
                response.chunked = chunked;
                return response;
            });
        });
        EXPECT_EQ(send(patient(*device), HttpRequest("GET", QStringLiteral("/"))).body.size(), body.size());
    }
}

TEST_F(HostileRepliesTest, BytesReceivedWhileSendingCountAgainstTheCap) {
    // The peer stops reading the upload and floods its answer instead.
    const auto device = deviceWith(rule(FaultRule::flood));
    auto options = patient(*device);
    // The cap is lowered to 1 MiB so the flood crosses it quickly.
    options.maxResponseBytes = 1024 * 1024;
    HttpRequest upload("POST", QStringLiteral("/api/v1/firmware/update"));
    // 64 MiB is far more than the peer will take, so the client is still sending when the reply
    // crosses 1048576 bytes; the cap therefore has to be checked while sending too.
    upload.body = QByteArray(64 * 1024 * 1024, 'f');
    const auto e = failure(options, upload);
    EXPECT_EQ(e.kind(), HttpClientException::badResponse);
    EXPECT_EQ(e.message(), QStringLiteral("Reply larger than 1048576 bytes"));
}

TEST_F(HostileRepliesTest, InterimHeadsAreBoundedAndCountAgainstTheReceiveDeadline) {
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const QByteArray final = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    // The largest number of "100 Continue" heads a reply may carry before its final head.
    const int most = HttpReplyReader::maxInterimReplies;

    // Exactly the limit is accepted and the final "ok" is read; at 593, one more head is refused.
    const auto allowed = deviceWith(rule(FaultRule::rawReply, interim.repeated(most) + final));
    EXPECT_EQ(send(patient(*allowed), HttpRequest("GET", QStringLiteral("/"))).body, "ok");

    const auto oneTooMany = deviceWith(rule(FaultRule::rawReply, interim.repeated(most + 1) + final));
    const auto refused = failure(patient(*oneTooMany), HttpRequest("GET", QStringLiteral("/")));
    EXPECT_EQ(refused.kind(), HttpClientException::badResponse);
    EXPECT_EQ(refused.message(), QStringLiteral("Too many interim replies"));

    // An endless stream of interim heads hits the same limit instead of running on.
    const auto endless = deviceWith(rule(FaultRule::interimFlood));
    EXPECT_EQ(failure(patient(*endless), HttpRequest("GET", QStringLiteral("/"))).message(),
              QStringLiteral("Too many interim replies"));

    // Slow interim heads end at the deadline of the whole reply.
    const auto slow = deviceWith(rule(FaultRule::interimFlood, {}, 100));
    HttpRequest request("GET", QStringLiteral("/"));
    // Heads arrive every 100ms, each well inside 300ms, so only a deadline over the whole reply,
    // not one per read, can end this call as receiveTimeout.
    request.receiveTimeout = 300ms;
    EXPECT_EQ(failure(patient(*slow), request).kind(), HttpClientException::receiveTimeout);
}

// findHeadEnd returns where the body begins, or a negative value when the end of the head is not
// in the data yet; the second argument is where a later scan resumes.
TEST(HttpReplyReader, FindsTheEndOfAHeadWhateverPartWasScannedBefore) {
    const std::vector<QByteArray> replies = {
        "HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\n\r\nbody\r\n\r\n",
        "HTTP/1.1 200 OK\nA: 1\n\nbody\n\n",
        "HTTP/1.1 200 OK\r\nA: \r\n1\n\r\n\nbody",
    };
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        // Every reply, whatever its line endings, has its body start at "body".
        const qsizetype expected = reply.indexOf("body");
        // The reader scans what arrived so far, then only what came after it.
        for (qsizetype seen = 0; seen <= reply.size(); ++seen) {
            SCOPED_TRACE(seen);
            // For each split point, the first seen bytes are scanned alone; if the end is not
            // found there, the full reply is rescanned from seen, so a terminator that straddles
            // seen must still be found.
            const qsizetype early = HttpReplyReader::findHeadEnd(QByteArrayView(reply).first(seen), 0);
            EXPECT_EQ(early >= 0 ? early : HttpReplyReader::findHeadEnd(reply, seen), expected);
        }
    }
}

TEST(HttpReplyReader, HeaderNamesAreNeverEmptyNorHoldWhiteSpace) {
    using Headers = HttpReplyReader::Headers;
    // Values lose the spaces around them ("  a=b; Path=/ " gives "a=b; Path=/"), a line starting
    // with a tab continues the previous value joined by one space ("y" and "\tz" give "y z"), and
    // only the first colon splits ("A: :" gives ":").
    const struct {
        QByteArray head;
        Headers headers;
    } good[] = {
        {"HTTP/1.1 200 OK\r\nA:1\r\nB-c:\r\n", {{"A", "1"}, {"B-c", ""}}},
        {"HTTP/1.1 200 OK\r\nSet-Cookie:  a=b; Path=/ \r\nX:y\r\n\tz\r\n",
         {{"Set-Cookie", "a=b; Path=/"}, {"X", "y z"}}},
        {"HTTP/1.1 200 OK\nA: :\n", {{"A", ":"}}},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.head.toStdString());
        EXPECT_EQ(HttpReplyReader::parseHead(c.head).headers, c.headers);
    }
    // Refused lines: an empty name, white space before the colon or inside the name, a line that
    // starts with a space right after the status line, and a name that is a lone CR or vertical
    // tab.
    const QByteArray bad[] = {
        "HTTP/1.1 200 OK\r\n\r:x\r\n",     "HTTP/1.1 200 OK\r\nName :x\r\n", "HTTP/1.1 200 OK\r\nName\t:x\r\n",
        "HTTP/1.1 200 OK\r\n:x\r\n",        "HTTP/1.1 200 OK\r\nA b:x\r\n",   "HTTP/1.1 200 OK\r\n x:y\r\n",
        "HTTP/1.1 200 OK\r\nA:1\r\n\v:x\r\n",
    };
    for (const QByteArray& head : bad) {
        SCOPED_TRACE(head.toStdString());
        // Each bad head must throw badResponse with this exact message.
        try {
            HttpReplyReader::parseHead(head);
            ADD_FAILURE() << "read";
        } catch (const HttpClientException& e) {
            EXPECT_EQ(e.kind(), HttpClientException::badResponse);
            EXPECT_EQ(e.message(), QStringLiteral("Bad HTTP header line"));
        }
    }
}

TEST_F(HostileRepliesTest, AHeadTrickledByteByByteIsRead) {
    QByteArray crlf = "HTTP/1.1 200 OK\r\n";
    // 100 filler headers plus Content-Length make the 101 headers checked below; the long head is
    // delivered one byte at a time by the trickle fault.
    for (int i = 0; i < 100; ++i) crlf += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(30, 'v') + "\r\n";
    crlf += "Content-Length: 2\r\n\r\nok";
    const QByteArray lf = "HTTP/1.1 200 OK\nContent-Length: 2\n\nok";
    for (const QByteArray& reply : {crlf, lf}) {
        SCOPED_TRACE(reply.left(40).toStdString());
        // A raw TCP port on any free port whose "*" route answers every request with these exact
        // bytes.
        const Json config = {{"ports", Json::array({{{"role", "raw"}, {"port", 0}, {"protocol", "tcp"}}})},
                             {"raw", {{"*", reply.toStdString()}}}};
        const auto device = deviceWith(rule(FaultRule::trickle), config);
        const auto response = send(patient(*device, QStringLiteral("raw")), HttpRequest("GET", QStringLiteral("/")));
        EXPECT_EQ(response.body, "ok");
        // The LF-only reply carries only Content-Length, so it has 1 header.
        EXPECT_EQ(response.headers.size(), reply == lf ? 1u : 101u);
    }
}

TEST_F(HostileRepliesTest, ACloseDelimitedReplyEndsAtTheTlsClose) {
    const Json https = {{"ports", Json::array({{{"role", "https"}, {"port", 0}, {"protocol", "https"}}})},
                        {"routes",
                         {{"POST /cgi-bin/luci/",
                           {{"status", 302},
                            {"headers", Json::array({{"Set-Cookie", "sysauth=5f1e; path=/cgi-bin/luci; HttpOnly"}})},
                            {"body", "moved"}}}}}};
    // Same routes without a ports entry, served on the device's plain http port.
    const Json http = {{"routes", https["routes"]}};
    struct Case {
        const char* name;
        Json config;
        QString role;
        QString scheme;
    };
    const std::vector<Case> cases = {
        {"TLS close_notify, TCP still open", https, QStringLiteral("https"), QStringLiteral("https")},
        {"TCP close", http, QStringLiteral("http"), QStringLiteral("http")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // closeDelimited sends the 302 with no length, so its end is the close: a TLS close_notify
        // with TCP still open in one case, a TCP close in the other.
        const auto device = deviceWith(rule(FaultRule::closeDelimited), c.config);
        HttpRequest login("POST", QStringLiteral("/cgi-bin/luci/"));
        login.body = "luci_username=brisk&luci_password=brisk";
        login.acceptAllStatuses = true;
        const auto response = send(patient(*device, c.role, c.scheme), login);
        EXPECT_EQ(response.statusCode, 302);
        EXPECT_EQ(response.body, "moved");
        // The cookie of the login reply must be kept whole, which needs the reply read up to its
        // end.
        EXPECT_EQ(response.headerValues("set-cookie"), QList<QByteArray>{"sysauth=5f1e; path=/cgi-bin/luci; HttpOnly"});
    }
}
