#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include "tools/device_simulator/device_family.h"

namespace device_simulator {

// A QuorrelOS device: HTTP JSON API under /api/v1 on port role "http"
// (default 80), plus the web page at "/" that names the firmware.
//
// Config (all optional; merge-patched over the defaults, see defaultConfig()):
//   "password"          unlock password ("brisk")
//   "open"              every endpoint without authorisation, status unlocked
//   "open_paths"        endpoints readable without authorisation
//                       (["/summary", "/status", "/info"])
//   "records"           {"summary","status","info","settings","layout"}: the
//                       JSON served by the GET endpoints; status "unlocked"
//                       is set per request unless "status_unlocked" is a bool
//   "unlock_response"   served by a good unlock instead of {"token": ...}
//   "save_config_response"  answer of POST /settings
//   "reboot_after", "remove_after"  the "after" of the firmware answers
//   "api_keys"          keys valid from the start
//   "page"              the body of GET /
class QuorrelFamily : public DeviceFamily {
public:
    using Json = nlohmann::ordered_json;

    explicit QuorrelFamily(const Json& config);

    std::vector<PortDefinition> ports() const override;
    SimHttpResponse handleHttp(const SimHttpRequest& request) override;
    void configure(const Json& patch) override;
    // {"password","tokens","api_keys","settings","miner_state","find_miner",
    //  "counters":{...},"firmware":{...}|null,"last_settings_body"}
    Json state() const override;

    static Json defaultConfig();

private:
    bool authorised(const SimHttpRequest& request) const;
    SimHttpResponse get(const QString& path, bool authorised) const;
    SimHttpResponse post(const QString& path, const SimHttpRequest& request);
    SimHttpResponse firmwareUpdate(const SimHttpRequest& request);
    SimHttpResponse saveSettings(const Json& body, const QByteArray& raw);
    Json record(const char* name) const;
    void count(const char* counter);

    Json _config;
    QSet<QString> _tokens;
    QSet<QString> _apiKeys;
    QString _minerState = QStringLiteral("mining");
    bool _findMiner = false;
    Json _counters = Json::object();
    Json _firmware;  // null until an upload
    QByteArray _lastSettingsBody;
};

}  // namespace device_simulator
