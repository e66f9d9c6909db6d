#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

// Strict reader of one JSON object of a device reply. A required key must be
// present, not null and of the stated type; an optional key may be missing or
// null, and when present must have the stated type. Every violation throws
// std::invalid_argument, so a reply is either read whole or rejected.
// "number" accepts integers and fractions; "int" accepts JSON integers only.
class JsonFieldReader {
public:
    // Throws when json is not an object.
    JsonFieldReader(const nlohmann::ordered_json& json, const char* recordName);

    double reqNumber(const char* key) const;
    std::optional<double> optNumber(const char* key) const;
    std::int64_t reqInt(const char* key) const;
    std::optional<std::int64_t> optInt(const char* key) const;
    QString reqString(const char* key) const;
    std::optional<QString> optString(const char* key) const;
    bool reqBool(const char* key) const;
    std::optional<bool> optBool(const char* key) const;
    QStringList reqStringList(const char* key) const;
    const nlohmann::ordered_json& reqObject(const char* key) const;
    // nullptr when missing or null.
    const nlohmann::ordered_json* optObject(const char* key) const;

    // Nested record read with T::fromJson.
    template <typename T>
    T req(const char* key) const {
        return nested<T>(key, reqObject(key));
    }
    template <typename T>
    std::optional<T> opt(const char* key) const {
        const auto* value = optObject(key);
        if (!value) return std::nullopt;
        return nested<T>(key, *value);
    }
    template <typename T>
    std::vector<T> reqList(const char* key) const {
        return list<T>(key, reqArray(key));
    }
    template <typename T>
    std::optional<std::vector<T>> optList(const char* key) const {
        const auto* value = optArray(key);
        if (!value) return std::nullopt;
        return list<T>(key, *value);
    }

    // A text decoded by exact label; an unknown label rejects the reply.
    template <typename E>
    E reqEnum(const char* key, const std::function<std::optional<E>(const QString&)>& parse) const {
        const QString text = reqString(key);
        auto value = parse(text);
        if (!value) failLabel(key, text);
        return *value;
    }
    template <typename E>
    std::optional<E> optEnum(const char* key,
                             const std::function<std::optional<E>(const QString&)>& parse) const {
        const auto text = optString(key);
        if (!text) return std::nullopt;
        auto value = parse(*text);
        if (!value) failLabel(key, *text);
        return value;
    }

    [[noreturn]] void fail(const char* key, const std::string& what) const;
    // The label is quoted in part only: it is device text of any length.
    [[noreturn]] void failLabel(const char* key, const QString& label) const;

    // Strict integer check of one JSON value (a JSON integer within int64).
    static std::optional<std::int64_t> asInt(const nlohmann::ordered_json& value);

private:
    const nlohmann::ordered_json* find(const char* key) const;  // nullptr when missing or null
    const nlohmann::ordered_json& require(const char* key) const;
    const nlohmann::ordered_json& reqArray(const char* key) const;
    const nlohmann::ordered_json* optArray(const char* key) const;

    template <typename T>
    T nested(const char* key, const nlohmann::ordered_json& value) const {
        try {
            return T::fromJson(value);
        } catch (const std::invalid_argument& e) {
            fail(key, std::string("is invalid: ") + e.what());
        } catch (const nlohmann::json::exception& e) {
            fail(key, std::string("is invalid: ") + e.what());
        }
    }
    template <typename T>
    std::vector<T> list(const char* key, const nlohmann::ordered_json& array) const {
        std::vector<T> out;
        out.reserve(array.size());
        for (const auto& item : array) out.push_back(nested<T>(key, item));
        return out;
    }

    const nlohmann::ordered_json& _json;
    const char* _recordName;
};
