/*
 * Tests the Antminer driver against a simulated device. Each test adds a device to the simulator
 * and builds a miner for it. It then runs the miner's asynchronous refresh, pools-change or reboot
 * call to completion. Last, it checks the miner's held readings, the device's log of HTTP requests
 * and its counters. Credentials and timeouts reach the miner by publishing AppSettings through
 * SettingsService, before or during a test. Table-driven tests remove their device at the end of
 * each pass, so the next case starts with an empty log and zeroed counters.
 */
#include "tests/toolkit_services/antminer_driver/antminer_test_support.h"

#include <QRegularExpression>

#include <set>

#include "tests/support/nested_json.h"
#include "toolkit_services/repositories/base/digest_auth.h"
#include "toolkit_services/services/logging_service/logging_service.h"

namespace antminer_test {

namespace {

// The three CGI pages a forced refresh reads. The forced-refresh test compares the multiset of
// requested paths against this set, so each page must be requested exactly once.
const std::set<QByteArray> kForcedReads = {"/cgi-bin/get_system_info.cgi", "/cgi-bin/get_miner_conf.cgi",
                                           "/cgi-bin/miner_type.cgi"};

// The pool that every pools-change test puts into slot 1; kFormBody and kJsonBody expect it in
// first position, ahead of the simulator's own second and third pools.
const MinerPool kNewPool{QStringLiteral("stratum+tcp://new.invalid:3333"), QStringLiteral("w"), QStringLiteral("x")};

// The form and JSON bodies of changing pool 1 of the simulator's default configuration.
const QByteArray kFormBody =
    "_ant_pool1url=stratum%2Btcp%3A%2F%2Fnew.invalid%3A3333&_ant_pool1user=w&_ant_pool1pw=x"
    "&_ant_pool2url=stratum%2Btcp%3A%2F%2Fpool-b.invalid%3A3333&_ant_pool2user=worker.b&_ant_pool2pw=y"
    "&_ant_pool3url=stratum%2Btcp%3A%2F%2Fpool-c.invalid%3A3333&_ant_pool3user=worker.c&_ant_pool3pw=z"
    "&_ant_nobeeper=false&_ant_notempoverctrl=false&_ant_fan_customize_value=false&_ant_fan_customize_switch=100"
    "&_ant_miner_mode=0&_ant_freq_level=100";
// Posted only as the fallback after the form. Here the two flags stay booleans, while the fan
// switch, mode and frequency level are sent as strings.
const QByteArray kJsonBody =
    R"({"nobeeper":false,"notempoverctrl":false,"fan-customize-value":false,"fan-customize-switch":"100",)"
    R"("miner-mode":"0","freq-level":"100","pools":[{"url":"stratum+tcp://new.invalid:3333","user":"w","pass":"x"},)"
    R"({"url":"stratum+tcp://pool-b.invalid:3333","user":"worker.b","pass":"y"},)"
    R"({"url":"stratum+tcp://pool-c.invalid:3333","user":"worker.c","pass":"z"}]})";

// Both the form attempt and the JSON attempt post to this one path, so the tests tell them apart
// by their order in the log and by body.
const QByteArray kConfPath = "/cgi-bin/set_miner_conf.cgi";

}  // namespace

// Three requests go to the root path: two with no authorization and one with a made-up digest.
// Each must get a 401 carrying exactly one Digest challenge, and the three nonces must all differ.
// The counter check shows only the request with a bad digest counts as "unauthorized"; a bare
// request is answered as a plain challenge.
TEST_F(AntminerDriverTest, SimulatorAnswersEveryUnauthorisedRequestWithAFreshDigestChallenge) {
    auto device = addDevice();
    const HttpClient client(HttpClientOptions{QStringLiteral("http://") + device->addressText()});
    std::set<QString> nonces;
    // An empty string means no authorization header is added (the check on *authorization below);
    // only the third entry sends a digest.
    for (const char* authorization : {"", "", "Digest username=\"tulk\", realm=\"antMiner Configuration\", "
                                              "nonce=\"0\", uri=\"/\", cnonce=\"1\", nc=00000001, qop=\"auth\", "
                                              "response=\"00000000000000000000000000000000\""}) {
        HttpRequest request("GET", QString());
        // Lets the 401 come back as a response whose headers can be read, which every step below
        // needs.
        request.acceptAllStatuses = true;
        if (*authorization) request.addHeader("authorization", authorization);
        const HttpResponse response = run(client.send(request));
        EXPECT_EQ(response.statusCode, 401);
        const auto values = response.headerValues("www-authenticate");
        ASSERT_EQ(values.size(), 1);
        EXPECT_TRUE(values[0].startsWith("Digest realm=\"antMiner Configuration\", nonce=\""));
        EXPECT_TRUE(values[0].endsWith(", qop=\"auth\""));
        // The empty login and password are enough here, because only the nonce is taken from the
        // parsed challenge.
        const auto digest = AntminerRepository::digestFromChallenge(response, QString(), QString());
        ASSERT_TRUE(digest);
        nonces.insert(digest->nonce);
    }
    // Three distinct nonces show that no challenge is reused, including the one answering a failed
    // digest.
    EXPECT_EQ(nonces.size(), 3u);
    EXPECT_EQ(counter(*device, "unauthorized"), 1);
}

// Before the refresh the miner is locked and typed as stock. One forced refresh unlocks it and
// reads model, platform and pools from the CGI pages, while uptime comes from the cgminer API.
TEST_F(AntminerDriverTest, ForcedRefreshMakesOneChallengePerRequestAndReadsEveryPage) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    EXPECT_FALSE(miner->unlocked());
    EXPECT_EQ(miner->type(), MinerTypeEnum::stockAntminer);

    run(miner->updateStatisticsInfo(true));

    EXPECT_TRUE(miner->unlocked());
    EXPECT_EQ(miner->model(), QStringLiteral("[Stock] Antminer S19j Pro"));
    EXPECT_EQ(miner->platform(), QStringLiteral("aml"));
    EXPECT_FALSE(miner->isCvitek());
    ASSERT_TRUE(miner->pools());
    EXPECT_EQ(miner->pools()->size(), 3u);
    EXPECT_EQ(miner->pools()->at(1), (MinerPool{QStringLiteral("stratum+tcp://pool-b.invalid:3333"),
                                               QStringLiteral("worker.b"), QStringLiteral("y")}));
    EXPECT_EQ(miner->uptime(), std::chrono::seconds(60));  // statistics from the cgminer API
    EXPECT_EQ(miner->failedUpdates, 0);

    // Each CGI request follows its own unauthenticated challenge; each sends nc 00000001.
    std::multiset<QByteArray> cgi;
    int challenges = 0;
    // The log interleaves challenge requests on "/" with CGI reads. A "/" request must carry no
    // authorization and is only counted; every other request is a CGI read whose header is
    // checked.
    for (const auto& entry : httpRequests(*device)) {
        if (entry.path == "/") {
            EXPECT_TRUE(entry.header("authorization").isEmpty());
            ++challenges;
            continue;
        }
        cgi.insert(entry.path);
        const QString value = QString::fromUtf8(entry.header("authorization"));
        // Pins the header field by field: login, realm, a hex cnonce, nc 00000001, MD5 and a
        // 32-hex-digit response. The uri must be the request's own path, escaped so its dots match
        // literally.
        const QRegularExpression shape(
            QStringLiteral("^Digest username=\"tulk\", realm=\"antMiner Configuration\", nonce=\"[^\"]+\", "
                           "uri=\"%1\", cnonce=\"[0-9a-f]+\", nc=00000001, qop=\"auth\", algorithm=\"MD5\", "
                           "response=\"[0-9a-f]{32}\"$")
                .arg(QRegularExpression::escape(QString::fromUtf8(entry.path))));
        EXPECT_TRUE(shape.match(value).hasMatch()) << value.toStdString();
        // The hash, recomputed from the sent fields and the password.
        const auto fields = DigestAuth::parseHeader(value);
        ASSERT_TRUE(fields);
        // Recomputes the digest with login and password "tulk", method GET and the sent nonce and
        // cnonce. A match proves the driver hashed exactly the fields it put in the header.
        EXPECT_EQ(fields->param(QStringLiteral("response")),
                  DigestAuth::response(QStringLiteral("tulk"), QStringLiteral("antMiner Configuration"),
                                       QStringLiteral("tulk"), QStringLiteral("GET"), QString::fromUtf8(entry.path),
                                       *fields->param(QStringLiteral("nonce")), QStringLiteral("00000001"),
                                       *fields->param(QStringLiteral("cnonce"))));
    }
    EXPECT_EQ(cgi, (std::multiset<QByteArray>(kForcedReads.begin(), kForcedReads.end())));
    // Three challenges and three authorized reads make one pair per page, with no refused attempt
    // in between.
    EXPECT_EQ(challenges, 3);
    EXPECT_EQ(counter(*device, "authorized"), 3);
    EXPECT_EQ(counter(*device, "unauthorized"), 0);

    // A quick refresh reads the cgminer API only.
    device->clearLog();
    // A non-forced refresh sends no HTTP request to the device at all, and the unlocked state from
    // the forced refresh is kept.
    run(miner->updateStatisticsInfo(false));
    EXPECT_TRUE(httpRequests(*device).empty());
    EXPECT_TRUE(miner->unlocked());
}

// Each case publishes settings, then adds a device that accepts only the expected login and
// password. The refresh unlocks with zero refusals only if the driver chose those credentials. A
// password-only method keeps the default login "tulk"; with no method or no unlock settings, both
// login and password are "tulk".
TEST_F(AntminerDriverTest, CredentialsComeFromTheApplicationSettingsWithTheBuiltInDefaults) {
    struct Case {
        const char* name;
        std::optional<AppSettings> settings;  // none: the default-built settings, without unlock settings
        const char* login;
        const char* password;
    };
    for (const auto& c : std::vector<Case>{
             {"login and password", settingsWithMethod(UnlockMethod::loginPassword("admin", "pw-1")), "admin", "pw-1"},
             {"password only: the default login", settingsWithMethod(UnlockMethod::passwordMethod("pw-2")), "tulk",
              "pw-2"},
             {"no method for the family", settingsWithMethod(std::nullopt), "tulk", "tulk"},
             {"no unlock settings", std::nullopt, "tulk", "tulk"},
         }) {
        SCOPED_TRACE(c.name);
        // value_or turns the "no unlock settings" case into a default-built AppSettings.
        SettingsService::instance()->saveSettings(c.settings.value_or(AppSettings{}));
        auto device = addDevice({{"login", c.login}, {"password", c.password}});
        auto miner = minerFor(*device);
        run(miner->updateStatisticsInfo(true));
        EXPECT_TRUE(miner->unlocked());
        EXPECT_EQ(counter(*device, "unauthorized"), 0);
        // Removing the device gives the next case a new log and counters.
        sim.removeDevice(device->name());
    }
}

TEST_F(AntminerDriverTest, SettingsChangeGivesTheWebClientNewCredentialsAndTimeouts) {
    auto device = addDevice({{"login", "admin"}, {"password", "new-pw"}});
    // The range's own timeouts set only the fourth field, 7 seconds; every other field is left to
    // the global settings.
    auto miner = minerFor(*device, NetworkTimeoutSettings{std::nullopt, std::nullopt, std::nullopt, 7.0, std::nullopt});
    run(miner->updateStatisticsInfo(true));
    // The device wants admin/new-pw, but no published settings give these yet. So all three forced
    // reads are refused and the miner stays locked.
    EXPECT_FALSE(miner->unlocked());
    EXPECT_EQ(counter(*device, "unauthorized"), 3);

    // Publishing settings updates the miner's web repository at once, with no refresh needed.
    SettingsService::instance()->saveSettings(
        settingsWithMethod(UnlockMethod::loginPassword("admin", "new-pw"))
            .copyWith(NetworkTimeoutSettings{1.0, 2.0, 3.0, 4.0, 5.0}));
    // Traced from global {1,2,3,4,5} and range {-,-,-,7,-}: connect takes the second field (2s),
    // long takes the third (3s) and receive the fifth (5s). Send takes the fourth, where the
    // range's 7 beats the global 4. The client's own options carry the same 5s receive timeout.
    EXPECT_EQ(miner->webRepository().connectTimeout(), 2s);
    EXPECT_EQ(miner->webRepository().sendTimeout(), 7s);  // the range's own wins
    EXPECT_EQ(miner->webRepository().receiveTimeout(), 5s);
    EXPECT_EQ(miner->webRepository().longTimeout(), 3s);
    EXPECT_EQ(miner->webRepository().client().options().receiveTimeout, 5s);

    // A request runs on a copy: settings published after it started do not reach it.
    device->clearLog();
    // The refresh is created before the late settings are saved and run after. Its reads must
    // still log in as admin, so credentials are fixed when the request starts.
    auto refresh = miner->updateStatisticsInfo(true);
    SettingsService::instance()->saveSettings(settingsWithMethod(UnlockMethod::loginPassword("late", "late-pw"))
                                                  .copyWith(NetworkTimeoutSettings{1.0, 2.0, 3.0, 4.0, 5.0}));
    run(std::move(refresh));
    EXPECT_TRUE(miner->unlocked());
    // Still three, so no read of the second refresh was refused.
    EXPECT_EQ(counter(*device, "unauthorized"), 3);  // only the three refused ones of the first refresh
    for (const auto& path : kForcedReads) {
        const auto sent = requestsTo(*device, "GET", path);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(sent[0].header("authorization").startsWith("Digest username=\"admin\"")) << path.toStdString();
    }

    // After dispose the miner follows no more settings.
    miner->dispose();
    // After dispose, saving the defaults leaves the receive timeout at the earlier 5s.
    SettingsService::instance()->saveSettings(AppSettings::defaults());
    EXPECT_EQ(miner->webRepository().receiveTimeout(), 5s);
}

// Three ways to be refused. With a wrong password the driver sends a digest and is rejected. With
// no challenge or a Basic one it has nothing to answer, so it sends no authorization.
TEST_F(AntminerDriverTest, RefusedRequestsGiveNoReadingsAndFailThePost) {
    struct Case {
        const char* name;
        ordered_json patch;
        bool authorizationSent;
    };
    for (const auto& c : std::vector<Case>{
             {"wrong password", {{"password", "other"}}, true},
             {"no www-authenticate", {{"challenge", "none"}}, false},
             {"Basic challenge", {{"challenge", "basic"}}, false},
         }) {
        SCOPED_TRACE(c.name);
        auto device = addDevice();
        auto miner = minerFor(*device);
        run(miner->updateStatisticsInfo(true));
        ASSERT_TRUE(miner->conf());

        device->configure(c.patch);
        // This subtype makes the model prefix "[CG]" for a miner with no readings, unlike
        // "[Stock]" after a successful read.
        device->configure({{"miner_type", {{"subtype", "CVCtrl_V1"}}}});
        device->clearLog();
        // A fresh miner has nothing to keep.
        auto fresh = minerFor(*device);
        run(fresh->updateStatisticsInfo(true));
        EXPECT_FALSE(fresh->unlocked());
        EXPECT_EQ(fresh->model(), QStringLiteral("[CG] Antminer S19j Pro"));
        EXPECT_FALSE(fresh->pools());
        EXPECT_FALSE(fresh->platform());
        EXPECT_EQ(fresh->failedUpdates, 0);  // only the cgminer "stats" counts

        // The earlier miner keeps what it read.
        run(miner->updateStatisticsInfo(true));
        EXPECT_TRUE(miner->unlocked());
        EXPECT_EQ(miner->platform(), QStringLiteral("aml"));
        ASSERT_TRUE(miner->pools());

        // The pools change uses the held configuration, so it does post, but the refusal makes its
        // error start with "Unauthorized - ".
        const QString error = failureOf(miner->changePools({kNewPool, std::nullopt, std::nullopt}));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Unauthorized - "))) << error.toStdString();
        for (const auto& entry : requestsTo(*device, "GET", "/cgi-bin/get_miner_conf.cgi")) {
            EXPECT_EQ(entry.header("authorization").isEmpty(), !c.authorizationSent);
        }
        // The form failed, so no JSON attempt was made.
        EXPECT_EQ(requestsTo(*device, "POST", kConfPath).size(), 1u);
        sim.removeDevice(device->name());
    }
}

// The form answer decides the fallback. "ok" in any letter case counts, but "invalid token" still
// leads to JSON, so the letters must stand as a word of their own. Both posts carry Content-Type
// application/json, the form body included.
TEST_F(AntminerDriverTest, ChangePoolsSendsTheFormAndFallsBackToJsonWithoutTheWordOk) {
    struct Case {
        const char* name;
        const char* formAnswer;
        bool jsonSent;
    };
    for (const auto& c : std::vector<Case>{
             {"ok", "ok", false},
             {"OK in upper case", "OK!", false},
             {"mixed case", "Config Ok", false},
             {"letters inside another word", "invalid token", true},
             {"an answer without ok", "fail", true},
             {"an empty answer", "", true},
         }) {
        SCOPED_TRACE(c.name);
        auto device = addDevice({{"form_answer", c.formAnswer}});
        auto miner = minerFor(*device);
        run(miner->updateStatisticsInfo(true));
        device->clearLog();

        const auto response = run(miner->changePools({kNewPool, std::nullopt, std::nullopt}));
        // Every case, with or without the JSON fallback, ends in the same
        // MinerRestartResponse(false, false).
        EXPECT_EQ(response, MinerRestartResponse(false, false));

        const auto posts = requestsTo(*device, "POST", kConfPath);
        ASSERT_EQ(posts.size(), c.jsonSent ? 2u : 1u);
        EXPECT_EQ(posts[0].body, kFormBody);
        EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
        if (c.jsonSent) {
            EXPECT_EQ(posts[1].body, kJsonBody);
            EXPECT_EQ(posts[1].header("Content-Type"), "application/json");
        }
        // The configuration is read again after the change.
        const auto http = httpRequests(*device);
        ASSERT_FALSE(http.empty());
        EXPECT_EQ(http.back().path, "/cgi-bin/get_miner_conf.cgi");
        ASSERT_TRUE(miner->pools());
        EXPECT_EQ(miner->pools()->front(), kNewPool);
        sim.removeDevice(device->name());
    }
}

TEST_F(AntminerDriverTest, ChangePoolsFailures) {
    // Without a configuration nothing is sent.
    auto device = addDevice();
    auto miner = minerFor(*device);
    EXPECT_EQ(failureOf(miner->changePools({kNewPool, std::nullopt, std::nullopt})),
              QStringLiteral("Can not change pools. Initial miner configuration is not received"));
    EXPECT_TRUE(httpRequests(*device).empty());

    // A JSON answer whose "stats" says error fails with its "msg".
    device->configure({{"form_answer", "fail"},
                       {"json_answer", {{"stats", "Error"}, {"code", "E1"}, {"msg", "bad pool"}}}});
    run(miner->updateStatisticsInfo(true));
    const auto before = miner->conf();
    EXPECT_EQ(failureOf(miner->changePools({kNewPool, std::nullopt, std::nullopt})), QStringLiteral("bad pool"));
    EXPECT_EQ(miner->conf(), before);

    // An unreadable JSON answer.
    device->configure({{"json_answer", "not a record"}});
    EXPECT_EQ(failureOf(miner->changePools({kNewPool, std::nullopt, std::nullopt})), QStringLiteral("Unknown error"));
}

// The device holds one pool. An empty slot keeps the held pool where one exists (slot 1) and is
// blank beyond it. The form always lists three slots, with empty strings for missing ones. The
// JSON list ends at the last filled slot, and MinerPool::empty() fills a gap before it.
TEST_F(AntminerDriverTest, ChangePoolsNeverReachesPastTheHeldPools) {
    struct Case {
        const char* name;
        std::vector<std::optional<MinerPool>> slotPools;
        const char* formPools;
        std::vector<MinerPool> jsonPools;
    };
    const MinerPool held{QStringLiteral("a"), QStringLiteral("wa"), QStringLiteral("pa")};
    const MinerPool given{QStringLiteral("c"), QStringLiteral("wc"), QStringLiteral("pc")};
    for (const auto& c : std::vector<Case>{
             {"only the held pool", {std::nullopt, std::nullopt, std::nullopt},
              "_ant_pool1url=a&_ant_pool1user=wa&_ant_pool1pw=pa&_ant_pool2url=&_ant_pool2user=&_ant_pool2pw="
              "&_ant_pool3url=&_ant_pool3user=&_ant_pool3pw=",
              {held}},
             {"a later slot keeps its position", {std::nullopt, std::nullopt, given},
              "_ant_pool1url=a&_ant_pool1user=wa&_ant_pool1pw=pa&_ant_pool2url=&_ant_pool2user=&_ant_pool2pw="
              "&_ant_pool3url=c&_ant_pool3user=wc&_ant_pool3pw=pc",
              {held, MinerPool::empty(), given}},
         }) {
        SCOPED_TRACE(c.name);
        // The form answer "no" forces the JSON post, so both bodies can be checked in every case.
        auto device = addDevice({{"form_answer", "no"},
                                 {"miner_conf", {{"pools", ordered_json::array({{{"url", "a"}, {"user", "wa"}, {"pass", "pa"}}})}}}});
        auto miner = minerFor(*device);
        run(miner->updateStatisticsInfo(true));
        ASSERT_EQ(miner->pools()->size(), 1u);
        run(miner->changePools(c.slotPools));

        const auto posts = requestsTo(*device, "POST", kConfPath);
        ASSERT_EQ(posts.size(), 2u);
        // Only the pool fields are compared; the settings after them are checked only for their
        // first key.
        EXPECT_TRUE(posts[0].body.startsWith(QByteArray(c.formPools) + "&_ant_nobeeper=false")) << posts[0].body.toStdString();
        const auto json = ordered_json::parse(posts[1].body.toStdString());
        ASSERT_EQ(json["pools"].size(), c.jsonPools.size());
        for (std::size_t i = 0; i < c.jsonPools.size(); ++i) {
            EXPECT_EQ(json["pools"][i]["url"], c.jsonPools[i].url.toStdString());
            EXPECT_EQ(json["pools"][i]["pass"], c.jsonPools[i].password.toStdString());
        }
        sim.removeDevice(device->name());
    }
}

// Subtype CVCtrl_V1 maps to platform cv, BBCtrl_BHB to bb and zynq7007 to xil. Lower-case
// cvctrl_v1 gives no platform yet still counts as Cvitek, so the platform lookup is case-sensitive
// and the Cvitek check is not. Unknown gives neither.
TEST_F(AntminerDriverTest, ControlBoardKindComesFromTheMinerType) {
    struct Case {
        const char* subtype;
        std::optional<QString> platform;
        bool cvitek;
    };
    auto device = addDevice();
    for (const auto& c : std::vector<Case>{
             {"CVCtrl_V1", QStringLiteral("cv"), true},
             {"cvctrl_v1", std::nullopt, true},
             {"BBCtrl_BHB", QStringLiteral("bb"), false},
             {"zynq7007", QStringLiteral("xil"), false},
             {"Unknown", std::nullopt, false},
         }) {
        SCOPED_TRACE(c.subtype);
        device->configure({{"miner_type", {{"subtype", c.subtype}}}});
        auto miner = minerFor(*device);
        // Before any refresh isCvitek is false, whatever subtype the device reports.
        EXPECT_FALSE(miner->isCvitek());
        run(miner->updateStatisticsInfo(true));
        EXPECT_EQ(miner->platform(), c.platform);
        EXPECT_EQ(miner->isCvitek(), c.cvitek);
    }
}

TEST_F(AntminerDriverTest, UnreadablePagesKeepTheHeldValues) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    run(miner->updateStatisticsInfo(true));
    const auto conf = miner->conf();
    const auto type = miner->minerType();

    const std::string deep = test_support::nestedJsonLists(test_support::hostileDepth);
    // The first set holds pages the driver refuses as readings: a configuration with an empty pool
    // list, HTML instead of JSON, and a null miner type. The second wraps otherwise plausible
    // members around JSON nested too deep to parse.
    const std::vector<ordered_json> unreadable = {
        {{"/cgi-bin/get_miner_conf.cgi", R"({"pools":[],"bitmain-fan-pwm":100})"},
         {"/cgi-bin/miner_type.cgi", "<html>not json</html>"},
         {"/cgi-bin/get_system_info.cgi", R"({"minertype":null})"}},
        // Nested past the parser's limit: malformed, whatever the members read.
        {{"/cgi-bin/get_miner_conf.cgi", R"({"pools":[],"extra":)" + deep + "}"},
         {"/cgi-bin/miner_type.cgi", R"({"miner_type":"S9","subtype":"CVCtrl","fw_version":"1","extra":)" + deep + "}"},
         {"/cgi-bin/get_system_info.cgi", R"({"minertype":"Antminer S9","extra":)" + deep + "}"}},
    };
    for (const auto& pages : unreadable) {
        device->configure({{"raw", pages}});
        run(miner->updateStatisticsInfo(true));
        // Held values survive every unreadable round, including the system-info type read on the
        // first refresh.
        EXPECT_EQ(miner->conf(), conf);
        EXPECT_EQ(miner->minerType(), type);
        EXPECT_EQ(miner->systemInfoType(), QStringLiteral("Antminer S19j Pro"));
    }

    // A miner with nothing held, facing the same pages, ends with no configuration, no type and
    // locked.
    auto fresh = minerFor(*device);
    run(fresh->updateStatisticsInfo(true));
    EXPECT_FALSE(fresh->conf());
    EXPECT_FALSE(fresh->minerType());
    EXPECT_FALSE(fresh->unlocked());
}

// Short timeouts keep the silent device from stalling the test. Only one failed update is counted
// for the whole refresh, and every held reading stays as it was.
TEST_F(AntminerDriverTest, SilentDeviceNeverHangsAReadAndCountsOneFailedRefresh) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    run(miner->updateStatisticsInfo(true));
    ASSERT_TRUE(miner->unlocked());

    SettingsService::instance()->saveSettings(AppSettings::defaults().copyWith(shortTimeouts()));
    device->addFault(silentEverywhere());
    run(miner->updateStatisticsInfo(true));
    EXPECT_EQ(miner->failedUpdates, 1);
    EXPECT_EQ(miner->model(), QStringLiteral("[Stock] Antminer S19j Pro"));
    EXPECT_EQ(miner->platform(), QStringLiteral("aml"));
    EXPECT_TRUE(miner->pools());
    EXPECT_EQ(miner->uptime(), std::chrono::seconds(60));

    // The reboot request reports no failure, even unanswered.
    EXPECT_EQ(failureOf(miner->reboot()), QString());

    // A pools change on a silent device fails instead of hanging.
    EXPECT_FALSE(failureOf(miner->changePools({kNewPool, std::nullopt, std::nullopt})).isEmpty());
}

// A reboot sends one digest-authenticated GET to reboot.cgi. Its result is never a failure: not on
// a refused password, and not when the device has been removed and nothing answers.
TEST_F(AntminerDriverTest, RebootRequestsRebootCgiAndNeverFails) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    run(miner->reboot());
    EXPECT_EQ(counter(*device, "reboots"), 1);
    const auto reboots = requestsTo(*device, "GET", "/cgi-bin/reboot.cgi");
    ASSERT_EQ(reboots.size(), 1u);
    EXPECT_TRUE(reboots[0].header("authorization").startsWith("Digest username=\"tulk\""));

    // Refused by the device, or nothing listening at all.
    device->configure({{"password", "other"}});
    EXPECT_EQ(failureOf(miner->reboot()), QString());
    sim.removeDevice(device->name());
    EXPECT_EQ(failureOf(miner->reboot()), QString());
}

// Logging is set to all levels and the secret is used as the admin password. The test then runs a
// refused pools change, a JSON rejection, a refused refresh and a reboot. No error text and no
// logged line may contain the secret.
TEST_F(AntminerDriverTest, SecretsReachNoLogLineAndNoErrorText) {
    const QString secret = QStringLiteral("Sup3r-Secret-pw");
    LoggingService::resetForTesting();
    AppSettings settings = settingsWithMethod(UnlockMethod::loginPassword("admin", secret));
    settings.logging = settings.logging.copyWith(std::nullopt, std::nullopt, std::nullopt, LogLevel::all);
    SettingsService::instance()->saveSettings(settings);
    LoggingService::initialize(SettingsService::instance(), false);

    auto device = addDevice({{"login", "admin"}, {"password", secret.toStdString()}});
    auto miner = minerFor(*device);
    run(miner->updateStatisticsInfo(true));
    ASSERT_TRUE(miner->unlocked());

    QStringList errors;
    // The changed password makes the device refuse requests, and the form answer "no" would lead
    // to the JSON attempt.
    device->configure({{"password", "changed"}, {"form_answer", "no"}});
    errors << failureOf(miner->changePools({kNewPool, std::nullopt, std::nullopt}));
    // With the right password back, the JSON answer rejects with "msg" "rejected", which becomes
    // the error text.
    device->configure({{"password", secret.toStdString()},
                       {"json_answer", {{"stats", "error"}, {"code", "E"}, {"msg", "rejected"}}}});
    errors << failureOf(miner->changePools({kNewPool, std::nullopt, std::nullopt}));
    device->configure({{"password", "changed"}});
    run(miner->updateStatisticsInfo(true));
    run(miner->reboot());

    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Unauthorized - "))) << errors[0].toStdString();
    EXPECT_EQ(errors[1], QStringLiteral("rejected"));
    for (const auto& error : errors) {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(secret)) << error.toStdString();
    }
    const auto events = LoggingService::instance()->memoryEvents();
    EXPECT_FALSE(events.empty());
    for (const auto& event : events) {
        const QString text = event.lines().join(u'\n');
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
    // Resets logging so later tests do not see these events.
    LoggingService::resetForTesting();
}

}  // namespace antminer_test
