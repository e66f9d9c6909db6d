/*
 * Creates the word-wrapped labels used as headings and explanatory lines in the settings tabs;
 * lines get the body font and a muted colour.
 */
#include "toolkit/screens/settings/tabs/settings_text.h"

#include <QLabel>

#include "toolkit/app/app_theme.h"

QLabel* SettingsText::heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppTheme::titleMedium());
    label->setWordWrap(true);
    return label;
}

QLabel* SettingsText::line(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppTheme::bodyMedium());
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #546E7A;"));
    return label;
}
