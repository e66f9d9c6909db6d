/*
 * Builds and shows the modal refusal of a send-file timeout above the task timeout. The
 * constructor names the parts and wires OK to accept, content composes the text from both values,
 * and present runs the dialog as a coroutine over a context widget.
 */
#include "toolkit/screens/common/invalid_timeout_settings_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "toolkit/util/decimal_format.h"

InvalidTimeoutSettingsDialog::InvalidTimeoutSettingsDialog(double sendFileTimeout, double taskTimeout,
                                                           const QString& range, QWidget* parent)
    : AppDialog(QStringLiteral("Invalid timeout settings"), OutsideTap::ignored, parent) {
    setObjectName(QStringLiteral("invalidTimeoutDialog"));
    titleLabel()->setObjectName(QStringLiteral("invalidTimeoutTitle"));
    setContentText(content(sendFileTimeout, taskTimeout, range));
    contentLabel()->setObjectName(QStringLiteral("invalidTimeoutText"));
    connect(addButton(QStringLiteral("OK"), QStringLiteral("invalidTimeoutOk")), &QPushButton::clicked, this,
            &QDialog::accept);
}

QString InvalidTimeoutSettingsDialog::content(double sendFileTimeout, double taskTimeout, const QString& range) {
    // An empty range gives the plain line; a range "A" gives "  Send file timeout of range A: "
    // followed by the formatted value.
    const QString sendFile = range.isEmpty() ? QStringLiteral("  Send file timeout: ")
                                             : QStringLiteral("  Send file timeout of range ") + range +
                                                   QStringLiteral(": ");
    return QStringLiteral("Send file timeout could not be greater than task timeout:\n\nYour current settings is:\n") +
           sendFile + DecimalFormat::format(sendFileTimeout) + QStringLiteral("\n  Isolate task timeout: ") +
           DecimalFormat::format(taskTimeout);
}

QCoro::Task<void> InvalidTimeoutSettingsDialog::present(QWidget* context, double sendFileTimeout, double taskTimeout,
                                                        QString range) {
    // A null context shows nothing and completes at once.
    if (context == nullptr) co_return;
    // The dialog is parented to context, so it opens over that widget's window.
    auto* dialog = new InvalidTimeoutSettingsDialog(sendFileTimeout, taskTimeout, range, context);
    co_await dialog->run();
}
