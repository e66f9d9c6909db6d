/*
 * Asks for the current password and a new one twice, each through the same labelled, masked input
 * builder. submit() checks the three inputs in a fixed order and accepts with the pair only when
 * every check passes.
 */
#include "toolkit/view/dialog/dialog_password_change.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/view/component/field_error_text.h"
#include "toolkit/view/component/secret_line_edit.h"

ChangePasswordAlertDialog::ChangePasswordAlertDialog(int64_t minerCount, const QString& modelLine, QWidget* parent)
    : AppDialog(QStringLiteral("Change password for %1 miners\n%2").arg(minerCount).arg(modelLine),
                OutsideTap::closes, parent) {
    setObjectName(QStringLiteral("dialogPasswordChange"));
    // The order of these calls sets the order of the inputs in the content column.
    _current = addPasswordInput(QStringLiteral("Current password"), QStringLiteral("currentPassword"), _currentError);
    _new = addPasswordInput(QStringLiteral("New password"), QStringLiteral("newPassword"), _newError);
    _repeat = addPasswordInput(QStringLiteral("Repeat new password"), QStringLiteral("repeatPassword"), _repeatError);

    connect(addButton(QStringLiteral("Cancel"), QStringLiteral("dialogCancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("OK"), QStringLiteral("dialogOk")), &QPushButton::clicked, this,
            &ChangePasswordAlertDialog::submit);
    _current->setFocus();
}

// Adds a caption, an input named name + "Input" and an error line named name + "Error". The error
// holder is captured by reference in the change handler; every caller passes a member of this
// dialog, so it lives as long as the input.
SecretLineEdit* ChangePasswordAlertDialog::addPasswordInput(const QString& label, const QString& name,
                                                            FieldErrorCubit& error) {
    auto* content = contentLayout();
    auto* caption = new QLabel(label, this);
    caption->setFont(AppTheme::bodySmall());
    content->addWidget(caption);
    auto* input = new SecretLineEdit(this);
    input->setObjectName(name + QStringLiteral("Input"));
    caption->setBuddy(input);
    connect(input, &QLineEdit::textChanged, this, [&error] { error.cleanErr(); });
    content->addWidget(input);
    auto* line = new FieldErrorText(error, this);
    line->setObjectName(name + QStringLiteral("Error"));
    content->addWidget(line);
    return input;
}

// Each failing check sets one error and returns, so earlier messages on other inputs stay until
// their text changes. For example, "a", "b", "c" sets the mismatch error on the repeat input,
// while "a", "a", "a" passes the match check and then sets "same as old" on the new input.
void ChangePasswordAlertDialog::submit() {
    const QString current = _current->text();
    const QString next = _new->text();
    const QString repeated = _repeat->text();
    if (current.isEmpty()) return _currentError.setEmptyError();
    if (next.isEmpty()) return _newError.setEmptyError();
    if (repeated.isEmpty()) return _repeatError.setEmptyError();
    if (next != repeated) return _repeatError.setError(QStringLiteral("New passwords does not match"));
    if (current == next) return _newError.setError(QStringLiteral("New password is same as old"));
    // Stores the current password and the new one, both untrimmed.
    _answer = PasswordChange{current, next};
    accept();
}

QCoro::Task<std::optional<PasswordChange>> dialogPasswordChange(QWidget* parent, int64_t minerCount,
                                                                QString modelLine) {
    return AppDialog::answerOf(new ChangePasswordAlertDialog(minerCount, modelLine, parent));
}
