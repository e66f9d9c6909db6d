/*
 * Builds the authorization value of an HTTP Digest request with qop auth and MD5, counting the
 * nonce counter up on each call.
 */
#include "toolkit_services/repositories/antminer/digest_authentication.h"

#include <QDateTime>
#include <QStringList>

#include <utility>

#include "toolkit_services/repositories/base/digest_auth.h"

DigestAuthentication::DigestAuthentication(QString username, QString password, QString realm, QString nonce)
    : username(std::move(username)), password(std::move(password)), realm(std::move(realm)), nonce(std::move(nonce)) {}

QString DigestAuthentication::authenticate(const QString& method, const QString& uri) {
    return authenticate(method, uri, QString::number(QDateTime::currentSecsSinceEpoch(), 16));
}

QString DigestAuthentication::authenticate(const QString& method, const QString& uri, const QString& cnonce) {
    // The counter starts at 1 or wraps back to it. A first call sends 00000001, the call after
    // 0x0FFFFFFF sends 10000000, and the call after that sends 00000001 again.
    if (!nc || *nc > 0x0FFFFFFF) nc = 0;
    nc = *nc + 1;
    const QString ncText = QStringLiteral("%1").arg(*nc, 8, 16, QLatin1Char('0'));
    const QString response = DigestAuth::response(username, realm, password, method, uri, nonce, ncText, cnonce);

    QStringList fields;
    auto quoted = [&fields](const char* name, const QString& value) {
        // Empty values are left out, so the opaque field is never written and an empty realm is
        // omitted.
        if (!value.isEmpty()) fields.append(QLatin1String(name) + QStringLiteral("=\"") + value + u'"');
    };
    quoted("username", username);
    quoted("realm", realm);
    quoted("nonce", nonce);
    quoted("uri", uri);
    quoted("cnonce", cnonce);
    // nc is the only field written without quotes.
    fields.append(QStringLiteral("nc=") + ncText);
    quoted("qop", QStringLiteral("auth"));
    quoted("algorithm", QStringLiteral("MD5"));
    quoted("response", response);
    quoted("opaque", QString());
    return QStringLiteral("Digest ") + fields.join(QStringLiteral(", "));
}
