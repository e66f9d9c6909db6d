/*
 * Builds the tab that edits the per-type notification display timeouts and the logging options,
 * binding each widget to a controller stream. The constructor places two groups in a
 * SettingsGroups container. The notifications group keeps an empty _timeouts holder that
 * rebuildTimeouts refills from every map the notifications controller publishes. The Change button
 * runs pickLogFolder, which pushes the chosen folder into the same path stream that the folder
 * label follows.
 */
#include "toolkit/screens/settings/tabs/notifications_settings_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/screens/common/app_text_field.h"
#include "toolkit/screens/common/subject_binding.h"
#include "toolkit/screens/settings/tabs/log_level_selector.h"
#include "toolkit/screens/settings/tabs/settings_groups.h"
#include "toolkit/screens/settings/tabs/settings_text.h"
#include "toolkit_services/util/detach.h"

NotificationsSettingsTab::NotificationsSettingsTab(std::shared_ptr<NotificationsSettingsTabController> notifications,
                                                   std::shared_ptr<LoggingSettingsController> logging,
                                                   std::shared_ptr<FileDialogs> fileDialogs, QWidget* parent)
    : QWidget(parent),
      _notifications(std::move(notifications)),
      _logging(std::move(logging)),
      _fileDialogs(std::move(fileDialogs)) {
    setObjectName(QStringLiteral("notificationsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* groups = new SettingsGroups(this);

    auto* notificationsGroup = new QWidget;
    auto* n = new QVBoxLayout(notificationsGroup);
    n->setContentsMargins(0, 0, 0, 0);
    n->addWidget(SettingsText::heading(QStringLiteral("Notifications")));
    n->addWidget(SettingsText::line(
        QStringLiteral("Auto hide timeouts is seconds. Zero value means notification will not close automatically.")));
    n->addWidget(
        SettingsText::line(QStringLiteral("Note some notification close timeout is handling by application.")));
    // _timeouts is a fixed holder: only the _timeoutsContent widget inside it is replaced on each
    // rebuild, so its place in the group never moves.
    _timeouts = new QWidget(notificationsGroup);
    _timeoutsLayout = new QVBoxLayout(_timeouts);
    _timeoutsLayout->setContentsMargins(0, 0, 0, 0);
    n->addWidget(_timeouts);
    groups->addGroup(notificationsGroup);

    auto* loggingGroup = new QWidget;
    auto* l = new QVBoxLayout(loggingGroup);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(SettingsText::heading(QStringLiteral("Logging")));
    auto* folderRow = new QHBoxLayout;
    auto* folderTexts = new QVBoxLayout;
    folderTexts->addWidget(new QLabel(QStringLiteral("Log files storage directory: ")));
    auto* folder = new QLabel;
    folder->setObjectName(QStringLiteral("logFilesPath"));
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder->setWordWrap(true);
    folderTexts->addWidget(folder);
    folderRow->addLayout(folderTexts, 1);
    auto* change = new QPushButton(QStringLiteral("Change"));
    change->setObjectName(QStringLiteral("changeLogFilesPath"));
    change->setAccessibleName(QStringLiteral("Change log files storage directory"));
    folderRow->addWidget(change, 0, Qt::AlignVCenter);
    l->addLayout(folderRow);
    SubjectBinding::follow(folder, _logging->logFilesPathStream,
                           [folder](const QString& path) { folder->setText(path); });

    // Adds one labelled selector row to the logging group. It captures the layout l by reference,
    // so it is only called while the constructor runs.
    auto levelRow = [&](const QString& text, const QString& name, StreamSubject<LogLevel>& subject) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(text);
        row->addWidget(label);
        auto* selector = new LogLevelSelector(subject);
        selector->setObjectName(name);
        label->setBuddy(selector);
        // For "File logging level: " the trim gives "File logging level:", and dropping one
        // character leaves "File logging level".
        selector->setAccessibleName(text.trimmed().chopped(1));  // without the colon
        row->addWidget(selector);
        row->addStretch(1);
        l->addLayout(row);
    };
    levelRow(QStringLiteral("File logging level: "), QStringLiteral("fileLoggingLevel"),
             _logging->fileLoggingLevelStream);
    levelRow(QStringLiteral("Memory logging level: "), QStringLiteral("memoryLoggingLevel"),
             _logging->memoryLoggingLevelStream);
    auto* limit = new AppTextField(QStringLiteral("memoryLogsLimit"), QStringLiteral("Memory buffer limit"));
    limit->setCharacterFilter(QStringLiteral("\\d"));
    limit->bind(_logging->memoryLogsLimitInput);
    l->addWidget(limit);
    groups->addGroup(loggingGroup);

    layout->addWidget(groups);
    layout->addStretch(1);

    // The lambda cannot await, so the picker coroutine is handed to detach along with a
    // description.
    connect(change, &QPushButton::clicked, this,
            [this] { detach(pickLogFolder(), QStringLiteral("Picking the log folder")); });
    SubjectBinding::follow(
        this, _notifications->inputs,
        [this](const NotificationsSettingsTabController::Inputs& inputs) { rebuildTimeouts(inputs); });
}

// Replaces all timeout fields at once rather than updating them, because each map published by
// setSettings carries new input controllers and the old ones have been disposed.
void NotificationsSettingsTab::rebuildTimeouts(const NotificationsSettingsTabController::Inputs& inputs) {
    // The old content is hidden at once and destroyed later from the event loop, not deleted here.
    if (_timeoutsContent != nullptr) {
        _timeoutsContent->hide();
        _timeoutsContent->deleteLater();
    }
    _timeoutsContent = new QWidget(_timeouts);
    auto* content = new QVBoxLayout(_timeoutsContent);
    content->setContentsMargins(0, 0, 0, 0);
    for (const auto& [type, input] : inputs) {
        QString name = notificationTypeName(type);
        QString title = name;
        // Only the first letter is raised: a type named "information" gets the heading
        // "Information", the object name "displayTimeout_information" and the field name
        // "Information display timeout".
        if (!title.isEmpty()) title[0] = title[0].toUpper();
        content->addWidget(SettingsText::heading(title, _timeoutsContent));
        auto* field = new AppTextField(QStringLiteral("displayTimeout_") + name, QStringLiteral("Display timeout"),
                                       _timeoutsContent);
        field->setFieldName(title + QStringLiteral(" display timeout"));
        // Digits and dots only, so decimal seconds such as 2.5 can be typed.
        field->setCharacterFilter(QStringLiteral("[\\d.]"));
        field->bind(input);
        content->addWidget(field);
    }
    _timeoutsLayout->addWidget(_timeoutsContent);
    _timeoutsContent->show();
}

// Both shared pointers are copied before the suspension, so the controllers stay alive while the
// dialog is open; only these copies are used after the await.
QCoro::Task<void> NotificationsSettingsTab::pickLogFolder() {
    auto dialogs = _fileDialogs;
    auto logging = _logging;
    if (!dialogs) co_return;
    const std::optional<QString> folder =
        co_await dialogs->pickDirectory(QStringLiteral("Pick directory you wish to store application logs"));
    // A cancelled dialog yields no folder and a closed stream is not written to, so nothing is
    // published in either case.
    if (folder && !logging->logFilesPathStream.isClosed()) logging->logFilesPathStream.add(*folder);
}
