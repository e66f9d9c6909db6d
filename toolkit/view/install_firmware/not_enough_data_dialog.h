#pragma once

#include <QCoroTask>

#include "toolkit/view/dialog/app_dialog.h"

// The install page's refusal: "Not enough data" with the list of what an
// install needs and one button "OK", its default. A dialog of the window's
// frame (AppDialog), so it keeps the keyboard as every dialog does: Escape
// closes it, also after a click beside it where no window manager keeps it
// in front. A tap beside it does not close it.
// Object names: "notEnoughDataDialog", its button "notEnoughDataOk", the
// frame's "dialogTitle" and "dialogContent".
class NotEnoughDataDialog : public AppDialog {
    Q_OBJECT
public:
    explicit NotEnoughDataDialog(QWidget* parent);

    static QString titleText();
    static QString messageText();
};

// Opens the dialog over `parent` and completes when it is closed.
QCoro::Task<void> dialogNotEnoughData(QWidget* parent);
