#pragma once

#include <QString>

// The answer of the unlock dialog: the credential of the mode it was left in
// (the other text is empty) and whether unlocked miners are skipped.
struct AuthData {
    QString password;
    QString apiKey;
    bool skipUnlocked = true;

    bool operator==(const AuthData&) const = default;
};
