#pragma once

#include <QString>

// A template error of InsertionsPacker: plain text shown as the field's error
// (deliberately not an AppException, so it is not logged).
struct InsertionsPackerError {
    QString text;
};
