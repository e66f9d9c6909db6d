/*
 * Builds the exception's state and maps each Kind to its enumerator's name as a static string, for
 * logs and messages.
 */
#include "toolkit_services/repositories/base/http_client_exception.h"

// _what keeps the UTF-8 bytes of the message inside the object, so what() can return a pointer
// that stays valid as long as the exception does; it is declared after _message, so _message is
// already set when _what is built from it.
HttpClientException::HttpClientException(Kind kind, QString message, std::optional<HttpResponse> response)
    : _kind(kind), _message(std::move(message)), _response(std::move(response)), _what(_message.toUtf8()) {}

const char* HttpClientException::kindName(Kind kind) {
    switch (kind) {
        case connectTimeout: return "connectTimeout";
        case sendTimeout: return "sendTimeout";
        case receiveTimeout: return "receiveTimeout";
        case connectionRefused: return "connectionRefused";
        case connectionClosed: return "connectionClosed";
        case tlsError: return "tlsError";
        case badResponse: return "badResponse";
        case cancelled: return "cancelled";
        case badStatus: return "badStatus";
        case other: return "other";
    }
    // Reached only for a value outside the enumerators, such as one cast from an int.
    return "other";
}
