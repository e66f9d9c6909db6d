/*
 * Simulates a miner web interface that sits behind a session cookie. Plain HTTP is always
 * redirected to HTTPS, and a form login at the base path issues a random sysauth session; the
 * pages under that path need one of the live sessions. Pages are built on each request from the
 * merge-patched _config, so configure() calls and pool posts show up on the next fetch. TCP
 * traffic is handed unchanged to an inner CgminerFamily built from the "cgminer" part of the
 * config. Counters, the session count and the last pool form are kept for state(), and a reboot
 * post ends every session, so clients must log in again.
 */
#include "tools/device_simulator/family_whatsminer.h"

#include <QRandomGenerator>

#include <utility>
#include <vector>

#include "tools/device_simulator/family_registry.h"

namespace device_simulator {

namespace {

using Json = WhatsMinerFamily::Json;

// Registers the "whatsminer" name at static initialisation for FamilyRegistry::create.
const FamilyRegistration registration(QStringLiteral("whatsminer"), [](const Json& config) {
    return std::make_unique<WhatsMinerFamily>(config);
});

// Every routed path must start with this prefix; the remainder after it decides the page.
const QByteArray kBase = "/cgi-bin/luci";

// A missing or non-string key gives a null QString, which bytes() turns into an empty array, so an
// absent "login" or "token" expects an empty form field.
QString str(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QByteArray bytes(const Json& object, const char* key) { return str(object, key).toUtf8(); }

Json cgminerConfig(const Json& config) {
    // "layout": "none" is only a default: a "cgminer" object in the config is merge-patched over
    // it and may replace it.
    Json cg = Json{{"layout", "none"}};
    if (const auto it = config.find("cgminer"); it != config.end() && it->is_object()) cg.merge_patch(*it);
    return cg;
}

// The fields of an application/x-www-form-urlencoded body, in order.
std::vector<std::pair<QByteArray, QByteArray>> formFields(const QByteArray& body) {
    // Empty parts are skipped, and a part without '=' gets an empty value; '+' becomes a space
    // before percent-decoding, so "u=a+b%2Bc" gives ("u", "a b+c").
    std::vector<std::pair<QByteArray, QByteArray>> out;
    for (const QByteArray& part : body.split('&')) {
        if (part.isEmpty()) continue;
        const qsizetype eq = part.indexOf('=');
        QByteArray name = eq < 0 ? part : part.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.emplace_back(QByteArray::fromPercentEncoding(name.replace('+', ' ')),
                         QByteArray::fromPercentEncoding(value.replace('+', ' ')));
    }
    return out;
}

// The first field with the name wins; an absent field and an empty one both give an empty array.
QByteArray field(const std::vector<std::pair<QByteArray, QByteArray>>& fields, const QByteArray& name) {
    for (const auto& [n, v] : fields) {
        if (n == name) return v;
    }
    return {};
}

SimHttpResponse html(int status, QByteArray body) {
    return SimHttpResponse::text(status, std::move(body), "text/html; charset=utf-8");
}

}  // namespace

Json WhatsMinerFamily::defaultConfig() {
    // The three pools here match the three pool groups that storePools() always writes back.
    return Json{
        {"login", "brisk"},
        {"password", "brisk"},
        {"set_cookie", true},
        {"login_status", 302},
        {"extra_cookies", Json::array()},
        {"model", "M30S+"},
        {"firmware", "20200917.22.REL"},
        {"chinese", false},
        {"status",
         {{"unit_header", "MHSav"},
          {"mhsav", "95123456.78"},
          {"power", "3,250"},
          {"fanspeedin", "6.120"},
          {"fanspeedout", "6120"},
          {"temp1", "65"},
          {"temp2", "71"},
          {"elapsed", "2d 3h 4m 5s"}}},
        {"token", "4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a99"},
        {"coin_types", Json::array({"BTC", "BCH"})},
        {"coin_selected", "BTC"},
        {"pools",
         Json::array({{{"url", "stratum+tcp://pool-a.invalid:3333"}, {"user", "worker.a"}, {"pw", "x"}},
                      {{"url", "stratum+tcp://pool-b.invalid:3333"}, {"user", "worker.b"}, {"pw", "y"}},
                      {{"url", "stratum+tcp://pool-c.invalid:3333"}, {"user", "worker.c"}, {"pw", "z"}}})},
        {"cgminer",
         {{"summary",
           {{"Elapsed", 7200}, {"MHS av", 96500000.0}, {"Chip Temp Min", 62}, {"Chip Temp Max", 77}}}}},
    };
}

WhatsMinerFamily::WhatsMinerFamily(const Json& config) : _config(defaultConfig()) {
    // A non-object config leaves the defaults as they are; a null in it deletes a default key, so
    // "status": {"temp2": null} drops the second temperature input.
    if (config.is_object()) _config.merge_patch(config);
    // The inner family is built once; later changes reach it only through configure().
    _cgminer = std::make_unique<CgminerFamily>(cgminerConfig(_config));
}

std::vector<PortDefinition> WhatsMinerFamily::ports() const {
    // Both the "http" and "https" roles go to handleHttp(), which tells them apart by request.tls,
    // not by role.
    return {{QStringLiteral("http"), 80, PortDefinition::http},
            {QStringLiteral("https"), 443, PortDefinition::https},
            {QStringLiteral("cgminer"), 4028, PortDefinition::tcp}};
}

// A counter appears in state() only after it first fires.
void WhatsMinerFamily::count(const char* counter) { _counters[counter] = _counters.value(counter, 0) + 1; }

QByteArray WhatsMinerFamily::statusPage(const Json& status) {
    // Missing or null keys give nullopt, so their cell is left out; strings are used as they are
    // and other JSON is dumped, so the number 65 becomes "65".
    auto value = [&status](const char* key) -> std::optional<QByteArray> {
        const auto it = status.find(key);
        if (it == status.end() || it->is_null()) return std::nullopt;
        return QByteArray::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
    };
    QByteArray page = "<html><head><title>LuCI - CGMiner Status</title></head><body>\n"
                      "<fieldset class=\"cbi-section\"><legend>Summary</legend>\n"
                      "<table class=\"cbi-section-table\"><tr class=\"cbi-section-table-titles\">\n"
                      "<th class=\"cbi-section-table-cell\">Elapsed</th>\n";
    // The header cell is present only when "unit_header" is.
    if (const auto header = value("unit_header")) page += "<th class=\"cbi-section-table-cell\">" + *header + "</th>\n";
    page += "</tr><tr class=\"cbi-section-table-row\">\n";
    // between is the text placed between the id and value attributes, so the markup can differ per
    // input.
    auto input = [&page](const QByteArray& id, const std::optional<QByteArray>& v, const QByteArray& between) {
        if (!v) return;
        page += "<td><input type=\"text\" class=\"cbi-input-text\" id=\"" + id + "\"" + between + "value=\"" + *v +
                "\" readonly=\"readonly\" /></td>\n";
    };
    input("cbid.table.1.elapsed", value("elapsed"), " name=\"elapsed\" ");
    input("cbid.table.4.mhsav", value("mhsav"), " name=\"mhsav\" ");
    input("cbid.table.1.power", value("power"), " name=\"power\" ");
    input("cbid.table.1.fanspeedin", value("fanspeedin"), " name=\"fanspeedin\" ");
    input("cbid.table.1.fanspeedout", value("fanspeedout"), " name=\"fanspeedout\" ");
    // The temperature inputs have exactly one character between id and value.
    input("cbid.table.1.temp", value("temp1"), " ");
    input("cbid.table.2.temp", value("temp2"), " ");
    page += "</tr></table></fieldset></body></html>\n";
    return page;
}

QByteArray WhatsMinerFamily::overviewPage(const QString& model, const QString& firmware, bool chinese) {
    // When chinese is set, the escaped labels below replace the English ones; the rest of the page
    // is unchanged.
    const QByteArray modelLabel = chinese ? QString::fromUtf8("\u4E3B\u673A\u578B\u53F7").toUtf8() : "Model";
    const QByteArray firmwareLabel =
        chinese ? QString::fromUtf8("\u56FA\u4EF6\u7248\u672C").toUtf8() : "Firmware Version";
    return "<html><body><fieldset class=\"cbi-section\"><legend>System</legend>\n"
           "<table width=\"100%\" cellspacing=\"10\">\n"
           "<tr><td width=\"33%\">Hostname</td><td>WhatsMiner</td></tr>\n"
           "<tr><td width=\"33%\">" + modelLabel + "</td>\n    <td>" + model.toUtf8() + "</td></tr>\n"
           "<tr><td width=\"33%\">" + firmwareLabel + "</td>\n    <td>" + firmware.toUtf8() + "</td></tr>\n"
           "</table></fieldset></body></html>\n";
}

QByteArray WhatsMinerFamily::poolsPage(const Json& config) {
    QByteArray page = "<html><body><form method=\"post\" action=\"/cgi-bin/luci/admin/network/cgminer\">\n"
                      "<input type=\"hidden\" name=\"token\" value=\"" + bytes(config, "token") + "\" />\n"
                      "<select class=\"cbi-input-select\" id=\"cbid.pools.default.coin_type\" "
                      "name=\"cbid.pools.default.coin_type\">\n";
    // A coin is marked selected only on an exact text match with "coin_selected", so "" marks
    // none; non-string coins are dumped as JSON.
    const QString selected = str(config, "coin_selected");
    if (const auto coins = config.find("coin_types"); coins != config.end() && coins->is_array()) {
        for (const auto& coin : *coins) {
            const QByteArray c = QByteArray::fromStdString(coin.is_string() ? coin.get<std::string>() : coin.dump());
            page += "<option id=\"cbid.pools.default.coin_type-" + c + "\" value=\"" + c + "\"" +
                    (QString::fromUtf8(c) == selected ? " selected=\"selected\"" : "") + ">" + c + "</option>\n";
        }
    }
    page += "</select>\n";
    if (const auto pools = config.find("pools"); pools != config.end() && pools->is_array()) {
        // Pools are numbered from 1 in array order, and keys missing from a pool are left out. So
        // the second pool's user input is named "cbid.pools.default.pool2user", and a shorter list
        // yields fewer than nine inputs.
        int number = 0;
        for (const auto& pool : *pools) {
            const QByteArray prefix = "cbid.pools.default.pool" + QByteArray::number(++number);
            for (const char* key : {"url", "user", "pw"}) {
                if (!pool.contains(key)) continue;
                page += "<input type=\"text\" class=\"cbi-input-text\" name=\"" + prefix + key + "\" id=\"" + prefix +
                        key + "\" value=\"" + bytes(pool, key) + "\" />\n";
            }
        }
    }
    page += "<input class=\"cbi-button cbi-button-apply\" type=\"submit\" name=\"cbi.apply\" value=\"Save &#38; "
            "Apply\" />\n</form></body></html>\n";
    return page;
}

// Served with 403 both for failed logins and for requests without a live session.
SimHttpResponse WhatsMinerFamily::loginPage(int status) const {
    return html(status,
                "<html><body><form method=\"post\" action=\"/cgi-bin/luci\">"
                "<input name=\"luci_username\" type=\"text\" /><input name=\"luci_password\" type=\"password\" />"
                "</form></body></html>\n");
}

SimHttpResponse WhatsMinerFamily::login(const SimHttpRequest& request) {
    const auto fields = formFields(request.body);
    const bool right = field(fields, "luci_username") == bytes(_config, "login") &&
                       field(fields, "luci_password") == bytes(_config, "password");
    // With "set_cookie" false, even the right pair is refused and counted as a failed login.
    if (!right || !_config.value("set_cookie", true)) {
        count("failed_logins");
        return loginPage(403);
    }
    count("logins");
    // Two random 64-bit numbers in unpadded hex, so the session length varies up to 32 characters.
    const QByteArray session = QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                               QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // Sessions never expire; only a reboot post clears them.
    _sessions.insert(session);
    SimHttpResponse response = html(_config.value("login_status", 302), "");
    response.addHeader("Location", kBase + "/admin/status/overview");
    // Extra cookies that are not strings are skipped; the ones kept are sent before sysauth.
    if (const auto extra = _config.find("extra_cookies"); extra != _config.end() && extra->is_array()) {
        for (const auto& cookie : *extra) {
            if (cookie.is_string()) response.addHeader("Set-Cookie", QByteArray::fromStdString(cookie.get<std::string>()));
        }
    }
    response.addHeader("Set-Cookie", "sysauth=" + session + "; path=/cgi-bin/luci; HttpOnly");
    return response;
}

bool WhatsMinerFamily::authorised(const SimHttpRequest& request) const {
    for (const QByteArray& header : request.headerValues("cookie")) {
        for (const QByteArray& part : header.split(';')) {
            const QByteArray pair = part.trimmed();
            // Each cookie header is split at ';' and trimmed, so "a=1; sysauth=<s>" passes; the
            // text after the 8-character "sysauth=" prefix must equal a live session exactly.
            if (pair.startsWith("sysauth=") && _sessions.contains(pair.mid(8))) return true;
        }
    }
    return false;
}

bool WhatsMinerFamily::tokenOk(const SimHttpRequest& request) {
    // A failed check is counted here, so each caller only has to answer 403.
    if (field(formFields(request.body), "token") == bytes(_config, "token")) return true;
    count("bad_tokens");
    return false;
}

SimHttpResponse WhatsMinerFamily::storePools(const SimHttpRequest& request) {
    count("pool_posts");
    // The raw body is kept for state() before any parsing.
    _lastPoolForm = request.body;
    const auto fields = formFields(request.body);
    Json pools = Json::array();
    // Always writes exactly three pools; fields missing from the form become empty strings, so
    // posting only pool1 blanks pools 2 and 3.
    for (int i = 1; i <= 3; ++i) {
        const QByteArray prefix = "cbid.pools.default.pool" + QByteArray::number(i);
        pools.push_back({{"url", field(fields, prefix + "url").toStdString()},
                         {"user", field(fields, prefix + "user").toStdString()},
                         {"pw", field(fields, prefix + "pw").toStdString()}});
    }
    _config["pools"] = pools;
    // An absent coin field sets "coin_selected" to "", which marks no option.
    _config["coin_selected"] = field(fields, "cbid.pools.default.coin_type").toStdString();
    return html(200, poolsPage(_config));
}

SimHttpResponse WhatsMinerFamily::handleHttp(const SimHttpRequest& request) {
    // Plain HTTP is redirected before any path, method or login check.
    if (!request.tls) {
        SimHttpResponse response = html(307, "");
        response.addHeader("Location", "https://" + address().toString().toUtf8() + "/");
        return response;
    }
    const QByteArray& path = request.path;
    // The login post is routed before the session check, since it is how a client gets a session.
    if (request.method == "POST" && (path == kBase || path == kBase + "/")) return login(request);
    // Paths outside the base answer 404 without needing a session.
    if (!path.startsWith(kBase)) return html(404, "Not Found");
    if (!authorised(request)) {
        count("unauthorized");
        return loginPage(403);
    }
    const QByteArray sub = path.mid(kBase.size());
    const bool post = request.method == "POST";
    if (!post && sub == "/admin/status/cgminerstatus") {
        // A string "status_page" replaces the generated page outright.
        if (const auto raw = _config.find("status_page"); raw != _config.end() && raw->is_string()) {
            return html(200, QByteArray::fromStdString(raw->get<std::string>()));
        }
        return html(200, statusPage(_config.value("status", Json::object())));
    }
    if (!post && sub == "/admin/status/overview") {
        return html(200, overviewPage(str(_config, "model"), str(_config, "firmware"), _config.value("chinese", false)));
    }
    if (sub == "/admin/network/cgminer") {
        // Any method other than POST is served the pools page.
        if (!post) return html(200, poolsPage(_config));
        if (!tokenOk(request)) return html(403, "Invalid token");
        return storePools(request);
    }
    if (post && sub == "/servicectl/restart/pools") {
        if (!tokenOk(request)) return html(403, "Invalid token");
        count("pool_restarts");
        return SimHttpResponse::text(200, "OK");
    }
    if (!post && sub == "/admin/status/cgminerstatus/restart") {
        count("cgminer_restarts");
        return html(200, statusPage(_config.value("status", Json::object())));
    }
    if (post && sub == "/admin/system/reboot/call") {
        if (!tokenOk(request)) return html(403, "Invalid token");
        count("reboots");
        // Clearing the sessions also logs out the client that sent the reboot.
        _sessions.clear();
        return SimHttpResponse::text(200, "OK");
    }
    return html(404, "Not Found");
}

// The TCP roles are delegated unchanged to the inner cgminer family.
qsizetype WhatsMinerFamily::tcpRequestLength(const QString& role, const QByteArray& buffer) const {
    return _cgminer->tcpRequestLength(role, buffer);
}

QString WhatsMinerFamily::tcpRequestKey(const QString& role, const QByteArray& request) const {
    return _cgminer->tcpRequestKey(role, request);
}

TcpReply WhatsMinerFamily::handleTcp(const QString& role, const QByteArray& request) {
    return _cgminer->handleTcp(role, request);
}

void WhatsMinerFamily::configure(const Json& patch) {
    _config.merge_patch(patch);
    // Only the patch's "cgminer" part is forwarded, so the inner family sees none of the other
    // keys.
    if (const auto it = patch.find("cgminer"); it != patch.end()) _cgminer->configure(*it);
}

Json WhatsMinerFamily::state() const {
    Json out = Json::object();
    out["config"] = _config;
    out["counters"] = _counters;
    // Only the number of live sessions is reported, not their values.
    out["sessions"] = _sessions.size();
    out["last_pool_form"] = _lastPoolForm.toStdString();
    out["cgminer"] = _cgminer->state();
    return out;
}

}  // namespace device_simulator
