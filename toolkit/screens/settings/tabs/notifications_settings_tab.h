#pragma once

#include <QCoroTask>
#include <QWidget>

#include <memory>

#include "toolkit/bloc/file_dialogs.h"
#include "toolkit/screens/settings/tabs/logging_settings_controller.h"
#include "toolkit/screens/settings/tabs/notifications_settings_tab_controller.h"

class QVBoxLayout;

// The tab "Notifications & Logging": "Notifications" with one "Display
// timeout" per notification type; "Logging" with the log folder and its
// "Change" button (a folder picker), the two level selectors and "Memory
// buffer limit".
//
// Object names: "notificationsTab", "displayTimeout_<type>" ("information"...),
// "logFilesPath", "changeLogFilesPath", "fileLoggingLevel",
// "memoryLoggingLevel", "memoryLogsLimit".
class NotificationsSettingsTab : public QWidget {
    Q_OBJECT
public:
    NotificationsSettingsTab(std::shared_ptr<NotificationsSettingsTabController> notifications,
                             std::shared_ptr<LoggingSettingsController> logging,
                             std::shared_ptr<FileDialogs> fileDialogs, QWidget* parent = nullptr);

private:
    void rebuildTimeouts(const NotificationsSettingsTabController::Inputs& inputs);
    QCoro::Task<void> pickLogFolder();

    std::shared_ptr<NotificationsSettingsTabController> _notifications;
    std::shared_ptr<LoggingSettingsController> _logging;
    std::shared_ptr<FileDialogs> _fileDialogs;
    QWidget* _timeouts = nullptr;
    QVBoxLayout* _timeoutsLayout = nullptr;
    QWidget* _timeoutsContent = nullptr;
};
