#pragma once

#include <QString>

#include <utility>

// One HTTP header that authorises device requests. The value is a secret: never log it.
struct AuthHeader {
    std::pair<QString, QString> header;  // (name, value)

    // ("Authorization", "Bearer " + token)
    static AuthHeader fromTokenString(const QString& token);
    // ("x-api-key", key)
    static AuthHeader apiKey(const QString& key);

    bool operator==(const AuthHeader&) const = default;
};
