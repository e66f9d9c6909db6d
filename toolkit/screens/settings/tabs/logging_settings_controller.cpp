/*
 * Keeps the loaded logging record, three subjects for the folder and the two levels that the tab's
 * widgets read and write, and the memory-limit input. Closing the subjects in dispose also stops
 * LogLevelSelector from publishing, since it checks isClosed first.
 */
#include "toolkit/screens/settings/tabs/logging_settings_controller.h"

#include "toolkit/screens/settings/settings_field_rules.h"

LoggingSettingsController::LoggingSettingsController(const AppSettings& settings)
    : logFilesPathStream(settings.logging.logFilesPath),
      fileLoggingLevelStream(settings.logging.fileLoggingLevel),
      memoryLoggingLevelStream(settings.logging.memoryLoggingLevel),
      memoryLogsLimitInput(std::make_shared<AppInputController>(SettingsFieldRules::memoryLogsLimit(),
                                                                QString::number(settings.logging.memoryLogsLimit))),
      _logging(settings.logging) {}

LoggingSettingsController::~LoggingSettingsController() { dispose(); }

void LoggingSettingsController::setSettings(const AppSettings& settings) {
    _logging = settings.logging;
    // Adding to the subjects pushes the reloaded values to whatever follows them, such as the
    // level selectors.
    logFilesPathStream.add(_logging.logFilesPath);
    fileLoggingLevelStream.add(_logging.fileLoggingLevel);
    memoryLoggingLevelStream.add(_logging.memoryLoggingLevel);
    memoryLogsLimitInput->setText(QString::number(_logging.memoryLogsLimit));
}

LoggingSettings LoggingSettingsController::getUpdatedValue() {
    LoggingSettings updated = _logging;
    updated.memoryLogsLimit = SettingsFieldRules::integerValue(*memoryLogsLimitInput, _logging.memoryLogsLimit);
    // The subjects' current values are taken unchecked; only the memory limit falls back to the
    // loaded value, and every other field comes from the loaded copy.
    updated.fileLoggingLevel = fileLoggingLevelStream.value();
    updated.logFilesPath = logFilesPathStream.value();
    updated.memoryLoggingLevel = memoryLoggingLevelStream.value();
    return updated;
}

void LoggingSettingsController::dispose() {
    logFilesPathStream.close();
    fileLoggingLevelStream.close();
    memoryLoggingLevelStream.close();
    memoryLogsLimitInput->dispose();
}
