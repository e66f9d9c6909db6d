#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The console of the command-line mode: standard output (written at once,
// no line-end translation), standard input when it is redirected from a file,
// and what the terminal offers. Tests may stand in for all of it.
class Console {
public:
    // Writes the text as UTF-8 and flushes.
    static void write(const QString& text);
    // The print channel: the text followed by "\n".
    static void print(const QString& text);

    // Whether standard input is redirected from a regular file (a pipe or a
    // terminal is not).
    static bool stdinIsFile();
    // All of standard input as bytes.
    static QByteArray readStdin();

    // The terminal width of standard output, or none when it is not a
    // terminal or the width cannot be read.
    static std::optional<int> columns();
    // Whether standard output takes ANSI colour codes.
    static bool supportsColors();

    struct Stand {
        std::function<void(const QByteArray&)> output;
        std::optional<QByteArray> stdinFile;  // none: standard input is not a file
        std::optional<int> columns;
        bool colors = false;
    };
    // Replaces the real console until reset with none.
    static void standInForTesting(std::optional<Stand> stand);
};
