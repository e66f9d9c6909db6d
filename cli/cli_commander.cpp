#include "cli/cli_commander.h"

#include <QCoreApplication>

#include <cstdio>

QCoro::Task<void> CliCommander::run(QStringList arguments) {
    Q_UNUSED(arguments);
    std::fputs("The command-line mode is not built yet.\r\n", stdout);
    std::fflush(stdout);
    QCoreApplication::exit(0);
    co_return;
}
