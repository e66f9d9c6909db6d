/*
 * Asks for the API key to remove and accepts once it passes ApiKeyInput::validate(); the answer
 * reuses the add-key struct with an empty description.
 */
#include "toolkit/view/dialog/dialog_remove_api_key.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/view/component/secret_line_edit.h"
#include "toolkit/view/dialog/api_key_input.h"

RemoveApiKeyDialog::RemoveApiKeyDialog(int64_t minerCount, const QString& modelLine, QWidget* parent)
    : AppDialog(QStringLiteral("Remove Api Key for %1 miners\n%2").arg(minerCount).arg(modelLine),
                OutsideTap::closes, parent) {
    setObjectName(QStringLiteral("dialogRemoveApiKey"));
    _apiKey = new ApiKeyInput(_apiKeyError, this);
    contentLayout()->addWidget(_apiKey);

    connect(addButton(QStringLiteral("Cancel"), QStringLiteral("dialogCancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("OK"), QStringLiteral("dialogOk")), &QPushButton::clicked, this,
            &RemoveApiKeyDialog::submit);
    _apiKey->input()->setFocus();
}

// The key's error is set or cleared on every press; the dialog closes only when there is no error.
void RemoveApiKeyDialog::submit() {
    const QString key = _apiKey->text();
    const std::optional<QString> keyError = ApiKeyInput::validate(key);
    _apiKeyError.setError(keyError);
    if (keyError) return;
    // The description is left empty because this dialog has no description input.
    _answer = AddApiKey{key, QString()};
    accept();
}

QCoro::Task<std::optional<AddApiKey>> dialogRemoveApiKey(QWidget* parent, int64_t minerCount, QString modelLine) {
    return AppDialog::answerOf(new RemoveApiKeyDialog(minerCount, modelLine, parent));
}
