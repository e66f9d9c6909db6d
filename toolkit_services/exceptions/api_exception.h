#pragma once

#include "toolkit_services/exceptions/app_exception.h"

// Base of the device API failures; only its subclasses are raised.
class ApiException : public AppException {
public:
    ~ApiException() override = 0;

    // The most of a reply body that a message quotes: real error bodies are
    // short, a hostile one may be megabytes.
    static constexpr qsizetype bodyExcerptLength = 1024;
    // The body, cut after bodyExcerptLength characters with "..." added.
    static QString bodyExcerpt(const QString& body) {
        if (body.size() <= bodyExcerptLength) return body;
        qsizetype cut = bodyExcerptLength;
        if (body[cut].isLowSurrogate()) --cut;
        return body.left(cut) + QStringLiteral("...");
    }

protected:
    explicit ApiException(QString message, std::exception_ptr innerError = nullptr,
                          bool suppressLogging = false)
        : AppException(std::move(message), std::move(innerError), suppressLogging) {}
    ApiException(const ApiException&) = default;
    ApiException(ApiException&&) noexcept = default;
};

inline ApiException::~ApiException() = default;
