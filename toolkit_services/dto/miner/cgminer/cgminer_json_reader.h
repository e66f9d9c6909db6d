#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Strictly typed access to the values of a decoded cgminer answer. Every
// failure throws std::invalid_argument naming the key.
class CgminerJsonReader {
public:
    using Json = nlohmann::ordered_json;

    // The object itself; throws when the value is not a JSON object.
    static const Json& object(const Json& value, const char* what);

    // True when the key is present with a value other than null.
    static bool has(const Json& object, const std::string& key);

    static QString requireString(const Json& object, const std::string& key);
    static std::optional<QString> optionalString(const Json& object, const std::string& key);

    // Integers must be JSON integers (13500.0 is refused).
    static int64_t requireInt(const Json& object, const std::string& key);
    static std::optional<int64_t> optionalInt(const Json& object, const std::string& key);

    // Floating-point values must be JSON floating-point numbers (13500 is refused).
    static std::optional<double> optionalDouble(const Json& object, const std::string& key);

    // Any JSON number truncated toward zero; throws when it does not fit.
    static int64_t truncatedNumber(const Json& value, const std::string& key);
    // The same, none when the value is not a number or does not fit.
    static std::optional<int64_t> tryTruncatedNumber(const Json& value);

    // A decimal integer with an optional sign, surrounding spaces allowed.
    static std::optional<int64_t> parseInteger(const QString& text);
    // A finite decimal floating-point number, surrounding spaces allowed.
    static std::optional<double> parseDouble(const QString& text);

    static QString toQString(const std::string& utf8);
    static std::string toStd(const QString& text);
};
