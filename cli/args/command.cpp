/*
 * Builds a command's one-line summary and its usage text from the description, the executable and
 * command names, and the parser's option list.
 */
#include "cli/args/command.h"

Command::Command(QString name, QString description) : _name(std::move(name)), _description(std::move(description)) {
    _parser.addFlag(QStringLiteral("help"), QStringLiteral("h"), QStringLiteral("Print this usage information."));
}

QString Command::summary() const { return _description.section(QLatin1Char('\n'), 0, 0); }

QString Command::usage() const {
    return QStringLiteral("%1\n\nUsage: %2 %3 [arguments]\n%4\n\nRun \"%2 help\" to see global options.")
        .arg(_description, _executableName, _name, _parser.usage());
}
