#pragma once

#include <QString>
#include <QStringList>

// The message of one log event.
struct AppLogMessage {
    QString message;
    QStringList tags;

    // Every tag in square brackets, concatenated: "[10.0.0.5][tasks]".
    QString tagString() const;
    // The tag string followed by the message.
    QString toString() const;

    bool operator==(const AppLogMessage&) const = default;
};
