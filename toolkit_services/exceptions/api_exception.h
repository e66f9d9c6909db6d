#pragma once

#include "toolkit_services/exceptions/app_exception.h"

// Base of the device API failures; only its subclasses are raised.
class ApiException : public AppException {
public:
    ~ApiException() override = 0;

protected:
    explicit ApiException(QString message, std::exception_ptr innerError = nullptr,
                          bool suppressLogging = false)
        : AppException(std::move(message), std::move(innerError), suppressLogging) {}
    ApiException(const ApiException&) = default;
    ApiException(ApiException&&) noexcept = default;
};

inline ApiException::~ApiException() = default;
