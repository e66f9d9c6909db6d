#pragma once

#include <QString>

#include <QCoroTask>

#include "toolkit/view/dialog/app_dialog.h"

class QWidget;

// A question with the buttons "Cancel" and "OK". Object names: the dialog
// "dialogConfirm", its buttons "dialogCancel" and "dialogOk".
class ConfirmDialog : public AppDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& message, const QString& title, QWidget* parent);
};

// True on "OK"; false on "Cancel" and on any other closing (Escape, the
// parent going away). A tap beside it does not close it.
QCoro::Task<bool> dialogConfirm(QWidget* parent, QString message, QString title);
