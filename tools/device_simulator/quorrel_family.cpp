/*
 * Simulates one HTTP device family, registered by name, whose behaviour comes from a JSON config
 * built from defaults plus patches. handleHttp serves the root page and routes /api/v1 requests to
 * get or post. GET reads stored records and adjusts some live fields, while POST changes state: it
 * issues tokens, manages API keys, sets miner state, saves settings or records an uploaded
 * firmware. Authorisation comes from the open flag, a bearer token from /unlock or a known
 * X-API-Key. state() exposes the mutated state and per-action counters for tests.
 */
#include "tools/device_simulator/quorrel_family.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "tools/device_simulator/family_registry.h"
#include "tools/device_simulator/multipart_form.h"

namespace device_simulator {

namespace {

using Json = QuorrelFamily::Json;

// A namespace-scope object, so the factory is registered during static initialisation.
const FamilyRegistration registration(QStringLiteral("quorrel"), [](const Json& config) {
    return std::make_unique<QuorrelFamily>(config);
});

constexpr const char* kApi = "/api/v1";

// Every error reply is a JSON object with a single "err" message.
SimHttpResponse error(int status, const QString& message) {
    return SimHttpResponse::json(status, Json{{"err", message.toStdString()}});
}

Json chain(int id) {
    return {{"id", id},
            {"frequency", 525.0},
            {"voltage", 1340},
            {"power_consumption", 1010},
            {"hashrate_ideal", 34000.0},
            {"hashrate_rt", 34600.5},
            {"hashrate_percentage", 101.7},
            {"hr_error", 0.1},
            {"hw_errors", 4},
            {"pcb_temp", {{"max", 56}, {"min", 44}}},
            {"chip_temp", {{"max", 72}, {"min", 60}}},
            {"chip_statuses", {{"grey", 0}, {"orange", 1}, {"red", 0}}},
            {"status", {{"description", ""}, {"state", "mining"}}}};
}

// Gives twice as many hex characters as bytes: 16 bytes become a 32-character token.
QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (auto& c : raw) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// Merges the non-null members of `patch` into `target`, objects recursively.
void deepMerge(Json& target, const Json& patch) {
    // Unlike merge_patch, a null member is skipped rather than deleting the key, and arrays are
    // replaced whole. Example: {"a":{"b":1,"c":2}} merged with {"a":{"b":5,"c":null}} gives
    // {"a":{"b":5,"c":2}}.
    for (const auto& [key, value] : patch.items()) {
        if (value.is_null()) continue;
        if (value.is_object() && target.contains(key) && target[key].is_object()) {
            deepMerge(target[key], value);
        } else {
            target[key] = value;
        }
    }
}

}  // namespace

Json QuorrelFamily::defaultConfig() {
    Json summary = {
        {"miner",
         {{"miner_status", {{"miner_state", "mining"}, {"miner_state_time", 86400}, {"description", ""}}},
          {"miner_type", "Antminer S19j Pro"},
          {"hr_realtime", 104500.5},
          {"hr_average", 104000.0},
          {"hr_error", 0.2},
          {"average_hashrate", 104000.0},
          {"instant_hashrate", 104500.5},
          {"power_consumption", 3050},
          {"power_usage", 3050.7},
          {"power_efficiency", 29.3},
          {"hw_errors_percent", 0.01},
          {"hw_errors", 12},
          {"devfee_percent", 2.8},
          {"devfee", 0.0},
          {"pcb_temp", {{"max", 58}, {"min", 44}}},
          {"chip_temp", {{"max", 73}, {"min", 60}}},
          {"cooling",
           {{"fan_num", 4},
            {"fan_duty", 60},
            {"fans",
             Json::array({{{"id", 0}, {"rpm", 4200}, {"status", "ok"}},
                          {{"id", 1}, {"rpm", 4260}, {"status", "ok"}},
                          {{"id", 2}, {"rpm", 4180}, {"status", "ok"}},
                          {{"id", 3}, {"rpm", 4230}, {"status", "ok"}}})},
            {"settings", {{"mode", {{"name", "auto"}}}}}}},
          {"pools",
           Json::array({{{"url", "stratum+tcp://pool.invalid:3333"},
                         {"user", "worker.1"},
                         {"pass", "x"},
                         {"pool_type", "UserPool"}},
                        {{"url", "stratum+tcp://fee.invalid:3333"}, {"user", "hotel.1"}, {"pool_type", "HotelFee"}}})},
          {"chains", Json::array({chain(1), chain(2), chain(3)})},
          {"found_blocks", 0},
          {"best_share", 4294967296LL}}}};
    // GET overwrites unlocked, miner_state and find_miner in this record with live values.
    Json status = {{"miner_state", "mining"},       {"miner_state_time", 86400.5}, {"description", ""},
                   {"find_miner", false},           {"reboot_required", false},    {"restart_required", false},
                   {"unlocked", false},             {"warranty", "active"}};
    // The empty ip and mac under network_status are filled from the device address on each GET.
    Json info = {{"miner", "Antminer S19j Pro"},
                 {"model", "s19j_pro"},
                 {"miner_model", "S19j Pro"},
                 {"fw_name", "QuorrelOS"},
                 {"fw_version", "2024.06.1"},
                 {"build_time", "2024-06-01 12:00:00"},
                 {"platform", "xil"},
                 {"install_type", "nand"},
                 {"hr_measure", "GH/s"},
                 {"system",
                  {{"os", "GNU/Linux"},
                   {"miner_name", "quorrel-sim"},
                   {"file_system_version", "1.0.3"},
                   {"mem_total", 262144},
                   {"mem_free", 131072},
                   {"mem_free_percent", 50},
                   {"mem_buf", 16384},
                   {"mem_buf_percent", 6},
                   {"network_status",
                    {{"mac", ""},
                     {"dhcp", true},
                     {"ip", ""},
                     {"netmask", "255.0.0.0"},
                     {"gateway", "127.0.0.1"},
                     {"dns", Json::array({"127.0.0.1"})},
                     {"hostname", "quorrel-sim"}}},
                   {"uptime", "1 day, 02:03"}}}};
    // The record that POST /settings deep-merges into.
    Json settings = {
        {"miner",
         {{"pools",
           Json::array({{{"url", "stratum+tcp://pool.invalid:3333"}, {"user", "worker.1"}, {"pass", "x"}},
                        {{"url", "stratum+tcp://backup.invalid:3333"}, {"user", "worker.2"}, {"pass", "x"}},
                        {{"url", "stratum+tcp://spare.invalid:3333"}, {"user", "worker.3"}, {"pass", "x"}}})},
          {"hotel_fee",
           {{"enable", true},
            {"pool", {{"percent", 1.5}, {"url", "stratum+tcp://fee.invalid:3333"}, {"worker", "hotel.1"}}}}},
          {"overclock",
           {{"preset", "p2"},
            {"preset_switcher", {{"enabled", true}, {"top_preset", "p4"}}},
            {"globals", {{"volt", 1340}, {"freq", 525}}},
            {"chains", Json::array({{{"freq", 525}}, {{"freq", 525}}, {{"freq", 525}}})}}},
          {"cooling", {{"mode", {{"name", "auto"}}}, {"fan_min_count", 4}}},
          {"misc", {{"restart_hashrate", 0}}}}},
        {"network",
         {{"dhcp", true},
          {"dnsservers", Json::array({"127.0.0.1"})},
          {"gateway", "127.0.0.1"},
          {"hostname", "quorrel-sim"},
          {"ipaddress", "127.0.0.1"},
          {"netmask", "255.0.0.0"}}},
        {"ui", {{"consts", {{"max_freq", 700}}}, {"theme", "dark"}}},
        {"regional", {{"timezone", "UTC"}}}};
    Json layout = {{"columns", 3}, {"order", Json::array({1, 2, 3})}};
    // open_paths are readable without authorisation; a null status_unlocked makes "unlocked"
    // follow the caller's auth; a null unlock_response makes unlock reply with the token.
    return {{"password", "brisk"},
            {"open", false},
            {"open_paths", Json::array({"/summary", "/status", "/info"})},
            {"status_unlocked", nullptr},
            {"records",
             {{"summary", summary}, {"status", status}, {"info", info}, {"settings", settings}, {"layout", layout}}},
            {"unlock_response", nullptr},
            {"save_config_response", {{"reboot_required", false}, {"restart_required", true}}},
            {"reboot_after", 30},
            {"remove_after", 10},
            {"api_keys", Json::array()},
            {"page", "<html><head><title>QuorrelOS</title></head><body>QuorrelOS web interface</body></html>"}};
}

// Defaults are loaded first so the constructor's config is merged over them.
QuorrelFamily::QuorrelFamily(const Json& config) : _config(defaultConfig()), _firmware(nullptr) {
    configure(config);
}

std::vector<PortDefinition> QuorrelFamily::ports() const {
    // A single http role on port 80.
    return {PortDefinition{QStringLiteral("http"), 80, PortDefinition::http}};
}

void QuorrelFamily::configure(const Json& patch) {
    if (!patch.is_object()) return;
    // merge_patch deletes keys set to null, merges objects and replaces arrays.
    _config.merge_patch(patch);
    // Keys are only added to the live set when the patch names api_keys; earlier ones, including
    // keys added by POST, stay valid, and non-strings are ignored.
    if (patch.contains("api_keys") && _config["api_keys"].is_array()) {
        for (const auto& key : _config["api_keys"]) {
            if (key.is_string()) _apiKeys.insert(QString::fromStdString(key.get<std::string>()));
        }
    }
}

// Tokens are reported only as a count; settings come from the record, so saved changes show.
Json QuorrelFamily::state() const {
    Json keys = Json::array();
    for (const auto& k : _apiKeys) keys.push_back(k.toStdString());
    return {{"password", _config.value("password", "")},
            {"tokens", _tokens.size()},
            {"api_keys", keys},
            {"settings", record("settings")},
            {"miner_state", _minerState.toStdString()},
            {"find_miner", _findMiner},
            {"counters", _counters},
            {"firmware", _firmware},
            {"last_settings_body", _lastSettingsBody.toStdString()}};
}

Json QuorrelFamily::record(const char* name) const {
    const auto& records = _config["records"];
    // Returns a copy, or an empty object when records is not an object or lacks the name.
    if (!records.is_object() || !records.contains(name)) return Json::object();
    return records[name];
}

void QuorrelFamily::count(const char* counter) {
    // Counters start at 0, so the first call stores 1.
    _counters[counter] = _counters.value(counter, 0) + 1;
}

// The open flag bypasses both checks. Otherwise a case-insensitive "Bearer " scheme must carry a
// token issued by /unlock ("Bearer abc" gives abc; a bare "Bearer " fails the size test), or
// X-API-Key must match a known key exactly.
bool QuorrelFamily::authorised(const SimHttpRequest& request) const {
    if (_config.value("open", false)) return true;
    const QByteArray authorization = request.header("authorization").trimmed();
    if (authorization.size() > 7 && authorization.left(7).compare("bearer ", Qt::CaseInsensitive) == 0) {
        if (_tokens.contains(QString::fromUtf8(authorization.mid(7).trimmed()))) return true;
    }
    const QByteArray key = request.header("x-api-key");
    return !key.isEmpty() && _apiKeys.contains(QString::fromUtf8(key));
}

SimHttpResponse QuorrelFamily::handleHttp(const SimHttpRequest& request) {
    const QString path = QString::fromUtf8(request.path);
    // The page is served only for GET of exactly "/"; any other method on "/" falls to 404 below.
    if (path == QLatin1String("/") && request.method == "GET") {
        return SimHttpResponse::text(200, QByteArray::fromStdString(_config.value("page", std::string())),
                                     "text/html");
    }
    if (!path.startsWith(QLatin1String(kApi) + QLatin1Char('/'))) return error(404, QStringLiteral("Not found"));
    // The endpoint keeps its leading slash: "/api/v1/summary" becomes "/summary".
    const QString endpoint = path.mid(static_cast<qsizetype>(strlen(kApi)));
    const bool auth = authorised(request);
    if (request.method == "GET") return get(endpoint, auth);
    if (request.method == "POST") {
        // /unlock must work unauthenticated, since it is how a token is obtained.
        if (endpoint != QLatin1String("/unlock") && !auth) return error(401, QStringLiteral("Unauthorized"));
        return post(endpoint, request);
    }
    // Any method other than GET or POST on an API path is refused.
    return error(405, QStringLiteral("Method not allowed"));
}

SimHttpResponse QuorrelFamily::get(const QString& endpoint, bool auth) const {
    static const QStringList known = {QStringLiteral("/summary"), QStringLiteral("/status"), QStringLiteral("/info"),
                                      QStringLiteral("/settings"), QStringLiteral("/layout")};
    // Unknown endpoints return 404 before the auth check, even for unauthorised callers.
    if (!known.contains(endpoint)) return error(404, QStringLiteral("Not found"));
    // open_paths entries are compared with the slash-prefixed endpoint.
    bool open = auth;
    for (const auto& p : _config.value("open_paths", Json::array())) {
        if (p.is_string() && QString::fromStdString(p.get<std::string>()) == endpoint) open = true;
    }
    if (!open) return error(401, QStringLiteral("Unauthorized"));
    const std::string name = endpoint.mid(1).toStdString();
    Json body = record(name.c_str());
    if (name == "status" && body.is_object()) {
        const auto& forced = _config["status_unlocked"];
        // A boolean status_unlocked forces the value; otherwise it reports whether this caller was
        // authorised. miner_state and find_miner are replaced only if the record already has those
        // keys.
        body["unlocked"] = forced.is_boolean() ? forced.get<bool>() : auth;
        if (body.contains("miner_state") && body["miner_state"].is_string()) body["miner_state"] = _minerState.toStdString();
        if (body.contains("find_miner")) body["find_miner"] = _findMiner;
    }
    if (name == "info" && body.is_object() && body.contains("system") && body["system"].is_object() &&
        body["system"].contains("network_status") && body["system"]["network_status"].is_object()) {
        auto& net = body["system"]["network_status"];
        const quint32 ip = address().toIPv4Address();
        if (net.value("ip", std::string()).empty()) net["ip"] = address().toString().toStdString();
        if (net.value("mac", std::string()).empty()) {
            net["mac"] = QStringLiteral("02:00:7f:%1:%2:%3")
                             .arg((ip >> 16) & 0xff, 2, 16, QLatin1Char('0'))
                             .arg((ip >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                             .arg(ip & 0xff, 2, 16, QLatin1Char('0'))
                             .toStdString();
        }
    }
    return SimHttpResponse::json(200, body);
}

SimHttpResponse QuorrelFamily::post(const QString& endpoint, const SimHttpRequest& request) {
    // Checked first because its body is multipart, not JSON.
    if (endpoint == QLatin1String("/firmware/update")) return firmwareUpdate(request);

    static const QStringList noBody = {QStringLiteral("/mining/stop"), QStringLiteral("/mining/start"),
                                       QStringLiteral("/mining/restart"), QStringLiteral("/system/reboot"),
                                       QStringLiteral("/firmware/remove")};
    Json body;
    // Endpoints outside noBody need a JSON object body; the non-throwing parse marks bad input as
    // discarded and returns 400.
    if (!noBody.contains(endpoint)) {
        body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
        if (body.is_discarded() || !body.is_object()) return error(400, QStringLiteral("Invalid JSON body"));
    }
    // Yields a value only when the key is present and holds a string.
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
        return body[key].get<std::string>();
    };

    if (endpoint == QLatin1String("/unlock")) {
        const auto pw = text("pw");
        if (!pw) return error(400, QStringLiteral("\"pw\" is required"));
        if (*pw != _config.value("password", std::string())) return error(401, QStringLiteral("Wrong password"));
        // Each success adds a new token, and earlier tokens stay valid. With a custom
        // unlock_response, the token is still registered but not sent.
        const QString token = randomHex(16);
        _tokens.insert(token);
        count("unlock");
        const auto& custom = _config["unlock_response"];
        if (!custom.is_null()) return SimHttpResponse::json(200, custom);
        return SimHttpResponse::json(200, Json{{"token", token.toStdString()}});
    }
    if (endpoint == QLatin1String("/mining/stop")) {
        // stop sets "stopped"; start and restart both set "mining"; reboot only counts.
        _minerState = QStringLiteral("stopped");
        count("stop");
        return SimHttpResponse::empty(200);
    }
    if (endpoint == QLatin1String("/mining/start")) {
        _minerState = QStringLiteral("mining");
        count("start");
        return SimHttpResponse::empty(200);
    }
    if (endpoint == QLatin1String("/mining/restart")) {
        _minerState = QStringLiteral("mining");
        count("restart");
        return SimHttpResponse::empty(200);
    }
    if (endpoint == QLatin1String("/system/reboot")) {
        count("reboot");
        return SimHttpResponse::empty(200);
    }
    if (endpoint == QLatin1String("/find-miner")) {
        if (!body.contains("on") || !body["on"].is_boolean()) return error(400, QStringLiteral("\"on\" is required"));
        _findMiner = body["on"].get<bool>();
        count("find_miner");
        return SimHttpResponse::empty(200);
    }
    if (endpoint == QLatin1String("/apikeys")) {
        const auto key = text("key");
        // The description must be a string but is not stored. Adding an existing key leaves the
        // set unchanged but is still counted.
        if (!key || key->empty() || !text("description")) {
            return error(400, QStringLiteral("\"description\" and \"key\" are required"));
        }
        _apiKeys.insert(QString::fromStdString(*key));
        count("add_api_key");
        return SimHttpResponse::empty(200);
    }
    if (endpoint == QLatin1String("/apikeys/delete")) {
        const auto key = text("key");
        if (!key) return error(400, QStringLiteral("\"key\" is required"));
        // Deleting a key that is not present gives 404 and is not counted.
        if (!_apiKeys.remove(QString::fromStdString(*key))) return error(404, QStringLiteral("No such key"));
        count("delete_api_key");
        return SimHttpResponse::empty(200);
    }
    if (endpoint == QLatin1String("/autotune/reset-all")) {
        count("autotune_reset");
        return SimHttpResponse::empty(200);
    }
    // Passes both the parsed body and the raw bytes.
    if (endpoint == QLatin1String("/settings")) return saveSettings(body, request.body);
    if (endpoint == QLatin1String("/firmware/remove")) {
        count("firmware_remove");
        return SimHttpResponse::json(200, Json{{"after", _config.value("remove_after", 10)}});
    }
    return error(404, QStringLiteral("Not found"));
}

SimHttpResponse QuorrelFamily::saveSettings(const Json& body, const QByteArray& raw) {
    // Stored before validation, so even a rejected request shows in state().
    _lastSettingsBody = raw;
    Json changes = body;
    // A password change needs both strings and a matching current password; the new password
    // applies before the settings merge. A null "password" is simply dropped.
    if (changes.contains("password") && !changes["password"].is_null()) {
        const Json& pw = changes["password"];
        if (!pw.is_object() || !pw.contains("current") || !pw["current"].is_string() || !pw.contains("pw") ||
            !pw["pw"].is_string()) {
            return error(400, QStringLiteral("\"password\" needs \"current\" and \"pw\""));
        }
        if (pw["current"].get<std::string>() != _config.value("password", std::string())) {
            return error(403, QStringLiteral("Wrong current password"));
        }
        _config["password"] = pw["pw"];
        count("password_change");
    }
    // The password member never lands in the settings record.
    changes.erase("password");
    // operator[] creates records and settings when they are missing; a non-object settings is
    // reset before merging.
    Json& settings = _config["records"]["settings"];
    if (!settings.is_object()) settings = Json::object();
    deepMerge(settings, changes);
    count("save_settings");
    return SimHttpResponse::json(200, _config["save_config_response"]);
}

SimHttpResponse QuorrelFamily::firmwareUpdate(const SimHttpRequest& request) {
    const auto form = MultipartForm::parse(request.header("content-type"), request.body);
    if (!form) return error(400, QStringLiteral("Expected a multipart/form-data body"));
    // Exactly two parts, in order: "file", which must carry a non-empty file name, then
    // "keep_settings" whose content is exactly true or false, with no whitespace allowed.
    if (form->parts.size() != 2) return error(400, QStringLiteral("Expected the parts \"file\" and \"keep_settings\""));
    const auto& file = form->parts[0];
    const auto& keep = form->parts[1];
    if (file.name != QLatin1String("file") || !file.fileName || file.fileName->isEmpty()) {
        return error(400, QStringLiteral("The first part must be \"file\" with a file name"));
    }
    if (keep.name != QLatin1String("keep_settings") || (keep.content != "true" && keep.content != "false")) {
        return error(400, QStringLiteral("The second part must be \"keep_settings\" true or false"));
    }
    // Replaces any previous upload's metadata; the digest is lowercase hex SHA-256 of the part
    // content.
    _firmware = {{"filename", file.fileName->toStdString()},
                 {"size", file.content.size()},
                 {"sha256", QCryptographicHash::hash(file.content, QCryptographicHash::Sha256).toHex().toStdString()},
                 {"content_type", file.contentType.toStdString()},
                 {"keep_settings", keep.content == "true"}};
    count("firmware_update");
    // The reply's "after" comes from reboot_after, 30 by default.
    return SimHttpResponse::json(200, Json{{"after", _config.value("reboot_after", 30)}});
}

}  // namespace device_simulator
