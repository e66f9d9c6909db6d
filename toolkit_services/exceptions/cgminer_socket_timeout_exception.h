#pragma once

#include "toolkit_services/exceptions/app_exception.h"

// A cgminer API exchange ran out of time ("Send timeout reached." or
// "Receive timeout reached.").
class CgminerSocketTimeoutException : public AppException {
public:
    explicit CgminerSocketTimeoutException(QString message) : AppException(std::move(message)) {}
};
