#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace minerctl_test {

struct Outcome {
    int exitCode = -1;
    nlohmann::ordered_json json;
};

// Runs minerctl to its end; the simulator answers from its own thread.
inline Outcome minerctl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(MINERCTL_PATH), arguments);
    // A bound for a hang only: a sanitizer build starting on a loaded machine takes its time.
    EXPECT_TRUE(process.waitForFinished(180000)) << "minerctl did not end";
    Outcome out;
    out.exitCode = process.exitCode();
    const QByteArray stdoutText = process.readAllStandardOutput();
    // The tool is built with the sanitizers too; their reports go to stderr.
    const QByteArray stderrText = process.readAllStandardError();
    EXPECT_FALSE(stderrText.contains("Sanitizer") || stderrText.contains("runtime error:")) << stderrText.toStdString();
    EXPECT_EQ(stdoutText.count('\n'), 1) << stdoutText.toStdString();
    out.json = nlohmann::ordered_json::parse(stdoutText.toStdString(), nullptr, false);
    EXPECT_FALSE(out.json.is_discarded()) << stdoutText.toStdString();
    return out;
}

}  // namespace minerctl_test
