/*
 * Builds QuorrelApiException values from failed replies and other failures. fromResponse prefers
 * the device's JSON "err" text and otherwise defers to HttpApiError's status message; fromError
 * defers to HttpApiError entirely.
 */
#include "toolkit_services/repositories/quorrel/quorrel_api_exception.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/repositories/base/http_api_error.h"
#include "toolkit_services/util/bounded_json_parser.h"

namespace {

using nlohmann::ordered_json;

// The body of a JSON reply decoded, none when it does not decode.
std::optional<ordered_json> decodedBody(const HttpResponse& response) {
    // An empty body or a non-JSON content type gives none. A parse failure is swallowed, so a
    // broken JSON body falls back to plain text.
    if (response.body.isEmpty() || !response.isJson()) return std::nullopt;
    try {
        return BoundedJsonParser::parse(response.body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString jsonText(const ordered_json& json) {
    // A string is returned without quotes, so "bad pw" gives bad pw. Any other value is dumped
    // compactly, so {"a":1} stays {"a":1}.
    if (json.is_string()) return QString::fromStdString(json.get<std::string>());
    return QString::fromStdString(json.dump());
}

}  // namespace

QuorrelApiException::QuorrelApiException(QString message, std::exception_ptr innerError, Answer answer)
    : ApiException(std::move(message), std::move(innerError), true, answer) {}

QuorrelApiException QuorrelApiException::fromResponse(const HttpResponse& response) {
    // The body as the client would hand it over: decoded JSON for a JSON reply, else text.
    const std::optional<ordered_json> json = decodedBody(response);
    const QString body = ApiException::bodyExcerpt(json ? jsonText(*json) : response.text());
    // The header must equal "application/json" exactly, so a value with parameters takes the plain
    // status path even though its body was decoded.
    if (json && json->is_object() && response.header("content-type") == "application/json") {
        auto err = json->find("err");
        // A missing or null "err" falls through to the status message.
        if (err != json->end() && !err->is_null()) {
            return QuorrelApiException(
                HttpApiError::unauthorizedPrefix(response.statusCode) + ApiException::bodyExcerpt(jsonText(*err)),
                HttpApiError::plainError(body), ApiException::answerOfStatus(response.statusCode));
        }
    }
    return HttpApiError::statusError<QuorrelApiException>(response, body);
}

QuorrelApiException QuorrelApiException::fromError(const std::exception_ptr& error) {
    return HttpApiError::fromError<QuorrelApiException>(error);
}
