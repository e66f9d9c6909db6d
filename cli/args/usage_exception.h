#pragma once

#include <QString>

#include <stdexcept>

// A fault in the command line (unknown command or option, a value that is not
// allowed, a missing value). The text is the message, a blank line and the
// usage of the command concerned.
class UsageException : public std::runtime_error {
public:
    UsageException(const QString& message, const QString& usage)
        : std::runtime_error((message + QStringLiteral("\n\n") + usage).toStdString()),
          _message(message),
          _usage(usage) {}

    const QString& message() const { return _message; }
    const QString& usage() const { return _usage; }

private:
    QString _message;
    QString _usage;
};
