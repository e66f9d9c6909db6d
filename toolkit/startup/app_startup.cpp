/*
 * Holds the start-up steps that run before and around the application object. These cover closed
 * standard descriptors, the open-files limit, the application names behind the per-user paths,
 * opening the process-wide key-value store, and choosing the log folder. Failures of the store and
 * of the log path are not thrown. They are written to standard error with a stack trace, and in
 * command-line mode a short line also goes to standard output.
 */
#include "toolkit/startup/app_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "toolkit/startup/stack_trace.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit/store/store_open_error.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/services/logging_service/logging_service.h"

namespace {

// Writes UTF-8 bytes and flushes at once, so the text is out even if the process ends right after.
void writeOut(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Picks the command-line line by reason. Damaged and io name the file. Locked, and any other
// value, fall through to the generic line about running instances.
QString commandLineText(const StoreOpenError& error) {
    switch (error.reason()) {
    case StoreOpenError::Reason::locked:
        break;
    case StoreOpenError::Reason::damaged:
        return QStringLiteral("\r\nCould not start app. The stored state file is damaged: %1\r\n").arg(error.path());
    case StoreOpenError::Reason::io:
        return QStringLiteral("\r\nCould not start app. Could not open the stored state file: %1\r\n").arg(error.path());
    }
    return QStringLiteral("\r\nCould not start app. Please check if there are no running instances.\r\n");
}

}  // namespace

void AppStartup::guardStandardStreams(bool commandLineMode) {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // Only descriptors that are actually closed, where fcntl fails with EBADF, are covered.
        // Open ones, or other errors, are left as they are.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, which is this one.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // If another number came back, that number is duplicated onto fd and the extra descriptor
        // is closed.
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    // Only command-line mode ignores SIGPIPE. The GUI keeps the default action.
    if (commandLineMode) std::signal(SIGPIPE, SIG_IGN);
}

unsigned long long AppStartup::raiseOpenFilesLimit() {
    rlimit limit{};
    // Returns 0 when the current limit cannot be read.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // Example: a soft limit of 256 with a hard limit of 10240 becomes 10240. If setrlimit
        // fails, the old soft limit is returned.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur;
}

void AppStartup::setApplicationNames() {
    QCoreApplication::setOrganizationName(QStringLiteral("Quorrel"));
    QCoreApplication::setApplicationName(QStringLiteral("toolkit"));
}

// Empty when the platform has no such location, which openStore treats as an io failure.
QString AppStartup::storeDirectory() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

std::shared_ptr<KeyValueStore> AppStartup::openStore(bool commandLineMode) {
    try {
        const QString directory = storeDirectory();
        if (directory.isEmpty()) {
            // This is caught just below. The io reason with an empty path makes the command-line
            // line end with no file name.
            throw StoreOpenError(StoreOpenError::Reason::io, QString(),
                                 QStringLiteral("No per-user application-support directory"));
        }
        std::shared_ptr<KeyValueStore> store = KeyValueStore::open(directory);
        // The store becomes the process-wide instance only when it opened. On failure the instance
        // is left as it was.
        KeyValueStore::setInstance(store);
        return store;
    } catch (const StoreOpenError& error) {
        writeOut(stderr, QStringLiteral("App start failed due:\n%1\n%2").arg(QString::fromStdString(error.what()),
                                                                              error.stackTrace()));
        if (commandLineMode) writeOut(stdout, commandLineText(error));
    } catch (...) {
        writeOut(stderr, QStringLiteral("App start failed due:\n%1\n%2")
                             .arg(errorText(std::current_exception()), StackTrace::capture()));
        if (commandLineMode) {
            writeOut(stdout, QStringLiteral("\r\nCould not start app. Please check if there are no running instances.\r\n"));
        }
    }
    // Both failure paths end here, after reporting.
    return nullptr;
}

void AppStartup::resolveBaseLoggingPath() {
    try {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Thrown only so that the catch-all below reports it the same way as any other failure.
        if (cache.isEmpty()) throw std::runtime_error("No per-user application cache directory");
        LoggingService::setBaseLoggingPath(QDir(cache).filePath(QStringLiteral("logs")));
    } catch (...) {
        writeOut(stderr, QStringLiteral("Could not using logs: %1\n%2")
                             .arg(errorText(std::current_exception()), StackTrace::capture()));
    }
}
