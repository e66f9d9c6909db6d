#pragma once

#include <QCoroTask>
#include <QDialog>

#include <optional>

// Opens dialogs window-modally with open() (never exec(), which would block
// the event loop and the tests) and lets a coroutine await their answer.
// The dialog opens on its first control in reading order (FocusChain); when
// it closes, the keyboard goes back to the control that opened it, with or
// without a window manager (WindowFocus); the clicks of the burst that
// opened or closed it do nothing (ClickGuard).
//
//   QPointer self(this);
//   auto* dialog = new UnlockDialog(this);
//   const auto code = co_await DialogRunner::run(dialog);
//   if (!self || code != QDialog::Accepted) co_return;   // the page may be gone
class DialogRunner {
public:
    // Opens the dialog and completes with its result code when it finishes,
    // or with nothing when it is destroyed first. The dialog is deleted after
    // it finishes (later, so the caller may still read it when resumed).
    static QCoro::Task<std::optional<int>> run(QDialog* dialog);
};
