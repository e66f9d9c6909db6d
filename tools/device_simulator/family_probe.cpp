/*
 * Builds a device that answers every HTTP request with one of several canned discovery pages,
 * chosen by the "answer" config key. The config's status, header, body and padding overrides are
 * then applied on top of that page. Everything else is inherited from CgminerFamily. The same
 * config object is given to the base and kept as _probeConfig, and configure() patches both. Each
 * handled request bumps a probe counter, which state() reports next to the config and the base
 * state.
 */
#include "tools/device_simulator/family_probe.h"

#include <memory>
#include <string>

#include "tools/device_simulator/family_registry.h"

namespace device_simulator {

namespace {

using Json = ProbeFamily::Json;

// Registers the "probe" name at static initialisation, so FamilyRegistry::create can build this
// family from any config.
const FamilyRegistration registration(QStringLiteral("probe"), [](const Json& config) {
    return std::make_unique<ProbeFamily>(config);
});

// Yields an empty array when the key is missing or not a string; otherwise the string's bytes are
// copied as they are, with no decoding.
QByteArray bytesOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    const std::string& s = it->get_ref<const std::string&>();
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Missing or non-integer keys give 0, and negative values clamp to 0, so "body_padding": -5 adds
// nothing.
qsizetype sizeOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return 0;
    return std::max<qsizetype>(0, it->get<qsizetype>());
}

SimHttpResponse page(int status, QByteArray body) { return SimHttpResponse::text(status, std::move(body), "text/html"); }

}  // namespace

// The base is initialised before the member, so it gets its copy of config before the move empties
// it; a non-object config becomes an empty object for both.
ProbeFamily::ProbeFamily(Json config)
    : CgminerFamily(config.is_object() ? config : Json::object()),
      _probeConfig(config.is_object() ? std::move(config) : Json::object()) {}

SimHttpResponse ProbeFamily::handleHttp(const SimHttpRequest&) {
    ++_probes;
    // An "answer" that is present but not a string yields an empty value, matches no branch and so
    // falls through to the plain page.
    const QByteArray answer = _probeConfig.contains("answer") ? bytesOf(_probeConfig, "answer") : "plain";
    const QByteArray here = address().toString().toUtf8();
    SimHttpResponse response;
    if (answer == "digest") {
        response = page(401, "401 Unauthorized");
        response.addHeader("WWW-Authenticate", "Digest realm=\"antMiner Configuration\", nonce=\"5f2a9c\", qop=\"auth\"");
    } else if (answer == "basic") {
        response = page(401, "401 Unauthorized");
        response.addHeader("WWW-Authenticate", "Basic realm=\"device\"");
    } else if (answer == "quorrel") {
        response = page(200, "<html><head><title>QuorrelOS</title></head><body>QuorrelOS web interface</body></html>");
    } else if (answer == "quorrel_login") {
        response = page(200, "<html><head><title>QuorrelOS</title></head><body><form action=\"login.cgi\"></form></body></html>");
    } else if (answer == "avalon") {
        response = page(200, "<html><body><form action=\"login.cgi\" method=\"post\"><input name=\"username\"></form></body></html>");
    } else if (answer == "redirect_https") {
        response = page(307, "");
        response.addHeader("Location", "https://" + here + "/");
    } else if (answer == "redirect_http") {
        response = page(307, "");
        response.addHeader("Location", "http://" + here + "/x");
    } else if (answer == "status") {
        response = page(404, "Not Found");
    } else {
        response = page(200, "<html><head><title>Device</title></head><body>hello</body></html>");
    }
    // Overrides run after the answer is built, so "answer": "digest" with "status": 200 sends a
    // 200 that still carries the Digest challenge header.
    if (_probeConfig.contains("status") && _probeConfig["status"].is_number_integer()) {
        response.status = _probeConfig["status"].get<int>();
    }
    if (const auto it = _probeConfig.find("headers"); it != _probeConfig.end() && it->is_array()) {
        for (const auto& pair : *it) {
            if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
                response.addHeader(QByteArray::fromStdString(pair[0].get<std::string>()),
                                   QByteArray::fromStdString(pair[1].get<std::string>()));
            }
        }
    }
    if (_probeConfig.contains("body")) response.body = bytesOf(_probeConfig, "body");
    // Padding goes in front of whatever body survived the override, so "body": "x" with
    // "body_padding": 3 sends three spaces and then x.
    if (const qsizetype before = sizeOf(_probeConfig, "body_padding"); before > 0) {
        response.body.prepend(QByteArray(before, ' '));
    }
    response.filler = sizeOf(_probeConfig, "padding_after");
    response.chunked = _probeConfig.value("chunked", false);
    return response;
}

void ProbeFamily::configure(const Json& patch) {
    // Merge-patch semantics apply, so a null in the patch removes that key; the same patch then
    // reaches the base.
    _probeConfig.merge_patch(patch);
    CgminerFamily::configure(patch);
}

Json ProbeFamily::state() const {
    Json out = Json::object();
    out["config"] = _probeConfig;
    out["probes"] = _probes;
    out["cgminer"] = CgminerFamily::state();
    return out;
}

}  // namespace device_simulator
