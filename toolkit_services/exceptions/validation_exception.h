#pragma once

#include "toolkit_services/exceptions/app_exception.h"

// Invalid input (range and address texts).
class ValidationException : public AppException {
public:
    explicit ValidationException(QString message) : AppException(std::move(message)) {}
};
