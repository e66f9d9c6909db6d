#pragma once

#include "toolkit_services/exceptions/app_exception.h"

// A task step that was skipped on purpose; it counts as a failed step.
class TaskSkipException : public AppException {
public:
    explicit TaskSkipException(QString message) : AppException(std::move(message)) {}
};
