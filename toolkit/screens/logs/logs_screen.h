#pragma once

#include <vector>

#include "toolkit/view/component/app_page.h"
#include "toolkit_services/services/logging_service/log_record.h"

class QTextBrowser;

// The page "Toolkit logs": the events of the logging service's memory buffer
// as they were when the page opened, oldest first, one row each (time, level,
// tags, then the message coloured by level). Later events appear when the
// page is opened again. Object names: "logsScreen", "logsList".
class LogsScreen : public AppPage {
    Q_OBJECT
public:
    explicit LogsScreen(QWidget* parent = nullptr);

    // The copy the page shows.
    const std::vector<LogRecord>& events() const { return _events; }
    // One row as rich text (exposed for tests).
    static QString rowHtml(const LogRecord& record);

private:
    std::vector<LogRecord> _events;
    QTextBrowser* _list;
};
