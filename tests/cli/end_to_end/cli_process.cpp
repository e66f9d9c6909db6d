/*
 * Runs the command-line executable as a child process for end-to-end tests. It uses a private home
 * whose data, cache and config directories are passed through XDG variables. run picks a
 * pseudo-terminal for terminal input and QProcess otherwise. Public members choose the output
 * target, closed descriptors and an open-file limit, applied in the child before it starts. Both
 * paths return whether the child exited and its captured output.
 */
#include "tests/cli/end_to_end/cli_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "toolkit_services/models/settings/app_settings.h"

namespace {

// Two minutes for starting and for finishing a child.
constexpr int timeoutMs = 120000;

// Prepends "cli" unless it appears anywhere in the arguments.
QStringList withCli(const QStringList& arguments) {
    return arguments.contains("cli") ? arguments : QStringList{"cli"} + arguments;
}

}  // namespace

// Creates the directories that environment points XDG_DATA_HOME, XDG_CACHE_HOME and
// XDG_CONFIG_HOME at.
CliProcess::CliProcess() {
    for (const char* sub : {"data", "cache", "config"}) QDir(_home.path()).mkpath(QString::fromLatin1(sub));
}

QString CliProcess::writeFile(const QString& name, const QByteArray& bytes) const {
    QFile file(filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

QByteArray CliProcess::readFile(const QString& name) const {
    QFile file(filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Defaults with firmware restore off and shorter connection timeouts, written four-space indented
// under name.
QString CliProcess::writeQuickSettings(const QString& name) const {
    AppSettings settings = AppSettings::defaults();
    settings.unlock->restoreCvitekFirmware = false;
    settings.timeouts.detectConnection = 3.0;
    settings.timeouts.updateConnection = 5.0;
    writeFile(name, QByteArray::fromStdString(settings.toJson().dump(4)));
    return name;
}

// Starts from the current environment but sends XDG paths to the private home and sets TERM from
// the member. It drops QT_QPA_PLATFORM from the child's environment.
QProcessEnvironment CliProcess::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", _home.path() + "/data");
    env.insert("XDG_CACHE_HOME", _home.path() + "/cache");
    env.insert("XDG_CONFIG_HOME", _home.path() + "/config");
    env.insert("TERM", term);
    env.remove("QT_QPA_PLATFORM");
    return env;
}

CliProcess::Outcome CliProcess::run(const QStringList& arguments, Input input, const QByteArray& inputBytes) {
    if (input == Input::terminal) return runOnTerminal(arguments);
    return runWithProcess(arguments, input, inputBytes);
}

CliProcess::Outcome CliProcess::runWithProcess(const QStringList& arguments, Input input,
                                               const QByteArray& inputBytes) {
    QProcess process;
    process.setProgram(QStringLiteral(TOOLKIT_CLI_EXE));
    process.setArguments(withCli(arguments));
    process.setWorkingDirectory(dir());
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Holds the standard input and output files; the directory is removed when this call returns.
    QTemporaryDir inputDir;
    if (input == Input::nothing) process.setStandardInputFile(QProcess::nullDevice());
    if (input == Input::file) {
        const QString path = inputDir.filePath("stdin.txt");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(inputBytes);
        file.close();
        process.setStandardInputFile(path);
    }
    const QString outputPath = inputDir.filePath("stdout.txt");
    if (outputToFile) process.setStandardOutputFile(outputPath);
    // The modifier runs in the child after fork and before exec, once the standard channels are
    // already attached.
    if (outputToClosedPipe || !closedDescriptors.empty() || openFilesLimit) {
        // Runs in the child, after the channels above are in place.
        process.setChildProcessModifier([closedPipe = outputToClosedPipe, closed = closedDescriptors,
                                         limit = openFilesLimit] {
            int fds[2];
            // Standard output becomes the write end of a new pipe whose read end is closed, so the
            // child writes to a pipe with no reader.
            if (closedPipe && ::pipe(fds) == 0) {
                ::dup2(fds[1], STDOUT_FILENO);
                ::close(fds[0]);
                // Closing fds[1] when it already is standard output would close the new output.
                if (fds[1] != STDOUT_FILENO) ::close(fds[1]);
            }
            for (const int fd : closed) ::close(fd);
            if (limit) {
                // Sets both the soft and hard limits on open descriptors to the given count.
                const rlimit value{static_cast<rlim_t>(*limit), static_cast<rlim_t>(*limit)};
                ::setrlimit(RLIMIT_NOFILE, &value);
            }
        });
    }
    process.start();
    Outcome outcome;
    // On a failed start, finished stays false and the rest of the outcome keeps its defaults.
    if (!process.waitForStarted(timeoutMs)) return outcome;
    // Piped bytes are written only once the child is running. Closing the channel then gives it
    // end of input.
    if (input == Input::pipe) {
        process.write(inputBytes);
        process.closeWriteChannel();
    }
    outcome.finished = process.waitForFinished(timeoutMs);
    // After a timeout the child is killed, and its output so far is still collected below.
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    if (outputToFile) {
        QFile file(outputPath);
        if (file.open(QIODevice::ReadOnly)) outcome.output = file.readAll();
    } else {
        outcome.output = process.readAllStandardOutput();
    }
    // A crash or kill reports -1 instead of an exit code.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return outcome;
}

// Runs the child on a pseudo-terminal so it sees a real terminal of the given width. It reads the
// master side until the child closes it or the timeout passes.
CliProcess::Outcome CliProcess::runOnTerminal(const QStringList& arguments) {
    // The byte arrays own the strings that argv and envp point into, so they must outlive execve.
    std::vector<QByteArray> argStore{QByteArray(TOOLKIT_CLI_EXE)};
    for (const QString& a : withCli(arguments)) argStore.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore;
    for (const QString& entry : environment().toStringList()) envStore.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray workDir = QFile::encodeName(dir());

    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    struct termios raw {};
    // Raw mode stops the terminal from echoing or translating bytes, so output holds exactly what
    // the child wrote.
    cfmakeraw(&raw);

    Outcome outcome;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, &raw, &size);
    if (pid < 0) return outcome;
    // In the child, exit code 127 marks a failed chdir or exec.
    if (pid == 0) {
        if (::chdir(workDir.constData()) != 0) ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    QElapsedTimer timer;
    timer.start();
    char buffer[4096];
    for (;;) {
        struct pollfd fd {master, POLLIN, 0};
        // Waits at most 200 ms at a time, so the timeout check below runs even while the child is
        // silent.
        const int ready = ::poll(&fd, 1, 200);
        if (ready > 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                outcome.output.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;  // EOF or EIO: the child has closed the terminal
        }
        if (timer.elapsed() > timeoutMs) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    // A child ended by a signal, including the SIGKILL above, counts as not finished with exit
    // code -1.
    outcome.finished = WIFEXITED(status);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}
