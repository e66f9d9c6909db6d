#pragma once

#include <QString>

#include <QCoroTask>

#include "toolkit/view/dialog/app_dialog.h"

class QWidget;

// A notice with one button that closes it. Object names: the dialog's own
// (given), its button "dialogClose".
class MessageDialog : public AppDialog {
    Q_OBJECT
public:
    MessageDialog(const QString& title, const QString& content, const QString& buttonText, QWidget* parent);
};

// Shows the notice and completes once it is closed (by its button, Escape or
// the parent going away). A tap beside it does not close it.
QCoro::Task<void> dialogMessage(QWidget* parent, QString objectName, QString title, QString content,
                                QString buttonText);
