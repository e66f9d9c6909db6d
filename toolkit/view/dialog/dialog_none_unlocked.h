#pragma once

#include <QCoroTask>
#include <QDialog>

// "No unlocked miners": tells the operator to unlock miners first; one button
// "OK" ("noneUnlockedOk") that closes it.
class NoneUnlockedDialog : public QDialog {
    Q_OBJECT
public:
    explicit NoneUnlockedDialog(QWidget* parent = nullptr);
};

// Opens the dialog over `parent` and completes once it is closed.
QCoro::Task<void> dialogNoneUnlocked(QWidget* parent);
