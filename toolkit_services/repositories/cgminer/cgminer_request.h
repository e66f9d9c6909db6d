#pragma once

#include <QByteArray>
#include <QString>

// One cgminer API command, sent as {"command":"<command>"}.
class CgminerRequest {
public:
    explicit CgminerRequest(QString command) : command(std::move(command)) {}

    static const CgminerRequest& summary();
    static const CgminerRequest& stats();
    static const CgminerRequest& devdetails();

    // The compact UTF-8 JSON text, with nothing before or after it.
    QByteArray toBytes() const;

    QString command;
};
