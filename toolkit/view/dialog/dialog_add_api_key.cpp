/*
 * Asks for an API key and a description, then checks both on OK. When both are valid it stores
 * them as the answer and accepts; dialogAddApiKey() hands that answer back through
 * AppDialog::answerOf().
 */
#include "toolkit/view/dialog/dialog_add_api_key.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/view/component/field_error_text.h"
#include "toolkit/view/component/secret_line_edit.h"
#include "toolkit/view/dialog/api_key_input.h"

// The second line of the title, the model line, becomes the dialog's accessible description rather
// than its name.
AddApiKeyDialog::AddApiKeyDialog(int64_t minerCount, const QString& modelLine, QWidget* parent)
    : AppDialog(QStringLiteral("Add Api Key for %1 miners\n%2").arg(minerCount).arg(modelLine), OutsideTap::closes,
                parent) {
    setObjectName(QStringLiteral("dialogAddApiKey"));
    auto* content = contentLayout();

    _apiKey = new ApiKeyInput(_apiKeyError, this);
    content->addWidget(_apiKey);

    auto* label = new QLabel(QStringLiteral("Description"), this);
    label->setFont(AppTheme::bodySmall());
    content->addWidget(label);
    _description = new QLineEdit(this);
    _description->setObjectName(QStringLiteral("descriptionInput"));
    label->setBuddy(_description);
    _description->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    connect(_description, &QLineEdit::textChanged, this, [this] { _descriptionError.cleanErr(); });
    content->addWidget(_description);
    auto* descriptionLine = new FieldErrorText(_descriptionError, this);
    descriptionLine->setObjectName(QStringLiteral("descriptionError"));
    content->addWidget(descriptionLine);

    // Cancel is added before OK, so OK ends up as the default button that Enter presses.
    connect(addButton(QStringLiteral("Cancel"), QStringLiteral("dialogCancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("OK"), QStringLiteral("dialogOk")), &QPushButton::clicked, this,
            &AddApiKeyDialog::submit);
    _apiKey->input()->setFocus();
}

// Both inputs are checked before returning, so both messages can show at the same time.
void AddApiKeyDialog::submit() {
    const QString key = _apiKey->text();
    const std::optional<QString> keyError = ApiKeyInput::validate(key);
    _apiKeyError.setError(keyError);

    // The description is trimmed, so one made only of spaces counts as empty; the key is used
    // untrimmed, as typed.
    const QString description = _description->text().trimmed();
    if (description.isEmpty()) {
        _descriptionError.setEmptyError();
    } else {
        _descriptionError.cleanErr();
    }

    if (keyError || description.isEmpty()) return;
    _answer = AddApiKey{key, description};
    accept();
}

// The dialog deletes itself after finishing, so its pointer is not kept here.
QCoro::Task<std::optional<AddApiKey>> dialogAddApiKey(QWidget* parent, int64_t minerCount, QString modelLine) {
    return AppDialog::answerOf(new AddApiKeyDialog(minerCount, modelLine, parent));
}
