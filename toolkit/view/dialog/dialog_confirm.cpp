/*
 * Shows a window-modal question with Cancel and OK and turns the result code into a yes or no.
 */
#include "toolkit/view/dialog/dialog_confirm.h"

#include <QPointer>
#include <QPushButton>

ConfirmDialog::ConfirmDialog(const QString& message, const QString& title, QWidget* parent)
    : AppDialog(title, OutsideTap::ignored, parent) {
    setObjectName(QStringLiteral("dialogConfirm"));
    setContentText(message);
    connect(addButton(QStringLiteral("Cancel"), QStringLiteral("dialogCancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("OK"), QStringLiteral("dialogOk")), &QPushButton::clicked, this,
            &QDialog::accept);
}

// A dialog destroyed before it finishes yields no code, which does not equal Accepted and so gives
// false.
QCoro::Task<bool> dialogConfirm(QWidget* parent, QString message, QString title) {
    auto* dialog = new ConfirmDialog(message, title, parent);
    const std::optional<int> code = co_await dialog->run();
    co_return code == QDialog::Accepted;
}
