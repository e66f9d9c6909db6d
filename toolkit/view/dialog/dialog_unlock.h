#pragma once

#include <QCoroTask>
#include <QDialog>

#include <optional>

#include "toolkit/view/structs/auth_data.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The unlock dialog of the main window: a hidden password input (title
// "Unlock miners password") with a "Use Api Key" button that switches, for
// good, to an API-key input (title "Paste api key"); the box "Skip unlocked
// miners" (ticked at first); "Cancel" and "OK". Enter in an input submits.
// No validation. Object names: "unlockPassword", "unlockUseApiKey",
// "unlockApiKey", "unlockSkipUnlocked", "unlockCancel", "unlockOk".
class UnlockDialog : public QDialog {
    Q_OBJECT
public:
    explicit UnlockDialog(QWidget* parent = nullptr);

    bool apiKeyMode() const { return _apiKeyMode; }
    AuthData result() const;
    // Switches to API-key mode (there is no way back).
    void useApiKey();

private:
    bool _apiKeyMode = false;
    QLineEdit* _password;
    QPushButton* _useApiKey;
    QLabel* _apiKeyNote;
    QLineEdit* _apiKey;
    QCheckBox* _skipUnlocked;
};

// Opens the unlock dialog over `parent`; the answer, or none on "Cancel" or
// any other closing.
QCoro::Task<std::optional<AuthData>> dialogUnlock(QWidget* parent);
