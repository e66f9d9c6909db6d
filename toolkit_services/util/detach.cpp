/*
 * Runs a coroutine unattended by wrapping it in another that awaits it and reports whatever it
 * throws, together with the task's description.
 */
#include "toolkit_services/util/detach.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <exception>

#include "toolkit_services/services/logging_service/app_logger.h"
#include "toolkit_services/exceptions/error_text.h"

namespace {

void reportEscaped(const QString& what, std::exception_ptr error) {
    const QString text = QStringLiteral("%1 failed: %2").arg(what, errorText(error));
    const auto* app = QCoreApplication::instance();
    // The application logger is used only on the application's main thread; with no application
    // object or on any other thread the text goes to qWarning.
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        AppLogger(LoggerNamesEnum::exceptions).e(text, error);
    } else {
        qWarning("%s", qPrintable(text));
    }
}

QCoro::Task<void> guarded(QCoro::Task<void> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportEscaped(what, std::current_exception());
    }
}

}  // namespace

void detach(QCoro::Task<void> task, QString what) {
    // Calling guarded starts it; the returned task is dropped without being awaited.
    auto running = guarded(std::move(task), std::move(what));
    Q_UNUSED(running);
}
