/*
 * Builds the ProgressText strings. The progress line starts with "\r", so each redraw overwrites
 * the previous one, and the report first blanks that line. Colours are ANSI escape sequences added
 * only when style.colors is set. Otherwise every Colors field is an empty string, so the same
 * concatenation yields plain text.
 */
#include "cli/console_tools/progress_text.h"

#include <algorithm>
#include <cmath>

#include "toolkit_services/models/tasks/base/task_base.h"

namespace {

struct Colors {
    QString green, cyan, red, reset;
};

Colors colorsFor(bool on) {
    if (!on) return {};
    const QChar escape(27);
    return {escape + QStringLiteral("[32m"), escape + QStringLiteral("[36m"), escape + QStringLiteral("[31m"),
            escape + QStringLiteral("[0m")};
}

}  // namespace

QString ProgressText::line(const QString& taskName, int completed, int count, double fraction, const Style& style) {
    const Colors c = colorsFor(style.colors);
    // A NaN or infinite fraction is drawn as 0%.
    if (!std::isfinite(fraction)) fraction = 0.0;
    // name and counts are uncoloured copies used only to measure width, since escape codes take up
    // no columns.
    const QString name = QStringLiteral("Current task: ") + taskName;
    const QString label = QStringLiteral("Current task: ") + c.green + taskName + c.reset;
    const QString percent = QString::number(fraction * 100.0, 'f', 1);
    const QString counts = QStringLiteral("%1 / %2 [%3%]").arg(completed).arg(count).arg(percent);
    const QString coloredCounts = c.cyan + QStringLiteral("%1 / %2 [").arg(completed).arg(count) + c.green + percent +
                                  QStringLiteral("%") + c.cyan + QStringLiteral("]") + c.reset;
    if (!style.columns) return QStringLiteral("\r") + label + QStringLiteral(" ... ") + coloredCounts;

    // Example: 80 columns and task "Scan" give name "Current task: Scan" (18 characters) and
    // counts "3 / 8 [37.5%]" (13), so bar = 80 - 18 - 13 - 5 = 44. The 5 covers " [", "] " and one
    // column left free.
    const qsizetype bar = std::max<qsizetype>(0, *style.columns - name.size() - counts.size() - 5);
    // With fraction 0.375 and bar 44, filled = floor(16.5) = 16. The clamp keeps fractions below 0
    // or above 1 inside the bar.
    const qsizetype filled =
        std::clamp<qsizetype>(static_cast<qsizetype>(std::floor(static_cast<double>(bar) * fraction)), 0, bar);
    return QStringLiteral("\r") + label + QStringLiteral(" [") + QString(filled, QLatin1Char('=')) +
           QString(bar - filled, QLatin1Char(' ')) + QStringLiteral("] ") + coloredCounts;
}

QString ProgressText::report(const Report& report, const Style& style) {
    const Colors c = colorsFor(style.colors);
    QString out = QStringLiteral("\r");
    // Writes columns - 1 spaces over the old progress line. The max keeps a width of 0 from giving
    // a negative count.
    if (style.columns) out += QString(std::max(0, *style.columns - 1), QLatin1Char(' '));
    out += QStringLiteral("\r\nTask: ") + c.green + report.taskName + c.reset + QStringLiteral(" completed\r\n");
    out += QStringLiteral("Duration: ") + TaskBase::formatDuration(report.duration) + QStringLiteral("\r\n\r\n");
    out += QStringLiteral("Success: %1\r\n").arg(report.successes);
    out += QStringLiteral("Errors: %1\r\n").arg(report.errors);
    for (const auto& [label, text] : report.errorLines) {
        // Each error line is tab-indented and red when colours are on, in the order the report
        // lists them.
        out += c.red + QStringLiteral("\t") + label + QStringLiteral(": ") + text + c.reset + QStringLiteral("\r\n");
    }
    return out;
}
