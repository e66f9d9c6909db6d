#pragma once

#include <QCoroTask>
#include <QString>

#include "toolkit/view/dialog/app_dialog.h"

// The refusal of timeouts whose send-file timeout is above the task timeout:
// the title "Invalid timeout settings", both values and the button "OK",
// the only way to close it (neither Escape nor a tap beside it does). A
// range's own send-file timeout is shown with the range's text.
//
// Object names: "invalidTimeoutDialog", "invalidTimeoutTitle",
// "invalidTimeoutText", "invalidTimeoutOk".
class InvalidTimeoutSettingsDialog : public AppDialog {
    Q_OBJECT
public:
    InvalidTimeoutSettingsDialog(double sendFileTimeout, double taskTimeout, const QString& range = QString(),
                                 QWidget* parent = nullptr);

    // "Send file timeout could not be greater than task timeout:\n\nYour
    // current settings is:\n  Send file timeout: S\n  Isolate task timeout: T";
    // with a range: "  Send file timeout of range <range>: S".
    static QString content(double sendFileTimeout, double taskTimeout, const QString& range = QString());

    // Shows the dialog over the window of `context`; completes when "OK" closes it.
    static QCoro::Task<void> present(QWidget* context, double sendFileTimeout, double taskTimeout,
                                     QString range = QString());

    // Only "OK" closes it.
    void reject() override {}
};
