#pragma once

#include <any>
#include <functional>
#include <memory>

#include "toolkit_services/util/cancel_signal.h"

// What a function running on a worker receives. Everything here lives on the
// worker thread.
struct WorkerContext {
    // Sends one callback value to the main thread (progress, plug-in events).
    // Values arrive in the order sent and before the function's result.
    std::function<void(std::any)> callback;
    // Fires on the worker thread when the work is abandoned (timeout, pool
    // disposal): the function must abort its I/O and end soon.
    std::shared_ptr<CancelSignal> cancel;
};
