#pragma once

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QPalette>
#include <QStyle>

#include "toolkit/app/app_theme.h"

namespace test_support {

// The window's own look (AppTheme::apply) for one scope. The application's
// earlier style, palette, font, style sheet and default locale come back at
// its end, so that the other suites of the same program keep theirs.
class AppThemeScope {
public:
    AppThemeScope()
        : _style(QApplication::style()->name()),
          _palette(QApplication::palette()),
          _font(QApplication::font()),
          _styleSheet(qApp->styleSheet()) {
        AppTheme::apply(*qApp);
    }
    ~AppThemeScope() {
        qApp->setStyleSheet(_styleSheet);
        QApplication::setStyle(_style);
        QApplication::setPalette(_palette);
        QApplication::setFont(_font);
        QLocale::setDefault(_locale);
    }
    AppThemeScope(const AppThemeScope&) = delete;
    AppThemeScope& operator=(const AppThemeScope&) = delete;

private:
    QString _style;
    QPalette _palette;
    QFont _font;
    QString _styleSheet;
    QLocale _locale;
};

}  // namespace test_support
