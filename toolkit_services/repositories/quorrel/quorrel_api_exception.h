#pragma once

#include <QString>

#include <exception>

#include "toolkit_services/exceptions/api_exception.h"
#include "toolkit_services/repositories/base/http_response.h"

// A failed request of the device HTTP API. Always logged at trace level only
// (and not at all when built on a worker). The message never holds request
// headers or bodies, so no token, key or password reaches it.
class QuorrelApiException : public ApiException {
public:
    QuorrelApiException(QString message, std::exception_ptr innerError = nullptr, Answer answer = Answer::other);

    // A reply with a status that is not a success:
    //  - "Unauthorized - " before the rest for 401 and 403;
    //  - with "content-type" exactly "application/json" and a JSON object body
    //    holding a non-null "err": that text;
    //  - otherwise "[" status "]: " and the body text (the reason phrase for an
    //    empty body). The inner error holds the body. A body longer than
    //    bodyExcerptLength characters is quoted up to there, then "...".
    static QuorrelApiException fromResponse(const HttpResponse& response);

    // Any failure of a request: a refused status as fromResponse; a transport
    // failure with the client's message; a QuorrelApiException unchanged;
    // anything else "Unknown error". The inner error holds the failure's text.
    // The answer follows the status, none for a transport failure.
    static QuorrelApiException fromError(const std::exception_ptr& error);
};
