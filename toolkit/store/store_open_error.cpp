/*
 * Builds the open error from its reason, path and message, capturing a stack trace at
 * construction.
 */
#include "toolkit/store/store_open_error.h"

#include "toolkit/startup/stack_trace.h"

StoreOpenError::StoreOpenError(Reason reason, QString path, const QString& message)
    : std::runtime_error(message.toStdString()),
      _reason(reason),
      _path(std::move(path)),
      _stackTrace(StackTrace::capture()) {}
