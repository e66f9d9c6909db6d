#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>

#include <QCoroTask>

#include <memory>

#include "cli/cli_commander.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/startup/app_startup.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit_services/util/detach.h"

namespace {

// The command-line run; the process ends when it does.
QCoro::Task<void> runCommandLine(std::shared_ptr<CliCommander> commander, QStringList arguments) {
    co_await commander->run(std::move(arguments));
    // A run that returns without ending the process still ends it.
    QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before the application object, which removes the arguments it knows.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const bool commandLineMode = arguments.contains(QStringLiteral("cli"));
    AppStartup::guardStandardStreams(commandLineMode);
    AppStartup::raiseOpenFilesLimit();

    AppStartup::setApplicationNames();
    std::unique_ptr<QCoreApplication> app;
    if (commandLineMode) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
    }

    // The store stays open, and its lock held, until the process ends.
    const std::shared_ptr<KeyValueStore> store = AppStartup::openStore(commandLineMode);
    if (!store) return 0;
    AppStartup::resolveBaseLoggingPath();

    if (commandLineMode) {
        auto commander = std::make_shared<CliCommander>(QStringLiteral("toolkit cli"));
        // Started from the event loop, so that the run can end it.
        QMetaObject::invokeMethod(
            app.get(),
            [commander, arguments] { detach(runCommandLine(commander, arguments), QStringLiteral("Command-line run")); },
            Qt::QueuedConnection);
        app->exec();
        return 0;
    }

    // Window mode.
    AppTheme::apply(*static_cast<QApplication*>(app.get()));
    QuorrelToolkitApp toolkit(std::make_shared<StateHolders>(store));
    toolkit.start();
    const std::unique_ptr<QWidget> window(toolkit.build());
    QuorrelToolkitApp::placeFirstTime(window.get());
    window->show();
    app->exec();
    // Every background job ends and the services go; then the window, the
    // holders and the store, and last the application object.
    toolkit.shutdown();
    return 0;
}
