/*
 * Simulates a device whose HTTP side sits behind digest authentication and whose TCP side is
 * handed to an owned CgminerFamily. The constructor merge-patches the given config over
 * defaultConfig() and builds that delegate from the merged "cgminer" section. handleHttp runs
 * authorised() first and answers with a fresh challenge() on failure; otherwise it routes by
 * method and path to record(), setMinerConf() or a fixed answer. authorised() accepts only nonces
 * that challenge() issued, so a client must be challenged once before any request can succeed.
 * Counters and the last bodies and header seen exist only for state() to report.
 */
#include "tools/device_simulator/family_antminer.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

#include "toolkit_services/repositories/base/digest_auth.h"
#include "tools/device_simulator/family_registry.h"

namespace device_simulator {

namespace {

using Json = AntminerFamily::Json;

// Registers the factory under "antminer" during static initialisation, so the registry can build
// this family from a JSON config by that name.
const FamilyRegistration registration(QStringLiteral("antminer"), [](const Json& config) {
    return std::make_unique<AntminerFamily>(config);
});

// Upper bound on remembered nonces; past it the oldest is dropped, so a nonce older than the 4096
// most recent challenges stops being accepted.
constexpr std::size_t kKeptNonces = 4096;

// Gives an empty QString when the key is absent or not a JSON string, so a numeric "realm"
// compares as empty instead of throwing.
QString str(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Copies with an explicit length, so embedded NUL bytes are kept.
QByteArray bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// Starts from layout "stock" and lets a "cgminer" object override any key, layout included; a
// non-object "cgminer" is ignored. E.g. {"cgminer":{"nul":false}} yields
// {"layout":"stock","nul":false}.
Json cgminerConfig(const Json& config) {
    Json cg = Json{{"layout", "stock"}};
    if (const auto it = config.find("cgminer"); it != config.end() && it->is_object()) cg.merge_patch(*it);
    return cg;
}

// Finds "ok" as a whole word, ignoring case: the lookarounds reject a letter or digit on either
// side, so "OK!" and "ok." match but "token" and "ok2" do not.
bool saysOk(const QString& text) {
    static const QRegularExpression word(QStringLiteral("(?<![\\p{L}\\p{N}])ok(?![\\p{L}\\p{N}])"),
                                         QRegularExpression::CaseInsensitiveOption);
    return word.match(text).hasMatch();
}

}  // namespace

// Values used where the caller's config leaves a key out; merge_patch replaces nested objects key
// by key, but an array such as "pools" is replaced whole.
Json AntminerFamily::defaultConfig() {
    return Json{
        {"login", "tulk"},
        {"password", "tulk"},
        {"realm", "antMiner Configuration"},
        {"challenge", "digest"},
        {"miner_type", {{"miner_type", "Antminer S19j Pro"}, {"subtype", "AMLCtrl_BHB"}, {"fw_version", "2023.04.1"}}},
        {"system_info",
         {{"minertype", "Antminer S19j Pro"},
          {"nettype", "DHCP"},
          {"hostname", "Antminer"},
          {"system_filesystem_version", "Mon Apr 3 2023"}}},
        {"miner_conf",
         {{"pools", Json::array({{{"url", "stratum+tcp://pool-a.invalid:3333"}, {"user", "worker.a"}, {"pass", "x"}},
                                 {{"url", "stratum+tcp://pool-b.invalid:3333"}, {"user", "worker.b"}, {"pass", "y"}},
                                 {{"url", "stratum+tcp://pool-c.invalid:3333"}, {"user", "worker.c"}, {"pass", "z"}}})},
          {"api-listen", true},
          {"api-network", true},
          {"api-groups", "A:stats:pools:devs:summary:version"},
          {"api-allow", "A:0/0,W:*"},
          {"bitmain-use-vil", true},
          {"bitmain-fan-ctrl", false},
          {"bitmain-fan-pwm", "100"},
          {"bitmain-work-mode", "0"},
          {"bitmain-freq-level", "100"}}},
        {"raw", Json::object()},
        {"form_answer", "ok"},
        {"json_answer", {{"stats", "success"}, {"code", "M000"}, {"msg", "OK!"}}},
        {"page", "<html><head><title>Antminer</title></head><body>Miner Configuration</body></html>"},
    };
}

// Only an object config is applied, and the delegate is built after the patch so the caller's
// "cgminer" section reaches it.
AntminerFamily::AntminerFamily(const Json& config) : _config(defaultConfig()) {
    if (config.is_object()) _config.merge_patch(config);
    _cgminer = std::make_unique<CgminerFamily>(cgminerConfig(_config));
}

std::vector<PortDefinition> AntminerFamily::ports() const {
    return {{QStringLiteral("http"), 80, PortDefinition::http}, {QStringLiteral("cgminer"), 4028, PortDefinition::tcp}};
}

// A missing counter reads as 0, so the first call stores 1.
void AntminerFamily::count(const char* counter) { _counters[counter] = _counters.value(counter, 0) + 1; }

// Counts every challenge, including those sent after a bad header. Mode "none" sends the bare 401
// and "basic" advertises Basic, which authorised() never accepts. Any other value, an absent key
// included, falls through to Digest.
SimHttpResponse AntminerFamily::challenge() {
    count("challenges");
    SimHttpResponse response = SimHttpResponse::text(401, "401 Unauthorized", "text/html");
    const QString mode = str(_config, "challenge");
    if (mode == QStringLiteral("none")) return response;
    if (mode == QStringLiteral("basic")) {
        response.addHeader("WWW-Authenticate", "Basic realm=\"" + str(_config, "realm").toUtf8() + '"');
        return response;
    }
    // Two random 64-bit values in hex, unpadded, so the nonce is up to 32 hex digits long and its
    // length varies.
    const QString nonce = QString::number(QRandomGenerator::global()->generate64(), 16) +
                          QString::number(QRandomGenerator::global()->generate64(), 16);
    // Remembered so that authorised() can later accept it.
    _nonces.push_back(nonce);
    if (_nonces.size() > kKeptNonces) _nonces.pop_front();
    response.addHeader("WWW-Authenticate", "Digest realm=\"" + str(_config, "realm").toUtf8() + "\", nonce=\"" +
                                               nonce.toUtf8() + "\", qop=\"auth\"");
    return response;
}

// Needs a Digest header in which every field is present and matches: login, realm, qop "auth", an
// MD5 or absent algorithm, a uri equal to the request target and a nonce this instance issued. It
// then recomputes the response hash with the configured password and compares it. nc goes into the
// hash but is never checked against earlier values.
bool AntminerFamily::authorised(const SimHttpRequest& request) const {
    const QByteArray value = request.header("authorization");
    if (value.isEmpty()) return false;
    const auto header = DigestAuth::parseHeader(QString::fromUtf8(value));
    if (!header || header->scheme.compare(QStringLiteral("Digest"), Qt::CaseInsensitive) != 0) return false;
    auto param = [&header](const char* name) { return header->param(QLatin1String(name)); };
    const auto username = param("username");
    const auto realm = param("realm");
    const auto nonce = param("nonce");
    const auto uri = param("uri");
    const auto qop = param("qop");
    const auto nc = param("nc");
    const auto cnonce = param("cnonce");
    const auto response = param("response");
    if (!username || !realm || !nonce || !uri || !qop || !nc || !cnonce || !response) return false;
    if (*username != str(_config, "login") || *realm != str(_config, "realm") || *qop != QStringLiteral("auth")) {
        return false;
    }
    // An absent algorithm counts as MD5; any other named algorithm fails.
    if (const auto algorithm = param("algorithm"); algorithm && algorithm->compare(QStringLiteral("MD5"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    // Compared with request.target rather than request.path, so uri must carry the target exactly
    // as it was sent.
    if (*uri != QString::fromUtf8(request.target)) return false;
    if (std::find(_nonces.begin(), _nonces.end(), *nonce) == _nonces.end()) return false;
    const QString expected = DigestAuth::response(*username, *realm, str(_config, "password"),
                                                  QString::fromUtf8(request.method), *uri, *nonce, *nc, *cnonce);
    return *response == expected;
}

// A string under "raw" keyed by the path wins over the record. Otherwise the record is dumped as
// JSON, or "{}" when the key is absent. Both are sent as text/plain with status 200.
SimHttpResponse AntminerFamily::record(const char* path, const char* key) const {
    if (const auto raw = _config.find("raw"); raw != _config.end() && raw->is_object()) {
        if (const auto it = raw->find(path); it != raw->end() && it->is_string()) {
            return SimHttpResponse::text(200, bytes(it->get<std::string>()), "text/plain");
        }
    }
    const auto it = _config.find(key);
    return SimHttpResponse::text(200, bytes(it != _config.end() ? it->dump() : std::string("{}")), "text/plain");
}

// After trimming, a body that starts with "{" is taken as JSON and anything else as a urlencoded
// form.
SimHttpResponse AntminerFamily::setMinerConf(const SimHttpRequest& request) {
    if (request.body.trimmed().startsWith('{')) {
        count("json_posts");
        // Kept before parsing, so state() also shows a body that fails to parse.
        _lastJsonBody = request.body;
        const Json answer = _config.value("json_answer", Json::object());
        Json posted;
        try {
            posted = Json::parse(request.body.constData(), request.body.constData() + request.body.size());
        } catch (const std::exception&) {
            return SimHttpResponse::text(400, "bad json", "text/plain");
        }
        // Pools change only when the configured answer is not an "error" stats object and the
        // posted object has "pools". The configured answer is sent back unchanged either way, so
        // the reply never echoes what was posted.
        const bool failed = answer.is_object() && str(answer, "stats").toLower() == QStringLiteral("error");
        if (!failed && posted.is_object() && posted.contains("pools")) _config["miner_conf"]["pools"] = posted["pools"];
        return SimHttpResponse::text(200, bytes(answer.dump()), "text/plain");
    }
    count("form_posts");
    _lastFormBody = request.body;
    const QString answer = str(_config, "form_answer");
    // The form replaces pools only when form_answer contains the word ok: "ok" does, "token" does
    // not.
    if (saysOk(answer)) {
        const QUrlQuery form(QString::fromLatin1(request.body));
        Json pools = Json::array();
        // Reads _ant_pool1url/user/pw through _ant_pool3. A slot with all three empty is skipped,
        // so posting only pool 1 stores a one-element array and drops the old pools 2 and 3.
        for (int n = 1; n <= 3; ++n) {
            const QString prefix = QStringLiteral("_ant_pool%1").arg(n);
            const QString url = form.queryItemValue(prefix + QStringLiteral("url"), QUrl::FullyDecoded);
            const QString user = form.queryItemValue(prefix + QStringLiteral("user"), QUrl::FullyDecoded);
            const QString pass = form.queryItemValue(prefix + QStringLiteral("pw"), QUrl::FullyDecoded);
            if (url.isEmpty() && user.isEmpty() && pass.isEmpty()) continue;
            pools.push_back({{"url", url.toStdString()}, {"user", user.toStdString()}, {"pass", pass.toStdString()}});
        }
        _config["miner_conf"]["pools"] = pools;
    }
    return SimHttpResponse::text(200, answer.toUtf8(), "text/plain");
}

// Authorization comes before routing, so even an unknown path answers 401 until the request is
// authorised.
SimHttpResponse AntminerFamily::handleHttp(const SimHttpRequest& request) {
    if (!authorised(request)) {
        // Only a request that carried a header counts as unauthorized, but both kinds are
        // challenged.
        if (!request.header("authorization").isEmpty()) count("unauthorized");
        return challenge();
    }
    count("authorized");
    _lastAuthorization = request.header("authorization");
    const QByteArray path = request.path;
    const bool get = request.method == "GET";
    // An empty path is treated as the root.
    if (get && (path == "/" || path.isEmpty())) return SimHttpResponse::text(200, bytes(_config.value("page", std::string())), "text/html");
    if (get && path == "/cgi-bin/miner_type.cgi") return record("/cgi-bin/miner_type.cgi", "miner_type");
    if (get && path == "/cgi-bin/get_system_info.cgi") return record("/cgi-bin/get_system_info.cgi", "system_info");
    if (get && path == "/cgi-bin/get_miner_conf.cgi") return record("/cgi-bin/get_miner_conf.cgi", "miner_conf");
    if (get && path == "/cgi-bin/reboot.cgi") {
        count("reboots");
        return SimHttpResponse::text(200, "", "text/html");
    }
    if (request.method == "POST" && path == "/cgi-bin/set_miner_conf.cgi") return setMinerConf(request);
    return SimHttpResponse::text(404, "Not Found", "text/html");
}

// TCP traffic goes to the delegate unchanged, role included.
qsizetype AntminerFamily::tcpRequestLength(const QString& role, const QByteArray& buffer) const {
    return _cgminer->tcpRequestLength(role, buffer);
}

QString AntminerFamily::tcpRequestKey(const QString& role, const QByteArray& request) const {
    return _cgminer->tcpRequestKey(role, request);
}

TcpReply AntminerFamily::handleTcp(const QString& role, const QByteArray& request) {
    return _cgminer->handleTcp(role, request);
}

// The whole patch, "cgminer" included, is merged into _config. The "cgminer" part is also
// forwarded so the running delegate sees it.
void AntminerFamily::configure(const Json& patch) {
    _config.merge_patch(patch);
    if (const auto it = patch.find("cgminer"); it != patch.end()) _cgminer->configure(*it);
}

// A snapshot for inspection, with the delegate's own state nested under "cgminer".
Json AntminerFamily::state() const {
    Json out = Json::object();
    out["config"] = _config;
    out["counters"] = _counters;
    out["last_form_body"] = _lastFormBody.toStdString();
    out["last_json_body"] = _lastJsonBody.toStdString();
    out["last_authorization"] = _lastAuthorization.toStdString();
    out["cgminer"] = _cgminer->state();
    return out;
}

}  // namespace device_simulator
