#pragma once

#include <QString>

#include <functional>

#include "toolkit_services/plugin_support/ffi_event.h"

// Where one plug-in call, on its own thread, sends what it reports: the
// plug-in's events and the bridge's debug lines. Either may be empty.
struct FfiCallSinks {
    std::function<void(const FfiEvent&)> event;
    std::function<void(const QString&)> debug;
};
