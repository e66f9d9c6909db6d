#include "toolkit_services/repositories/quorrel/quorrel_api_exception.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/repositories/base/http_client_exception.h"

namespace {

std::exception_ptr plainError(const QString& text) {
    return std::make_exception_ptr(std::runtime_error(text.toStdString()));
}

// The body as the client would hand it over: decoded JSON for a JSON reply, else text.
QString bodyText(const HttpResponse& response) {
    if (response.body.isEmpty()) return {};
    if (response.isJson()) {
        try {
            const auto json = response.json();
            if (json.is_string()) return QString::fromStdString(json.get<std::string>());
            return QString::fromStdString(json.dump());
        } catch (const std::exception&) {
        }
    }
    return response.text();
}

}  // namespace

QuorrelApiException::QuorrelApiException(QString message, std::exception_ptr innerError)
    : ApiException(std::move(message), std::move(innerError), true) {}

QuorrelApiException QuorrelApiException::fromResponse(const HttpResponse& response) {
    const QString prefix = (response.statusCode == 401 || response.statusCode == 403)
                               ? QStringLiteral("Unauthorized - ")
                               : QString();
    const QString body = bodyText(response);
    if (response.header("content-type") == "application/json") {
        try {
            const auto json = response.json();
            if (json.is_object()) {
                auto err = json.find("err");
                if (err != json.end() && !err->is_null()) {
                    const QString text = err->is_string() ? QString::fromStdString(err->get<std::string>())
                                                          : QString::fromStdString(err->dump());
                    return QuorrelApiException(prefix + text, plainError(body));
                }
            }
        } catch (const std::exception&) {
        }
    }
    const QString shown = body.isEmpty() ? QString::fromUtf8(response.statusMessage) : body;
    return QuorrelApiException(prefix + QStringLiteral("[%1]: ").arg(response.statusCode) + shown,
                               plainError(body));
}

QuorrelApiException QuorrelApiException::fromError(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const QuorrelApiException& e) {
        return e;
    } catch (const HttpClientException& e) {
        if (e.response()) return fromResponse(*e.response());
        const QString full = QStringLiteral("HttpClientException(%1): %2")
                                 .arg(QString::fromLatin1(HttpClientException::kindName(e.kind())), e.message());
        const QString message = e.message().isEmpty() ? full : e.message();
        return QuorrelApiException(message, plainError(full));
    } catch (...) {
    }
    return QuorrelApiException(QStringLiteral("Unknown error"), plainError(errorText(error)));
}
