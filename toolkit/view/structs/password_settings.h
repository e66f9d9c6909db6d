#pragma once

#include <QString>

// The answer of the password dialog: the current and the new password, as typed.
struct PasswordChange {
    QString current;
    QString pw;

    bool operator==(const PasswordChange&) const = default;
};
