/*
 * Shows the in-memory log records as a read-only HTML table, oldest first. The constructor copies
 * and sorts the records once, rowHtml turns each record into one table row, and the whole table is
 * set in a single setHtml call.
 */
#include "toolkit/screens/logs/logs_screen.h"

#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

#include "toolkit/app/app_theme.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/util/date_time_format.h"

namespace {

// Debug and finer levels get faded black, info black and warning orange; any other level falls to
// the default red.
QString messageColour(LogLevel level) {
    switch (level) {
        case LogLevel::all:
        case LogLevel::verbose:
        case LogLevel::trace:
        case LogLevel::debug:
            return QStringLiteral("rgba(0,0,0,0.45)");
        case LogLevel::info:
            return QStringLiteral("#000000");
        case LogLevel::warning:
            return QStringLiteral("#FB8C00");
        default:
            return QStringLiteral("#E53935");
    }
}

}  // namespace

QString LogsScreen::rowHtml(const LogRecord& record) {
    const QString grey = QStringLiteral("<span style=\"color:#9E9E9E\">%1</span>");
    // The prefix holds the local time, the level name in upper case and each tag in its own
    // brackets, for example "...[INFO][net]". Every text is HTML-escaped, so a "<" in a tag cannot
    // break the table.
    QString prefix = QStringLiteral("<span style=\"color:#607D8B\">%1</span>")
                         .arg(formatLocalDateTime(record.time, 'T').toHtmlEscaped());
    prefix += grey.arg(QStringLiteral("[")) + logLevelName(record.level).toUpper().toHtmlEscaped() +
              grey.arg(QStringLiteral("]"));
    for (const auto& tag : record.message.tags) {
        prefix += grey.arg(QStringLiteral("[")) +
                  QStringLiteral("<span style=\"color:#7CB342\">%1</span>").arg(tag.toHtmlEscaped()) +
                  grey.arg(QStringLiteral("]"));
    }
    // white-space:pre keeps the prefix on one line. The message is escaped before its newlines
    // become <br>, so the inserted breaks stay markup.
    return QStringLiteral("<tr><td style=\"white-space:pre; padding-right:8px\">%1</td>"
                          "<td style=\"color:%2\">%3</td></tr>")
        .arg(prefix, messageColour(record.level), record.message.message.toHtmlEscaped().replace(
                                                      QLatin1Char('\n'), QStringLiteral("<br>")));
}

LogsScreen::LogsScreen(QWidget* parent) : AppPage(QStringLiteral("Toolkit logs"), true, parent) {
    setObjectName(QStringLiteral("logsScreen"));
    // Without a logging service the screen shows an empty table.
    if (auto* logging = LoggingService::instance()) _events = logging->memoryEvents();
    // std::sort is not stable, so records with equal times may not keep their stored order.
    std::sort(_events.begin(), _events.end(),
              [](const LogRecord& a, const LogRecord& b) { return a.time < b.time; });

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    _list = new QTextBrowser;
    _list->setObjectName(QStringLiteral("logsList"));
    _list->setAccessibleName(QStringLiteral("Log records"));
    _list->setFont(AppTheme::monospace(12));
    _list->setFrameShape(QFrame::NoFrame);
    // Clicking a link in a record does not navigate the browser away from the table.
    _list->setOpenLinks(false);
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\" style=\"font-family:'DejaVu Sans Mono'\">");
    for (const auto& record : _events) html += rowHtml(record);
    html += QStringLiteral("</table>");
    _list->setHtml(html);
    layout->addWidget(_list);
    setBody(body);
}
