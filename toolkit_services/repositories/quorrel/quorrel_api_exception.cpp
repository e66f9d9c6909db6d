#include "toolkit_services/repositories/quorrel/quorrel_api_exception.h"

#include <nlohmann/json.hpp>

#include "toolkit_services/repositories/base/http_api_error.h"

namespace {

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
    const QString body = bodyText(response);
    if (response.header("content-type") == "application/json") {
        try {
            const auto json = response.json();
            if (json.is_object()) {
                auto err = json.find("err");
                if (err != json.end() && !err->is_null()) {
                    const QString text = err->is_string() ? QString::fromStdString(err->get<std::string>())
                                                          : QString::fromStdString(err->dump());
                    return QuorrelApiException(HttpApiError::unauthorizedPrefix(response.statusCode) + text,
                                               HttpApiError::plainError(body));
                }
            }
        } catch (const std::exception&) {
        }
    }
    return HttpApiError::statusError<QuorrelApiException>(response, body);
}

QuorrelApiException QuorrelApiException::fromError(const std::exception_ptr& error) {
    return HttpApiError::fromError<QuorrelApiException>(error);
}
