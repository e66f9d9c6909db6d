#pragma once

#include <QString>

// The answer of the unlock dialog: both texts as typed (empty or not) and
// whether already unlocked miners are skipped.
struct AuthData {
    QString password;
    QString apiKey;
    bool skipUnlocked = true;
};
