/*
 * Exercises HttpClient end to end against scripted DeviceSimulator devices, raw TCP replies and
 * loopback peers. It covers the exact request bytes sent, every reply framing, the status and
 * redirect rules, per-phase timeouts, cancellation, the TLS certificate choice, upload progress,
 * descriptor leaks, use from a worker thread, and an early reply to an unfinished upload. A
 * simulator shared by the suite is made in SetUpTestSuite. Each test adds devices with routes or
 * raw replies, sends through send() or failure() (both bounded by kClientCallBound), then reads
 * the device's request log to see what arrived.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <sys/socket.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/toolkit_services/http_client/loopback_peers.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "toolkit_services/repositories/base/http_multipart.h"
#include "toolkit_services/util/cancel_signal.h"
#include "tools/device_simulator/device_simulator.h"
#include "tools/device_simulator/loopback_allocator.h"
#include "tools/device_simulator/multipart_form.h"
#include "tools/device_simulator/scripted_family.h"

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::SimulatedDevice;
using Json = nlohmann::ordered_json;
using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

namespace {

// Bound for whole calls: far below every timeout a failing case would wait out,
// far above what a busy machine takes for a call that gets its answers.
constexpr auto kClientCallBound = 60s;

// Shared fixture: one simulator for the suite and helpers that build URLs, options and bounded
// calls.
class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = new DeviceSimulator(); }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }

    // config holds "routes" keyed by "METHOD path" with status, body and headers, or "ports" with
    // "raw" for exact reply bytes; an empty object gives a plain device.
    static std::shared_ptr<SimulatedDevice> scripted(Json config = Json::object()) {
        return sim->addDevice(QStringLiteral("scripted"), config);
    }
    // The URL names the port of the given role, e.g. "https" with scheme "https" for the TLS port.
    static QString baseUrl(const SimulatedDevice& d, const QString& role = QStringLiteral("http"),
                           const QString& scheme = QStringLiteral("http")) {
        return scheme + QStringLiteral("://") + d.addressText() + QLatin1Char(':') + QString::number(d.port(role));
    }
    // 30s per phase; every test that expects a timeout sets shorter ones of its own.
    static HttpClientOptions options(const QString& base) {
        HttpClientOptions o;
        o.baseUrl = base;
        o.connectTimeout = 30s;
        o.sendTimeout = 30s;
        o.receiveTimeout = 30s;
        return o;
    }
    // Runs the coroutine to completion under kClientCallBound; cancel is passed through to the
    // client untouched.
    static HttpResponse send(const HttpClient& client, HttpRequest request,
                             std::shared_ptr<CancelSignal> cancel = nullptr) {
        return test_support::runTask(client.send(std::move(request), std::move(cancel)), kClientCallBound);
    }
    // The failure kind of a request that must fail.
    static HttpClientException failure(const HttpClient& client, HttpRequest request,
                                       std::shared_ptr<CancelSignal> cancel = nullptr) {
        // If the request succeeds, the test is marked failed and a placeholder of kind other is
        // returned, so the caller's kind check fails as well.
        try {
            send(client, std::move(request), std::move(cancel));
        } catch (const HttpClientException& e) {
            return e;
        }
        ADD_FAILURE() << "the request did not fail";
        return HttpClientException(HttpClientException::other, QStringLiteral("no failure"));
    }

    static DeviceSimulator* sim;
};

DeviceSimulator* HttpClientTest::sim = nullptr;

// Runs a coroutine in a real (blocking) event loop, for many round trips.
void runInEventLoop(QCoro::Task<void> task, std::chrono::milliseconds bound) {
    // Unlike runTask, this spins a real QEventLoop, which the long lanes in
    // ManyRequestsLeaveNoDescriptorsOpen run under.
    QEventLoop loop;
    bool done = false;
    // The wrapper coroutine starts at once, sets done and quits the loop when the task ends; done
    // and loop are passed by reference and outlive it because this function waits here.
    auto wrapper = [](QCoro::Task<void> t, bool& d, QEventLoop& l) -> QCoro::Task<void> {
        co_await std::move(t);
        d = true;
        l.quit();
    }(std::move(task), done, loop);
    // If the task already finished, exec is skipped: a loop with no pending quit would only end at
    // the timer.
    if (!done) {
        // The timer quits the loop at bound, so a hung task fails the ASSERT below instead of
        // blocking the run.
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(done) << "the task did not end in time";
}

// One route entry of a scripted config; headers default to an empty array.
Json route(int status, const std::string& body, Json headers = Json::array()) {
    return {{"status", status}, {"body", body}, {"headers", headers}};
}

}  // namespace

TEST_F(HttpClientTest, SendsHeadersInTheGivenOrderAndCaseAndAddsOnlyFramingHeaders) {
    const auto dev = scripted({{"routes", {{"POST /cgi-bin/x.cgi", route(200, "ok")}}}});
    HttpClient client(options(baseUrl(*dev)));
    // The query string must reach the device as part of the target.
    HttpRequest request("POST", QStringLiteral("/cgi-bin/x.cgi?a=1"));
    request.addHeader("content-type", "application/x-www-form-urlencoded")
        .addHeader("X-Mixed-CASE", "v1")
        .addHeader("authorization", "Digest username=\"u\"");
    request.body = "pool1=a&mode=0";
    const auto response = send(client, request);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "ok");

    const auto log = dev->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].target, "/cgi-bin/x.cgi?a=1");
    // Host comes first, the caller's headers follow in their order and case, then the client adds
    // only Content-Length (14, the length of "pool1=a&mode=0") and Connection: close.
    const Headers expected = {
        {"Host", (dev->addressText() + QLatin1Char(':') + QString::number(dev->port(QStringLiteral("http")))).toUtf8()},
        {"content-type", "application/x-www-form-urlencoded"},
        {"X-Mixed-CASE", "v1"},
        {"authorization", "Digest username=\"u\""},
        {"Content-Length", "14"},
        {"Connection", "close"}};
    EXPECT_EQ(log[0].headers, expected);
    EXPECT_EQ(log[0].body, "pool1=a&mode=0");
}

TEST_F(HttpClientTest, ContentLengthSetByTheCallerWins) {
    const auto dev = scripted({{"routes", {{"* /len", route(200, "")}}}});
    HttpClient client(options(baseUrl(*dev)));
    struct Case {
        const char* name;
        QByteArray method;
        Headers headers;
        QByteArray body;
        std::optional<qint64> contentLength;
        Headers expectedLengthHeaders;  // every Content-Length line that reached the device
        QByteArray expectedBody;
    };
    // A contentLength field or a caller's header decides how much of the body is sent: 3 sends
    // "abc" of "abcdef". A caller's header keeps its case and is not doubled. An empty POST gets
    // "0", while a GET with no body gets no header.
    const std::vector<Case> cases = {
        {"explicit zero on an empty POST", "POST", {{"Content-Length", "0"}}, "", std::nullopt, {{"Content-Length", "0"}}, ""},
        {"header keeps its case", "POST", {{"content-length", "5"}}, "hello", std::nullopt, {{"content-length", "5"}}, "hello"},
        {"field shorter than the body", "POST", {}, "abcdef", 3, {{"Content-Length", "3"}}, "abc"},
        {"header shorter than the body", "PUT", {{"Content-Length", "2"}}, "abcdef", std::nullopt, {{"Content-Length", "2"}}, "ab"},
        {"empty POST gets zero", "POST", {}, "", std::nullopt, {{"Content-Length", "0"}}, ""},
        {"GET without body has none", "GET", {}, "", std::nullopt, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared so that log[0] is this case's request.
        dev->clearLog();
        HttpRequest request(c.method, QStringLiteral("/len"));
        request.headers = c.headers;
        request.body = c.body;
        request.contentLength = c.contentLength;
        send(client, request);
        const auto log = dev->log();
        ASSERT_EQ(log.size(), 1u);
        Headers lengths;
        for (const auto& h : log[0].headers) {
            // Names are compared case-insensitively, to catch a second Content-Length that differs
            // only in case.
            if (h.first.compare("content-length", Qt::CaseInsensitive) == 0) lengths.push_back(h);
        }
        EXPECT_EQ(lengths, c.expectedLengthHeaders);
        EXPECT_EQ(log[0].body, c.expectedBody);
    }

    // A length beyond the body would leave the device waiting: refused before connecting.
    dev->clearLog();
    HttpRequest tooLong("POST", QStringLiteral("/len"));
    tooLong.body = "abc";
    // 10 declared against 3 bytes would leave the device waiting for the rest.
    tooLong.contentLength = 10;
    EXPECT_EQ(failure(client, tooLong).kind(), HttpClientException::other);
    // An empty log shows the request was refused before any connection was made.
    EXPECT_TRUE(dev->log().empty());
}

TEST_F(HttpClientTest, BodyHelpersWriteExactBytes) {
    HttpRequest json;
    json.setJsonBody(Json{{"pw", "brisk"}, {"on", true}, {"n", 1}, {"f", 10.0}, {"z", nullptr}});
    // Keys keep their insertion order (ordered_json) and 10.0 is written with its fraction.
    EXPECT_EQ(json.body, R"({"pw":"brisk","on":true,"n":1,"f":10.0,"z":null})");
    EXPECT_EQ(json.headers, (Headers{{"Content-Type", "application/json"}}));

    HttpRequest form;
    form.setFormBody({{QStringLiteral("pool2"), QStringLiteral("stratum+tcp://b:3333")},
                      {QStringLiteral("cbi.apply"), QStringLiteral("Save & Apply")},
                      {QStringLiteral("w"), QStringLiteral("a-b_c.d!~*'()é")}});
    // "+", ":", "/" and "&" are percent-encoded, a space becomes %20 rather than "+", "é" becomes
    // its UTF-8 bytes %C3%A9, and -_.!~*'() stay literal.
    EXPECT_EQ(form.body, "pool2=stratum%2Btcp%3A%2F%2Fb%3A3333&cbi.apply=Save%20%26%20Apply&w=a-b_c.d!~*'()%C3%A9");
    EXPECT_EQ(form.headers, (Headers{{"Content-Type", "application/x-www-form-urlencoded"}}));

    HttpMultipart multipart("BOUNDARY42");
    // The explicit length 15 keeps the leading zero byte, and the content holds CR LF and
    // "--BOUNDARY4", a prefix of the boundary, which must not end the part early.
    multipart.addFile(QStringLiteral("file"), QStringLiteral("fw.tar.gz"), QByteArray("\x00\x01\r\n--BOUNDARY4", 15));
    multipart.addText(QStringLiteral("keep_settings"), "true");
    HttpRequest upload;
    upload.setMultipartBody(multipart);
    ASSERT_EQ(upload.headers.size(), 1u);
    EXPECT_EQ(upload.headers[0].second, "multipart/form-data; boundary=BOUNDARY42");
    // The body is parsed back with the simulator's own multipart parser, so the check is on the
    // bytes rather than on this client's encoder.
    const auto parsed = device_simulator::MultipartForm::parse(upload.headers[0].second, upload.body);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->parts.size(), 2u);
    EXPECT_EQ(parsed->parts[0].name, QStringLiteral("file"));
    EXPECT_EQ(parsed->parts[0].fileName, QStringLiteral("fw.tar.gz"));
    EXPECT_EQ(parsed->parts[0].content, QByteArray("\x00\x01\r\n--BOUNDARY4", 15));
    EXPECT_EQ(parsed->parts[1].name, QStringLiteral("keep_settings"));
    EXPECT_FALSE(parsed->parts[1].fileName.has_value());
    EXPECT_EQ(parsed->parts[1].content, "true");
}

TEST_F(HttpClientTest, ReadsEveryReplyFraming) {
    struct Case {
        const char* path;
        std::string raw;
        int status;
        QByteArray body;
    };
    // Bytes after Content-Length are ignored, chunk extensions and trailers are dropped, a reply
    // with no length reads until close, a 100 Continue is skipped, a 204 has no body despite
    // Content-Length 3, bare LF endings work, and HTTP/1.0 is read.
    const std::vector<Case> cases = {
        {"/length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", 200, "hello"},
        {"/chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n",
         200, "hello world"},
        {"/close", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the peer closes", 200, "until the peer closes"},
        {"/interim", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", 201, "ok"},
        {"/nocontent", "HTTP/1.1 204 No Content\r\nContent-Length: 3\r\n\r\n", 204, ""},
        {"/bare-lf", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", 200, "ok"},
        {"/reason", "HTTP/1.0 200 All Fine Here\r\nContent-Length: 0\r\n\r\n", 200, ""},
    };
    Json raw = Json::object();
    for (const auto& c : cases) raw[c.path] = c.raw;
    // Every case is served from one raw TCP port, keyed by path.
    const auto dev = scripted({{"ports", Json::array({{{"role", "raw"}, {"port", 0}, {"protocol", "tcp"}}})}, {"raw", raw}});
    HttpClient client(options(baseUrl(*dev, QStringLiteral("raw"))));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto response = send(client, HttpRequest("GET", QString::fromLatin1(c.path)));
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.body, c.body);
    }
    const auto reason = send(client, HttpRequest("GET", QStringLiteral("/reason")));
    // The whole reason phrase, spaces included, is kept.
    EXPECT_EQ(reason.statusMessage, "All Fine Here");
}

TEST_F(HttpClientTest, BrokenRepliesFailWithTheirKind) {
    struct Case {
        const char* path;
        std::string raw;
        HttpClientException::Kind kind;
    };
    // Malformed heads, names, chunk sizes or lengths fail as badResponse; a peer that closes
    // before the head or the declared body is complete fails as connectionClosed.
    const std::vector<Case> cases = {
        {"/garbage", "garbage\r\n\r\n", HttpClientException::badResponse},
        {"/badcode", "HTTP/1.1 2x0 OK\r\n\r\n", HttpClientException::badResponse},
        {"/badheader", "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n", HttpClientException::badResponse},
        {"/spacedname", "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok", HttpClientException::badResponse},
        {"/badchunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", HttpClientException::badResponse},
        {"/badlength", "HTTP/1.1 200 OK\r\nContent-Length: -4\r\n\r\n", HttpClientException::badResponse},
        {"/empty", "", HttpClientException::connectionClosed},
        {"/shortbody", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", HttpClientException::connectionClosed},
        {"/shortchunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc", HttpClientException::connectionClosed},
        {"/shorthead", "HTTP/1.1 200 OK\r\nContent-Le", HttpClientException::connectionClosed},
    };
    Json raw = Json::object();
    for (const auto& c : cases) raw[c.path] = c.raw;
    const auto dev = scripted({{"ports", Json::array({{{"role", "raw"}, {"port", 0}, {"protocol", "tcp"}}})}, {"raw", raw}});
    HttpClient client(options(baseUrl(*dev, QStringLiteral("raw"))));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(failure(client, HttpRequest("GET", QString::fromLatin1(c.path))).kind(), c.kind);
    }
}

TEST_F(HttpClientTest, KeepsEveryValueOfRepeatedHeaders) {
    const auto dev = scripted(
        {{"routes",
          {{"POST /cgi-bin/luci/",
            route(302, "", Json::array({{"Set-Cookie", "lang=en; path=/"},
                                        {"set-cookie", "sysauth=abc123; path=/cgi-bin/luci; HttpOnly"},
                                        {"Location", "/cgi-bin/luci/admin"},
                                        {"Content-Type", "application/json; charset=utf-8"}}))}}}});
    auto o = options(baseUrl(*dev));
    // Redirects are off so the 302 itself comes back and its headers can be read.
    o.followRedirects = false;
    HttpClient client(o);
    HttpRequest login("POST", QStringLiteral("/cgi-bin/luci/"));
    login.acceptAllStatuses = true;
    const auto response = send(client, login);
    EXPECT_EQ(response.statusCode, 302);
    EXPECT_EQ(response.statusMessage, "Found");
    // headerValues finds every value under any case, in order; header() returns only the first;
    // mediaType drops the "; charset" parameter.
    EXPECT_EQ(response.headerValues("SET-COOKIE"),
              (QList<QByteArray>{"lang=en; path=/", "sysauth=abc123; path=/cgi-bin/luci; HttpOnly"}));
    EXPECT_EQ(response.header("set-cookie"), "lang=en; path=/");
    EXPECT_EQ(response.mediaType(), "application/json");
    EXPECT_TRUE(response.isJson());
}

TEST_F(HttpClientTest, OnlySuccessStatusesPassUnlessAllAreAccepted) {
    const auto dev = scripted({{"routes",
                                {{"GET /ok", route(200, "fine")},
                                 {"GET /missing", route(404, "", Json::array())},
                                 {"POST /denied",
                                  route(401, R"({"err":"Token expired"})",
                                        Json::array({{"Content-Type", "application/json"}}))}}}});
    HttpClient strict(options(baseUrl(*dev)));
    auto lenientOptions = options(baseUrl(*dev));
    // The client-wide option; the request-level flag is checked at 1030 and 1032.
    lenientOptions.acceptAllStatuses = true;
    HttpClient lenient(lenientOptions);

    EXPECT_EQ(send(strict, HttpRequest("GET", QStringLiteral("/ok"))).body, "fine");

    HttpRequest denied("POST", QStringLiteral("/denied"));
    denied.addHeader("Authorization", "Bearer SECRET-TOKEN");
    // A refused status is badStatus and carries the whole response, but its message must not
    // reveal the Authorization value.
    const auto refused = failure(strict, denied);
    EXPECT_EQ(refused.kind(), HttpClientException::badStatus);
    ASSERT_TRUE(refused.response().has_value());
    EXPECT_EQ(refused.response()->statusCode, 401);
    EXPECT_EQ(refused.response()->body, R"({"err":"Token expired"})");
    EXPECT_EQ(refused.response()->header("content-type"), "application/json");
    EXPECT_FALSE(refused.message().contains(QStringLiteral("SECRET")));

    const auto missing = failure(strict, HttpRequest("GET", QStringLiteral("/missing")));
    ASSERT_TRUE(missing.response().has_value());
    EXPECT_EQ(missing.response()->statusMessage, "Not Found");
    EXPECT_TRUE(missing.response()->body.isEmpty());

    EXPECT_EQ(send(lenient, HttpRequest("GET", QStringLiteral("/missing"))).statusCode, 404);
    HttpRequest overridden("GET", QStringLiteral("/missing"));
    overridden.acceptAllStatuses = true;
    // A request flag of true overrides a strict client; at 1033, false overrides a lenient one.
    EXPECT_EQ(send(strict, overridden).statusCode, 404);
    overridden.acceptAllStatuses = false;
    EXPECT_EQ(failure(lenient, overridden).kind(), HttpClientException::badStatus);
}

TEST_F(HttpClientTest, FollowsRedirectsAsConfigured) {
    const auto other = scripted({{"routes", {{"* /land", route(200, "landed")}}}});
    const QString otherUrl = baseUrl(*other) + QStringLiteral("/land");
    // Routes for each redirect rule: a relative Location, 308 and 303 from a POST, a self loop,
    // and a 307 to another device.
    const auto dev = scripted({{"routes",
                                {{"GET /start", route(302, "", Json::array({{"Location", "/next"}}))},
                                 {"* /next", route(200, "done")},
                                 {"POST /moved", route(308, "", Json::array({{"Location", "/next"}}))},
                                 {"POST /form", route(303, "", Json::array({{"Location", "next"}}))},
                                 {"GET /loop", route(302, "", Json::array({{"Location", "/loop"}}))},
                                 {"POST /away", route(307, "", Json::array({{"Location", otherUrl.toStdString()}}))}}}});
    HttpClient client(options(baseUrl(*dev)));

    HttpRequest start("GET", QStringLiteral("/start"));
    start.addHeader("Authorization", "Bearer t");
    const auto followed = send(client, start);
    EXPECT_EQ(followed.body, "done");
    EXPECT_TRUE(followed.url.endsWith(QStringLiteral("/next")));
    // The request that reached /next still carries the Authorization header, since the origin did
    // not change.
    EXPECT_EQ(dev->log().back().header("authorization"), "Bearer t");  // same origin keeps credentials

    // Turned off per request, the 302 is returned as badStatus with its Location intact.
    start.followRedirects = false;
    const auto notFollowed = failure(client, start);
    EXPECT_EQ(notFollowed.kind(), HttpClientException::badStatus);
    ASSERT_TRUE(notFollowed.response().has_value());
    EXPECT_EQ(notFollowed.response()->header("location"), "/next");

    dev->clearLog();
    // 303's Location "next" is relative and resolves against /form to /next.
    HttpRequest form("POST", QStringLiteral("/form"));
    form.setFormBody({{QStringLiteral("a"), QStringLiteral("1")}});
    EXPECT_EQ(send(client, form).body, "done");
    auto log = dev->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].method, "GET");  // 303 continues as a GET without the body
    EXPECT_TRUE(log[1].body.isEmpty());
    EXPECT_TRUE(log[1].header("content-type").isEmpty());

    dev->clearLog();
    auto limited = options(baseUrl(*dev));
    // /loop redirects to itself; with a limit of 3 the client sends the first request plus 3
    // follows, 4 logged in all, then fails as badResponse.
    limited.maxRedirects = 3;
    EXPECT_EQ(failure(HttpClient(limited), HttpRequest("GET", QStringLiteral("/loop"))).kind(),
              HttpClientException::badResponse);
    EXPECT_EQ(dev->log().size(), 4u);

    // A request body never travels to another host; credentials stay with their origin.
    dev->clearLog();
    HttpRequest away("POST", QStringLiteral("/away"));
    away.addHeader("Authorization", "Bearer secret").addHeader("Cookie", "sysauth=1").addHeader("X-Keep", "1");
    away.body = "pw=secret";
    // The 307 to another host is not followed while a body is present; it is returned as badStatus
    // and nothing reaches other.
    const auto kept = failure(client, away);
    EXPECT_EQ(kept.kind(), HttpClientException::badStatus);
    ASSERT_TRUE(kept.response().has_value());
    EXPECT_EQ(kept.response()->statusCode, 307);
    EXPECT_TRUE(other->log().empty());
    HttpRequest acceptAll = away;
    acceptAll.acceptAllStatuses = true;
    // Even with every status accepted, the 307 is only returned, never followed with the body.
    EXPECT_EQ(send(client, acceptAll).statusCode, 307);
    EXPECT_TRUE(other->log().empty());

    away.body.clear();
    // Without a body the 307 is followed as a POST; at the new origin Authorization and Cookie are
    // dropped and other headers such as X-Keep are kept.
    EXPECT_EQ(send(client, away).body, "landed");
    const auto landed = other->log();
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].method, "POST");
    EXPECT_TRUE(landed[0].header("authorization").isEmpty());
    EXPECT_TRUE(landed[0].header("cookie").isEmpty());
    EXPECT_EQ(landed[0].header("x-keep"), "1");

    // 307 and 308 on the same host keep the method and the body.
    dev->clearLog();
    // Same host: the method and the body both survive the 308 to /next.
    HttpRequest moved("POST", QStringLiteral("/moved"));
    moved.body = "payload";
    EXPECT_EQ(send(client, moved).body, "done");
    log = dev->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_EQ(log[1].path, "/next");
    EXPECT_EQ(log[1].body, "payload");
}

TEST_F(HttpClientTest, EveryPhaseTimesOutAndRefusalIsImmediate) {
    loopback_peers::BlackHoleListener blackHole;
    loopback_peers::NonReadingListener nonReading;
    const auto silent = scripted();
    silent->addFault(FaultRule::make(FaultRule::silent));

    struct Case {
        const char* name;
        QString base;
        HttpClientOptions options;
        HttpRequest request;
        HttpClientException::Kind kind;
    };
    // 120s everywhere, so each case must end through the phase whose timeout it lowers, or through
    // refusal.
    auto base = [](const QString& url) {
        HttpClientOptions o;
        o.baseUrl = url;
        o.connectTimeout = o.sendTimeout = o.receiveTimeout = 120s;  // any wait-out breaks the call bound
        return o;
    };
    std::vector<Case> cases;
    // A refused connection must fail at once, with no timeout of its own set.
    cases.push_back({"refused", {}, base(loopback_peers::refusingEndpoint().url()), HttpRequest("GET", "/"),
                     HttpClientException::connectionRefused});
    {
        auto o = base(blackHole.endpoint().url());
        // The black hole never completes the handshake, so only the 200ms connect timeout can end
        // this case.
        o.connectTimeout = 200ms;
        cases.push_back({"connect", {}, o, HttpRequest("GET", "/"), HttpClientException::connectTimeout});
    }
    {
        auto o = base(nonReading.endpoint().url());
        o.sendTimeout = 300ms;
        HttpRequest big("POST", "/upload");
        // 32 MiB to a listener that never reads fills the socket buffers, so the send stalls until
        // the 300ms send timeout.
        big.body = QByteArray(32 * 1024 * 1024, 'x');
        cases.push_back({"send", {}, o, big, HttpClientException::sendTimeout});
    }
    {
        HttpRequest r("GET", "/");
        // The request's receiveTimeout overrides the client's 120s against the silent device.
        r.receiveTimeout = 300ms;  // per-request override
        cases.push_back({"receive", {}, base(baseUrl(*silent)), r, HttpClientException::receiveTimeout});
    }
    {
        // A refused TLS port is reported as a refusal, not as a TLS error.
        auto o = base(loopback_peers::refusingEndpoint().url(QStringLiteral("https")));
        cases.push_back({"refused tls", {}, o, HttpRequest("GET", "/"), HttpClientException::connectionRefused});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(HttpClient(c.options), c.request).kind(), c.kind);
    }
}

TEST_F(HttpClientTest, CancelAbortsEveryPhasePromptly) {
    loopback_peers::BlackHoleListener blackHole;
    const auto silent = scripted();
    silent->addFault(FaultRule::make(FaultRule::silent));
    auto slow = [](const QString& url) {
        HttpClientOptions o;
        o.baseUrl = url;
        o.connectTimeout = o.sendTimeout = o.receiveTimeout = 120s;
        return HttpClient(o);
    };

    // Already cancelled: nothing is sent.
    auto cancelled = CancelSignal::create();
    // Already cancelled before sending: the call fails as cancelled and the empty log shows
    // nothing was sent.
    cancelled->cancel();
    EXPECT_EQ(failure(slow(baseUrl(*silent)), HttpRequest("GET", "/"), cancelled).kind(), HttpClientException::cancelled);
    EXPECT_TRUE(silent->log().empty());

    struct Case {
        const char* name;
        HttpClient client;
        std::function<bool()> started;
    };
    // started tells when the phase is under way: connecting begins at once; waiting begins once
    // the silent device has logged the request.
    const std::vector<Case> cases = {
        {"while connecting", slow(blackHole.endpoint().url()), [] { return true; }},
        {"while waiting for the reply", slow(baseUrl(*silent)), [&] { return !silent->log().empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cancel = CancelSignal::create();
        std::optional<HttpClientException::Kind> kind;
        // The coroutine starts at once and runs on the event loop that spinUntil drives; kind is
        // set only when it ends.
        auto task = [](HttpClient client, std::shared_ptr<CancelSignal> cancel,
                       std::optional<HttpClientException::Kind>& out) -> QCoro::Task<void> {
            try {
                co_await client.send(HttpRequest("GET", "/"), cancel);
            } catch (const HttpClientException& e) {
                out = e.kind();
            }
        }(c.client, cancel, kind);
        ASSERT_TRUE(test_support::spinUntil(c.started, kClientCallBound));
        // A short wait puts the call well inside its phase before the cancel.
        test_support::spinFor(20ms);
        cancel->cancel();
        // With 120s timeouts, ending inside kClientCallBound as cancelled shows the cancel ended
        // the call itself.
        ASSERT_TRUE(test_support::spinUntil([&] { return kind.has_value(); }, kClientCallBound));
        EXPECT_EQ(*kind, HttpClientException::cancelled);
    }
}

TEST_F(HttpClientTest, HttpsAcceptsASelfSignedCertificateOnlyWhenAsked) {
    const auto dev = scripted({{"ports", Json::array({{{"role", "https"}, {"port", 0}, {"protocol", "https"}}})},
                               {"routes", {{"GET /cgi-bin/luci", route(200, "secure")}}}});
    const QString url = baseUrl(*dev, QStringLiteral("https"), QStringLiteral("https"));
    for (const bool acceptAny : {true, false}) {
        SCOPED_TRACE(acceptAny);
        auto o = options(url);
        // The same self-signed device passes only when acceptAnyCertificate is set; otherwise it
        // fails as tlsError.
        o.acceptAnyCertificate = acceptAny;
        HttpClient client(o);
        if (acceptAny) {
            EXPECT_EQ(send(client, HttpRequest("GET", QStringLiteral("/cgi-bin/luci"))).body, "secure");
        } else {
            EXPECT_EQ(failure(client, HttpRequest("GET", QStringLiteral("/cgi-bin/luci"))).kind(),
                      HttpClientException::tlsError);
        }
    }
}

TEST_F(HttpClientTest, UploadProgressIsOrderedAndReachesTheTotal) {
    const auto dev = scripted({{"routes", {{"POST /firmware/update", route(200, R"({"after":30})")}}}});
    HttpClient client(options(baseUrl(*dev)));
    // Both a 6 MiB body and an empty one are sent.
    for (const qint64 size : {qint64(6 * 1024 * 1024), qint64(0)}) {
        SCOPED_TRACE(size);
        dev->clearLog();
        HttpRequest upload("POST", QStringLiteral("/firmware/update"));
        upload.body = QByteArray(size, 'f');
        std::vector<std::pair<qint64, qint64>> progress;
        test_support::runTask(
            client.send(upload, nullptr, [&](qint64 sent, qint64 total) { progress.emplace_back(sent, total); }),
            kClientCallBound);
        // Even an empty body reports progress once, as (0, 0).
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), std::make_pair(size, size));
        for (size_t i = 0; i < progress.size(); ++i) {
            EXPECT_EQ(progress[i].second, size);
            // sent grows strictly and total stays the body size, ending at (size, size).
            if (i > 0) EXPECT_GT(progress[i].first, progress[i - 1].first);
        }
        // A large body must report in several steps, not only at the start and the end.
        if (size > 0) EXPECT_GT(progress.size(), 2u);
        ASSERT_EQ(dev->log().size(), 1u);
        EXPECT_EQ(dev->log()[0].body.size(), size);
    }
}

TEST_F(HttpClientTest, ManyRequestsLeaveNoDescriptorsOpen) {
    const auto dev = scripted({{"routes", {{"GET /summary", route(200, "{}")}}}});
    const auto silent = scripted();
    silent->addFault(FaultRule::make(FaultRule::silent));
    HttpClient client(options(baseUrl(*dev)));
    auto quick = options(baseUrl(*silent));
    quick.receiveTimeout = 50ms;
    HttpClient timingOut(quick);
    auto refusedOptions = options(loopback_peers::refusingEndpoint().url());
    HttpClient refused(refusedOptions);

    // Warms up lazily created resources, so they are not counted as leaks.
    send(client, HttpRequest("GET", QStringLiteral("/summary")));  // warm up lazily created resources
    // Baseline for the end check, which allows at most 4 descriptors more.
    const int before = loopback_peers::openDescriptorCount();

    // One lane sends count requests in turn, counting successes and HttpClientException failures;
    // any other exception would end the lane.
    auto lane = [](HttpClient c, int count, int& ok, int& failed) -> QCoro::Task<void> {
        for (int i = 0; i < count; ++i) {
            try {
                co_await c.send(HttpRequest("GET", QStringLiteral("/summary")));
                ++ok;
            } catch (const HttpClientException&) {
                ++failed;
            }
        }
    };
    int ok = 0;
    int failed = 0;
    // 1000 sequential requests on one connection-per-request client.
    runInEventLoop(lane(client, 1000, ok, failed), 120s);
    auto concurrent = [&]() -> QCoro::Task<void> {
        std::vector<QCoro::Task<void>> lanes;
        // 40 lanes of 25 add another 1000 successes (2000 in all); 10 timing-out lanes of 2 and 10
        // refused lanes of 5 give 20 + 50 = 70 failures.
        for (int i = 0; i < 40; ++i) lanes.push_back(lane(client, 25, ok, failed));
        for (int i = 0; i < 10; ++i) lanes.push_back(lane(timingOut, 2, ok, failed));
        for (int i = 0; i < 10; ++i) lanes.push_back(lane(refused, 5, ok, failed));
        // Lanes start when created, so they already run concurrently; the awaits only wait for
        // each to end.
        for (auto& l : lanes) co_await l;
    };
    runInEventLoop(concurrent(), 120s);
    EXPECT_EQ(ok, 2000);
    EXPECT_EQ(failed, 70);
    // The simulator closes its side asynchronously; give it a moment.
    EXPECT_TRUE(test_support::spinUntil([&] { return loopback_peers::openDescriptorCount() <= before + 4; }, 5s))
        << "before " << before << ", after " << loopback_peers::openDescriptorCount();
}

TEST_F(HttpClientTest, WorksInsideAWorkerThreadsEventLoop) {
    const auto dev = scripted({{"routes", {{"GET /status", route(200, "worker")}}}});
    const HttpClient client(options(baseUrl(*dev)));
    QThread worker;
    // The worker runs its own event loop, on which the request coroutine must run.
    worker.start();
    QObject context;
    context.moveToThread(&worker);
    std::promise<QByteArray> result;
    // Queued to context, which now lives on the worker, so the lambda and the coroutine it starts
    // run on the worker thread.
    QMetaObject::invokeMethod(
        &context,
        [client, &result] {
            [](HttpClient c, std::promise<QByteArray>& out) -> QCoro::Task<void> {
                try {
                    const auto r = co_await c.send(HttpRequest("GET", QStringLiteral("/status")));
                    out.set_value(r.body);
                } catch (...) {
                    // An exception from the send reaches the test through the promise and is
                    // rethrown by future.get().
                    out.set_exception(std::current_exception());
                }
            }(client, result);
        },
        Qt::QueuedConnection);
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(kClientCallBound), std::future_status::ready);
    EXPECT_EQ(future.get(), "worker");
    // moveToThread must be called from the object's current thread, so it runs on the worker, and
    // the blocking call waits for it before the thread is stopped.
    QMetaObject::invokeMethod(&context, [&context] { context.moveToThread(QCoreApplication::instance()->thread()); },
                              Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
}

TEST_F(HttpClientTest, AnEarlyReplyToAnUnfinishedUploadIsStillRead) {
    // A peer that refuses an upload as soon as it has the headers, shuts its
    // sending side and soon drops the connection without reading the body.
    QTcpServer server;
    ASSERT_TRUE(server.listen(device_simulator::LoopbackAllocator::randomAddress(), 0));
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QIODevice::readyRead, socket, [socket] {
            // The property marks a socket as answered, so the reply is written only once.
            if (socket->property("answered").toBool()) return;
            // Wait until the whole request head has arrived.
            if (!socket->peek(64 * 1024).contains("\r\n\r\n")) return;
            socket->setProperty("answered", true);
            // A one-byte read buffer stops the socket from taking in more of the body.
            socket->setReadBufferSize(1);  // read no more of the body
            socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: 23\r\n\r\n"
                          "{\"err\":\"Token expired\"}");
            // The reply is flushed first, then the write side is shut down, so the client sees the
            // reply followed by end of stream.
            socket->flush();
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
            // The connection is dropped 2s later while the upload is still unfinished.
            QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
        });
    });
    auto o = options(QStringLiteral("http://") + server.serverAddress().toString() + QLatin1Char(':') +
                     QString::number(server.serverPort()));
    HttpRequest upload("POST", QStringLiteral("/api/v1/firmware/update"));
    // 32 MiB cannot be sent before the peer answers and stops reading.
    upload.body = QByteArray(32 * 1024 * 1024, 'f');
    const auto refused = failure(HttpClient(o), upload);
    // The 401 must come back as badStatus with its body, not as a send or connection error.
    EXPECT_EQ(refused.kind(), HttpClientException::badStatus) << refused.message().toStdString();
    ASSERT_TRUE(refused.response().has_value());
    EXPECT_EQ(refused.response()->statusCode, 401);
    EXPECT_EQ(refused.response()->body, R"({"err":"Token expired"})");
}
