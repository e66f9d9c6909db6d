/*
 * Asks for a password or, after the operator switches, an API key, along with a "Skip unlocked
 * miners" choice. showMode() hides the inputs of the mode not in use and retitles the dialog. The
 * checkbox and _skipUnlockedState mirror each other, and submit() reads the checkbox through that
 * state. submit() does not validate: it always accepts with only the credential of the current
 * mode.
 */
#include "toolkit/view/dialog/dialog_unlock.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/view/component/secret_line_edit.h"

namespace {

// showMode() switches between these two titles.
const QString kPasswordTitle = QStringLiteral("Unlock miners password");
const QString kApiKeyTitle = QStringLiteral("Paste api key");

}  // namespace

// The dialog starts in the password title; showMode() at the end of the constructor applies
// whatever mode _useApiKey already holds.
UnlockDialog::UnlockDialog(QWidget* parent) : AppDialog(kPasswordTitle, OutsideTap::ignored, parent) {
    setObjectName(QStringLiteral("dialogUnlock"));
    auto* content = contentLayout();

    _password = new SecretLineEdit(this);
    _password->setObjectName(QStringLiteral("unlockPassword"));
    _password->setPlaceholderText(QStringLiteral("Password"));
    _password->setAccessibleName(QStringLiteral("Password"));
    content->addWidget(_password);

    _useApiKeyButton = new QPushButton(QStringLiteral("Use Api Key"), this);
    _useApiKeyButton->setObjectName(QStringLiteral("unlockUseApiKey"));
    _useApiKeyButton->setFlat(true);
    QFont buttonFont = AppTheme::bodyMedium();
    buttonFont.setPixelSize(16);
    _useApiKeyButton->setFont(buttonFont);
    connect(_useApiKeyButton, &QPushButton::clicked, this, &UnlockDialog::switchToApiKey);
    content->addWidget(_useApiKeyButton, 0, Qt::AlignLeft);

    _apiKeyNote = new QLabel(QStringLiteral("Api key is 32 chars length string"), this);
    _apiKeyNote->setObjectName(QStringLiteral("unlockApiKeyNote"));
    _apiKeyNote->setFont(AppTheme::bodySmall());
    QPalette grey = _apiKeyNote->palette();
    grey.setColor(QPalette::WindowText, AppColors::of(AppColors::grey));
    _apiKeyNote->setPalette(grey);
    content->addWidget(_apiKeyNote);

    _apiKey = new SecretLineEdit(this);
    _apiKey->setObjectName(QStringLiteral("unlockApiKey"));
    _apiKey->setPlaceholderText(QStringLiteral("Api Key"));
    _apiKey->setAccessibleName(QStringLiteral("Api Key"));
    content->addWidget(_apiKey);

    _skipUnlocked = new QCheckBox(QStringLiteral("Skip unlocked miners"), this);
    _skipUnlocked->setObjectName(QStringLiteral("unlockSkipUnlocked"));
    // Ticks flow into the state, and the listener writes them back only when they differ from the
    // box, so the round trip stops after one step.
    connect(_skipUnlocked, &QCheckBox::toggled, this, [this](bool ticked) { _skipUnlockedState.add(ticked); });
    _skipSubscription = _skipUnlockedState.listen([this](bool ticked) {
        if (_skipUnlocked->isChecked() != ticked) _skipUnlocked->setChecked(ticked);
    });
    content->addWidget(_skipUnlocked);

    connect(addButton(QStringLiteral("Cancel"), QStringLiteral("unlockCancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("OK"), QStringLiteral("unlockOk")), &QPushButton::clicked, this,
            &UnlockDialog::submit);

    // Runs after every widget exists, because showMode() touches all four of them.
    showMode(_useApiKey.state());
}

// The subscription is cancelled before the state is closed, so the listener, which touches the
// checkbox, is detached first.
UnlockDialog::~UnlockDialog() {
    _skipSubscription.cancel();
    _skipUnlockedState.close();
}

void UnlockDialog::submit() {
    // Only the credential of the mode the operator left the dialog in: a
    // password typed before switching must not stand in for the key.
    const bool useApiKey = _useApiKey.state();
    // In API key mode the password is sent empty, and in password mode the key is sent empty.
    _answer = AuthData{useApiKey ? QString() : _password->text(), useApiKey ? _apiKey->text() : QString(),
                       _skipUnlockedState.value()};
    accept();
}

// This is the only mode change in this dialog; nothing here switches back to the password mode.
void UnlockDialog::switchToApiKey() {
    _useApiKey.set();
    showMode(_useApiKey.state());
}

// Focus moves to the input of the mode being shown.
void UnlockDialog::showMode(bool useApiKey) {
    setTitle(useApiKey ? kApiKeyTitle : kPasswordTitle);
    _password->setVisible(!useApiKey);
    _useApiKeyButton->setVisible(!useApiKey);
    _apiKeyNote->setVisible(useApiKey);
    _apiKey->setVisible(useApiKey);
    (useApiKey ? _apiKey : _password)->setFocus();
}

// Yields the credentials only when OK is pressed; Cancel, Escape or destruction give none.
QCoro::Task<std::optional<AuthData>> dialogUnlock(QWidget* parent) {
    return AppDialog::answerOf(new UnlockDialog(parent));
}
