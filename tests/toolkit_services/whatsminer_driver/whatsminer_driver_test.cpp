/*
 * Drives the WhatsMiner driver against a simulated device over its web interface and its cgminer
 * channel, then checks the requests sent and the readings kept. Each test adds a device to the
 * fixture's DeviceSimulator and builds a WhatsMiner aimed at that device's address. It runs driver
 * coroutines to completion under a time bound, then inspects the device's request log. Fault rules
 * make the device refuse, delay, close or stay silent, which exercises the fallback and failure
 * paths. After a forced refresh the pools page is read in the background, so tests wait for that
 * read before any operation that needs the configuration token.
 */
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/driver_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/worker_pool_suite.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/miners/implementations/whats_miner.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"
#include "tools/device_simulator/family_whatsminer.h"

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::SimulatedDevice;
using Json = nlohmann::ordered_json;

namespace {

// The token the default simulated pools page serves; tests expect it at the start of every POST
// body that changes the device.
const std::string kToken = "4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a99";
// Path of the login POST; every other web request must carry the session cookie this login
// returns.
const QByteArray kLogin = "/cgi-bin/luci/";

class WhatsMinerDriverTest : public test_support::WorkerPoolSuite<WhatsMinerDriverTest> {
public:
    // An empty config gives the family's default device; keys in config change what the device
    // serves, such as its pages, its login answer or its selected coin.
    std::shared_ptr<SimulatedDevice> addDevice(const Json& config = Json::object()) {
        device_simulator::DeviceDescription description;
        description.family = QStringLiteral("whatsminer");
        description.config = config;
        return sim.addDevice(description);
    }

    static std::shared_ptr<WhatsMiner> minerFor(const SimulatedDevice& device,
                                                std::optional<UnlockSettings> unlock = std::nullopt,
                                                std::optional<NetworkTimeoutSettings> timeouts = std::nullopt) {
        // Devices that answer get time-outs a busy machine cannot exhaust (a TLS
        // handshake under the sanitizers takes its time); silent ones their own.
        if (!timeouts) timeouts = NetworkTimeoutSettings{std::nullopt, 30.0, std::nullopt, 30.0, 30.0};
        const QString ip = device.addressText();
        return std::make_shared<WhatsMiner>(ip, NetworkRange(ip, QString(), false, timeouts, unlock),
                                            SettingsService::instance());
    }

    // Both run overloads block until the task ends or the driver call bound passes; a thrown
    // exception comes back out of run, which failureOf relies on.
    static void run(QCoro::Task<void> task) { test_support::runTask(std::move(task), test_support::kDriverCallBound); }
    template <typename T>
    static T run(QCoro::Task<T> task) {
        return test_support::runTask(std::move(task), test_support::kDriverCallBound);
    }

    // The failure message of the task, or nullopt when it ended well.
    template <typename T>
    static std::optional<QString> failureOf(QCoro::Task<T> task) {
        try {
            run(std::move(task));
        } catch (const AppException& e) {
            // Joins the outer message and the inner cause, so tests can match the message prefix
            // and also search the cause for leaked secrets.
            return e.message() + QStringLiteral(" | ") + errorText(e.innerError());
        } catch (...) {
            // Any other exception is turned into text by errorText.
            return errorText(std::current_exception());
        }
        return std::nullopt;
    }

    static void waitForPools(const WhatsMiner& miner) {
        // Fails the test if a pools read is still pending when the bound runs out; operations that
        // need the token depend on that read having ended.
        ASSERT_TRUE(test_support::spinUntil([&] { return !miner.poolsReadPending(); }, test_support::kDriverCallBound));
    }

    // "METHOD /path" of the web requests, in order.
    static std::vector<std::string> webRequests(const SimulatedDevice& device) {
        std::vector<std::string> out;
        for (const auto& e : device.log()) {
            // Only https entries count, so cgminer traffic on the other channel stays out of the
            // expected sequences.
            if (e.protocol == "https") out.push_back((e.method + ' ' + e.path).toStdString());
        }
        return out;
    }

    static int logins(const SimulatedDevice& device) {
        int n = 0;
        // Counts login POSTs; each matching entry adds its bool as 0 or 1.
        for (const auto& e : device.log()) n += (e.protocol == "https" && e.method == "POST" && e.path == kLogin);
        return n;
    }

    static std::optional<device_simulator::RequestLogEntry> lastRequest(const SimulatedDevice& device,
                                                                        const QByteArray& path) {
        std::optional<device_simulator::RequestLogEntry> found;
        for (const auto& e : device.log()) {
            // Keeps overwriting, so the latest request to the path wins.
            if (e.path == path) found = e;
        }
        return found;
    }

    // The status is set after make, so callers can choose the answer code; it is 500 unless given.
    static FaultRule fault(FaultRule::Kind kind, QByteArray method, QString path, int status = 500) {
        FaultRule rule = FaultRule::make(kind, std::move(path), std::move(method));
        rule.status = status;
        return rule;
    }

    // Owns the simulated devices; loop-based tests remove their device at the end of each case, so
    // every case starts on a fresh device.
    DeviceSimulator sim;
};

TEST_F(WhatsMinerDriverTest, LogsInOnceAndSendsTheCookieOnEveryLaterRequest) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    EXPECT_FALSE(miner->unlocked());

    run(miner->updateStatisticsInfo(true));
    waitForPools(*miner);
    run(miner->updateStatisticsInfo(true));
    run(miner->restart());

    // One login across two refreshes and a restart shows that the cookie is reused rather than
    // renewed.
    EXPECT_EQ(logins(*device), 1);
    const auto log = device->log();
    QByteArray setCookie;
    for (const auto& e : log) {
        if (e.protocol != "https") continue;
        if (e.path == kLogin) {
            EXPECT_EQ(e.body.toStdString(), "luci_username=brisk&luci_password=brisk");
            EXPECT_EQ(e.header("content-type").toStdString(), "application/x-www-form-urlencoded");
            continue;
        }
        EXPECT_TRUE(e.header("cookie").startsWith("sysauth=")) << e.path.toStdString();
        // The first cookie seen becomes the reference, and every later request must send that same
        // value.
        if (setCookie.isEmpty()) setCookie = e.header("cookie");
        EXPECT_EQ(e.header("cookie"), setCookie) << e.path.toStdString();
    }
    // The whole Set-Cookie value, attributes included.
    EXPECT_TRUE(setCookie.endsWith("; path=/cgi-bin/luci; HttpOnly")) << setCookie.toStdString();
    EXPECT_TRUE(miner->unlocked());
    // unlockAttempted records that a login was tried, apart from whether it worked.
    EXPECT_TRUE(miner->unlockAttempted);
}

TEST_F(WhatsMinerDriverTest, ReadingsComeFromThePagesThenFromTheCgminerSummary) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    run(miner->updateStatisticsInfo(true));
    waitForPools(*miner);

    EXPECT_EQ(miner->model(), QStringLiteral("[Stock] M30S+"));
    EXPECT_EQ(miner->firmware(), QStringLiteral("20200917.22.REL"));
    ASSERT_TRUE(miner->hashrate());
    EXPECT_NEAR(*miner->hashrate(), 95.12345678, 1e-9);
    EXPECT_EQ(miner->hashrateMeasure(), HrMeasureEnum::tHs);
    EXPECT_EQ(miner->power(), 3250);
    EXPECT_EQ(miner->fanSpeed(), (std::vector<FanDto>{FanDto(6120), FanDto(6120)}));
    EXPECT_EQ(miner->chipTemp(), (TempRangeDto{71, 65}));
    EXPECT_EQ(miner->uptime(), 183845s);
    ASSERT_TRUE(miner->pools());
    EXPECT_EQ(miner->pools()->at(1).user, QStringLiteral("worker.b"));
    EXPECT_EQ(miner->failedUpdates, 0);

    // An unforced refresh takes uptime, hashrate and temperatures from the cgminer summary, whose
    // values differ from the page's, but keeps the power read from the page.
    run(miner->updateStatisticsInfo(false));
    EXPECT_EQ(miner->uptime(), 7200s);
    ASSERT_TRUE(miner->hashrate());
    EXPECT_NEAR(*miner->hashrate(), 96.5, 1e-9);
    EXPECT_EQ(miner->chipTemp(), (TempRangeDto{77, 62}));
    EXPECT_EQ(miner->power(), 3250);  // still the page's
    EXPECT_EQ(miner->failedUpdates, 0);

    // A forced refresh hands the readings back to the page.
    run(miner->updateStatisticsInfo(true));
    EXPECT_EQ(miner->uptime(), 183845s);
}

TEST_F(WhatsMinerDriverTest, FailedReadsCountOnlyForTheirMainSource) {
    auto device = addDevice();
    auto miner = minerFor(*device);
    run(miner->updateStatisticsInfo(true));
    // The status page answers with an error and the cgminer channel refuses connections, so both
    // sources fail from here on.
    device->addFault(fault(FaultRule::errorStatus, "GET", QStringLiteral("/cgi-bin/luci/admin/status/cgminerstatus")));
    FaultRule refused = FaultRule::make(FaultRule::refuse);
    refused.role = QStringLiteral("cgminer");
    device->addFault(refused);
    run(miner->updateStatisticsInfo(true));
    // The forced refresh counts one failure for its main source, the page, even though cgminer
    // failed as well.
    EXPECT_EQ(miner->failedUpdates, 1);
    EXPECT_EQ(miner->power(), 3250);  // the old page stays
    run(miner->updateStatisticsInfo(false));
    // The unforced refresh adds one more failure, this time for the cgminer source it relies on.
    EXPECT_EQ(miner->failedUpdates, 2);
}

TEST_F(WhatsMinerDriverTest, APageLargerThanADevicePageIsAFailedRead) {
    using device_simulator::WhatsMinerFamily;
    // The default status page is padded with spaces up to the size under test: exactly
    // maxPageBytes is still read, while one byte more is a failed read that leaves power unset.
    const QByteArray page = WhatsMinerFamily::statusPage(WhatsMinerFamily::defaultConfig()["status"]);
    for (const auto& [size, read] : std::vector<std::pair<qsizetype, bool>>{
             {WhatsMinerRepository::maxPageBytes, true}, {WhatsMinerRepository::maxPageBytes + 1, false}}) {
        SCOPED_TRACE(size);
        // The readings stand at the start; the rest of the page is blank.
        const QByteArray padded = page + QByteArray(size - page.size(), ' ');
        auto device = addDevice({{"status_page", padded.toStdString()}});
        auto miner = minerFor(*device);
        run(miner->updateStatisticsInfo(true));
        EXPECT_EQ(miner->failedUpdates, read ? 0 : 1);
        EXPECT_EQ(miner->power().has_value(), read);
        // Removing the device keeps one case's padded page from reaching the next case.
        sim.removeDevice(device->name());
    }
}

TEST_F(WhatsMinerDriverTest, LoginAnswers) {
    struct Case {
        std::string name;
        Json config;
        std::optional<UnlockSettings> unlock;
        bool unlocked;
    };
    // A password-only method for this family, with the device set to the same password; the login
    // still succeeds.
    UnlockSettings passwordOnly;
    passwordOnly.minersUnlock.insert({MinerTypeEnum::whatsMiner, UnlockMethod{UnlockTypeEnum::password,
                                                                              QStringLiteral("s3cret"), std::nullopt}});
    // A method for another family only leaves this family without one, so the driver falls back to
    // its built-in pair.
    UnlockSettings otherFamily;
    otherFamily.minersUnlock.insert({MinerTypeEnum::avalon, UnlockMethod::loginPassword(QStringLiteral("a"), QStringLiteral("b"))});
    const std::vector<Case> cases = {
        {"302 with an unrelated cookie first", {{"extra_cookies", {"lang=en; path=/"}}}, std::nullopt, true},
        {"200 with the cookie", {{"login_status", 200}}, std::nullopt, true},
        {"no sysauth cookie", {{"set_cookie", false}}, std::nullopt, false},
        {"range password with the built-in login", {{"password", "s3cret"}}, passwordOnly, true},
        {"range without a method falls back to the built-in pair", Json::object(), otherFamily, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = addDevice(c.config);
        auto miner = minerFor(*device, c.unlock);
        run(miner->updateStatisticsInfo(true));
        EXPECT_EQ(miner->unlocked(), c.unlocked);
        if (c.unlocked) {
            ASSERT_TRUE(miner->cookie());
            EXPECT_TRUE(miner->cookie()->startsWith(QStringLiteral("sysauth=")));
        }
        waitForPools(*miner);
        // A second forced refresh after the pools read shows whether the session from the first
        // login was kept.
        run(miner->updateStatisticsInfo(true));
        // Without a cookie every later web request logs in again.
        EXPECT_EQ(logins(*device), c.unlocked ? 1 : 2);
        sim.removeDevice(device->name());
    }
}

TEST_F(WhatsMinerDriverTest, RebootNeedsTheTokenAndEndsTheSession) {
    auto device = addDevice();
    auto miner = minerFor(*device);

    // No token is known before any refresh, so reboot fails, and the only web request sent is the
    // login POST.
    const auto early = failureOf(miner->reboot());
    ASSERT_TRUE(early);
    EXPECT_TRUE(early->startsWith(QStringLiteral("Can not change pools. Configuration token is not available")));
    EXPECT_EQ(webRequests(*device), (std::vector<std::string>{"POST /cgi-bin/luci/"}));

    run(miner->updateStatisticsInfo(true));
    waitForPools(*miner);
    run(miner->reboot());
    const auto post = lastRequest(*device, "/cgi-bin/luci/admin/system/reboot/call");
    ASSERT_TRUE(post);
    // The reboot POST body is nothing but the token taken from the pools page.
    EXPECT_EQ(post->body.toStdString(), "token=" + kToken);
    // After a reboot the session and the cached web pools are both dropped.
    EXPECT_FALSE(miner->unlocked());
    EXPECT_FALSE(miner->webPools());

    run(miner->updateStatisticsInfo(true));
    // A second login proves the old cookie was not reused after the reboot.
    EXPECT_EQ(logins(*device), 2);
    EXPECT_TRUE(miner->unlocked());
    waitForPools(*miner);
    EXPECT_TRUE(miner->webPools());  // read again after the reboot
}

TEST_F(WhatsMinerDriverTest, OperationsRightAfterAForcedRefreshWaitForThePoolsPage) {
    struct Case {
        std::string name;
        std::function<QCoro::Task<void>(std::shared_ptr<WhatsMiner>)> operation;
        QByteArray path;
    };
    const std::vector<Case> cases = {
        {"restart", [](auto m) { return m->restart(); }, "/cgi-bin/luci/servicectl/restart/pools"},
        {"reboot", [](auto m) { return m->reboot(); }, "/cgi-bin/luci/admin/system/reboot/call"},
        {"change pools",
         [](auto m) -> QCoro::Task<void> {
             // Pools given as nullopt keep the ones read from the device, as the form in the next
             // test shows.
             co_await m->changePools({MinerPool{QStringLiteral("u"), QStringLiteral("w"), QStringLiteral("p")},
                                      std::nullopt, std::nullopt});
         },
         "/cgi-bin/luci/admin/network/cgminer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = addDevice();
        // A slow pools page keeps its read running when the operation starts.
        FaultRule slow = fault(FaultRule::delay, "GET", QStringLiteral("/cgi-bin/luci/admin/network/cgminer"));
        // The delay of 300 on the pools page GET outlasts the forced refresh, so the pools read is
        // still running when the operation starts.
        slow.delayMs = 300;
        device->addFault(slow);
        auto miner = minerFor(*device);
        // Runs the operation in the same task right after the forced refresh; the POST must still
        // carry the token, so the operation has to wait for the pending pools read.
        auto both = [](std::shared_ptr<WhatsMiner> m, const Case& c) -> QCoro::Task<void> {
            co_await m->updateStatisticsInfo(true);
            co_await c.operation(m);
        };
        run(both(miner, c));
        const auto post = lastRequest(*device, c.path);
        ASSERT_TRUE(post);
        EXPECT_EQ(post->method.toStdString(), "POST");
        EXPECT_TRUE(post->body.startsWith(QByteArray("token=") + kToken.c_str())) << post->body.toStdString();
        sim.removeDevice(device->name());
    }
}

TEST_F(WhatsMinerDriverTest, ChangePoolsPostsTheFormAndKeepsTheSelectedCoin) {
    auto device = addDevice({{"coin_selected", "BCH"}});
    auto miner = minerFor(*device);

    // The pools page has not been read yet, so the change fails at once with the not-received
    // message.
    const auto early = failureOf(miner->changePools({std::nullopt, std::nullopt, std::nullopt}));
    ASSERT_TRUE(early);
    EXPECT_TRUE(early->startsWith(QStringLiteral("Can not change pools. Initial pools is not received")));

    run(miner->updateStatisticsInfo(true));
    waitForPools(*miner);
    const MinerPool a{QStringLiteral("stratum+tcp://n:3333"), QStringLiteral("w"), QStringLiteral("x")};
    const auto answer = run(miner->changePools({a, std::nullopt, std::nullopt}));
    EXPECT_EQ(answer, MinerRestartResponse(false, true));
    const auto post = lastRequest(*device, "/cgi-bin/luci/admin/network/cgminer");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->method.toStdString(), "POST");
    EXPECT_EQ(post->header("content-type").toStdString(), "application/x-www-form-urlencoded");
    // Fields go in a fixed order: token, submit, apply, coin type, then url, user and pw for each
    // of three pools, all percent-encoded. Pools 2 and 3 come unchanged from the page, and the
    // coin type stays the device's selected BCH.
    EXPECT_EQ(post->body.toStdString(),
              "token=" + kToken +
                  "&cbi.submit=1&cbi.apply=Save%20%26%20Apply&cbid.pools.default.coin_type=BCH"
                  "&cbid.pools.default.pool1url=stratum%2Btcp%3A%2F%2Fn%3A3333&cbid.pools.default.pool1user=w"
                  "&cbid.pools.default.pool1pw=x"
                  "&cbid.pools.default.pool2url=stratum%2Btcp%3A%2F%2Fpool-b.invalid%3A3333"
                  "&cbid.pools.default.pool2user=worker.b&cbid.pools.default.pool2pw=y"
                  "&cbid.pools.default.pool3url=stratum%2Btcp%3A%2F%2Fpool-c.invalid%3A3333"
                  "&cbid.pools.default.pool3user=worker.c&cbid.pools.default.pool3pw=z");
    // The driver's cached pools now hold the new first pool and the untouched third one.
    ASSERT_TRUE(miner->pools());
    EXPECT_EQ(miner->pools()->at(0), a);
    EXPECT_EQ(miner->pools()->at(2).url, QStringLiteral("stratum+tcp://pool-c.invalid:3333"));

    // Fewer than three pools: "Unknown error" and nothing sent.
    device->clearLog();
    // A one-element list instead of three optionals is the too-few case.
    const auto tooFew = failureOf(miner->changePools({a}));
    ASSERT_TRUE(tooFew);
    EXPECT_TRUE(tooFew->startsWith(QStringLiteral("Unknown error"))) << tooFew->toStdString();
    EXPECT_FALSE(lastRequest(*device, "/cgi-bin/luci/admin/network/cgminer"));
}

TEST_F(WhatsMinerDriverTest, RestartFallsBackToTheCgminerRestartPage) {
    struct Case {
        std::string name;
        std::vector<FaultRule> faults;
        std::optional<QString> error;  // start of the failure, none for success
        std::vector<std::string> tail;  // the last web requests
    };
    // The two restart paths: the pools restart POST is tried first, and the restart page GET is
    // used only when that POST fails or its connection closes.
    const QString pools = QStringLiteral("/cgi-bin/luci/servicectl/restart/pools");
    const QString page = QStringLiteral("/cgi-bin/luci/admin/status/cgminerstatus/restart");
    // Each case lists the faults, the expected start of the error (none means success), and the
    // last web requests the restart must leave in the log.
    const std::vector<Case> cases = {
        {"pools restart works", {}, std::nullopt, {"POST /cgi-bin/luci/servicectl/restart/pools"}},
        {"pools restart refused", {fault(FaultRule::errorStatus, "POST", pools)}, std::nullopt,
         {"POST /cgi-bin/luci/servicectl/restart/pools", "GET /cgi-bin/luci/admin/status/cgminerstatus/restart"}},
        {"pools restart connection closed", {fault(FaultRule::closeWithoutReply, "POST", pools)}, std::nullopt,
         {"POST /cgi-bin/luci/servicectl/restart/pools", "GET /cgi-bin/luci/admin/status/cgminerstatus/restart"}},
        {"both refused", {fault(FaultRule::errorStatus, "POST", pools), fault(FaultRule::errorStatus, "GET", page, 403)},
         QStringLiteral("Unauthorized - [403]: "),
         {"POST /cgi-bin/luci/servicectl/restart/pools", "GET /cgi-bin/luci/admin/status/cgminerstatus/restart"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = addDevice();
        auto miner = minerFor(*device);
        // Restart before any refresh has no token and fails with the token message.
        const auto early = failureOf(miner->restart());
        ASSERT_TRUE(early);
        EXPECT_TRUE(early->startsWith(QStringLiteral("Can not restart mining. Security token not obtained")));
        run(miner->updateStatisticsInfo(true));
        waitForPools(*miner);
        // setFaults replaces the device's faults only after the refresh, so the refresh and the
        // pools read run undisturbed.
        device->setFaults(c.faults);
        const auto error = failureOf(miner->restart());
        EXPECT_EQ(error.has_value(), c.error.has_value()) << (error ? error->toStdString() : "");
        if (error && c.error) {
            EXPECT_TRUE(error->startsWith(*c.error)) << error->toStdString();
            // No secret in an error text.
            EXPECT_FALSE(error->contains(QString::fromStdString(kToken)));
            EXPECT_FALSE(error->contains(*miner->cookie()));
            EXPECT_FALSE(error->contains(QStringLiteral("brisk")));
        }
        const auto all = webRequests(*device);
        ASSERT_GE(all.size(), c.tail.size());
        // Compares only the tail of the log, because the login, the pages and the pools read come
        // first.
        EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(c.tail.size()), all.end()), c.tail);
        // The whole case, failures included, uses the single login made by the refresh.
        EXPECT_EQ(logins(*device), 1);
        sim.removeDevice(device->name());
    }
}

TEST_F(WhatsMinerDriverTest, SilentDeviceNeverHangs) {
    auto device = addDevice();
    device->addFault(FaultRule::make(FaultRule::silent));
    // Time-outs of 1.0 replace minerFor's 30.0, so each call against the silent device ends
    // quickly.
    auto miner = minerFor(*device, std::nullopt, NetworkTimeoutSettings{std::nullopt, 1.0, std::nullopt, 1.0, 1.0});
    run(miner->updateStatisticsInfo(true));
    EXPECT_FALSE(miner->unlocked());
    // The login and the page reads time out; each refresh counts one failed update.
    EXPECT_EQ(miner->failedUpdates, 1);
    run(miner->updateStatisticsInfo(false));
    EXPECT_EQ(miner->failedUpdates, 2);
    waitForPools(*miner);
    // Once the silent pools read has finished, restart must end with an error instead of waiting.
    EXPECT_TRUE(failureOf(miner->restart()));
}

TEST_F(WhatsMinerDriverTest, NothingListeningGivesNoReadings) {
    // A loopback address where nothing listens.
    const QString ip = QStringLiteral("127.77.91.3");
    // Built directly because no simulated device exists at this address.
    auto miner = std::make_shared<WhatsMiner>(
        ip, NetworkRange(ip, QString(), false, NetworkTimeoutSettings{std::nullopt, 1.0, std::nullopt, 1.0, 1.0}),
        SettingsService::instance());
    run(miner->updateStatisticsInfo(true));
    EXPECT_EQ(miner->failedUpdates, 1);
    EXPECT_FALSE(miner->model());
    EXPECT_FALSE(miner->hashrate());
    waitForPools(*miner);
    // With no pools page read, pools stays unset after the background read ends.
    EXPECT_FALSE(miner->pools());
}

}  // namespace
