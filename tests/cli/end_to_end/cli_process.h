#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <vector>

// Runs the program's command line ("cli" first unless the arguments hold it) as a child process in a
// working directory of its own, with the per-user folders in a temporary
// place, and gives everything it wrote to standard output.
class CliProcess {
public:
    enum class Input {
        nothing,   // /dev/null
        file,      // a regular file holding `input`
        pipe,      // a pipe carrying `input`
        terminal,  // a pseudo-terminal, which is standard output too
    };

    struct Outcome {
        QByteArray output;
        int exitCode = -1;
        bool finished = false;
    };

    CliProcess();

    // The working directory.
    QString dir() const { return _work.path(); }
    // The per-user folders (data, cache, config) of the child.
    QString homeDir() const { return _home.path(); }
    QString filePath(const QString& name) const { return _work.filePath(name); }
    // Writes a file in the working directory; gives its path.
    QString writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;

    // Settings that keep the run short and off the plug-in: short timeouts,
    // no CVITEK restore. Written to "s.json"; gives the name.
    QString writeQuickSettings(const QString& name = QStringLiteral("s.json")) const;

    // Standard output goes to a regular file (for the inputs but terminal).
    bool outputToFile = false;
    // Standard output is a pipe whose reader has already gone (no output is kept).
    bool outputToClosedPipe = false;
    // Standard descriptors closed in the child before the program starts.
    std::vector<int> closedDescriptors;
    // The child's open-files limit, soft and hard, when set.
    std::optional<unsigned long> openFilesLimit;
    // The terminal's width, and TERM in the child, for Input::terminal.
    int columns = 80;
    QString term = QStringLiteral("xterm");

    Outcome run(const QStringList& arguments, Input input = Input::nothing, const QByteArray& inputBytes = {});

private:
    Outcome runWithProcess(const QStringList& arguments, Input input, const QByteArray& inputBytes);
    Outcome runOnTerminal(const QStringList& arguments);
    QProcessEnvironment environment() const;

    QTemporaryDir _work;
    QTemporaryDir _home;
};
