#pragma once

#include <QCoroTask>

#include <cstdint>
#include <optional>

#include "toolkit/view/dialog/app_dialog.h"
#include "toolkit/view/field_error_cubit.h"
#include "toolkit/view/structs/password_settings.h"

class SecretLineEdit;

class FieldErrPassCurrCubit : public FieldErrorCubit {};
class FieldErrPassNew1Cubit : public FieldErrorCubit {};
class FieldErrPassNew2Cubit : public FieldErrorCubit {};

// Asks for the current password and a new one, twice. Every input is masked
// with a reveal control; each change clears its own error, and an error
// stays until then. Enter in "Repeat new password" submits.
//
// Object names: "dialogPasswordChange"; "currentPasswordInput",
// "currentPasswordError", "newPasswordInput", "newPasswordError",
// "repeatPasswordInput", "repeatPasswordError", "dialogCancel", "dialogOk".
class ChangePasswordAlertDialog : public AppDialog {
    Q_OBJECT
public:
    ChangePasswordAlertDialog(int64_t minerCount, const QString& modelLine, QWidget* parent);

    // Stops at the first failure and shows only its message; closes the
    // dialog when there is none. Texts are compared exactly.
    void submit();
    const std::optional<PasswordChange>& answer() const { return _answer; }

    const FieldErrPassCurrCubit& currentError() const { return _currentError; }
    const FieldErrPassNew1Cubit& newError() const { return _newError; }
    const FieldErrPassNew2Cubit& repeatError() const { return _repeatError; }

private:
    SecretLineEdit* addPasswordInput(const QString& label, const QString& name, FieldErrorCubit& error);

    FieldErrPassCurrCubit _currentError;
    FieldErrPassNew1Cubit _newError;
    FieldErrPassNew2Cubit _repeatError;
    SecretLineEdit* _current;
    SecretLineEdit* _new;
    SecretLineEdit* _repeat;
    std::optional<PasswordChange> _answer;
};

// The current and the new password, or none (Cancel, Escape or a tap beside
// the dialog).
QCoro::Task<std::optional<PasswordChange>> dialogPasswordChange(QWidget* parent, int64_t minerCount,
                                                                QString modelLine);
