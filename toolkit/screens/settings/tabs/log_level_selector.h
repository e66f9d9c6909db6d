#pragma once

#include <QComboBox>

#include "toolkit_services/services/logging_service/log_level.h"
#include "toolkit_services/util/stream_subject.h"

// A drop-down list of the log levels whose weight is a multiple of 10: All,
// Trace, Debug, Info, Warning, Error, Fatal, Off. It shows the subject's level
// and publishes the chosen one. A level it does not offer (verbose, wtf,
// nothing) is shown as an extra entry at its place, so it is kept unless
// another one is chosen.
class LogLevelSelector : public QComboBox {
    Q_OBJECT
public:
    explicit LogLevelSelector(StreamSubject<LogLevel>& level, QWidget* parent = nullptr);

    // The offered levels, in order.
    static const std::vector<LogLevel>& offeredLevels();
    // "Warning".
    static QString levelText(LogLevel level);

private:
    void showLevel(LogLevel level);

    StreamSubject<LogLevel>* _level;
};
