#pragma once

#include <QString>

#include <exception>

#include "toolkit_services/exceptions/api_exception.h"
#include "toolkit_services/repositories/base/http_response.h"

// A failed request of the device's web interface. Logged at trace level only
// (not at all when built on a worker). The message never holds request
// headers or bodies, so no password, cookie or token reaches it.
class WhatsMinerApiException : public ApiException {
public:
    WhatsMinerApiException(QString message, std::exception_ptr innerError = nullptr, Answer answer = Answer::other);

    // "Unauthorized - " for 401 and 403, then "[" status "]: " and the body
    // text (the reason phrase for an empty body). The inner error holds the body.
    // A body longer than bodyExcerptLength characters is quoted up to there, then "...".
    static WhatsMinerApiException fromResponse(const HttpResponse& response);

    // A refused status as fromResponse; a transport failure with the client's
    // message; a WhatsMinerApiException unchanged; anything else "Unknown error".
    static WhatsMinerApiException fromError(const std::exception_ptr& error);
};
