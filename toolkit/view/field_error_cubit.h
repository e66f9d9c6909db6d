#pragma once

#include <QString>

#include <optional>

#include "toolkit/bloc/cubit.h"

// The error message shown under one input: none (no message) at the start.
// Each input has its own subclass, so that a form holds one holder per input
// and none is mixed up with another. Main thread only.
//
//   FieldErrPassNew1Cubit newError;
//   newError.setEmptyError();          // "Can not be empty"
//   newError.setError("New password is same as old");
//   newError.cleanErr();
//   auto* line = new FieldErrorText(newError);   // the red line under the input
class FieldErrorCubit : public Cubit<std::optional<QString>> {
public:
    FieldErrorCubit() : Cubit(std::nullopt) {}

    // The message shown now, or none.
    const std::optional<QString>& error() const { return state(); }
    bool hasError() const { return state().has_value(); }

    // Publishes none.
    void cleanErr() { publish(std::optional<QString>()); }
    // Publishes "Can not be empty".
    void setEmptyError() { publish(std::optional<QString>(emptyErrorText())); }
    // Publishes a message of the form's own, or none.
    void setError(std::optional<QString> message) { publish(std::move(message)); }

    static QString emptyErrorText() { return QStringLiteral("Can not be empty"); }
};
