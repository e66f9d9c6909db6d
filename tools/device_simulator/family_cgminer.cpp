/*
 * Simulates the JSON command API on the TCP port plus a configurable HTTP answer. For each TCP
 * request handleTcp takes the command from tcpRequestKey and counts it in _served. It then builds
 * the undamaged reply with answer(), lets damaged() rewrite it by the command's entry under
 * "replies", and appends a NUL unless that is disabled or the mode excludes it. Replies use the
 * configured "summary", "stats" and "devdetails" or the built-in defaults, each headed by a STATUS
 * entry from statusEntry(). configure() merge-patches the config, so later requests see the
 * change.
 */
#include "tools/device_simulator/family_cgminer.h"

#include <QDateTime>

#include <memory>
#include <string>

#include "tools/device_simulator/family_registry.h"

namespace device_simulator {

namespace {

using Json = CgminerFamily::Json;

// Registers the factory under "cgminer" during static initialisation.
const FamilyRegistration registration(QStringLiteral("cgminer"), [](const Json& config) {
    return std::make_unique<CgminerFamily>(config);
});

// Gives the fallback when the key is absent or not a string.
QString text(const Json& object, const char* key, const QString& fallback) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
}

QByteArray bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// The answer text with "}{" between the elements of every list of objects.
std::string glued(const Json& reply) {
    // Walks the dump tracking whether it is inside a string and whether the previous character was
    // a backslash, so a "},{" inside a string value is kept. Outside strings the comma is dropped:
    // [{"a":1},{"b":2}] becomes [{"a":1}{"b":2}].
    std::string out = reply.dump();
    std::string result;
    result.reserve(out.size());
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' && i > 0 && out[i - 1] == '}' && i + 1 < out.size() && out[i + 1] == '{') {
            continue;  // "},{" becomes "}{"
        }
        result.push_back(c);
    }
    return result;
}

// The plain-text form of the first STATUS entry (no section mark, no NUL).
std::string plain(const Json& reply) {
    std::string out;
    // at() throws if STATUS is missing or empty; each reply from answer() carries exactly one
    // entry. Strings are written bare and other values as JSON, in the entry's insertion order,
    // e.g. STATUS=S,When=<seconds>,Code=11,Msg=Summary,...
    const Json& status = reply.at("STATUS").at(0);
    for (const auto& [key, value] : status.items()) {
        if (!out.empty()) out += ",";
        out += key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
    }
    return out;
}

}  // namespace

// A non-object config becomes an empty object, so every later lookup falls back to its default.
CgminerFamily::CgminerFamily(Json config) : _config(config.is_object() ? std::move(config) : Json::object()) {}

std::vector<PortDefinition> CgminerFamily::ports() const {
    return {{QStringLiteral("http"), 80, PortDefinition::http}, {QStringLiteral("cgminer"), 4028, PortDefinition::tcp}};
}

// Ignores the request: every HTTP call gets the "http" object's status, type and body, which
// default to a 404 page.
SimHttpResponse CgminerFamily::handleHttp(const SimHttpRequest&) {
    const auto it = _config.find("http");
    const Json http = it != _config.end() && it->is_object() ? *it : Json::object();
    const int status = http.value("status", 404);
    const std::string contentType = http.value("content_type", std::string("text/html"));
    const std::string body =
        http.value("body", std::string("<html><head><title>404 Not Found</title></head><body>Not Found</body></html>"));
    return SimHttpResponse::text(status, bytes(body), bytes(contentType));
}

// Prefers the "command" string of a JSON object. An unparsable request or one without it falls
// back to the trimmed text, so "summary" and {"command":"summary"} share one key.
QString CgminerFamily::tcpRequestKey(const QString&, const QByteArray& request) const {
    try {
        const Json json = Json::parse(request.constData(), request.constData() + request.size());
        if (json.is_object() && json.contains("command") && json["command"].is_string()) {
            return QString::fromStdString(json["command"].get<std::string>());
        }
    } catch (const std::exception&) {
    }
    return QString::fromUtf8(request.trimmed());
}

Json CgminerFamily::statusEntry(const QString& status, int code, const QString& msg) const {
    Json entry = Json::object();
    entry["STATUS"] = status.toStdString();
    // The real current time in seconds, so replies differ from call to call.
    entry["When"] = QDateTime::currentSecsSinceEpoch();
    entry["Code"] = code;
    entry["Msg"] = msg.toStdString();
    entry["Description"] = text(_config, "description", QStringLiteral("cgminer 4.11.1")).toStdString();
    return entry;
}

// Configured sections win over defaults. SUMMARY wraps the configured object in a one-element
// list, while STATS and DEVDETAILS are used as given. Codes are 11, 70 and 69; any other command
// gets an "E" status with code 14 and no data section.
Json CgminerFamily::answer(const QString& command) const {
    Json reply = Json::object();
    if (command == QStringLiteral("summary")) {
        reply["STATUS"] = Json::array({statusEntry(QStringLiteral("S"), 11, QStringLiteral("Summary"))});
        const auto it = _config.find("summary");
        reply["SUMMARY"] = Json::array({it != _config.end() ? *it : defaultSummary()});
    } else if (command == QStringLiteral("stats")) {
        reply["STATUS"] = Json::array({statusEntry(QStringLiteral("S"), 70, QStringLiteral("CGMiner stats"))});
        const auto it = _config.find("stats");
        // The layout matters only when "stats" is not configured.
        reply["STATS"] = it != _config.end() ? *it : defaultStats(text(_config, "layout", QStringLiteral("stock")));
    } else if (command == QStringLiteral("devdetails")) {
        reply["STATUS"] = Json::array({statusEntry(QStringLiteral("S"), 69, QStringLiteral("Device Details"))});
        const auto it = _config.find("devdetails");
        reply["DEVDETAILS"] = it != _config.end() ? *it : defaultDevDetails();
    } else {
        reply["STATUS"] = Json::array({statusEntry(QStringLiteral("E"), 14, QStringLiteral("Invalid command"))});
    }
    reply["id"] = 1;
    return reply;
}

// The mode comes from replies[command]. A missing or non-object entry counts as "normal", and so
// does any unknown mode; both fall through to the plain dump.
QByteArray CgminerFamily::damaged(const QString& command, const Json& reply) const {
    Json description = Json::object();
    if (auto replies = _config.find("replies"); replies != _config.end() && replies->is_object()) {
        if (auto it = replies->find(command.toStdString()); it != replies->end() && it->is_object()) description = *it;
    }
    const std::string mode = description.value("mode", std::string("normal"));
    if (mode == "glued") return bytes(glued(reply));
    if (mode == "cut") {
        std::string full = reply.dump();
        // With cut_after the text ends right after the first occurrence of the marker, and stays
        // whole if the marker is absent. Otherwise cut_at, by default half the dump (150 of 300
        // characters), is clamped to the length.
        if (description.contains("cut_after")) {
            const std::string marker = description["cut_after"].get<std::string>();
            const size_t at = full.find(marker);
            if (at != std::string::npos) full.resize(at + marker.size());
        } else {
            full.resize(std::min(full.size(), description.value("cut_at", full.size() / 2)));
        }
        return bytes(full);
    }
    if (mode == "plain") return bytes(plain(reply));
    // Replaces the reply entirely: "denied" uses code 45 and a message naming the command, "error"
    // uses code 1 and the configured msg.
    if (mode == "error" || mode == "denied") {
        Json out = Json::object();
        const QString msg = mode == "denied"
                                ? QStringLiteral("Access denied to '%1' command").arg(command)
                                : QString::fromStdString(description.value("msg", std::string("Error")));
        out["STATUS"] = Json::array({statusEntry(QStringLiteral("E"), mode == "denied" ? 45 : 1, msg)});
        out["id"] = 1;
        return bytes(out.dump());
    }
    if (mode == "raw") return bytes(description.value("text", std::string()));
    // Drops the closing brace and adds a padding member. The run of x is the target minus the
    // current length minus 2 for the closing quote and brace, so the total equals "bytes": at 70
    // characters with bytes 100, 28 x's plus the 2 closers make 100. If the reply is already
    // larger, the run is empty and the output exceeds the target.
    if (mode == "oversize") {
        // The answer with a "padding" text member that brings it to the size.
        QByteArray out = bytes(reply.dump());
        out.chop(1);
        out += ",\"padding\":\"";
        const qsizetype target = description.value("bytes", qsizetype(17 * 1024 * 1024));
        out += QByteArray(std::max<qsizetype>(0, target - out.size() - 2), 'x');
        out += "\"}";
        return out;
    }
    return bytes(reply.dump());
}

TcpReply CgminerFamily::handleTcp(const QString&, const QByteArray& request) {
    const QString command = tcpRequestKey(QStringLiteral("cgminer"), request);
    // Counted before any mode applies, so "silent" and "empty" commands are counted too.
    ++_served[command];
    std::string mode;
    if (auto replies = _config.find("replies"); replies != _config.end() && replies->is_object()) {
        if (auto it = replies->find(command.toStdString()); it != replies->end() && it->is_object()) {
            mode = it->value("mode", std::string());
        }
    }
    // "silent" returns no data with false and "empty" no data with true; neither builds a reply.
    if (mode == "silent") return TcpReply{QByteArray(), false};
    if (mode == "empty") return TcpReply{QByteArray(), true};
    QByteArray data = damaged(command, answer(command));
    // NUL is on by default; "raw", "cut" and "plain" never get it, so raw text goes out exactly as
    // given.
    if (_config.value("nul", true) && mode != "raw" && mode != "cut" && mode != "plain") data.append('\0');
    return TcpReply{data, true};
}

// Nested objects merge key by key, and a null in the patch removes that key so its default applies
// again.
void CgminerFamily::configure(const Json& patch) { _config.merge_patch(patch); }

Json CgminerFamily::state() const {
    Json served = Json::object();
    // Copied from a std::map, so commands come out in QString order.
    for (const auto& [command, count] : _served) served[command.toStdString()] = count;
    Json out = Json::object();
    out["config"] = _config;
    out["served"] = served;
    return out;
}

// Parsed fresh from the literal on each call, so callers may change the result freely.
Json CgminerFamily::defaultSummary() {
    return Json::parse(R"({"Elapsed":3600,"MHS av":95300000.0,"MHS 5s":95100000.0,"Found Blocks":0,
        "Accepted":1200,"Rejected":3,"Hardware Errors":0,"Utility":20.0,"Best Share":123456,
        "Chip Temp Min":60,"Chip Temp Max":71})");
}

Json CgminerFamily::defaultDevDetails() {
    return Json::parse(R"([{"DEVDETAILS":0,"Name":"BTM","ID":0,"Driver":"bitmain","Kernel":"",
        "Model":"S19","Device Path":""}])");
}

// "none" gives an empty list and "avalon" or "quorrel" their own lists; any other string, "stock"
// or an unknown name, gets the stock list.
Json CgminerFamily::defaultStats(const QString& layout) {
    if (layout == QStringLiteral("none")) return Json::array();
    if (layout == QStringLiteral("avalon")) {
        return Json::parse(R"([{"STATS":0,"ID":"AV10","Elapsed":60,
            "MM ID0":"Ver[1126-xyz_2023] DNA[0201] Elapsed[60] MTmax[88 87 85] GHSavg[90123.45] Fan1[3000] Fan2[3100]"},
            {"STATS":1,"ID":"POOL0","Elapsed":60}])");
    }
    if (layout == QStringLiteral("quorrel")) {
        return Json::parse(R"([{"CGMiner":"4.11.1","CompileTime":"2024-03-01 QuorrelOS","Type":"Antminer S19"},
            {"STATS":0,"ID":"BC50","Elapsed":7200,"GHS av":95300.0,"temp_pcb1":"40-45","temp_pcb2":"47",
             "temp_pcb3":"44","temp_chip1":"61-63","temp_chip2":"60","temp_chip3":"62","fan1":4800,"fan2":4900,
             "chain_consumption1":1000,"chain_consumption2":1100,"chain_consumption3":1050}])");
    }
    return Json::parse(R"([{"BMMiner":"2.0.0","Miner":"uart_trans.1.3","CompileTime":"Mon Jan 1 2024",
        "Type":"Antminer S19j Pro"},
        {"STATS":0,"ID":"BC50","Elapsed":60,"GHS 5s":"13400.1","GHS av":13500.5,"fan_num":2,"fan1":0,"fan2":5400,
         "temp1":55,"temp2":61,"temp2_1":70,"temp2_2":72,"temp2_3":74,
         "chain_consumption1":1000,"chain_consumption2":1100}])");
}

}  // namespace device_simulator
