#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>

#include <nlohmann/json.hpp>

#include "tools/device_simulator/device_family.h"
#include "tools/device_simulator/family_cgminer.h"

namespace device_simulator {

// A stock Antminer: CGI programs under /cgi-bin/ on port role "http" (80)
// behind HTTP Digest authentication (MD5, qop "auth"), and the cgminer API
// on role "cgminer" (4028, the stock "STATS" layout by default).
//
// Every HTTP request without a valid "authorization" answers 401 with
// `WWW-Authenticate: Digest realm="<realm>", nonce="<fresh nonce>", qop="auth"`;
// a valid one names the login, the realm, an issued nonce, the request's
// uri, qop auth, an nc and a cnonce, and carries the right response hash for
// the password. nc is not checked for order and nonces may be reused.
//
// Endpoints (with valid authorisation): GET /cgi-bin/miner_type.cgi,
// get_system_info.cgi, get_miner_conf.cgi (the JSON records as text),
// GET /cgi-bin/reboot.cgi, POST /cgi-bin/set_miner_conf.cgi (a body starting
// with "{" is the JSON form, answered with "json_answer"; anything else the
// "_ant_" form, answered with "form_answer"). An accepted change (a JSON
// answer whose "stats" is not "error", a form answer holding the word "ok")
// replaces the pools of "miner_conf".
//
// Config (merge-patched over defaultConfig()):
//   "login", "password", "realm"
//   "challenge": "digest" | "basic" (a Basic challenge) | "none" (401 without
//                "www-authenticate")
//   "miner_type", "system_info", "miner_conf": the records served
//   "raw": {"<path>": "<body text>"}  served instead of the record
//   "form_answer": text, "json_answer": any JSON
//   "page": the body of GET / once authorised
//   "cgminer": the configuration of the cgminer part (see CgminerFamily)
class AntminerFamily : public DeviceFamily {
public:
    using Json = nlohmann::ordered_json;

    explicit AntminerFamily(const Json& config);

    std::vector<PortDefinition> ports() const override;
    SimHttpResponse handleHttp(const SimHttpRequest& request) override;
    qsizetype tcpRequestLength(const QString& role, const QByteArray& buffer) const override;
    QString tcpRequestKey(const QString& role, const QByteArray& request) const override;
    TcpReply handleTcp(const QString& role, const QByteArray& request) override;
    void configure(const Json& patch) override;
    // {"config", "counters": {"challenges", "unauthorized", "authorized",
    //  "reboots", "form_posts", "json_posts"}, "last_form_body",
    //  "last_json_body", "last_authorization", "cgminer"}
    Json state() const override;

    static Json defaultConfig();

private:
    SimHttpResponse challenge();
    bool authorised(const SimHttpRequest& request) const;
    SimHttpResponse record(const char* path, const char* key) const;
    SimHttpResponse setMinerConf(const SimHttpRequest& request);
    void count(const char* counter);

    Json _config;
    std::unique_ptr<CgminerFamily> _cgminer;
    std::deque<QString> _nonces;
    Json _counters = Json::object();
    QByteArray _lastFormBody;
    QByteArray _lastJsonBody;
    QByteArray _lastAuthorization;
};

}  // namespace device_simulator
