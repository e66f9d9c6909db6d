/*
 * Tests MinerProbe in layers. First comes classify's rule order on ready-made replies. Then full
 * probes run through the worker pool against simulated devices, covering verdicts, failures, the
 * read cap and resets. Last come admission by application and range unlock settings, and how
 * requestFor resolves timeouts and parses addresses. Most cases go through verdictOf, which builds
 * a request from the published settings and runs MinerProbe::job on the isolate service. The reset
 * test instead runs MinerProbe::run on the test's own thread against a ResettingPeer, so the peer
 * can see how much the probe has read. verdictName turns each verdict into text, so a mismatch
 * prints readable names.
 */
#include "tests/toolkit_services/miner_discovery/discovery_test_support.h"

namespace discovery_test {
namespace {

TEST(MinerProbeClassify, FollowsTheOrderOfTheRules) {
    struct Case {
        const char* name;
        // Each reply is given as {status, challenge header, location, body}, judging by the cases
        // below.
        MinerProbe::Reply reply;
        std::optional<MinerTypeEnum> expected;
    };
    // A digest challenge counts only on a 401 and only with a capital "Digest". The QuorrelOS
    // marker counts only in a 200 and wins over login.cgi. A 307 to https means whatsMiner, while
    // a 307 to http or without a location gives no verdict. A 302 to https and other statuses give
    // unknown.
    const std::vector<Case> cases = {
        {"digest 401", {401, "Digest realm=\"x\", nonce=\"y\"", {}, {}}, MinerTypeEnum::stockAntminer},
        {"digest word in a 200", {200, "Digest realm=\"x\"", {}, "page"}, MinerTypeEnum::unknown},
        {"basic 401", {401, "Basic realm=\"x\"", {}, {}}, MinerTypeEnum::unknown},
        {"401 without a challenge", {401, {}, {}, {}}, MinerTypeEnum::unknown},
        {"lower-case digest", {401, "digest realm=\"x\"", {}, {}}, MinerTypeEnum::unknown},
        {"quorrel page", {200, {}, {}, "<title>QuorrelOS</title>"}, MinerTypeEnum::quorrel},
        {"quorrel page naming login.cgi", {200, {}, {}, "login.cgi QuorrelOS"}, MinerTypeEnum::quorrel},
        {"avalon page", {200, {}, {}, "<form action=\"login.cgi\">"}, MinerTypeEnum::avalon},
        {"marker in a 404", {404, {}, {}, "QuorrelOS"}, MinerTypeEnum::unknown},
        {"307 to https", {307, {}, "https://10.0.0.1/", {}}, MinerTypeEnum::whatsMiner},
        {"307 to http", {307, {}, "http://10.0.0.1/x", {}}, std::nullopt},
        {"307 without location", {307, {}, {}, {}}, std::nullopt},
        {"302 to https", {302, {}, "https://10.0.0.1/", {}}, MinerTypeEnum::unknown},
        {"plain 200", {200, {}, {}, "hello"}, MinerTypeEnum::unknown},
        {"500", {500, {}, {}, {}}, MinerTypeEnum::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as names, so a failure shows e.g. "none" against "quorrel" instead of raw
        // optionals.
        EXPECT_EQ(verdictName(MinerProbe::classify(c.reply)), verdictName(c.expected));
    }
}

// Every answer through a real GET on the worker pool, everything admitted.
TEST_F(DiscoveryTest, ProbeAnswersGiveTheirVerdicts) {
    // Unknown devices are admitted, so plain pages and the 503 give unknown rather than no
    // verdict.
    publish(settings(UnlockSettings::defaults().copyWith(false)));
    // body_padding of cap − 100 keeps the marker inside the first cap bytes read. Padding of
    // exactly cap pushes it past them, so the page reads as plain and the verdict is unknown.
    const qsizetype cap = MinerProbe::maxBodyBytes;
    struct Case {
        const char* name;
        const char* answer;
        ordered_json config;
        std::optional<MinerTypeEnum> expected;
    };
    const std::vector<Case> cases = {
        {"digest", "digest", {}, MinerTypeEnum::stockAntminer},
        {"basic", "basic", {}, MinerTypeEnum::unknown},
        {"quorrel", "quorrel", {}, MinerTypeEnum::quorrel},
        {"quorrel with login.cgi", "quorrel_login", {}, MinerTypeEnum::quorrel},
        {"avalon", "avalon", {}, MinerTypeEnum::avalon},
        {"redirect to https", "redirect_https", {}, MinerTypeEnum::whatsMiner},
        {"redirect to http", "redirect_http", {}, std::nullopt},
        {"plain page", "plain", {}, MinerTypeEnum::unknown},
        {"503", "status", {{"status", 503}}, MinerTypeEnum::unknown},
        {"chunked quorrel page", "quorrel", {{"chunked", true}, {"body_padding", 1000}}, MinerTypeEnum::quorrel},
        {"marker just inside the read cap", "quorrel", {{"body_padding", cap - 100}}, MinerTypeEnum::quorrel},
        {"marker past the read cap", "quorrel", {{"body_padding", cap}}, MinerTypeEnum::unknown},
        {"chunked, marker past the read cap", "quorrel", {{"chunked", true}, {"body_padding", cap}},
         MinerTypeEnum::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case written with {} leaves a null json, which is replaced by an empty object before
        // "answer" is added.
        const auto device = probeDevice(c.answer, c.config.is_null() ? ordered_json::object() : c.config);
        const QString ip = device->ip();
        EXPECT_EQ(verdictName(verdictOf(ip, rangeFor(ip))), verdictName(c.expected));
    }
}

TEST_F(DiscoveryTest, ProbeFailuresGiveNoVerdict) {
    publish(settings(UnlockSettings::defaults().copyWith(false)));
    FaultRule refuse = FaultRule::make(FaultRule::refuse);
    refuse.role = QStringLiteral("http");
    // Five devices fail in different ways: http refused, accepts and stays silent, closes without
    // a reply, reply cut after 20 bytes inside its head, and a scripted port 80 that sends an SSH
    // banner instead of HTTP.
    const auto refused = addDevice(QStringLiteral("probe"), ordered_json::object(), {refuse});
    const auto silent = addDevice(QStringLiteral("probe"), ordered_json::object(), {FaultRule::make(FaultRule::silent)});
    const auto hangsUp =
        addDevice(QStringLiteral("probe"), ordered_json::object(), {FaultRule::make(FaultRule::closeWithoutReply)});
    FaultRule cut = FaultRule::make(FaultRule::truncate);
    cut.truncateAt = 20;
    const auto truncated = addDevice(QStringLiteral("probe"), {{"answer", "quorrel"}}, {cut});
    const auto notHttp = addDevice(QStringLiteral("scripted"),
                                   {{"ports", {{{"role", "http"}, {"port", 80}, {"protocol", "tcp"}}}},
                                    {"raw", {{"*", "SSH-2.0-OpenSSH_8.4\r\n\r\n"}}}});
    // Its connect never completes, so only the connect timeout ends that probe.
    const BlackHole blackHole;
    struct Case {
        const char* name;
        QString ip;
    };
    const std::vector<Case> cases = {{"refused", refused->addressText()},
                                     {"a connect that never completes", blackHole.ip()},
                                     {"accepts and never answers", silent->addressText()},
                                     {"closes without a reply", hangsUp->addressText()},
                                     {"reply cut inside its head", truncated->addressText()},
                                     {"not an HTTP reply", notHttp->addressText()},
                                     {"bad port", silent->addressText() + QStringLiteral(":99999")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The range gets the address without its port, plus 1 s timeouts so each failure ends
        // within seconds. The probed text keeps its port.
        EXPECT_EQ(verdictName(verdictOf(c.ip, rangeFor(c.ip.section(u':', 0, 0), std::nullopt, shortTimeouts()))),
                  "none");
    }
}

// The probe reads the head and the first 64 KiB of a page, then hangs up:
// the rest of a page is never waited for, and how it ends does not matter.
TEST_F(DiscoveryTest, ProbeStopsReadingAtTheCap) {
    const qsizetype cap = MinerProbe::maxBodyBytes;
    // The marker comes first, then 1 MiB of padding, so any cut past the cap falls well after the
    // marker.
    const ordered_json bigPage = {{"padding_after", 1024 * 1024}};
    auto cutAfter = [](FaultRule::Kind kind, qsizetype bytes) {
        FaultRule cut = FaultRule::make(kind);
        cut.truncateAt = bytes;
        return std::vector<FaultRule>{cut};
    };
    // The page's start, then filler for as long as the probe reads.
    auto endless = [](QByteArray framing) {
        // The flood sends this head and the page's start, then filler without end. With no length,
        // or a length of 10^9, only the cap stops the read.
        FaultRule flood = FaultRule::make(FaultRule::flood);
        flood.body = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + framing +
                     "Connection: close\r\n\r\n<html><head><title>QuorrelOS</title>";
        return std::vector<FaultRule>{flood};
    };
    struct Case {
        const char* name;
        ordered_json config;
        std::vector<FaultRule> faults;
        std::optional<MinerTypeEnum> expected;
    };
    const std::vector<Case> cases = {
        {"a 64 MiB page", {{"padding_after", 64 * 1024 * 1024}}, {}, MinerTypeEnum::quorrel},
        {"a page without end", {}, endless({}), MinerTypeEnum::quorrel},
        {"a page longer than it says, without end", {}, endless("Content-Length: 1000000000\r\n"),
         MinerTypeEnum::quorrel},
        {"a page cut after the cap", bigPage, cutAfter(FaultRule::truncate, cap + 4096), MinerTypeEnum::quorrel},
        {"a chunked page cut after the cap", {{"padding_after", 1024 * 1024}, {"chunked", true}},
         cutAfter(FaultRule::truncate, cap + 4096), MinerTypeEnum::quorrel},
        {"a page cut before the cap", bigPage, cutAfter(FaultRule::truncate, cap / 2), std::nullopt},
        {"a page reset after the cap", bigPage, cutAfter(FaultRule::reset, cap + 4096), MinerTypeEnum::quorrel},
        {"a page reset before the cap", bigPage, cutAfter(FaultRule::reset, cap / 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json config = c.config.is_null() ? ordered_json::object() : c.config;
        config["answer"] = "quorrel";
        const auto device = addDevice(QStringLiteral("probe"), config, c.faults);
        EXPECT_EQ(verdictName(verdictOf(device->ip(), rangeFor(device->ip()))), verdictName(c.expected));
        const auto log = device->log();
        // One request per device: the probe makes a single GET, and the logged fault name proves
        // the case's fault was actually applied.
        ASSERT_EQ(log.size(), 1u);
        const QString applied =
            c.faults.empty() ? QString() : QString::fromLatin1(FaultRule::kindName(c.faults[0].kind));
        EXPECT_EQ(log[0].fault, applied);
    }
}

// A reset after what the probe needs leaves the verdict to what came before
// it, even when the reset is already queued behind the last bytes the probe
// reads; a reset before that fails the request.
TEST_F(DiscoveryTest, ProbeDecidesFromWhatCameBeforeAReset) {
    const qsizetype cap = MinerProbe::maxBodyBytes;
    // The marker, then cap + 4096 spaces, so the body runs past what the probe reads.
    const QByteArray page = "<html><head><title>QuorrelOS</title></head><body>" + QByteArray(cap + 4096, ' ');
    const QByteArray smallPage = "<html><head><title>QuorrelOS</title></head></html>";
    auto head = [](const QByteArray& framing) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + framing + "Connection: close\r\n\r\n";
    };
    auto length = [](qsizetype n) { return "Content-Length: " + QByteArray::number(n) + "\r\n"; };
    QByteArray chunked;
    // Chunks of 4000 bytes with a hex size line; 4000 becomes "fa0", and the last chunk holds
    // whatever remains.
    for (qsizetype at = 0; at < page.size(); at += 4000) {
        const QByteArray chunk = page.mid(at, 4000);
        chunked += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    struct Case {
        const char* name;
        QByteArray reply;  // sent in pieces of 32 KiB, then the reset
        std::optional<MinerTypeEnum> expected;
    };
    // Each reply is followed by a reset. The 1 MiB declared length is never reached, yet past the
    // cap the verdict stands because the probe already has what it needs. Cut at cap/2 or inside
    // the head, the request fails.
    const std::vector<Case> cases = {
        {"a whole small page", head(length(smallPage.size())) + smallPage, MinerTypeEnum::quorrel},
        {"a page past the cap", head(length(1024 * 1024)) + page, MinerTypeEnum::quorrel},
        {"a chunked page past the cap", head("Transfer-Encoding: chunked\r\n") + chunked, MinerTypeEnum::quorrel},
        {"a page without a length, past the cap", head({}) + page, MinerTypeEnum::quorrel},
        {"a page cut before the cap", head(length(1024 * 1024)) + page.left(cap / 2), std::nullopt},
        {"a page without a length, cut before the cap", head({}) + page.left(cap / 2), std::nullopt},
        {"inside the head", head(length(1024 * 1024)).left(20), std::nullopt},
    };
    const AppSettings admitAll = settings(UnlockSettings::defaults().copyWith(false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QByteArray> pieces;
        // Pieces of 32 KiB, the most answerThenReset accepts per piece.
        for (qsizetype at = 0; at < c.reply.size(); at += 32 * 1024) pieces.push_back(c.reply.mid(at, 32 * 1024));
        // A fresh peer per case, on its own loopback address and port.
        ResettingPeer peer;
        // The request is built from admitAll directly, because run is called here without
        // verdictOf and without the published settings.
        const auto request = MinerProbe::requestFor(peer.ipText(), rangeFor(peer.ipText()), admitAll);
        ASSERT_TRUE(request);
        // On this thread, so that the peer knows what the probe has read.
        auto verdict = std::make_shared<std::optional<std::optional<MinerTypeEnum>>>();
        auto probe = [](MinerProbe::Request r, std::shared_ptr<std::optional<std::optional<MinerTypeEnum>>> out)
            -> QCoro::Task<void> { *out = co_await MinerProbe::run(std::move(r), nullptr); }(*request, verdict);
        ASSERT_TRUE(peer.takeRequest());
        ASSERT_TRUE(peer.answerThenReset(pieces));
        ASSERT_TRUE(test_support::spinUntil([&] { return verdict->has_value(); }, 20s));
        // Double dereference: from the shared_ptr to the finished result, and from there to the
        // verdict itself.
        EXPECT_EQ(verdictName(**verdict), verdictName(c.expected));
    }
}

TEST_F(DiscoveryTest, AdmissionFollowsBothUnlockSettings) {
    const auto quorrel = probeDevice("quorrel");
    const auto avalon = probeDevice("avalon");
    const auto plain = probeDevice("plain");
    const auto avalonMethod = UnlockMethod::loginPassword(QStringLiteral("root"), QStringLiteral("root"));
    // Unknown devices are skipped, quorrel gets a password method, and avalon is listed with a
    // null method.
    const auto noAvalon =
        unlockWith(true, {{MinerTypeEnum::quorrel, UnlockMethod::passwordMethod(QStringLiteral("brisk"))},
                          {MinerTypeEnum::avalon, std::nullopt}});
    struct Case {
        const char* name;
        std::optional<UnlockSettings> application;
        std::optional<UnlockSettings> range;
        std::shared_ptr<SimulatedDevice> device;
        std::optional<MinerTypeEnum> expected;
    };
    // A family is admitted when the application or the range gives it a method; a range null never
    // removes an application method. Unknown devices pass only if neither side sets skipUnknown to
    // true, and an absent value does not skip. Settings without unlock admit no family unless the
    // range gives a method, but they admit unknown devices.
    const std::vector<Case> cases = {
        {"defaults admit a family", UnlockSettings::defaults(), std::nullopt, quorrel, MinerTypeEnum::quorrel},
        {"defaults skip unknown devices", UnlockSettings::defaults(), std::nullopt, plain, std::nullopt},
        {"a family whose method is null", noAvalon, std::nullopt, avalon, std::nullopt},
        {"the range's method admits it", noAvalon, unlockWith(std::nullopt, {{MinerTypeEnum::avalon, avalonMethod}}),
         avalon, MinerTypeEnum::avalon},
        {"a range without that method", noAvalon, unlockWith(false, {{MinerTypeEnum::quorrel, std::nullopt}}), avalon,
         std::nullopt},
        {"the range's null does not remove the application's method", UnlockSettings::defaults(),
         unlockWith(false, {{MinerTypeEnum::quorrel, std::nullopt}}), quorrel, MinerTypeEnum::quorrel},
        {"unknown admitted when both clear skipUnknown", UnlockSettings::defaults().copyWith(false),
         unlockWith(false, {}), plain, MinerTypeEnum::unknown},
        {"unknown admitted without range settings", UnlockSettings::defaults().copyWith(false), std::nullopt, plain,
         MinerTypeEnum::unknown},
        {"the range skips unknown devices", UnlockSettings::defaults().copyWith(false), unlockWith(true, {}), plain,
         std::nullopt},
        {"the range cannot re-admit unknown devices", UnlockSettings::defaults(), unlockWith(false, {}), plain,
         std::nullopt},
        {"absent skipUnknown does not skip", unlockWith(std::nullopt, {}), std::nullopt, plain,
         MinerTypeEnum::unknown},
        {"settings without unlock admit no family", std::nullopt, std::nullopt, quorrel, std::nullopt},
        {"settings without unlock admit unknown devices", std::nullopt, std::nullopt, plain, MinerTypeEnum::unknown},
        {"settings without unlock, range method", std::nullopt,
         unlockWith(std::nullopt, {{MinerTypeEnum::avalon, avalonMethod}}), avalon, MinerTypeEnum::avalon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publish(settings(c.application));
        const QString ip = c.device->ip();
        EXPECT_EQ(verdictName(verdictOf(ip, rangeFor(ip, c.range))), verdictName(c.expected));
    }
}

TEST_F(DiscoveryTest, ProbeUsesTheDetectionTimeoutsOfRangeThenApplication) {
    AppSettings s = settings();
    // Only receive comes from the range (20 → 20000 ms). Connect (4 → 4000 ms) and send (60 →
    // 60000 ms) fall back to the application, showing that the range overrides field by field.
    s.timeouts = NetworkTimeoutSettings{4.0, 30.0, 500.0, 60.0, 7.5};
    NetworkTimeoutSettings rangeTimeouts;
    rangeTimeouts.receive = 20.0;
    const auto request =
        MinerProbe::requestFor(QStringLiteral("10.0.0.5:8080"), rangeFor(QStringLiteral("10.0.0.5:8080"), std::nullopt,
                                                                          rangeTimeouts), s);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(request->port, 8080);
    EXPECT_EQ(request->connectTimeout, 4000ms);
    EXPECT_EQ(request->sendTimeout, 60000ms);
    EXPECT_EQ(request->receiveTimeout, 20000ms);

    AppSettings bare = settings();
    // Empty timeouts fall back to 10 s for connect, 120 s for send and 15 s for receive, and a
    // missing port becomes 80.
    bare.timeouts = NetworkTimeoutSettings{};
    const auto defaults = MinerProbe::requestFor(QStringLiteral("10.0.0.5"), rangeFor(QStringLiteral("10.0.0.5")), bare);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->port, 80);
    EXPECT_EQ(defaults->connectTimeout, 10000ms);
    EXPECT_EQ(defaults->sendTimeout, 120000ms);
    EXPECT_EQ(defaults->receiveTimeout, 15000ms);
}

TEST_F(DiscoveryTest, ProbeTakesOnlyDottedQuadAddressesWithAnOptionalPort) {
    const struct {
        const char* ip;
        std::optional<std::uint32_t> address;
        quint16 port;
    } cases[] = {
        {"10.0.0.5", 0x0A000005u, 80},      {"255.255.255.255", 0xFFFFFFFFu, 80},
        {"0.0.0.0", 0u, 80},                {"192.168.100.20:4028", 0xC0A86414u, 4028},
        {"10.0.0", std::nullopt, 0},        {"10.0.0.256", std::nullopt, 0},
        {"10.0.0.05", std::nullopt, 0},     {"10.0.0.5x", std::nullopt, 0},
        {"10.0.0.5.1", std::nullopt, 0},    {"10..0.5", std::nullopt, 0},
        {" 10.0.0.5", std::nullopt, 0},     {"10.0.0.5:0", std::nullopt, 0},
        {"10.0.0.5:65536", std::nullopt, 0}, {"", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        const QString ip = QString::fromLatin1(c.ip);
        const auto request = MinerProbe::requestFor(ip, rangeFor(QStringLiteral("10.0.0.5")), settings());
        ASSERT_EQ(request.has_value(), c.address.has_value());
        if (!request) continue;
        EXPECT_EQ(request->address, *c.address);
        EXPECT_EQ(request->port, c.port);
    }
}

}  // namespace
}  // namespace discovery_test
