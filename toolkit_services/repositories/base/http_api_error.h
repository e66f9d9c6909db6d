#pragma once

#include <QString>

#include <exception>

#include "toolkit_services/exceptions/api_exception.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/repositories/base/http_client_exception.h"
#include "toolkit_services/repositories/base/http_response.h"

// The message rules the device HTTP API exceptions share. `Error` is built
// from a message and an inner error and has a static `fromResponse`.
class HttpApiError {
public:
    // A plain error holding the text, to serve as an inner error.
    static std::exception_ptr plainError(const QString& text);

    // "Unauthorized - " for 401 and 403, else empty.
    static QString unauthorizedPrefix(int statusCode);

    // The prefix, "[" status "]: " and the body (the reason phrase for an
    // empty body); the inner error holds the body, the answer follows the status.
    template <typename Error>
    static Error statusError(const HttpResponse& response, const QString& body) {
        const QString shown = body.isEmpty() ? QString::fromUtf8(response.statusMessage) : body;
        return Error(unauthorizedPrefix(response.statusCode) + QStringLiteral("[%1]: ").arg(response.statusCode) + shown,
                     plainError(body), ApiException::answerOfStatus(response.statusCode));
    }

    // Any failure of a request: a refused status as Error::fromResponse; a
    // transport failure with the client's message (the full text when it has
    // none); an Error unchanged; anything else "Unknown error". The inner
    // error holds the failure's text. A transport failure is no answer, but
    // for a reply that is not valid HTTP.
    template <typename Error>
    static Error fromError(const std::exception_ptr& error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const Error& e) {
            return e;
        } catch (const HttpClientException& e) {
            if (e.response()) return Error::fromResponse(*e.response());
            const QString full = transportText(e);
            const auto answer = e.kind() == HttpClientException::badResponse ? ApiException::Answer::other
                                                                             : ApiException::Answer::none;
            return Error(e.message().isEmpty() ? full : e.message(), plainError(full), answer);
        } catch (...) {
        }
        return Error(QStringLiteral("Unknown error"), plainError(errorText(error)));
    }

private:
    // "HttpClientException(<kind>): <message>".
    static QString transportText(const HttpClientException& e);
};
