/*
 * Builds the program's base failure and writes its message once, at construction, to the
 * "exceptions" logger; toString returns the bare message.
 */
#include "toolkit_services/exceptions/app_exception.h"

#include "toolkit_services/services/logging_service/logging_service.h"

// _what can be converted from _message here because _message is declared before _what, so it is
// already initialised.
AppException::AppException(QString message, std::exception_ptr innerError, bool suppressLogging)
    : _message(std::move(message)), _innerError(std::move(innerError)), _what(_message.toStdString()) {
    // Workers have no logging; logging never fails the code that raises.
    try {
        if (!LoggingService::isMainThread()) return;
        auto* service = LoggingService::instance();
        if (!service) return;
        const auto logger = service->getOrCreateLogger(LoggerNamesEnum::exceptions);
        if (suppressLogging) {
            // suppressLogging keeps the entry but drops it to trace level instead of error.
            logger.t(_message, _innerError);
        } else {
            logger.e(_message, _innerError);
        }
    } catch (...) {
    }
}

QString AppException::toString() const { return _message; }
