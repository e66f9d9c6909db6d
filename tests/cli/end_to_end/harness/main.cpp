// Runs the command-line mode alone, for the end-to-end tests, until the
// program's own entry point stands.
#include <QCoreApplication>
#include <QStringList>

#include "cli/cli_commander.h"
#include "toolkit_services/util/detach.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    CliCommander commander(QStringLiteral("toolkit cli"));
    detach(commander.run(arguments), QStringLiteral("The command line"));
    return app.exec();
}
