#pragma once

#include <QCoroTask>
#include <QDialog>

// The install page's refusal: "Not enough data" with the list of what an
// install needs and one button "OK". Object names: "notEnoughDataDialog",
// "notEnoughDataTitle", "notEnoughDataText", "notEnoughDataOk".
class NotEnoughDataDialog : public QDialog {
    Q_OBJECT
public:
    explicit NotEnoughDataDialog(QWidget* parent = nullptr);

    static QString titleText();
    static QString messageText();
};

// Opens the dialog over `parent` and completes when it is closed.
QCoro::Task<void> dialogNotEnoughData(QWidget* parent);
