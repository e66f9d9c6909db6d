#pragma once

#include <QString>

#include <stdexcept>

// Opening the store failed. `reason` tells a lock held by another process
// from content that cannot be read and from other file-system failures;
// `path` names the file concerned.
class StoreOpenError : public std::runtime_error {
public:
    enum class Reason { locked, damaged, io };

    StoreOpenError(Reason reason, QString path, const QString& message);

    Reason reason() const { return _reason; }
    const QString& path() const { return _path; }
    // Where the error was raised.
    const QString& stackTrace() const { return _stackTrace; }

private:
    Reason _reason;
    QString _path;
    QString _stackTrace;
};
