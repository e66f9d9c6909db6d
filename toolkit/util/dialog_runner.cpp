#include "toolkit/util/dialog_runner.h"

#include <QPointer>
#include <QTimer>

#include "toolkit/ui/click_guard.h"
#include "toolkit/ui/focus_chain.h"
#include "toolkit/ui/window_focus.h"
#include "toolkit_services/util/completer.h"

QCoro::Task<std::optional<int>> DialogRunner::run(QDialog* dialog) {
    Completer<std::optional<int>> answer;
    if (dialog == nullptr) co_return std::nullopt;
    FocusChain::keep(dialog);
    WindowFocus::opened(dialog);
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, dialog](int code) mutable {
        // Hidden by now: the keyboard goes back to the opener before the waiter goes on.
        WindowFocus::closed(dialog);
        if (QWidget* parent = dialog->parentWidget()) ClickGuard::arm(parent->window());
        dialog->deleteLater();
        answer.complete(code);
    });
    // Destroyed without an answer: resume from the event loop, not from inside the destructor.
    QObject::connect(dialog, &QObject::destroyed, [answer]() mutable {
        QTimer::singleShot(0, [answer]() mutable { answer.complete(std::nullopt); });
    });
    dialog->open();
    ClickGuard::arm(dialog);
    co_return co_await answer.future();
}
