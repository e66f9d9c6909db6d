/*
 * Converts values of a decoded cgminer answer into Qt and 64-bit integer types under strict
 * typing. Every key-based reader goes through find, which rejects a non-object record and treats a
 * missing key and a null value alike as absent. The require variants are built on the optional
 * ones and turn absence into an error. Further helpers truncate any JSON number to int64, parse
 * digit text, and convert between UTF-8 std::string and QString.
 */
#include "toolkit_services/dto/miner/cgminer/cgminer_json_reader.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// For key "Code" with expected "present", the message reads "Code" must be present, quotes
// included.
[[noreturn]] void fail(const std::string& key, const char* expected) {
    throw std::invalid_argument("\"" + key + "\" must be " + expected);
}

const CgminerJsonReader::Json* find(const CgminerJsonReader::Json& object, const std::string& key) {
    if (!object.is_object()) throw std::invalid_argument("cgminer record is not a JSON object");
    auto it = object.find(key);
    // Because null also returns nullptr, an optional field sent as null reads as none, and a
    // required one fails with "must be present".
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

const CgminerJsonReader::Json& CgminerJsonReader::object(const Json& value, const char* what) {
    if (!value.is_object()) throw std::invalid_argument(std::string(what) + " is not a JSON object");
    return value;
}

bool CgminerJsonReader::has(const Json& object, const std::string& key) {
    return find(object, key) != nullptr;
}

QString CgminerJsonReader::requireString(const Json& object, const std::string& key) {
    auto value = optionalString(object, key);
    if (!value) fail(key, "present");
    return *value;
}

std::optional<QString> CgminerJsonReader::optionalString(const Json& object, const std::string& key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) fail(key, "a text");
    return toQString(value->get_ref<const std::string&>());
}

int64_t CgminerJsonReader::requireInt(const Json& object, const std::string& key) {
    auto value = optionalInt(object, key);
    if (!value) fail(key, "present");
    return *value;
}

std::optional<int64_t> CgminerJsonReader::optionalInt(const Json& object, const std::string& key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    // is_number_integer is also true for unsigned values, so they are excluded here and
    // range-checked below: 9223372036854775807 passes and 9223372036854775808 is refused.
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<int64_t>();
    if (value->is_number_unsigned()) {
        const auto u = value->get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
        fail(key, "an integer within 64 bits");
    }
    // Floats, texts, booleans, lists and objects all end here; for example, 13500.0 fails with
    // "must be an integer".
    fail(key, "an integer");
}

std::optional<double> CgminerJsonReader::optionalDouble(const Json& object, const std::string& key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    // is_number_float is false for integer literals, so a value written as 13500 is refused even
    // though it would convert exactly.
    if (!value->is_number_float()) fail(key, "a floating-point number");
    return value->get<double>();
}

std::optional<int64_t> CgminerJsonReader::tryTruncatedNumber(const Json& value) {
    // Unsigned values are tested first because is_number_integer would also accept them, and the
    // signed read would not range-check them.
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        // Truncation goes toward zero: 3.9 gives 3 and -3.9 gives -3.
        const double d = std::trunc(value.get<double>());
        // 2^63 is exactly representable; anything at or above it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
        // The lower bound is inclusive, so -9223372036854775808.0 converts to the int64 minimum;
        // NaN and infinities were already turned away by the isfinite check.
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

int64_t CgminerJsonReader::truncatedNumber(const Json& value, const std::string& key) {
    // Non-numbers are rejected here with their own message, so a none from tryTruncatedNumber
    // below can only mean the value is out of range.
    if (!value.is_number()) fail(key, "a number");
    auto result = tryTruncatedNumber(value);
    if (!result) fail(key, "a number within 64 bits");
    return *result;
}

std::optional<int64_t> CgminerJsonReader::parseInteger(const QString& text) {
    const QString t = text.trimmed();
    // Text made only of spaces is empty after trimming and gives none.
    if (t.isEmpty()) return std::nullopt;
    int i = 0;
    if (t[0] == u'+' || t[0] == u'-') i = 1;
    // A lone "+" or "-" leaves no digits and gives none.
    if (i >= t.size()) return std::nullopt;
    // Only ASCII digits may follow the sign. " 12 " passes after trimming, but "1 2", "1.0" and
    // "1e3" give none.
    for (int j = i; j < t.size(); ++j) {
        if (t[j] < u'0' || t[j] > u'9') return std::nullopt;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    // A digit string too long for 64 bits, such as "99999999999999999999", makes toLongLong report
    // failure and gives none.
    if (!ok) return std::nullopt;
    return static_cast<int64_t>(v);
}

std::optional<double> CgminerJsonReader::parseDouble(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (QChar c : t) {
        const bool allowed = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' ||
                             c == u'E';
        if (!allowed) return std::nullopt;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString CgminerJsonReader::toQString(const std::string& utf8) {
    // The explicit length keeps any embedded NUL bytes instead of stopping at the first one.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string CgminerJsonReader::toStd(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
