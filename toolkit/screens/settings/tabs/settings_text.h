#pragma once

#include <QString>

class QLabel;
class QWidget;

// The headings and explanatory lines of the settings tabs.
class SettingsText {
public:
    static QLabel* heading(const QString& text, QWidget* parent = nullptr);
    static QLabel* line(const QString& text, QWidget* parent = nullptr);
};
