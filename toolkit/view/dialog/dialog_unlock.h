#pragma once

#include <QCoroTask>

#include <optional>

#include "toolkit/view/dialog/app_dialog.h"
#include "toolkit/view/dialog/use_api_key_cubit.h"
#include "toolkit/view/structs/auth_data.h"
#include "toolkit_services/util/stream_subject.h"
#include "toolkit_services/util/stream_subscription.h"

class QCheckBox;
class QLabel;
class QPushButton;
class SecretLineEdit;

// Asks for the password, or, after "Use Api Key", for an API key, that the
// main window unlocks the miners with. There is no way back to password mode.
// Both inputs are masked with a reveal control. Opens in password mode with
// "Skip unlocked miners" ticked.
//
// Object names: "dialogUnlock"; "unlockPassword", "unlockUseApiKey",
// "unlockApiKeyNote", "unlockApiKey", "unlockSkipUnlocked", "unlockCancel",
// "unlockOk".
class UnlockDialog : public AppDialog {
    Q_OBJECT
public:
    explicit UnlockDialog(QWidget* parent);
    ~UnlockDialog() override;

    // Closes the dialog with the credential of the current mode.
    void submit();
    // Set by submit().
    const std::optional<AuthData>& answer() const { return _answer; }

private:
    void switchToApiKey();
    void showMode(bool useApiKey);

    UseApiKeyCubit _useApiKey;
    StreamSubject<bool> _skipUnlockedState{true};
    StreamSubscription _skipSubscription;
    SecretLineEdit* _password;
    QPushButton* _useApiKeyButton;
    QLabel* _apiKeyNote;
    SecretLineEdit* _apiKey;
    QCheckBox* _skipUnlocked;
    std::optional<AuthData> _answer;
};

// The operator's credential, or none on "Cancel" (or Escape). A tap beside
// it does not close it.
QCoro::Task<std::optional<AuthData>> dialogUnlock(QWidget* parent);
