/*
 * Describes one injected fault. fromJson() parses and type-checks a rule, matches() decides
 * whether a request falls under it by role, method and path, and toJson() writes the rule back.
 * Kind names and enum values are translated through one shared table in both directions.
 */
#include "tools/device_simulator/fault_rule.h"

#include <stdexcept>

namespace device_simulator {

namespace {

struct KindName {
    FaultRule::Kind kind;
    const char* name;
};

// This one table backs both name lookups; a kind missing from it cannot be parsed and prints as
// "?".
constexpr KindName kKinds[] = {
    {FaultRule::refuse, "refuse"},
    {FaultRule::silent, "silent"},
    {FaultRule::delay, "delay"},
    {FaultRule::truncate, "truncate"},
    {FaultRule::malformed, "malformed"},
    {FaultRule::errorStatus, "error_status"},
    {FaultRule::closeWithoutReply, "close_without_reply"},
    {FaultRule::stallRead, "stall_read"},
    {FaultRule::interimFlood, "interim_flood"},
    {FaultRule::flood, "flood"},
    {FaultRule::closeDelimited, "close_delimited"},
    {FaultRule::rawReply, "raw_reply"},
    {FaultRule::reset, "reset"},
    {FaultRule::trickle, "trickle"},
    {FaultRule::redirect, "redirect"},
};

QByteArray text(const nlohmann::ordered_json& json, const char* key) {
    // Absent or null keys give an empty value; any other non-string throws an error that names the
    // key.
    if (!json.contains(key) || json[key].is_null()) return {};
    if (!json[key].is_string()) throw std::invalid_argument(std::string("fault: \"") + key + "\" must be a text");
    return QByteArray::fromStdString(json[key].get<std::string>());
}

}  // namespace

bool FaultRule::matches(const QString& r, const QByteArray& m, const QString& p) const {
    // A times of 0 disables the rule.
    if (times == 0) return false;
    // An empty role, method or path acts as a wildcard; method is compared without case, so "get"
    // matches "GET".
    if (!role.isEmpty() && role != r) return false;
    if (!method.isEmpty() && method.compare(m, Qt::CaseInsensitive) != 0) return false;
    if (path.isEmpty()) return true;
    if (path.endsWith(QLatin1Char('*'))) return p.startsWith(path.chopped(1));
    return p == path;
}

FaultRule::Kind FaultRule::kindFromName(const QString& name) {
    for (const auto& k : kKinds) {
        if (name == QLatin1String(k.name)) return k.kind;
    }
    throw std::invalid_argument("fault: unknown kind \"" + name.toStdString() + "\"");
}

const char* FaultRule::kindName(Kind kind) {
    for (const auto& k : kKinds) {
        if (k.kind == kind) return k.name;
    }
    return "?";
}

FaultRule FaultRule::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw std::invalid_argument("fault: must be an object");
    FaultRule rule;
    rule.kind = kindFromName(QString::fromUtf8(text(json, "kind")));
    rule.role = QString::fromUtf8(text(json, "role"));
    rule.method = text(json, "method");
    rule.path = QString::fromUtf8(text(json, "path"));
    // content_type is assigned only when the key exists, so otherwise its default stays; a null
    // value still sets it empty.
    if (json.contains("content_type")) rule.contentType = text(json, "content_type");
    rule.body = text(json, "body");
    rule.location = text(json, "location");
    // Reads an integer into a field of that field's own type, leaving the default when the key is
    // absent or null and throwing on any other non-integer.
    auto integer = [&](const char* key, auto& out) {
        if (!json.contains(key) || json[key].is_null()) return;
        if (!json[key].is_number_integer()) {
            throw std::invalid_argument(std::string("fault: \"") + key + "\" must be an integer");
        }
        out = json[key].get<std::decay_t<decltype(out)>>();
    };
    integer("delay_ms", rule.delayMs);
    integer("status", rule.status);
    integer("truncate_at", rule.truncateAt);
    integer("times", rule.times);
    return rule;
}

nlohmann::ordered_json FaultRule::toJson() const {
    // Every field is written, empty ones included.
    return {{"kind", kindName(kind)},
            {"role", role.toStdString()},
            {"method", method.toStdString()},
            {"path", path.toStdString()},
            {"delay_ms", delayMs},
            {"status", status},
            {"content_type", contentType.toStdString()},
            {"body", body.toStdString()},
            {"location", location.toStdString()},
            {"truncate_at", truncateAt},
            {"times", times}};
}

}  // namespace device_simulator
