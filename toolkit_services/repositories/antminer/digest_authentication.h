#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The Digest credentials of one request: the login, the server's realm and
// nonce, and the request counter. The password is a secret: it only enters
// the hash and is never written anywhere.
class DigestAuthentication {
public:
    DigestAuthentication(QString username, QString password, QString realm, QString nonce);

    QString username;
    QString password;
    QString realm;
    QString nonce;
    // The last nc sent; none before the first value.
    std::optional<std::int64_t> nc;

    // The "authorization" value for the request (method "get" or "post"):
    // counts nc up (wrapping above 0x0FFFFFFF) and uses the current time in
    // seconds, in lower-case hex, as cnonce.
    QString authenticate(const QString& method, const QString& uri);
    // The same with the given cnonce.
    QString authenticate(const QString& method, const QString& uri, const QString& cnonce);
};
