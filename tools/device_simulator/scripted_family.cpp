/*
 * Implements the "scripted" simulated device, whose answers come from its config or from C++
 * handlers. The constructor starts from defaults: one http role on port 0, and empty "routes" and
 * "raw" maps. It merge-patches the given config over them, then checks every port, throwing
 * std::invalid_argument on a bad one. HTTP requests are looked up in "routes" by "METHOD path"
 * first, then by "* path". Raw TCP requests are cut to length by the Content-Length of an HTTP
 * head and looked up in "raw" by the path of their request line. A set handler replaces the config
 * lookup, and both paths count their requests for state().
 */
#include "tools/device_simulator/scripted_family.h"

#include <QList>

#include <stdexcept>

#include "tools/device_simulator/family_registry.h"

namespace device_simulator {

namespace {

// This registration runs at static initialization, so the registry can build this family by the
// name "scripted".
const FamilyRegistration registration(QStringLiteral("scripted"), [](const nlohmann::ordered_json& config) {
    return std::make_unique<ScriptedFamily>(config);
});

// A missing or non-string key gives empty bytes, so for example a numeric "body" is served as an
// empty body.
QByteArray bytes(const nlohmann::ordered_json& json, const char* key) {
    if (!json.contains(key) || !json[key].is_string()) return {};
    return QByteArray::fromStdString(json[key].get<std::string>());
}

}  // namespace

ScriptedFamily::ScriptedFamily(const Json& config)
    : _config({{"ports", Json::array({{{"role", "http"}, {"port", 0}, {"protocol", "http"}}})},
               {"routes", Json::object()},
               {"raw", Json::object()}}) {
    // merge_patch replaces arrays whole, so a "ports" array in the config replaces the default
    // http port rather than adding to it.
    configure(config);
    for (const auto& p : _config["ports"]) {
        if (!p.is_object() || !p.contains("role") || !p["role"].is_string()) {
            throw std::invalid_argument("scripted: every port needs a \"role\"");
        }
        const std::string protocol = p.value("protocol", "http");
        if (protocol != "http" && protocol != "https" && protocol != "tcp") {
            throw std::invalid_argument("scripted: protocol must be http, https or tcp");
        }
    }
}

std::vector<PortDefinition> ScriptedFamily::ports() const {
    std::vector<PortDefinition> out;
    for (const auto& p : _config["ports"]) {
        const std::string protocol = p.value("protocol", "http");
        // A missing "port" gives 0 and a missing "protocol" gives http.
        out.push_back(PortDefinition{QString::fromStdString(p["role"].get<std::string>()),
                               static_cast<quint16>(p.value("port", 0)),
                               protocol == "https" ? PortDefinition::https
                               : protocol == "tcp" ? PortDefinition::tcp
                                                   : PortDefinition::http});
    }
    return out;
}

SimHttpResponse ScriptedFamily::handleHttp(const SimHttpRequest& request) {
    ++_httpRequests;
    // A handler takes over completely, but the request has already been counted.
    if (_httpHandler) return _httpHandler(request);
    const auto& routes = _config["routes"];
    const std::string path = request.path.toStdString();
    // For a request "POST /api/x?y=1" the keys are "POST /api/x", then "* /api/x". The query is
    // not part of the path, so routes cannot tell queries apart.
    const std::string exact = request.method.toStdString() + " " + path;
    const std::string any = "* " + path;
    const Json* route = nullptr;
    if (routes.contains(exact)) {
        route = &routes[exact];
    } else if (routes.contains(any)) {
        route = &routes[any];
    }
    // A route that is not an object is treated as missing.
    if (!route || !route->is_object()) return SimHttpResponse::text(404, "Not Found");
    SimHttpResponse response;
    // Missing fields default to status 200, an empty reason, an empty body, no chunking and no
    // close.
    response.status = route->value("status", 200);
    response.reason = bytes(*route, "reason");
    response.body = bytes(*route, "body");
    response.chunked = route->value("chunked", false);
    response.closeAfter = route->value("close", false);
    if (route->contains("headers") && (*route)["headers"].is_array()) {
        for (const auto& h : (*route)["headers"]) {
            // Header entries that are not a pair of strings are skipped without error.
            if (h.is_array() && h.size() == 2 && h[0].is_string() && h[1].is_string()) {
                response.addHeader(QByteArray::fromStdString(h[0].get<std::string>()),
                                   QByteArray::fromStdString(h[1].get<std::string>()));
            }
        }
    }
    return response;
}

// "GET /a?b HTTP/1.1\r\n..." gives "/a?b". If there is no CRLF yet, or the first line is not three
// space-separated parts with a version starting "HTTP/", the result is empty.
QByteArray ScriptedFamily::httpTarget(const QByteArray& request) {
    const auto lineEnd = request.indexOf("\r\n");
    if (lineEnd < 0) return {};
    const QList<QByteArray> parts = request.left(lineEnd).split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/")) return {};
    return parts[1];
}

qsizetype ScriptedFamily::tcpRequestLength(const QString& role, const QByteArray& buffer) const {
    const auto headEnd = buffer.indexOf("\r\n\r\n");
    // Only a complete head with a valid request line is measured here; anything else is measured
    // by the base family.
    if (headEnd >= 0 && !httpTarget(buffer).isEmpty()) {
        qint64 length = 0;
        for (const QByteArray& line : buffer.left(headEnd).split('\n')) {
            const auto colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
                // If several Content-Length lines appear, the last one wins; an unparsable value
                // counts as 0.
                length = line.mid(colon + 1).trimmed().toLongLong();
            }
        }
        // Example: a head ending at offset 100 with Content-Length 10 needs 100 + 4 + 10 = 114
        // bytes. Until then the result is 0, meaning the request is not complete yet.
        const qsizetype total = headEnd + 4 + length;
        return buffer.size() >= total ? total : 0;
    }
    return DeviceFamily::tcpRequestLength(role, buffer);
}

QString ScriptedFamily::tcpRequestKey(const QString& role, const QByteArray& request) const {
    const QByteArray target = httpTarget(request);
    // The full target, query included, becomes the request key.
    if (!target.isEmpty()) return QString::fromUtf8(target);
    return DeviceFamily::tcpRequestKey(role, request);
}

TcpReply ScriptedFamily::handleTcp(const QString& role, const QByteArray& request) {
    ++_tcpRequests;
    if (_tcpHandler) return _tcpHandler(role, request);
    const auto& raw = _config["raw"];
    QByteArray target = httpTarget(request);
    // The query is dropped, so "/status?x=1" matches the key "/status". A request that is not HTTP
    // gives an empty key, so only "*" can answer it.
    if (const auto q = target.indexOf('?'); q >= 0) target.truncate(q);
    const std::string key = target.toStdString();
    if (!key.empty() && raw.contains(key) && raw[key].is_string()) {
        // Every reply from this method is marked true, matching the config rule that the
        // connection is closed after the raw bytes.
        return TcpReply{QByteArray::fromStdString(raw[key].get<std::string>()), true};
    }
    if (raw.contains("*") && raw["*"].is_string()) return TcpReply{QByteArray::fromStdString(raw["*"].get<std::string>()), true};
    return TcpReply{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", true};
}

void ScriptedFamily::configure(const Json& patch) {
    // A patch that is not an object is ignored. In a patch, objects merge key by key, other values
    // replace, and null removes a key.
    if (patch.is_object()) _config.merge_patch(patch);
}

ScriptedFamily::Json ScriptedFamily::state() const {
    return {{"http_requests", _httpRequests}, {"tcp_requests", _tcpRequests}};
}

}  // namespace device_simulator
