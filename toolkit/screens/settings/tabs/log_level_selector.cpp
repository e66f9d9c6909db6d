/*
 * A combo box bound both ways to a log-level subject: each item carries its level as int data, the
 * subject's values select or insert entries, and the user's choice is published back.
 */
#include "toolkit/screens/settings/tabs/log_level_selector.h"

#include <algorithm>

#include "toolkit/screens/common/subject_binding.h"

const std::vector<LogLevel>& LogLevelSelector::offeredLevels() {
    // Built once, on the first call, filtering the full list in the order written.
    static const std::vector<LogLevel> value = [] {
        std::vector<LogLevel> levels;
        for (LogLevel level :
             {LogLevel::all, LogLevel::verbose, LogLevel::trace, LogLevel::debug, LogLevel::info, LogLevel::warning,
              LogLevel::error, LogLevel::wtf, LogLevel::fatal, LogLevel::nothing, LogLevel::off}) {
            if (logLevelWeight(level) % 10 == 0) levels.push_back(level);
        }
        return levels;
    }();
    return value;
}

QString LogLevelSelector::levelText(LogLevel level) {
    QString name = logLevelName(level);
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
}

LogLevelSelector::LogLevelSelector(StreamSubject<LogLevel>& level, QWidget* parent)
    : QComboBox(parent), _level(&level) {
    for (LogLevel offered : offeredLevels()) addItem(levelText(offered), static_cast<int>(offered));
    SubjectBinding::follow(this, level, [this](LogLevel value) { showLevel(value); });
    // activated fires only on a user's choice, so showLevel's setCurrentIndex does not echo back;
    // a closed subject or an unchanged level publishes nothing.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const auto chosen = static_cast<LogLevel>(itemData(index).toInt());
        if (!_level->isClosed() && _level->value() != chosen) _level->add(chosen);
    });
}

void LogLevelSelector::showLevel(LogLevel level) {
    // An extra entry of an earlier load goes unless it is still the level shown.
    for (int i = count() - 1; i >= 0; --i) {
        const auto entry = static_cast<LogLevel>(itemData(i).toInt());
        const auto& offered = offeredLevels();
        if (entry != level && std::find(offered.begin(), offered.end(), entry) == offered.end()) removeItem(i);
    }
    int index = findData(static_cast<int>(level));
    if (index < 0) {
        // Inserts before the first entry whose weight is not below the level's, keeping the list
        // ordered by weight.
        int at = 0;
        while (at < count() && logLevelWeight(static_cast<LogLevel>(itemData(at).toInt())) < logLevelWeight(level))
            ++at;
        insertItem(at, levelText(level), static_cast<int>(level));
        index = at;
    }
    if (currentIndex() != index) setCurrentIndex(index);
}
