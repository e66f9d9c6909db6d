/*
 * Holds the editable state of one miner type's unlock method as four subjects. The subjects are
 * seeded from an optional stored method, reloaded by setUnlockSettings and read back into a new
 * method by getUpdatedValue, and dispose closes all four.
 */
#include "toolkit/screens/common/edit_unlock_method_controller.h"

// Without a method the box starts unticked, the kind falls back to password and both texts start
// empty, so the view always has a value to show in each control.
EditUnlockMethodController::EditUnlockMethodController(const std::optional<UnlockMethod>& method)
    : enabledStream(method.has_value()),
      typeStream(method ? method->type : UnlockTypeEnum::password),
      loginController(method ? method->login.value_or(QString()) : QString()),
      passwordController(method ? method->password.value_or(QString()) : QString()) {}

void EditUnlockMethodController::setUnlockSettings(const std::optional<UnlockMethod>& method) {
    enabledStream.add(method.has_value());
    typeStream.add(method ? method->type : UnlockTypeEnum::password);
    loginController.add(method ? method->login.value_or(QString()) : QString());
    passwordController.add(method ? method->password.value_or(QString()) : QString());
}

std::optional<UnlockMethod> EditUnlockMethodController::getUpdatedValue() const {
    // Unticking only drops the method from the result; the kind and texts keep their values, so
    // ticking again brings them back into getUpdatedValue.
    if (!enabledStream.value()) return std::nullopt;
    UnlockMethod method;
    method.type = typeStream.value();
    method.password = passwordController.value();
    method.login = loginController.value();
    return method;
}

void EditUnlockMethodController::dispose() {
    enabledStream.close();
    typeStream.close();
    loginController.close();
    passwordController.close();
}
