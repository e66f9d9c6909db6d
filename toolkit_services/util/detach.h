#pragma once

#include <QString>

#include <QCoroTask>

// Starts a coroutine and lets it run on its own. An error that escapes it is
// logged on the "exceptions" logger (main thread) or written as a warning
// (other threads), never lost silently.
void detach(QCoro::Task<void> task, QString what);
