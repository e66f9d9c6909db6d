/*
 * Simulates a device with an unauthenticated web interface and a TCP side handed to an owned
 * CgminerFamily built with layout "avalon". handleHttp routes by method and path to the page, to
 * two records that wrapped() turns into script calls, to a form post that setCgConf() applies to
 * known "cgconf" keys, and to a counted reboot. configure() merges patches into the config and
 * forwards any "cgminer" part to the delegate. state() reports the config, the counters, the last
 * form body and the delegate's state.
 */
#include "tools/device_simulator/family_avalon.h"

#include <QUrlQuery>

#include "tools/device_simulator/family_registry.h"

namespace device_simulator {

namespace {

using Json = AvalonFamily::Json;

// Registers the factory under "avalon" during static initialisation, so the registry can build
// this family by that name.
const FamilyRegistration registration(QStringLiteral("avalon"), [](const Json& config) {
    return std::make_unique<AvalonFamily>(config);
});

QByteArray bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// Layout defaults to "avalon"; a "cgminer" object in the config can override any key, layout
// included.
Json cgminerConfig(const Json& config) {
    Json cg = Json{{"layout", "avalon"}};
    if (const auto it = config.find("cgminer"); it != config.end() && it->is_object()) cg.merge_patch(*it);
    return cg;
}

}  // namespace

// Defaults for keys the caller's config omits; a partial "cgconf" patch changes only the keys it
// names.
Json AvalonFamily::defaultConfig() {
    return Json{
        {"minerinfo", {{"version", "1126"}, {"hwtype", "AVA1126"}, {"mac", "b4:a2:eb:00:00:01"}}},
        {"cgconf",
         {{"pool1", "stratum+tcp://pool-a.invalid:3333"},
          {"worker1", "worker.a"},
          {"passwd1", "x"},
          {"pool2", "stratum+tcp://pool-b.invalid:3333"},
          {"worker2", "worker.b"},
          {"passwd2", "y"},
          {"pool3", "stratum+tcp://pool-c.invalid:3333"},
          {"worker3", "worker.c"},
          {"passwd3", "z"},
          {"mode", "1"}}},
        {"raw", Json::object()},
        {"trailing_comma", true},
        {"page",
         "<html><head><title>Avalon Device</title></head><body>"
         "<form action=\"login.cgi\" method=\"post\"><input name=\"username\"><input name=\"passwd\"></form>"
         "</body></html>"},
    };
}

// Only an object config is applied, and the delegate is built from the merged config.
AvalonFamily::AvalonFamily(const Json& config) : _config(defaultConfig()) {
    if (config.is_object()) _config.merge_patch(config);
    _cgminer = std::make_unique<CgminerFamily>(cgminerConfig(_config));
}

std::vector<PortDefinition> AvalonFamily::ports() const {
    return {{QStringLiteral("http"), 80, PortDefinition::http}, {QStringLiteral("cgminer"), 4028, PortDefinition::tcp}};
}

// A missing counter reads as 0, so the first call stores 1.
void AvalonFamily::count(const char* counter) { _counters[counter] = _counters.value(counter, 0) + 1; }

// A string under "raw" keyed by the path is sent verbatim and skips the wrapping. Otherwise the
// record, or "{}" when it is absent, is wrapped as function(...); with status 200.
SimHttpResponse AvalonFamily::wrapped(const char* path, const char* function, const char* key) const {
    if (const auto raw = _config.find("raw"); raw != _config.end() && raw->is_object()) {
        if (const auto it = raw->find(path); it != raw->end() && it->is_string()) {
            return SimHttpResponse::text(200, bytes(it->get<std::string>()), "text/html");
        }
    }
    const auto it = _config.find(key);
    std::string object = it != _config.end() ? it->dump() : std::string("{}");
    // The comma goes before the last character only when the dump is longer than 2, so
    // {"mode":"1"} becomes {"mode":"1",} while "{}" stays as it is.
    if (_config.value("trailing_comma", true) && object.size() > 2) object.insert(object.size() - 1, ",");
    return SimHttpResponse::text(200, QByteArray(function) + '(' + bytes(object) + ");", "text/html");
}

// Counts and keeps every body, even one that changes nothing.
SimHttpResponse AvalonFamily::setCgConf(const SimHttpRequest& request) {
    count("cgconf_posts");
    _lastCgConfBody = request.body;
    const QUrlQuery form(QString::fromLatin1(request.body));
    // Only keys already present in "cgconf" are updated, always as strings, so unknown fields are
    // ignored and no key is ever added. A key repeated in the form is applied in order, so its
    // last value wins.
    for (const auto& [key, value] : form.queryItems(QUrl::FullyDecoded)) {
        const std::string name = key.toStdString();
        if (_config["cgconf"].contains(name)) _config["cgconf"][name] = value.toStdString();
    }
    return SimHttpResponse::text(200, "<html><body>Saved</body></html>", "text/html");
}

// No authorization step: every request is routed directly, and reboot here is a POST, not a GET.
SimHttpResponse AvalonFamily::handleHttp(const SimHttpRequest& request) {
    const QByteArray path = request.path;
    const bool get = request.method == "GET";
    if (get && (path == "/" || path.isEmpty())) {
        return SimHttpResponse::text(200, bytes(_config.value("page", std::string())), "text/html");
    }
    if (get && path == "/get_minerinfo.cgi") return wrapped("/get_minerinfo.cgi", "minerinfoCallback", "minerinfo");
    if (get && path == "/updatecgconf.cgi") return wrapped("/updatecgconf.cgi", "CGConfCallback", "cgconf");
    if (request.method == "POST" && path == "/cgconf.cgi") return setCgConf(request);
    if (request.method == "POST" && path == "/reboot.cgi") {
        count("reboots");
        return SimHttpResponse::text(200, "<html><body>Rebooting</body></html>", "text/html");
    }
    return SimHttpResponse::text(404, "Not Found", "text/html");
}

// TCP traffic goes to the delegate unchanged.
qsizetype AvalonFamily::tcpRequestLength(const QString& role, const QByteArray& buffer) const {
    return _cgminer->tcpRequestLength(role, buffer);
}

QString AvalonFamily::tcpRequestKey(const QString& role, const QByteArray& request) const {
    return _cgminer->tcpRequestKey(role, request);
}

TcpReply AvalonFamily::handleTcp(const QString& role, const QByteArray& request) {
    return _cgminer->handleTcp(role, request);
}

// The whole patch is merged, and its "cgminer" part is also forwarded so the running delegate sees
// it.
void AvalonFamily::configure(const Json& patch) {
    _config.merge_patch(patch);
    if (const auto it = patch.find("cgminer"); it != patch.end()) _cgminer->configure(*it);
}

Json AvalonFamily::state() const {
    Json out = Json::object();
    out["config"] = _config;
    out["counters"] = _counters;
    out["last_cgconf_body"] = _lastCgConfBody.toStdString();
    out["cgminer"] = _cgminer->state();
    return out;
}

}  // namespace device_simulator
