/*
 * Builds the single authorisation header for a bearer token or an API key, using the token or key
 * as given.
 */
#include "toolkit_services/models/miners/base/auth_header.h"

AuthHeader AuthHeader::fromTokenString(const QString& token) {
    return AuthHeader{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
}

AuthHeader AuthHeader::apiKey(const QString& key) { return AuthHeader{{QStringLiteral("x-api-key"), key}}; }
