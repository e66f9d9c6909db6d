#include "toolkit/view/dialog/dialog_unlock.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/util/dialog_runner.h"

UnlockDialog::UnlockDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("unlockDialog"));
    setWindowTitle(QStringLiteral("Unlock miners password"));
    setModal(true);
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Unlock miners password"));
    title->setObjectName(QStringLiteral("unlockTitle"));
    title->setFont(AppTheme::titleMedium());
    layout->addWidget(title);

    _password = new QLineEdit;
    _password->setObjectName(QStringLiteral("unlockPassword"));
    _password->setPlaceholderText(QStringLiteral("Password"));
    _password->setEchoMode(QLineEdit::Password);
    _password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    layout->addWidget(_password);
    _useApiKey = new QPushButton(QStringLiteral("Use Api Key"));
    _useApiKey->setObjectName(QStringLiteral("unlockUseApiKey"));
    _useApiKey->setFlat(true);
    _useApiKey->setAutoDefault(false);
    QFont buttonFont = _useApiKey->font();
    buttonFont.setPixelSize(16);
    _useApiKey->setFont(buttonFont);
    layout->addWidget(_useApiKey, 0, Qt::AlignLeft);

    _apiKeyNote = new QLabel(QStringLiteral("Api key is 32 chars length string"));
    _apiKeyNote->setObjectName(QStringLiteral("unlockApiKeyNote"));
    _apiKeyNote->setFont(AppTheme::bodySmall());
    _apiKeyNote->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    _apiKeyNote->hide();
    layout->addWidget(_apiKeyNote);
    _apiKey = new QLineEdit;
    _apiKey->setObjectName(QStringLiteral("unlockApiKey"));
    _apiKey->setPlaceholderText(QStringLiteral("Api Key"));
    _apiKey->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    _apiKey->hide();
    layout->addWidget(_apiKey);

    _skipUnlocked = new QCheckBox(QStringLiteral("Skip unlocked miners"));
    _skipUnlocked->setObjectName(QStringLiteral("unlockSkipUnlocked"));
    _skipUnlocked->setChecked(true);
    layout->addWidget(_skipUnlocked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("unlockCancel"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("unlockOk"));
    ok->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(_useApiKey, &QPushButton::clicked, this, &UnlockDialog::useApiKey);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(_password, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(_apiKey, &QLineEdit::returnPressed, this, &QDialog::accept);
    _password->setFocus();
}

void UnlockDialog::useApiKey() {
    if (_apiKeyMode) return;
    _apiKeyMode = true;
    setWindowTitle(QStringLiteral("Paste api key"));
    findChild<QLabel*>(QStringLiteral("unlockTitle"))->setText(QStringLiteral("Paste api key"));
    _password->hide();
    _useApiKey->hide();
    _apiKeyNote->show();
    _apiKey->show();
    _apiKey->setFocus();
}

AuthData UnlockDialog::result() const {
    return AuthData{_password->text(), _apiKey->text(), _skipUnlocked->isChecked()};
}

QCoro::Task<std::optional<AuthData>> dialogUnlock(QWidget* parent) {
    auto* dialog = new UnlockDialog(parent);
    std::optional<AuthData> answer;
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &answer] { answer = dialog->result(); });
    co_await DialogRunner::run(dialog);
    co_return answer;
}
