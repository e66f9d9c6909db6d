#pragma once

#include "toolkit_services/exceptions/app_exception.h"

// The device answered an unlock and refused its credentials ("Miner was not
// unlocked"): other credentials may still unlock it. Any other failure of an
// unlock means the device could not be asked.
class UnlockRefusedException : public AppException {
public:
    explicit UnlockRefusedException(std::exception_ptr innerError = nullptr, bool suppressLogging = false)
        : AppException(QStringLiteral("Miner was not unlocked"), std::move(innerError), suppressLogging) {}
};
