#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>

#include <nlohmann/json.hpp>

#include "tools/device_simulator/device_family.h"
#include "tools/device_simulator/family_cgminer.h"

namespace device_simulator {

// A device with a LuCI web interface: port role "http" (80) answers every
// request with 307 to "https://<address>/", role "https" (443, TLS with the
// simulator's self-signed certificate) serves the pages under /cgi-bin/luci,
// role "cgminer" (4028) the cgminer API (CgminerFamily).
//
// POST /cgi-bin/luci/ with the form luci_username, luci_password logs in:
// the right pair answers "login_status" (302) with a fresh
// "Set-Cookie: sysauth=<hex>; path=/cgi-bin/luci; HttpOnly" (after the
// "extra_cookies", each its own Set-Cookie); a wrong pair, or "set_cookie"
// false, answers 403 with the login page and no session. Every other request
// needs a "cookie" header holding "sysauth=<a session>" (split at ";",
// attributes tolerated), else 403 with the login page. Form posts must carry
// the page's token, else 403.
//
//   GET  /cgi-bin/luci/admin/status/cgminerstatus          status page ("status" inputs; "status_page" replaces it)
//   GET  /cgi-bin/luci/admin/status/overview               model and firmware ("chinese" labels)
//   GET  /cgi-bin/luci/admin/network/cgminer               pools page: token, coin type options, 9 pool inputs
//   POST /cgi-bin/luci/admin/network/cgminer               the pool form: stores the pools, answers the page
//   POST /cgi-bin/luci/servicectl/restart/pools            form "token"
//   GET  /cgi-bin/luci/admin/status/cgminerstatus/restart
//   POST /cgi-bin/luci/admin/system/reboot/call            form "token"; ends every session
//
// Config (merge-patched over defaultConfig()): "login", "password",
// "set_cookie", "login_status", "extra_cookies", "model", "firmware",
// "chinese", "status" (inputs by name, a null one left out), "status_page",
// "token", "coin_types", "coin_selected" (a coin marked selected, "" none),
// "pools" ([{url,user,pw}] x 3), "cgminer" (the CgminerFamily config).
class WhatsMinerFamily : public DeviceFamily {
public:
    using Json = nlohmann::ordered_json;

    explicit WhatsMinerFamily(const Json& config);

    std::vector<PortDefinition> ports() const override;
    SimHttpResponse handleHttp(const SimHttpRequest& request) override;
    qsizetype tcpRequestLength(const QString& role, const QByteArray& buffer) const override;
    QString tcpRequestKey(const QString& role, const QByteArray& request) const override;
    TcpReply handleTcp(const QString& role, const QByteArray& request) override;
    void configure(const Json& patch) override;
    // {"config", "counters": {"logins", "failed_logins", "unauthorized",
    //  "bad_tokens", "pool_posts", "pool_restarts", "cgminer_restarts",
    //  "reboots"}, "sessions", "last_pool_form", "cgminer"}
    Json state() const override;

    static Json defaultConfig();
    static QByteArray statusPage(const Json& status);
    static QByteArray overviewPage(const QString& model, const QString& firmware, bool chinese);
    static QByteArray poolsPage(const Json& config);

private:
    SimHttpResponse login(const SimHttpRequest& request);
    bool authorised(const SimHttpRequest& request) const;
    bool tokenOk(const SimHttpRequest& request);
    SimHttpResponse loginPage(int status) const;
    SimHttpResponse storePools(const SimHttpRequest& request);
    void count(const char* counter);

    Json _config;
    std::unique_ptr<CgminerFamily> _cgminer;
    QSet<QByteArray> _sessions;
    Json _counters = Json::object();
    QByteArray _lastPoolForm;
};

}  // namespace device_simulator
