#pragma once

#include <QString>

#include <any>
#include <exception>
#include <optional>

// One message from a worker to the main thread. `address` is the task
// identifier, or the identifier + "::callback" for a callback value.
// A failure carries the error (and a stack trace text when one exists);
// otherwise `value` is the result or the callback value.
struct IsolateMessage {
    QString address;
    std::any value;
    std::exception_ptr error;
    std::optional<QString> stackTrace;

    bool isFailure() const { return static_cast<bool>(error); }
};
