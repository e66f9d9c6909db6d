/*
 * Drives one simulated "quorrel" device over real HTTP and checks what it serves, how it guards
 * endpoints and how it changes state. Each test gets a new fixture, which adds one device to its
 * own DeviceSimulator and builds an HttpClient aimed at that device's address. The helpers build
 * on each other: request sends any method and path, api adds the /api/v1 prefix and turns a
 * credential string into a header, and unlock and unlocked are built on api. Tests confirm side
 * effects by reading the simulator's state() and log() rather than trusting the response alone.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "tests/support/test_support.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "toolkit_services/repositories/base/http_multipart.h"
#include "tools/device_simulator/device_simulator.h"

using namespace std::chrono_literals;
using namespace device_simulator;
using Json = nlohmann::ordered_json;

namespace {

class QuorrelFamilyTest : public ::testing::Test {
protected:
    // Runs before every test, so each test starts with a locked device in its default
    // configuration.
    void SetUp() override {
        // With no port given, the device listens on port 80, so ip() can serve as the base URL
        // host without a port suffix.
        dev = sim.addDevice(QStringLiteral("quorrel"));
        HttpClientOptions o;
        o.baseUrl = QStringLiteral("http://") + dev->ip();
        o.connectTimeout = o.sendTimeout = o.receiveTimeout = 30s;
        // Error statuses must come back as ordinary responses, because most assertions here check
        // 4xx codes and JSON error bodies.
        o.acceptAllStatuses = true;
        client = HttpClient(o);
    }

    // Blocks until the reply arrives by running the client's task through runTask, so each call
    // completes before the next assertion.
    HttpResponse request(const QByteArray& method, const QString& path, std::optional<Json> body = std::nullopt,
                         std::vector<std::pair<QByteArray, QByteArray>> headers = {}) {
        HttpRequest r(method, path);
        r.headers = std::move(headers);
        // A nullopt body sends no body at all, which is different from sending an empty JSON
        // object.
        if (body) r.setJsonBody(*body);
        return test_support::runTask(client.send(r));
    }
    // The auth argument chooses the header: empty sends none, "key:k-1" sends x-api-key with the
    // value k-1, and any other value such as a token sends Authorization with "Bearer " in front.
    HttpResponse api(const QByteArray& method, const QString& path, std::optional<Json> body = std::nullopt,
                     const QByteArray& auth = {}) {
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        if (!auth.isEmpty()) headers.emplace_back(auth.startsWith("key:") ? "x-api-key" : "Authorization",
                                                  auth.startsWith("key:") ? auth.mid(4) : "Bearer " + auth);
        return request(method, QStringLiteral("/api/v1") + path, std::move(body), std::move(headers));
    }
    // The default argument is the password a fresh device accepts, as the later tests show.
    QByteArray unlock(const std::string& pw = "brisk") {
        const auto r = api("POST", "/unlock", Json{{"pw", pw}});
        // Any status other than 200 yields an empty QByteArray, so callers test for a failed
        // unlock with isEmpty().
        return r.statusCode == 200 ? QByteArray::fromStdString(r.json()["token"].get<std::string>()) : QByteArray();
    }
    // /status answers without credentials; its "unlocked" flag reports whether the credentials
    // sent count as unlocked.
    bool unlocked(const QByteArray& auth) { return api("GET", "/status", std::nullopt, auth).json()["unlocked"]; }

    // Declared before dev and client, so it is destroyed after them.
    DeviceSimulator sim;
    std::shared_ptr<SimulatedDevice> dev;
    HttpClient client;
};

// Every error the device returns is expected to be JSON with a string "err" member and the given
// status.
void expectJsonError(const HttpResponse& r, int status) {
    EXPECT_EQ(r.statusCode, status);
    EXPECT_EQ(r.header("content-type"), "application/json");
    EXPECT_TRUE(r.json()["err"].is_string());
}

// Required keys and JSON types of the records as the driver reads them.
enum class T { integer, number, text, boolean, object, array };
// integer accepts only integral JSON numbers, while number also accepts floats, so a field the
// driver reads as a float may be served either way.
bool hasType(const Json& j, T t) {
    switch (t) {
        case T::integer: return j.is_number_integer();
        case T::number: return j.is_number();
        case T::text: return j.is_string();
        case T::boolean: return j.is_boolean();
        case T::object: return j.is_object();
        case T::array: return j.is_array();
    }
    // Reached only by an enum value that the switch does not list.
    return false;
}

}  // namespace

// The first three calls send no credentials, so they check that the records are readable while the
// device is locked.
TEST_F(QuorrelFamilyTest, ServesRecordsOfTheShapeTheDriverReads) {
    const auto page = request("GET", "/");
    EXPECT_EQ(page.statusCode, 200);
    EXPECT_TRUE(page.body.contains("QuorrelOS"));

    const Json summary = api("GET", "/summary").json();
    const Json status = api("GET", "/status").json();
    const Json info = api("GET", "/info").json();
    // Each entry pairs a record document and a JSON pointer with the type expected there; the
    // pointers that contain /0/ also require the pools, fans and chains arrays to be non-empty.
    const std::vector<std::pair<std::pair<const Json*, const char*>, T>> required = {
        {{&summary, "/miner/average_hashrate"}, T::number}, {{&summary, "/miner/best_share"}, T::integer},
        {{&summary, "/miner/chains"}, T::array},            {{&summary, "/miner/chip_temp/max"}, T::integer},
        {{&summary, "/miner/chip_temp/min"}, T::integer},   {{&summary, "/miner/cooling"}, T::object},
        {{&summary, "/miner/devfee"}, T::number},           {{&summary, "/miner/devfee_percent"}, T::number},
        {{&summary, "/miner/found_blocks"}, T::integer},    {{&summary, "/miner/hw_errors"}, T::integer},
        {{&summary, "/miner/hw_errors_percent"}, T::number}, {{&summary, "/miner/instant_hashrate"}, T::number},
        {{&summary, "/miner/miner_status/miner_state"}, T::text},
        {{&summary, "/miner/miner_status/miner_state_time"}, T::number},
        {{&summary, "/miner/miner_type"}, T::text},         {{&summary, "/miner/pcb_temp/max"}, T::integer},
        {{&summary, "/miner/pools/0/url"}, T::text},        {{&summary, "/miner/pools/0/user"}, T::text},
        {{&summary, "/miner/power_efficiency"}, T::number}, {{&summary, "/miner/power_consumption"}, T::integer},
        {{&summary, "/miner/cooling/fans/0/id"}, T::integer}, {{&summary, "/miner/cooling/fans/0/rpm"}, T::integer},
        {{&summary, "/miner/cooling/settings/mode/name"}, T::text},
        {{&summary, "/miner/chains/0/chip_statuses/grey"}, T::integer},
        {{&summary, "/miner/chains/0/chip_temp/min"}, T::integer}, {{&summary, "/miner/chains/0/frequency"}, T::number},
        {{&summary, "/miner/chains/0/hashrate_ideal"}, T::number}, {{&summary, "/miner/chains/0/hashrate_rt"}, T::number},
        {{&summary, "/miner/chains/0/hw_errors"}, T::integer}, {{&summary, "/miner/chains/0/id"}, T::integer},
        {{&summary, "/miner/chains/0/status/state"}, T::text}, {{&summary, "/miner/chains/0/voltage"}, T::integer},
        {{&status, "/miner_state"}, T::text},               {{&status, "/miner_state_time"}, T::number},
        {{&status, "/reboot_required"}, T::boolean},        {{&status, "/restart_required"}, T::boolean},
        {{&status, "/find_miner"}, T::boolean},             {{&status, "/unlocked"}, T::boolean},
        {{&info, "/build_time"}, T::text},                  {{&info, "/fw_name"}, T::text},
        {{&info, "/fw_version"}, T::text},                  {{&info, "/miner"}, T::text},
        {{&info, "/hr_measure"}, T::text},                  {{&info, "/system/mem_total"}, T::integer},
        {{&info, "/system/mem_buf_percent"}, T::integer},   {{&info, "/system/file_system_version"}, T::text},
        {{&info, "/system/miner_name"}, T::text},           {{&info, "/system/os"}, T::text},
        {{&info, "/system/uptime"}, T::text},               {{&info, "/system/network_status/dns"}, T::array},
        {{&info, "/system/network_status/mac"}, T::text},   {{&info, "/system/network_status/gateway"}, T::text},
        {{&info, "/system/network_status/hostname"}, T::text},
    };
    for (const auto& [where, type] : required) {
        SCOPED_TRACE(where.second);
        const auto pointer = Json::json_pointer(where.second);
        // ASSERT ends the test at the first missing path, so the index on the next line only reads
        // present members; SCOPED_TRACE names the failing pointer.
        ASSERT_TRUE(where.first->contains(pointer));
        EXPECT_TRUE(hasType((*where.first)[pointer], type));
    }
    // The record reports the simulated device's own loopback address rather than a fixed value.
    EXPECT_EQ(info["system"]["network_status"]["ip"], dev->addressText().toStdString());
    EXPECT_FALSE(status["unlocked"].get<bool>());

    // Records follow the device's configuration.
    dev->configure({{"records", {{"info", {{"hr_measure", "th/s"}}}}}});
    EXPECT_EQ(api("GET", "/info").json()["hr_measure"], "th/s");
}

TEST_F(QuorrelFamilyTest, UnlockAndApiKeysGuardTheProtectedEndpoints) {
    // Settings, layout and reboot all refuse callers without credentials.
    expectJsonError(api("GET", "/settings"), 401);
    expectJsonError(api("GET", "/layout"), 401);
    expectJsonError(api("POST", "/system/reboot"), 401);
    expectJsonError(api("POST", "/unlock", Json{{"pw", "wrong"}}), 401);
    // A body without the "pw" member is rejected as malformed (400), not as a wrong password
    // (401).
    expectJsonError(api("POST", "/unlock", Json{{"password", "brisk"}}), 400);
    EXPECT_TRUE(unlock("wrong").isEmpty());

    const QByteArray token = unlock();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_TRUE(unlocked(token));
    // A bearer value the device never issued does not count as unlocked.
    EXPECT_FALSE(unlocked("not-a-token"));
    const auto settings = api("GET", "/settings", std::nullopt, token);
    EXPECT_EQ(settings.statusCode, 200);
    // The settings served must equal the simulator's stored settings exactly.
    EXPECT_EQ(settings.json(), dev->state()["settings"]);
    EXPECT_EQ(api("GET", "/layout", std::nullopt, token).statusCode, 200);

    // API key lifecycle: the key is unknown at first, is created with the token, then works on its
    // own. It can even delete itself, after which it is unknown again.
    EXPECT_FALSE(unlocked("key:k-1"));
    EXPECT_EQ(api("POST", "/apikeys", Json{{"description", "ops"}, {"key", "k-1"}}, token).statusCode, 200);
    EXPECT_TRUE(unlocked("key:k-1"));
    EXPECT_EQ(api("GET", "/settings", std::nullopt, "key:k-1").statusCode, 200);
    EXPECT_EQ(api("POST", "/apikeys/delete", Json{{"key", "k-1"}}, "key:k-1").statusCode, 200);
    EXPECT_FALSE(unlocked("key:k-1"));

    // An open device reports unlocked to anyone; a scripted unlock answer is served as is.
    dev->configure({{"open", true}, {"unlock_response", Json::object()}});
    // An empty credential sends no auth header at all.
    EXPECT_TRUE(unlocked({}));
    // The scripted answer is compared as raw body text, so no fields are added to it.
    EXPECT_EQ(api("POST", "/unlock", Json{{"pw", "brisk"}}).body, "{}");
}

TEST_F(QuorrelFamilyTest, SettingsWritesChangePasswordAndMergeAndKeepTheExactBody) {
    const QByteArray token = unlock();
    // Every top-level section is present; all but password are null, so only the password should
    // change.
    const Json passwordBody = {{"layout", nullptr},  {"miner", nullptr}, {"network", nullptr},
                               {"password", {{"current", "brisk"}, {"pw", "n3w"}}},
                               {"regional", nullptr}, {"ssh", nullptr},   {"ui", nullptr}};
    const auto changed = api("POST", "/settings", passwordBody, token);
    EXPECT_EQ(changed.statusCode, 200);
    // A password change asks for a restart but not a reboot.
    EXPECT_EQ(changed.json(), (Json{{"reboot_required", false}, {"restart_required", true}}));
    // The log keeps the exact bytes received; the expected text follows the key order of
    // passwordBody, since Json is ordered_json.
    EXPECT_EQ(dev->log().back().body,
              R"({"layout":null,"miner":null,"network":null,"password":{"current":"brisk","pw":"n3w"},"regional":null,"ssh":null,"ui":null})");
    // After the change the old password no longer unlocks, and the new one does.
    EXPECT_TRUE(unlock("brisk").isEmpty());
    EXPECT_FALSE(unlock("n3w").isEmpty());
    // The token from before the change still authorizes, so the 403 comes from the wrong current
    // password, not from the token.
    expectJsonError(api("POST", "/settings", Json{{"password", {{"current", "brisk"}, {"pw", "x"}}}}, token), 403);

    const Json pools = Json::array({{{"pass", "p"}, {"url", "stratum+tcp://a:1"}, {"user", "u"}}});
    // The new pools array replaces the stored one whole, while the null cooling and ui members
    // leave those sections unchanged.
    api("POST", "/settings", Json{{"miner", {{"cooling", nullptr}, {"pools", pools}}}, {"ui", nullptr}}, token);
    const Json settings = dev->state()["settings"];
    EXPECT_EQ(settings["miner"]["pools"], pools);
    EXPECT_TRUE(settings["miner"]["cooling"].is_object());  // null members leave settings alone
    EXPECT_TRUE(settings["ui"].is_object());
    EXPECT_EQ(api("GET", "/settings", std::nullopt, token).json(), settings);
    // A body that is a JSON array rather than an object is rejected as malformed.
    expectJsonError(api("POST", "/settings", Json::array(), token), 400);
}

TEST_F(QuorrelFamilyTest, CommandsChangeTheDeviceAndCheckTheirBodies) {
    const QByteArray token = unlock();
    // A null counter means the case is not expected to change any counter.
    struct Case {
        const char* path;
        std::optional<Json> body;
        int status;
        const char* counter;
    };
    // Each successful command appears once, so each counter should read exactly 1. The second
    // /find-miner case fails on a non-boolean "on" and must not bump the counter a second time.
    const std::vector<Case> cases = {
        {"/mining/stop", std::nullopt, 200, "stop"},
        {"/mining/start", std::nullopt, 200, "start"},
        {"/mining/restart", std::nullopt, 200, "restart"},
        {"/system/reboot", std::nullopt, 200, "reboot"},
        {"/autotune/reset-all", Json{{"restart", true}}, 200, "autotune_reset"},
        {"/find-miner", Json{{"on", true}}, 200, "find_miner"},
        {"/find-miner", Json{{"on", "yes"}}, 400, nullptr},
        {"/apikeys", Json{{"key", "k"}}, 400, nullptr},
        {"/apikeys/delete", Json{{"key", "unknown"}}, 404, nullptr},
        {"/nothing-here", Json::object(), 404, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = api("POST", QString::fromLatin1(c.path), c.body, token);
        EXPECT_EQ(r.statusCode, c.status);
        if (c.counter) EXPECT_EQ(dev->state()["counters"][c.counter], 1);
        // Failures must be JSON even where the route is unknown.
        if (c.status != 200) EXPECT_EQ(r.header("content-type"), "application/json");
    }
    // The earlier accepted {"on": true} leaves find_miner set in the status record.
    EXPECT_TRUE(api("GET", "/status", std::nullopt, token).json()["find_miner"].get<bool>());
    api("POST", "/mining/stop", std::nullopt, token);
    EXPECT_EQ(api("GET", "/status", std::nullopt, token).json()["miner_state"], "stopped");
    // Removing firmware answers with {"after": 10}, unlike the update's 30.
    EXPECT_EQ(api("POST", "/firmware/remove", std::nullopt, token).json(), (Json{{"after", 10}}));
}

TEST_F(QuorrelFamilyTest, FirmwareUploadChecksItsParts) {
    const QByteArray token = unlock();
    // 300 KiB of filler followed by a tail that puts CRLF and two dashes inside the file data, the
    // way a multipart delimiter line begins, so the parser must find the part's end by the real
    // boundary only.
    const QByteArray firmware = QByteArray(300 * 1024, '\x5a') + QByteArray("\r\n--tail", 8);
    // Builds one multipart body from parts in the order given; a true flag adds the firmware as a
    // file part, and a false flag adds the text "true".
    auto upload = [&](const std::vector<std::pair<QString, bool>>& parts) {
        HttpMultipart multipart;
        for (const auto& [name, isFile] : parts) {
            if (isFile) {
                multipart.addFile(name, QStringLiteral("fw.tar.gz"), firmware);
            } else {
                multipart.addText(name, "true");
            }
        }
        HttpRequest r("POST", QStringLiteral("/api/v1/firmware/update"));
        r.addHeader("Authorization", "Bearer " + token);
        r.setMultipartBody(multipart);
        return test_support::runTask(client.send(r));
    };
    const auto good = upload({{QStringLiteral("file"), true}, {QStringLiteral("keep_settings"), false}});
    EXPECT_EQ(good.statusCode, 200);
    // A valid upload answers with {"after": 30}.
    EXPECT_EQ(good.json(), (Json{{"after", 30}}));
    const Json state = dev->state()["firmware"];
    EXPECT_EQ(state["filename"], "fw.tar.gz");
    EXPECT_EQ(state["size"], firmware.size());
    // The SHA-256 of the stored bytes must match the bytes sent, so any change to the file data in
    // transit fails here.
    EXPECT_EQ(state["sha256"], QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(state["keep_settings"], true);

    // Rejected shapes: the right parts in the wrong order, "file" sent as text instead of a file,
    // and a missing keep_settings part.
    for (const auto& wrong : std::vector<std::vector<std::pair<QString, bool>>>{
             {{QStringLiteral("keep_settings"), false}, {QStringLiteral("file"), true}},
             {{QStringLiteral("file"), false}, {QStringLiteral("keep_settings"), false}},
             {{QStringLiteral("file"), true}}}) {
        expectJsonError(upload(wrong), 400);
    }
    // Only the one valid upload counts; the three rejected ones leave the counter at 1.
    EXPECT_EQ(dev->state()["counters"]["firmware_update"], 1);
}
