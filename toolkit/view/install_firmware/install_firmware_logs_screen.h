#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

#include "toolkit/view/component/app_page.h"

class InstallFirmwareTask;
class QPlainTextEdit;

// The page "Install firmware logs": the log records an install task kept for
// its miners, as they were when the page opened, one line each:
// "[<address or step index>][<local time, ISO 8601 with a blank for the T>] <text>".
// The lines start ordered by time; "Order by date" and "Order by iteration"
// order them by time or by step index. Object names:
// "installFirmwareLogsScreen", "logsOrderByDate", "logsOrderByIteration",
// "installLogsText".
class InstallFirmwareLogsScreen : public AppPage {
    Q_OBJECT
public:
    struct Record {
        int index;
        QDateTime time;
        QString text;
    };

    explicit InstallFirmwareLogsScreen(std::shared_ptr<InstallFirmwareTask> task, QWidget* parent = nullptr);
    ~InstallFirmwareLogsScreen() override;

    // The copy the page shows, in the order shown.
    const std::vector<Record>& records() const { return _records; }
    QString formatRecord(const Record& record) const;

    void orderByDate();
    void orderByIteration();

private:
    void showLines();

    std::shared_ptr<InstallFirmwareTask> _task;
    std::vector<Record> _records;
    QPlainTextEdit* _text = nullptr;
};
