#pragma once

#include <QDateTime>
#include <QString>

// One line that a plug-in call left for its miner: when it arrived and
// "[LEVEL] message".
struct PluginLogRecord {
    QDateTime time;
    QString text;

    bool operator==(const PluginLogRecord&) const = default;
};
