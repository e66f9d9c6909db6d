#include "toolkit/util/dialog_runner.h"

#include <QTimer>

#include "toolkit_services/util/completer.h"

QCoro::Task<std::optional<int>> DialogRunner::run(QDialog* dialog) {
    Completer<std::optional<int>> answer;
    if (dialog == nullptr) co_return std::nullopt;
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, dialog](int code) mutable {
        dialog->deleteLater();
        answer.complete(code);
    });
    // Destroyed without an answer: resume from the event loop, not from inside the destructor.
    QObject::connect(dialog, &QObject::destroyed, [answer]() mutable {
        QTimer::singleShot(0, [answer]() mutable { answer.complete(std::nullopt); });
    });
    dialog->open();
    co_return co_await answer.future();
}
