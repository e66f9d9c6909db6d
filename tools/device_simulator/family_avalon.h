#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include <nlohmann/json.hpp>

#include "tools/device_simulator/device_family.h"
#include "tools/device_simulator/family_cgminer.h"

namespace device_simulator {

// An Avalon miner: a plain-HTTP web interface without authentication on
// port role "http" (80) and the cgminer API on role "cgminer" (4028, the
// Avalon "STATS" layout by default).
//
// GET / is a login page that names "login.cgi". GET /get_minerinfo.cgi and
// GET /updatecgconf.cgi wrap their record in a script call,
// `minerinfoCallback({...,});` and `CGConfCallback({...,});` (with a trailing
// comma unless "trailing_comma" is false). POST /cgconf.cgi takes the
// urlencoded form and stores the keys it knows into "cgconf"; POST
// /reboot.cgi counts a reboot.
//
// Config (merge-patched over defaultConfig()):
//   "minerinfo", "cgconf": the records served
//   "raw": {"<path>": "<body text>"}  served instead of the page
//   "trailing_comma": true
//   "page": the body of GET /
//   "cgminer": the configuration of the cgminer part (see CgminerFamily)
class AvalonFamily : public DeviceFamily {
public:
    using Json = nlohmann::ordered_json;

    explicit AvalonFamily(const Json& config);

    std::vector<PortDefinition> ports() const override;
    SimHttpResponse handleHttp(const SimHttpRequest& request) override;
    qsizetype tcpRequestLength(const QString& role, const QByteArray& buffer) const override;
    QString tcpRequestKey(const QString& role, const QByteArray& request) const override;
    TcpReply handleTcp(const QString& role, const QByteArray& request) override;
    void configure(const Json& patch) override;
    // {"config", "counters": {"reboots", "cgconf_posts"}, "last_cgconf_body", "cgminer"}
    Json state() const override;

    static Json defaultConfig();

private:
    SimHttpResponse wrapped(const char* path, const char* function, const char* key) const;
    SimHttpResponse setCgConf(const SimHttpRequest& request);
    void count(const char* counter);

    Json _config;
    std::unique_ptr<CgminerFamily> _cgminer;
    Json _counters = Json::object();
    QByteArray _lastCgConfBody;
};

}  // namespace device_simulator
