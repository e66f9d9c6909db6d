#include "toolkit_services/repositories/whats_miner/whats_miner_api_exception.h"

#include <stdexcept>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/repositories/base/http_client_exception.h"

namespace {

std::exception_ptr plainError(const QString& text) {
    return std::make_exception_ptr(std::runtime_error(text.toStdString()));
}

}  // namespace

WhatsMinerApiException::WhatsMinerApiException(QString message, std::exception_ptr innerError)
    : ApiException(std::move(message), std::move(innerError), true) {}

WhatsMinerApiException WhatsMinerApiException::fromResponse(const HttpResponse& response) {
    const QString prefix = (response.statusCode == 401 || response.statusCode == 403)
                               ? QStringLiteral("Unauthorized - ")
                               : QString();
    const QString body = response.text();
    const QString shown = body.isEmpty() ? QString::fromUtf8(response.statusMessage) : body;
    return WhatsMinerApiException(prefix + QStringLiteral("[%1]: ").arg(response.statusCode) + shown,
                                  plainError(body));
}

WhatsMinerApiException WhatsMinerApiException::fromError(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const WhatsMinerApiException& e) {
        return e;
    } catch (const HttpClientException& e) {
        if (e.response()) return fromResponse(*e.response());
        const QString full = QStringLiteral("HttpClientException(%1): %2")
                                 .arg(QString::fromLatin1(HttpClientException::kindName(e.kind())), e.message());
        const QString message = e.message().isEmpty() ? full : e.message();
        return WhatsMinerApiException(message, plainError(full));
    } catch (...) {
    }
    return WhatsMinerApiException(QStringLiteral("Unknown error"), plainError(errorText(error)));
}
