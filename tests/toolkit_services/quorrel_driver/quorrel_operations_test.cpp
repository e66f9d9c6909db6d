/*
 * Runs the Quorrel driver against simulated devices and checks each operation: which HTTP requests
 * reach the device, in what order, with what bodies and auth headers, and what error comes back.
 * Each test adds a device with addDevice, optionally with config or FaultRule entries, and builds
 * a driver for its address with minerFor. It runs the driver's coroutine tasks with run, or with
 * failureOf to capture the exception, and then inspects the device's request log and state.
 * Table-driven tests remove their device at the end of each case, so the next case starts with a
 * fresh device and an empty log. The tests cover unlock, commands, error messages, password and
 * pool changes, firmware upload, and how timeouts are resolved from settings.
 */
#include "tests/toolkit_services/quorrel_driver/quorrel_driver_test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

#include "toolkit_services/exceptions/unlock_refused_exception.h"
#include "toolkit_services/repositories/quorrel/quorrel_api_exception.h"

namespace quorrel_test {

// A password unlock makes five requests. First comes the token request with no auth header. Then
// come the summary and status checks, in either order. Settings and layout follow, and every
// request after the first carries the Bearer token the driver now holds.
TEST_F(QuorrelDriverTest, UnlockByPasswordTakesATokenThenChecksStatusAndReadsSettings) {
    auto device = addDevice();
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
    EXPECT_TRUE(miner->unlocked());
    EXPECT_TRUE(miner->unlockAttempted);
    ASSERT_TRUE(miner->authHeader());
    EXPECT_EQ(miner->authHeader()->header.first, "Authorization");

    const auto log = device->log();
    // Exactly five entries, so any extra request made during unlock fails the test here.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].method + ' ' + log[0].path, "POST /api/v1/unlock");
    EXPECT_EQ(log[0].body, R"({"pw":"brisk"})");
    // The token request must not carry an authorization header of any kind.
    EXPECT_TRUE(log[0].header("authorization").isEmpty());
    // The two checks may arrive in either order, so they are compared as a multiset rather than by
    // position.
    std::multiset<std::string> checks = {(log[1].method + ' ' + log[1].path).toStdString(),
                                         (log[2].method + ' ' + log[2].path).toStdString()};
    EXPECT_EQ(checks, (std::multiset<std::string>{"GET /api/v1/summary", "GET /api/v1/status"}));
    EXPECT_EQ(log[3].path, "/api/v1/settings");
    EXPECT_EQ(log[4].path, "/api/v1/layout");
    // The loop starts at 1 because the token request is the one request sent without the header.
    for (std::size_t i = 1; i < log.size(); ++i) {
        EXPECT_EQ(QString::fromUtf8(log[i].header("authorization")), miner->authHeader()->header.second);
        EXPECT_TRUE(log[i].header("authorization").startsWith("Bearer "));
    }
}

// With an API key there is no token request; the driver only attaches the key as x-api-key to its
// reads. The device accepts them because k-1 is in its api_keys.
TEST_F(QuorrelDriverTest, UnlockByApiKeyMakesNoRequestOfItsOwn) {
    auto device = addDevice({{"api_keys", {"k-1"}}});
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod{UnlockTypeEnum::apiKey, QStringLiteral("k-1"), std::nullopt}));
    EXPECT_TRUE(miner->unlocked());
    const auto log = device->log();
    ASSERT_FALSE(log.empty());
    for (const auto& entry : log) {
        EXPECT_NE(entry.path, "/api/v1/unlock");
        EXPECT_EQ(entry.header("x-api-key"), "k-1");
    }
    // Settings are read as part of a key unlock, just as they are after a password unlock.
    EXPECT_TRUE(miner->settings());
}

TEST_F(QuorrelDriverTest, UnlockFailures) {
    // error is the top-level message and inner is the text of the wrapped cause. requests says
    // whether the device should see any request at all.
    struct Case {
        const char* name;
        ordered_json config;
        UnlockMethod method;
        const char* error;
        const char* inner;  // nullptr: no inner error expected
        bool requests;
    };
    // The last two cases fail before any network traffic: both an empty key and a login-password
    // pair are rejected as unsupported unlock types.
    const std::vector<Case> cases = {
        {"wrong password", ordered_json::object(), UnlockMethod::passwordMethod("nope"), "Miner was not unlocked",
         "Unauthorized - Wrong password", true},
        {"answer without a token", {{"unlock_response", ordered_json::object()}}, UnlockMethod::passwordMethod("brisk"),
         "Miner was not unlocked", "Unknown error", true},
        {"key the device does not know", ordered_json::object(),
         UnlockMethod{UnlockTypeEnum::apiKey, QStringLiteral("k-x"), std::nullopt}, "Miner was not unlocked", "",
         true},
        {"empty api key", ordered_json::object(), UnlockMethod{UnlockTypeEnum::apiKey, QString(), std::nullopt},
         "Not supported unlock type", "", false},
        {"login and password", ordered_json::object(), UnlockMethod::loginPassword("root", "brisk"),
         "Not supported unlock type", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = addDevice(c.config);
        auto miner = minerFor(device->ip());
        // failureOf returns the task's exception, or null on success, so the assertion below
        // demands that the unlock threw.
        const auto failure = failureOf(miner->unlock(c.method));
        ASSERT_TRUE(failure);
        EXPECT_EQ(errorText(failure), c.error);
        EXPECT_EQ(innerText(failure), c.inner);
        EXPECT_FALSE(miner->unlocked());
        // The log is empty exactly when the case expects no request.
        EXPECT_EQ(device->log().empty(), !c.requests);
        // Only password unlocks are checked here: a refused token must leave no auth header
        // behind.
        if (c.method.type == UnlockTypeEnum::password) EXPECT_FALSE(miner->authHeader());
        // Removing the device keeps the cases independent; the next case adds its own device.
        sim.removeDevice(device->name());
    }
}

// A refusal of the credentials (a 401 to the token request or to the status
// check, or a status that says locked) is an UnlockRefusedException; a device
// that gave no answer is not, and a token request without answer is not
// followed by the status check.
TEST_F(QuorrelDriverTest, UnlockTellsARefusalFromNoAnswer) {
    const auto key = UnlockMethod{UnlockTypeEnum::apiKey, QStringLiteral("k-1"), std::nullopt};
    const auto password = UnlockMethod::passwordMethod("brisk");
    struct Case {
        const char* name;
        ordered_json config;
        std::vector<FaultRule> faults;
        UnlockMethod method;
        bool refused;
        std::vector<std::string> requests;  // in order; the two checks are sorted
    };
    // The two checks in sorted order, matching how the seen log is sorted below.
    const std::vector<std::string> checks = {"GET /api/v1/status", "GET /api/v1/summary"};
    // after builds the expected log for a token request followed by both checks.
    auto after = [&](std::string first) {
        std::vector<std::string> out{std::move(first)};
        out.insert(out.end(), checks.begin(), checks.end());
        return out;
    };
    // errorOn makes a rule that answers the named request with the given status code.
    auto errorOn = [](const char* method, const char* path, int status) {
        auto rule = FaultRule::make(FaultRule::errorStatus, path, method);
        rule.status = status;
        return rule;
    };
    // A 403 to the token request counts as a refusal, but a 500 does not. Key unlocks have no
    // token request, so their expected log is just the two checks. When the token request gets no
    // reply, no checks follow it.
    const std::vector<Case> cases = {
        {"wrong password", ordered_json::object(), {}, UnlockMethod::passwordMethod("nope"), true,
         after("POST /api/v1/unlock")},
        {"a token for a miner that stays locked", {{"status_unlocked", false}}, {}, password, true,
         after("POST /api/v1/unlock")},
        {"a 403 to the token request", ordered_json::object(), {errorOn("POST", "/api/v1/unlock", 403)}, password,
         true, after("POST /api/v1/unlock")},
        {"an unknown key", ordered_json::object(), {}, key, true, checks},
        {"a token request closed without reply", ordered_json::object(),
         {fault(FaultRule::closeWithoutReply, "POST", "/api/v1/unlock")}, password, false, {"POST /api/v1/unlock"}},
        {"a token request without answer in time", ordered_json::object(),
         {fault(FaultRule::silent, "POST", "/api/v1/unlock")}, password, false, {"POST /api/v1/unlock"}},
        {"a key whose status check got no reply", {{"api_keys", {"k-1"}}},
         {fault(FaultRule::closeWithoutReply, "GET", "/api/v1/status")}, key, false, checks},
        {"a token request that failed otherwise", ordered_json::object(), {errorOn("POST", "/api/v1/unlock", 500)},
         password, false, after("POST /api/v1/unlock")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = addDevice(c.config);
        device->setFaults(c.faults);
        // A device that never answers ends its request at a receive time-out of
        // 1 s; one that answers has all the time a busy machine needs.
        const bool silent = std::any_of(c.faults.begin(), c.faults.end(),
                                        [](const FaultRule& f) { return f.kind == FaultRule::silent; });
        // Every other timeout stays at 60 s, so only the silent cases end by a time-out.
        auto miner = minerFor(device->ip(), NetworkTimeoutSettings{60.0, 60.0, 60.0, 60.0, silent ? 1.0 : 60.0});
        const auto failure = failureOf(miner->unlock(c.method));
        ASSERT_TRUE(failure);
        EXPECT_EQ(errorText(failure), "Miner was not unlocked");
        // Refusal is judged by the exception's type alone. The message is the same for all cases,
        // so only catching UnlockRefusedException tells the two kinds apart.
        bool refused = false;
        try {
            std::rethrow_exception(failure);
        } catch (const UnlockRefusedException&) {
            refused = true;
        } catch (...) {
        }
        EXPECT_EQ(refused, c.refused);
        auto seen = requests(*device);
        // Only the two checks are sorted, so their arrival order does not matter. They are sorted
        // from the start when the expected log is just the checks (a key unlock), and otherwise
        // after the token request, which stays first. For example, a wrong password logs three
        // entries; entries 1 and 2 are sorted to match after("POST /api/v1/unlock"). A
        // single-entry log is left alone.
        if (seen.size() > 1) std::sort(seen.begin() + (c.requests.size() == checks.size() ? 0 : 1), seen.end());
        EXPECT_EQ(seen, c.requests);
        EXPECT_FALSE(miner->unlocked());
        sim.removeDevice(device->name());
    }
}

// The status held from an earlier unlock does not count: a refused unlock
// of an unlocked miner fails, and so does one whose status check got no reply.
TEST_F(QuorrelDriverTest, AnUnlockSucceedsOnlyOnAStatusReadAfterIt) {
    struct Case {
        const char* name;
        std::vector<FaultRule> faults;
        UnlockMethod method;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"a refused password", {}, UnlockMethod::passwordMethod("nope"), true},
        {"a status check without reply", {fault(FaultRule::closeWithoutReply, "GET", "/api/v1/status")},
         UnlockMethod::passwordMethod("brisk"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = addDevice();
        auto miner = minerFor(device->ip());
        // A clean first unlock leaves the miner holding an unlocked status, which the second
        // unlock must not rely on.
        run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
        ASSERT_TRUE(miner->unlocked());
        // The faults are set only after the first unlock, so that unlock runs without them.
        device->setFaults(c.faults);
        const auto failure = failureOf(miner->unlock(c.method));
        ASSERT_TRUE(failure);
        bool refused = false;
        try {
            std::rethrow_exception(failure);
        } catch (const UnlockRefusedException&) {
            refused = true;
        } catch (...) {
        }
        EXPECT_EQ(refused, c.refused);
        sim.removeDevice(device->name());
    }
}

// With status_unlocked set, the status check finds the device open. The unlock therefore succeeds
// even though the token request was refused, and no auth header is held because no token came
// back.
TEST_F(QuorrelDriverTest, UnlockSucceedsOnAnOpenDeviceDespiteARefusedToken) {
    auto device = addDevice({{"status_unlocked", true}});
    auto miner = minerFor(device->ip());
    EXPECT_FALSE(failureOf(miner->unlock(UnlockMethod::passwordMethod("wrong"))));
    EXPECT_TRUE(miner->unlocked());
    EXPECT_FALSE(miner->authHeader());
}

TEST_F(QuorrelDriverTest, CommandsPostTheirEndpointWithTheToken) {
    // old-key is configured so the delete command has a key to remove.
    auto device = addDevice({{"api_keys", {"old-key"}}});
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
    struct Command {
        const char* name;
        // run starts the command on the given driver and returns its task.
        std::function<QCoro::Task<void>(Quorrel&)> run;
        const char* path;
        const char* body;
    };
    const std::vector<Command> commands = {
        {"reboot", [](Quorrel& m) { return m.reboot(); }, "/api/v1/system/reboot", ""},
        {"restart", [](Quorrel& m) { return m.restart(); }, "/api/v1/mining/restart", ""},
        {"stop", [](Quorrel& m) { return m.stop(); }, "/api/v1/mining/stop", ""},
        {"start", [](Quorrel& m) { return m.start(); }, "/api/v1/mining/start", ""},
        {"find miner on", [](Quorrel& m) { return m.toggleFindMiner(true); }, "/api/v1/find-miner", R"({"on":true})"},
        {"find miner off", [](Quorrel& m) { return m.toggleFindMiner(false); }, "/api/v1/find-miner",
         R"({"on":false})"},
        {"reset autotune", [](Quorrel& m) { return m.resetAutotuneProfiles(); }, "/api/v1/autotune/reset-all",
         R"({"restart":true})"},
        {"add api key", [](Quorrel& m) { return m.addApiKey("new-key", "ops"); }, "/api/v1/apikeys",
         R"({"description":"ops","key":"new-key"})"},
        {"delete api key", [](Quorrel& m) { return m.deleteApiKey("old-key"); }, "/api/v1/apikeys/delete",
         R"({"key":"old-key"})"},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        // Clearing the log before each command lets the size check prove that the command sent
        // exactly one request.
        device->clearLog();
        run(c.run(*miner));
        const auto log = device->log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].method, "POST");
        EXPECT_EQ(log[0].path, c.path);
        EXPECT_EQ(log[0].body, c.body);
        // Every command reuses the token from the unlock above.
        EXPECT_EQ(QString::fromUtf8(log[0].header("authorization")), miner->authHeader()->header.second);
    }
    const auto state = device->state();
    // After adding new-key and deleting old-key, only new-key is left; the reboot counter shows
    // the device handled the single reboot.
    EXPECT_EQ(state["api_keys"], ordered_json::array({"new-key"}));
    EXPECT_EQ(state["counters"]["reboot"], 1);

    device->clearLog();
    EXPECT_EQ(run(miner->removeFirmware()), MinerRestartResponse::withReboot());
    EXPECT_EQ(requests(*device), (std::vector<std::string>{"POST /api/v1/firmware/remove"}));
    // The settings map is posted as given, serialised in compact form, as the body check below
    // shows.
    const auto saved = run(miner->updateSettings({{"network", {{"hostname", "h2"}}}}));
    EXPECT_EQ(saved, MinerRestartResponse(false, true));  // the device's answer
    EXPECT_EQ(device->log().back().body, R"({"network":{"hostname":"h2"}})");
}

TEST_F(QuorrelDriverTest, ApiExceptionMessageRules) {
    struct Case {
        int status;
        const char* contentType;
        const char* body;
        const char* message;
    };
    // The "Unauthorized - err" form appears only for 401 or 403 with the exact content type
    // application/json and a string err. A charset suffix or a null err falls back to "[status]:
    // body" behind the Unauthorized prefix. Other statuses give "[status]: body", and an empty
    // body is replaced by the status's reason phrase, such as Not Found for 404.
    const std::vector<Case> cases = {
        {401, "application/json", R"({"err":"Token expired"})", "Unauthorized - Token expired"},
        {403, "application/json", R"({"err":"Forbidden here"})", "Unauthorized - Forbidden here"},
        {401, "application/json; charset=utf-8", R"({"err":"Token expired"})",
         R"(Unauthorized - [401]: {"err":"Token expired"})"},
        {401, "application/json", R"({"err":null})", R"(Unauthorized - [401]: {"err":null})"},
        {500, "text/plain", "flash busy", "[500]: flash busy"},
        {404, "text/plain", "", "[404]: Not Found"},
    };
    auto device = addDevice();
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
    // The token is kept so each message can be checked for not containing it.
    const QString token = miner->authHeader()->header.second;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto rule = fault(FaultRule::errorStatus, "POST", "/api/v1/system/reboot");
        rule.status = c.status;
        rule.contentType = c.contentType;
        rule.body = c.body;
        // setFaults replaces the previous rule, so each case sees only its own answer.
        device->setFaults({rule});
        const auto failure = failureOf(miner->reboot());
        ASSERT_TRUE(failure);
        EXPECT_EQ(errorText(failure), c.message);
        EXPECT_FALSE(errorText(failure).contains(token));
        // Each of these failures must be a QuorrelApiException; any other type is reported as a
        // test failure.
        try {
            std::rethrow_exception(failure);
        } catch (const QuorrelApiException&) {
        } catch (...) {
            ADD_FAILURE() << "not a QuorrelApiException";
        }
    }

    // A long body is quoted in part only, in the message and in the inner error.
    for (const auto& [contentType, body, shown] : std::vector<std::tuple<QByteArray, QByteArray, QString>>{
             {"text/plain", QByteArray(100000, 'x'), "[500]: " + QString(1024, u'x') + "..."},
             {"application/json", "{\"err\":\"" + QByteArray(100000, 'e') + "\"}", QString(1024, u'e') + "..."}}) {
        SCOPED_TRACE(contentType.constData());
        auto rule = fault(FaultRule::errorStatus, "POST", "/api/v1/system/reboot");
        rule.contentType = contentType;
        rule.body = body;
        device->setFaults({rule});
        const auto failure = failureOf(miner->reboot());
        // Both bodies are cut to 1024 characters plus "...". The text form keeps its "[500]: "
        // prefix, while the JSON form shows only the err string.
        EXPECT_EQ(errorText(failure), shown);
        // The inner error is bounded too, at no more than 1100 characters for a 100000-byte body.
        EXPECT_LE(innerText(failure).size(), 1100);
    }

    // A 200 that does not fit the record, and a refused connection.
    device->setFaults({malformed("POST", "/api/v1/firmware/remove", R"({"after": 1.5})")});
    // A 200 whose body does not fit the expected record is reported as Unknown error.
    EXPECT_EQ(errorText(failureOf(miner->removeFirmware())), "Unknown error");
    // An unlock answer carrying only a tok member also ends in Unknown error when the repository
    // is called directly.
    device->configure({{"unlock_response", {{"tok", "t"}}}});
    EXPECT_EQ(errorText(failureOf(miner->repository().unlock("brisk"))), "Unknown error");
    const QString ip = device->ip();
    // Once the device is removed, nothing listens at the address. That error has its own non-empty
    // text rather than Unknown error.
    sim.removeDevice(device->name());
    const auto refused = failureOf(minerFor(ip)->reboot());
    ASSERT_TRUE(refused);
    EXPECT_NE(errorText(refused), "Unknown error");
    EXPECT_FALSE(errorText(refused).isEmpty());
}

TEST_F(QuorrelDriverTest, ChangePasswordSendsOnlyThePasswordThenUnlocksWithTheNewOne) {
    auto device = addDevice();
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
    device->clearLog();
    // A password change returns MinerRestartResponse::none().
    EXPECT_EQ(run(miner->changePassword("brisk", "n3w")), MinerRestartResponse::none());
    const auto log = device->log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/api/v1/settings");
    // The settings post names every section. All are null except password, which carries the
    // current and the new password, so nothing else is changed.
    EXPECT_EQ(log[0].body, R"({"layout":null,"miner":null,"network":null,"password":{"current":"brisk","pw":"n3w"},)"
                           R"("regional":null,"ssh":null,"ui":null})");
    // The driver then unlocks with the new password.
    EXPECT_EQ(log[1].path, "/api/v1/unlock");
    EXPECT_EQ(log[1].body, R"({"pw":"n3w"})");
    EXPECT_TRUE(miner->unlocked());

    // The device refuses a wrong current password.
    EXPECT_EQ(errorText(failureOf(miner->changePassword("brisk", "x"))), "Unauthorized - Wrong current password");
}

// The driver holds the password the device took, also when the unlock after
// the change fails; a refused change leaves it as it was.
TEST_F(QuorrelDriverTest, APasswordTheDeviceTookIsHeld) {
    auto device = addDevice();
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
    // A plain unlock does not set takenPassword.
    EXPECT_FALSE(miner->takenPassword());
    auto refusedUnlock = fault(FaultRule::errorStatus, "POST", "/api/v1/unlock");
    // times = 1 makes the fault hit only the next unlock, which is the one that follows the
    // change.
    refusedUnlock.times = 1;
    device->setFaults({refusedUnlock});
    // The change reports a failure because its unlock was refused, yet the device state shows that
    // the new password took.
    EXPECT_TRUE(failureOf(miner->changePassword("brisk", "n3w")));
    EXPECT_EQ(device->state()["password"], "n3w");
    EXPECT_EQ(miner->takenPassword(), QStringLiteral("n3w"));
    // The fault has been used up, so this unlock goes through.
    run(miner->unlock(UnlockMethod::passwordMethod("n3w")));
    // brisk is no longer current, so this change is refused and the held password stays n3w.
    EXPECT_EQ(errorText(failureOf(miner->changePassword("brisk", "other"))), "Unauthorized - Wrong current password");
    EXPECT_EQ(miner->takenPassword(), QStringLiteral("n3w"));
}

TEST_F(QuorrelDriverTest, ChangePoolsKeepsTheDevicePoolsOfUnchangedSlots) {
    const MinerPool a{"stratum+tcp://a.invalid:3333", "wa", "pa"};
    const char* twoPools = R"([{"url":"u1","user":"w1","pass":"p1"},{"url":"u2","user":"w2","pass":"p2"}])";
    struct Case {
        const char* name;
        bool unlockFirst;  // else: the settings are not held yet and are read first
        std::vector<std::optional<MinerPool>> pools;
        const char* sentPools;
    };
    // nullopt keeps the device's pool in that slot, and MinerPool::empty() clears it. A slot the
    // device has no pool for is sent empty, and the list sent is as long as the one given. For
    // example, device pools u1 and u2 with {a, nullopt, nullopt} send a, then u2, then an empty
    // pool; {a} alone sends only a.
    const std::vector<Case> cases = {
        {"held settings with two pools", true, {a, std::nullopt, std::nullopt},
         R"([{"pass":"pa","url":"stratum+tcp://a.invalid:3333","user":"wa"},{"pass":"p2","url":"u2","user":"w2"},)"
         R"({"pass":"","url":"","user":""}])"},
        {"settings read first", false, {std::nullopt, a, MinerPool::empty()},
         R"([{"pass":"p1","url":"u1","user":"w1"},{"pass":"pa","url":"stratum+tcp://a.invalid:3333","user":"wa"},)"
         R"({"pass":"","url":"","user":""}])"},
        {"every slot given needs no settings", false, {a},
         R"([{"pass":"pa","url":"stratum+tcp://a.invalid:3333","user":"wa"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The device is configured open, so the cases that skip unlock still read and write
        // settings without a token.
        auto device = addDevice({{"open", true},
                                 {"records", {{"settings", {{"miner", {{"pools", ordered_json::parse(twoPools)}}}}}}}});
        auto miner = minerFor(device->ip());
        if (c.unlockFirst) run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
        device->clearLog();
        EXPECT_EQ(run(miner->changePools(c.pools)), MinerRestartResponse(false, true));
        const auto log = device->log();
        ASSERT_FALSE(log.empty());
        // The post is the last request; a settings read may come before it.
        EXPECT_EQ(log.back().path, "/api/v1/settings");
        EXPECT_EQ(log.back().method, "POST");
        const auto body = ordered_json::parse(log.back().body.toStdString());
        // Pools are compared as serialised JSON, so the member order pass, url, user is part of
        // the check.
        EXPECT_EQ(body["miner"]["pools"].dump(), c.sentPools);
        // A pool change sends a null password section, so the password is left as it is.
        EXPECT_TRUE(body["password"].is_null());
        // The miner section still holds six members: the pool change neither adds nor drops any.
        EXPECT_EQ(body["miner"].size(), 6u);
        sim.removeDevice(device->name());
    }
}

// Two changes in a row: a slot left unchanged by the second takes what the
// first wrote, not the pool read at unlock; a refused first change leaves the
// device's pools to keep.
TEST_F(QuorrelDriverTest, AnUnchangedSlotKeepsWhatTheLastTakenChangeWrote) {
    const MinerPool a{"stratum+tcp://a.invalid:3333", "wa", "pa"};
    const char* threePools = R"([{"url":"u1","user":"w1","pass":"p1"},{"url":"u2","user":"w2","pass":"p2"},)"
                             R"({"url":"u3","user":"w3","pass":"p3"}])";
    struct Case {
        const char* name;
        bool firstRefused;
        const char* secondSent;
    };
    const std::vector<Case> cases = {
        {"pool 2 deleted first", false,
         R"([{"pass":"pa","url":"stratum+tcp://a.invalid:3333","user":"wa"},{"pass":"","url":"","user":""},)"
         R"({"pass":"p3","url":"u3","user":"w3"}])"},
        {"the deletion refused", true,
         R"([{"pass":"pa","url":"stratum+tcp://a.invalid:3333","user":"wa"},{"pass":"p2","url":"u2","user":"w2"},)"
         R"({"pass":"p3","url":"u3","user":"w3"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The hostname rig-7 lets the test check that the rest of the held settings survives the
        // pool changes.
        auto device = addDevice({{"records", {{"settings", {{"miner", {{"pools", ordered_json::parse(threePools)}}},
                                                            {"network", {{"hostname", "rig-7"}}}}}}}});
        auto miner = minerFor(device->ip());
        run(miner->unlock(UnlockMethod::passwordMethod("brisk")));
        ASSERT_TRUE(miner->settings());

        if (c.firstRefused) {
            auto refusal = fault(FaultRule::errorStatus, "POST", "/api/v1/settings");
            // Only the first settings post is refused; the second one goes through.
            refusal.times = 1;
            device->setFaults({refusal});
        }
        // The first change empties slot 2 and leaves slots 1 and 3 unchanged.
        const auto first = failureOf(miner->changePools({std::nullopt, MinerPool::empty(), std::nullopt}));
        EXPECT_EQ(first != nullptr, c.firstRefused);
        device->clearLog();
        run(miner->changePools({a, std::nullopt, std::nullopt}));
        const auto log = device->log();
        // The settings are already held, so the second change posts without reading them first.
        ASSERT_EQ(requests(*device), (std::vector<std::string>{"POST /api/v1/settings"}));
        const auto body = ordered_json::parse(log[0].body.toStdString());
        EXPECT_EQ(body["miner"]["pools"].dump(), c.secondSent);

        // The rest of the held settings stays as read, and the pools reading
        // shows what the device was sent.
        const auto shown = miner->pools();
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->size(), 3u);
        EXPECT_EQ((*shown)[0], a);
        // Slot 2 shows empty when the deletion was taken, and the device's own pool when the
        // deletion was refused.
        EXPECT_EQ((*shown)[1].isEmpty(), !c.firstRefused);
        EXPECT_EQ(miner->host(), QStringLiteral("rig-7"));
        EXPECT_TRUE(miner->settings()->contains("layout"));
        sim.removeDevice(device->name());
    }
}

// When the settings read answers with an error, changePools must fail rather than post pools that
// would drop the other slots; the log shows that no post follows the read.
TEST_F(QuorrelDriverTest, ChangePoolsFailsInsteadOfWipingWhenTheSettingsCannotBeRead) {
    auto device = addDevice({{"open", true}});
    device->addFault(fault(FaultRule::errorStatus, "GET", "/api/v1/settings"));
    auto miner = minerFor(device->ip());
    const auto failure = failureOf(miner->changePools({MinerPool{"u", "w", "p"}, std::nullopt, std::nullopt}));
    EXPECT_EQ(errorText(failure), "Can not change pools. Initial miner configuration is not received");
    EXPECT_EQ(requests(*device), (std::vector<std::string>{"GET /api/v1/settings"}));
}

TEST_F(QuorrelDriverTest, FirmwareUploadReportsOrderedProgressAndReleasesTheCallback) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("fw.tar.gz");
    // 3 MiB filled with a byte pattern, so the sha256 check below covers real content rather than
    // zeros.
    QByteArray content(3 * 1024 * 1024, '\0');
    for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    {
        // The file is closed when this block ends, before the upload opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    auto device = addDevice();
    auto miner = minerFor(device->ip());
    run(miner->unlock(UnlockMethod::passwordMethod("brisk")));

    auto probe = std::make_shared<int>(0);  // held by the progress function only while the upload runs
    std::vector<double> progress;
    // The lambda captures probe by value, so probe.use_count() counts every live copy of
    // onProgress.
    std::function<void(double)> onProgress = [probe, &progress](double fraction) { progress.push_back(fraction); };
    EXPECT_EQ(run(miner->updateFirmware(path, onProgress)), MinerRestartResponse::withReboot());
    ASSERT_FALSE(progress.empty());
    // Progress never goes backwards; it starts at zero or more and ends at exactly 1.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0.0);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    const auto firmware = device->state()["firmware"];
    EXPECT_EQ(firmware["filename"], "fw.tar.gz");
    // The device received the exact bytes: its sha256 matches that of the file's content.
    EXPECT_EQ(firmware["sha256"], QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(firmware["keep_settings"], true);
    EXPECT_TRUE(device->log().back().header("authorization").startsWith("Bearer "));

    // Failed upload: the error is raised and the callback is released too.
    auto rule = fault(FaultRule::errorStatus, "POST", "/api/v1/firmware/update");
    rule.body = "flash failed";
    device->setFaults({rule});
    progress.clear();
    // The device's error body comes through as "[500]: " followed by the body.
    EXPECT_EQ(errorText(failureOf(miner->updateFirmware(path, onProgress))), "[500]: flash failed");
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // A missing file fails with its path in the message.
    EXPECT_EQ(errorText(failureOf(miner->updateFirmware(dir.filePath("missing.bin"), onProgress))),
              "Can not read firmware file: " + dir.filePath("missing.bin"));
    const auto count = progress.size();
    // With the test's own copy dropped, probe is counted once only if no upload still holds the
    // function.
    onProgress = nullptr;
    // Spinning the event loop lets any pending release run before the count is read.
    test_support::spinFor(20ms);
    EXPECT_EQ(probe.use_count(), 1);  // no copy left behind by any upload
    // No progress was reported after the function was released.
    EXPECT_EQ(progress.size(), count);
}

TEST_F(QuorrelDriverTest, TimeoutsResolveFieldByFieldAndFollowSettingsChanges) {
    NetworkTimeoutSettings range;
    range.receive = 20;
    NetworkTimeoutSettings app;
    app.send = 60;
    // The app-wide settings set send to 60 s; every other field keeps its default.
    SettingsService::instance()->saveSettings(AppSettings::defaults().copyWith(app));
    auto withRange = minerFor("127.0.0.2", range);
    auto withoutRange = minerFor("127.0.0.3");

    using ms = std::chrono::milliseconds;
    struct Expect {
        std::shared_ptr<Quorrel> miner;
        ms connect, send, receive, longer;
    };
    auto check = [](const std::vector<Expect>& table) {
        for (const auto& e : table) {
            SCOPED_TRACE(e.miner->ip().toStdString());
            const auto& repository = e.miner->repository();
            EXPECT_EQ(repository.connectTimeout(), e.connect);
            EXPECT_EQ(repository.sendTimeout(), e.send);
            EXPECT_EQ(repository.receiveTimeout(), e.receive);
            EXPECT_EQ(repository.longTimeout(), e.longer);
            // The HTTP client's options must match the repository's values, so a settings change
            // reaches the client as well.
            const auto& options = repository.client().options();
            EXPECT_EQ(options.connectTimeout, e.connect);
            EXPECT_EQ(options.sendTimeout, e.send);
            EXPECT_EQ(options.receiveTimeout, e.receive);
        }
    };
    // Timeouts resolve field by field. The range sets only receive, so it wins there (20 s). send
    // comes from the app settings (60 s), and the rest are defaults: connect 30 s, receive 15 s
    // without a range, and the long timeout 500 s.
    check({{withRange, ms(30000), ms(60000), ms(20000), ms(500000)},
           {withoutRange, ms(30000), ms(60000), ms(15000), ms(500000)}});

    NetworkTimeoutSettings changed;
    changed.updateConnection = 3;
    changed.send = 61;
    changed.receive = 7.0009;
    changed.sendFile = 9;
    SettingsService::instance()->saveSettings(AppSettings::defaults().copyWith(changed));
    // updateConnection feeds the connect timeout and sendFile the long one. A receive of 7.0009 s
    // becomes 7000 ms, dropping the part below a millisecond, while the range's 20 s receive still
    // wins.
    check({{withRange, ms(3000), ms(61000), ms(20000), ms(9000)},
           {withoutRange, ms(3000), ms(61000), ms(7000), ms(9000)}});

    withoutRange->dispose();
    SettingsService::instance()->saveSettings(AppSettings::defaults());
    // The disposed driver no longer follows settings changes and keeps the earlier values.
    // withRange returns to the defaults, including a send of 120 s.
    check({{withRange, ms(30000), ms(120000), ms(20000), ms(500000)},
           {withoutRange, ms(3000), ms(61000), ms(7000), ms(9000)}});
    // The base URL is the address followed by /api/v1.
    EXPECT_EQ(withRange->repository().client().options().baseUrl, "http://127.0.0.2/api/v1");
}

}  // namespace quorrel_test

namespace quorrel_test {

TEST_F(QuorrelDriverTest, WorkerTimeoutIsThePoolsErrorAndReadsTurnItIntoNoRecord) {
    auto device = addDevice();
    // A silent rule with no method or path leaves every request without an answer.
    device->addFault(fault(FaultRule::silent, {}, {}));
    auto miner = minerFor(device->ip());  // the client's own timeouts are far longer
    // Shortening the isolate setting makes the worker's time-out end the call long before the
    // client's own timeouts do.
    SettingsService::instance()->saveSettings(
        AppSettings::defaults().copyWith(std::nullopt, std::nullopt, IsolateSettings::defaults().copyWith(std::nullopt, 0.3)));
    const auto failure = failureOf(miner->reboot());
    run(miner->updateStatisticsInfo(true));
    // The settings are reset at once so later code sees the defaults; the assertions below use
    // values captured before the reset.
    SettingsService::instance()->saveSettings(AppSettings::defaults());

    ASSERT_TRUE(failure);
    EXPECT_EQ(errorText(failure), "Isolated task timeout reached");
    bool deviceError = false;
    try {
        std::rethrow_exception(failure);
    } catch (const QuorrelApiException&) {
        deviceError = true;
    } catch (...) {
    }
    // The time-out comes from the worker, not the device, so it is not a QuorrelApiException.
    EXPECT_FALSE(deviceError);
    // The read absorbs the same time-out as one failed update and leaves model unset.
    EXPECT_EQ(miner->failedUpdates, 1);
    EXPECT_FALSE(miner->model());
}

}  // namespace quorrel_test
