/*
 * Shows a window-modal notice with a single button that accepts it, and waits for it to close.
 */
#include "toolkit/view/dialog/dialog_message.h"

#include <QPushButton>

MessageDialog::MessageDialog(const QString& title, const QString& content, const QString& buttonText,
                             QWidget* parent)
    : AppDialog(title, OutsideTap::ignored, parent) {
    setContentText(content);
    connect(addButton(buttonText, QStringLiteral("dialogClose")), &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<void> dialogMessage(QWidget* parent, QString objectName, QString title, QString content,
                                QString buttonText) {
    auto* dialog = new MessageDialog(title, content, buttonText, parent);
    // The caller's object name is set after construction, because the constructor takes no name.
    dialog->setObjectName(objectName);
    co_await dialog->run();
}
