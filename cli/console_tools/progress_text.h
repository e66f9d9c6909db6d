#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

// The texts of the console progress display: the progress line redrawn in
// place and the report of a task that has ended.
class ProgressText {
public:
    struct Style {
        std::optional<int> columns;  // none: not a terminal
        bool colors = false;
    };

    // "\r", the label, the bar (only with a width; never below 0 cells) and
    // the counts; no line end.
    static QString line(const QString& taskName, int completed, int count, double fraction, const Style& style);

    struct Report {
        QString taskName;
        std::chrono::microseconds duration{0};
        int successes = 0;
        int errors = 0;
        // (step label, error text), printed in this order.
        std::vector<std::pair<QString, QString>> errorLines;
    };
    // Blanks the progress line, then the name, duration, counts and error lines.
    static QString report(const Report& report, const Style& style);
};
