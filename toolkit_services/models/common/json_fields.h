/*
 * Writes optional values as JSON null when absent and reads typed optional fields of a record,
 * throwing std::invalid_argument naming the key on a wrong type. requireObject checks the record
 * itself; every optional reader goes through valueOf, so each treats a missing key and an explicit
 * null alike.
 */
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// Small readers for the JSON forms of the program's records. Each throws
// std::invalid_argument with a text that names the key.
namespace json_fields {

using Json = nlohmann::ordered_json;

inline QString toQString(const std::string& s) { return QString::fromStdString(s); }

inline Json fromOptionalString(const std::optional<QString>& s) {
    // Converted to UTF-8; none becomes null rather than dropping the key.
    return s ? Json(s->toStdString()) : Json(nullptr);
}

inline Json fromOptionalDouble(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

inline Json fromOptionalBool(const std::optional<bool>& v) { return v ? Json(*v) : Json(nullptr); }

// Marked noreturn, so code after a failed check can rely on the condition it tested.
[[noreturn]] inline void fail(const std::string& what) { throw std::invalid_argument(what); }

inline void requireObject(const Json& json, const char* record) {
    if (!json.is_object()) fail(std::string(record) + ": expected a JSON object");
}

// The value at key, or nullptr when the key is absent or null.
inline const Json* valueOf(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return nullptr;
    return &*it;
}

inline std::optional<double> optionalDouble(const Json& json, const char* key) {
    const Json* v = valueOf(json, key);
    if (!v) return std::nullopt;
    // Any number, integer or floating, is accepted and converted to double.
    if (!v->is_number()) fail(std::string("\"") + key + "\": expected a number");
    return v->get<double>();
}

inline std::optional<int64_t> optionalInt(const Json& json, const char* key) {
    const Json* v = valueOf(json, key);
    if (!v) return std::nullopt;
    // Unsigned JSON integers are checked first because values above INT64_MAX would not fit: 2^63
    // throws, 5 returns 5.
    if (v->is_number_unsigned()) {
        const auto u = v->get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) fail(std::string("\"") + key + "\": integer out of range");
        return static_cast<int64_t>(u);
    }
    // A floating value such as 1.5 is rejected rather than truncated.
    if (!v->is_number_integer()) fail(std::string("\"") + key + "\": expected an integer");
    return v->get<int64_t>();
}

inline std::optional<bool> optionalBool(const Json& json, const char* key) {
    const Json* v = valueOf(json, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) fail(std::string("\"") + key + "\": expected a boolean");
    return v->get<bool>();
}

inline std::optional<QString> optionalString(const Json& json, const char* key) {
    const Json* v = valueOf(json, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(std::string("\"") + key + "\": expected a string");
    return toQString(v->get<std::string>());
}

inline const Json* optionalObject(const Json& json, const char* key) {
    const Json* v = valueOf(json, key);
    // Returns a pointer into json, valid only while json lives unmodified.
    if (v && !v->is_object()) fail(std::string("\"") + key + "\": expected a JSON object");
    return v;
}

}  // namespace json_fields
