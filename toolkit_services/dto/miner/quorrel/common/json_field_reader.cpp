/*
 * Wraps one JSON object of a device reply and reads its fields by key with strict types, holding a
 * reference to the object and the record name used in every error message. Every lookup goes
 * through find, which treats null like a missing key. Each opt method checks presence with find
 * and then delegates to its req counterpart, so a present value gets exactly the same type check.
 * Failures funnel through fail, which throws std::invalid_argument as record: "key" what. Because
 * the reader keeps a reference, the JSON value must outlive it and any pointer or reference it
 * returns.
 */
#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

#include <limits>

#include "toolkit_services/util/bounded_json_parser.h"

using nlohmann::ordered_json;

// Checking the object type once here lets every later find call _json.find without testing the
// type again.
JsonFieldReader::JsonFieldReader(const ordered_json& json, const char* recordName)
    : _json(json), _recordName(recordName) {
    if (!json.is_object()) {
        throw std::invalid_argument(std::string(recordName) + ": not a JSON object");
    }
}

void JsonFieldReader::fail(const char* key, const std::string& what) const {
    throw std::invalid_argument(std::string(_recordName) + ": \"" + key + "\" " + what);
}

void JsonFieldReader::failLabel(const char* key, const QString& label) const {
    // The label is shortened by BoundedJsonParser::excerpt before it enters the message, and only
    // the excerpt is converted to std::string.
    fail(key, "has an unknown label \"" + BoundedJsonParser::excerpt(label).toStdString() + "\"");
}

std::optional<std::int64_t> JsonFieldReader::asInt(const ordered_json& value) {
    // Unsigned values are tested first because is_number_integer also accepts them;
    // 9223372036854775808 gives none instead of a wrapped negative number.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    // A fraction such as 5.0 is not a JSON integer, so it gives none and reqInt reports "is not an
    // integer".
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

const ordered_json* JsonFieldReader::find(const char* key) const {
    auto it = _json.find(key);
    if (it == _json.end() || it->is_null()) return nullptr;
    return &*it;
}

const ordered_json& JsonFieldReader::require(const char* key) const {
    const auto* value = find(key);
    if (!value) fail(key, "is missing");
    return *value;
}

double JsonFieldReader::reqNumber(const char* key) const {
    const auto& value = require(key);
    if (!value.is_number()) fail(key, "is not a number");
    // get<double> converts integers too, so 5 reads as 5.0. Integers beyond 2^53 may lose
    // precision in the conversion.
    return value.get<double>();
}

std::optional<double> JsonFieldReader::optNumber(const char* key) const {
    if (!find(key)) return std::nullopt;
    // Presence is checked twice, once here and again inside reqNumber, so that a present value
    // fails with the same messages as in the required case.
    return reqNumber(key);
}

std::int64_t JsonFieldReader::reqInt(const char* key) const {
    auto value = asInt(require(key));
    if (!value) fail(key, "is not an integer");
    return *value;
}

std::optional<std::int64_t> JsonFieldReader::optInt(const char* key) const {
    if (!find(key)) return std::nullopt;
    return reqInt(key);
}

QString JsonFieldReader::reqString(const char* key) const {
    const auto& value = require(key);
    if (!value.is_string()) fail(key, "is not a text");
    // fromStdString decodes the bytes as UTF-8.
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QString> JsonFieldReader::optString(const char* key) const {
    if (!find(key)) return std::nullopt;
    return reqString(key);
}

bool JsonFieldReader::reqBool(const char* key) const {
    const auto& value = require(key);
    if (!value.is_boolean()) fail(key, "is not a boolean");
    return value.get<bool>();
}

std::optional<bool> JsonFieldReader::optBool(const char* key) const {
    if (!find(key)) return std::nullopt;
    return reqBool(key);
}

QStringList JsonFieldReader::reqStringList(const char* key) const {
    QStringList out;
    // An empty list gives an empty QStringList. One non-text item rejects the whole list, and the
    // message names the key but not the index.
    for (const auto& item : reqArray(key)) {
        if (!item.is_string()) fail(key, "holds a value that is not a text");
        out.append(QString::fromStdString(item.get_ref<const std::string&>()));
    }
    return out;
}

const ordered_json& JsonFieldReader::reqObject(const char* key) const {
    const auto& value = require(key);
    // The returned reference points into _json, so it stays valid only as long as the wrapped JSON
    // does.
    if (!value.is_object()) fail(key, "is not an object");
    return value;
}

const ordered_json* JsonFieldReader::optObject(const char* key) const {
    if (!find(key)) return nullptr;
    // The returned pointer is the address of the element inside _json, not a copy.
    return &reqObject(key);
}

const ordered_json& JsonFieldReader::reqArray(const char* key) const {
    const auto& value = require(key);
    if (!value.is_array()) fail(key, "is not a list");
    return value;
}

const ordered_json* JsonFieldReader::optArray(const char* key) const {
    if (!find(key)) return nullptr;
    // A missing or null key gives nullptr; a present value that is not a list throws, through
    // reqArray, instead of being treated as absent.
    return &reqArray(key);
}
