/*
 * Builds WhatsMinerApiException values; both factories defer to HttpApiError.
 */
#include "toolkit_services/repositories/whats_miner/whats_miner_api_exception.h"

#include "toolkit_services/repositories/base/http_api_error.h"

WhatsMinerApiException::WhatsMinerApiException(QString message, std::exception_ptr innerError, Answer answer)
    : ApiException(std::move(message), std::move(innerError), true, answer) {}

// The body is always shown as text, never decoded.
WhatsMinerApiException WhatsMinerApiException::fromResponse(const HttpResponse& response) {
    // Unlike the HTTP API client, the body is quoted as raw text, even when it is JSON.
    return HttpApiError::statusError<WhatsMinerApiException>(response, ApiException::bodyExcerpt(response.text()));
}

WhatsMinerApiException WhatsMinerApiException::fromError(const std::exception_ptr& error) {
    return HttpApiError::fromError<WhatsMinerApiException>(error);
}
