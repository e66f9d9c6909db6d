/*
 * Builds the plain inner errors and the message parts that HttpApiError's templates put into
 * device API exceptions.
 */
#include "toolkit_services/repositories/base/http_api_error.h"

#include <stdexcept>

std::exception_ptr HttpApiError::plainError(const QString& text) {
    return std::make_exception_ptr(std::runtime_error(text.toStdString()));
}

QString HttpApiError::unauthorizedPrefix(int statusCode) {
    // Only 401 and 403 get the prefix; every other status, 0 included, gives an empty string.
    return (statusCode == 401 || statusCode == 403) ? QStringLiteral("Unauthorized - ") : QString();
}

QString HttpApiError::transportText(const HttpClientException& e) {
    return QStringLiteral("HttpClientException(%1): %2")
        .arg(QString::fromLatin1(HttpClientException::kindName(e.kind())), e.message());
}
