#include "toolkit/app/app_theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_focus_ring.h"

namespace {

// Fusion with the window's focus marking: while it is the application's
// style a focus ring follows the focused control, and the current item of
// a focused item view is framed in the focus colour. Every other focus
// frame of Fusion is left out (the ring marks those controls).
class AppStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    ~AppStyle() override { delete _ring.data(); }

    void polish(QApplication* app) override {
        QProxyStyle::polish(app);
        if (!_ring) _ring = new AppFocusRing(app);
    }
    void unpolish(QApplication* app) override {
        delete _ring.data();
        QProxyStyle::unpolish(app);
    }
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        if (qobject_cast<const QAbstractItemView*>(widget) == nullptr) return;
        const QRect r = option->rect;
        const QColor colour = AppColors::of(AppColors::focusRing);
        painter->save();
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 2), colour);
        painter->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), colour);
        painter->fillRect(QRect(r.left(), r.top(), 2, r.height()), colour);
        painter->fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), colour);
        painter->restore();
    }

    // The frame goes round the whole cell, its check box included.
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
        if (element == SE_ItemViewItemFocusRect) return option->rect;
        return QProxyStyle::subElementRect(element, option, widget);
    }

private:
    QPointer<AppFocusRing> _ring;
};

// Scroll bars: a thumb darker than its groove, no arrow buttons.
QString themeScrollBarStyle() {
    return QStringLiteral(
               "QScrollBar:vertical { background: %1; width: 12px; margin: 0; border: none; }"
               " QScrollBar:horizontal { background: %1; height: 12px; margin: 0; border: none; }"
               " QScrollBar::handle:vertical { background: %2; min-height: 32px; margin: 2px; border-radius: 4px; }"
               " QScrollBar::handle:horizontal { background: %2; min-width: 32px; margin: 2px; border-radius: 4px; }"
               " QScrollBar::handle:hover { background: %3; }"
               " QScrollBar::handle:pressed { background: %4; }"
               " QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
               " QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(AppColors::of(AppColors::blueGrey50).name(), AppColors::of(AppColors::blueGrey300).name(),
             AppColors::of(AppColors::blueGrey400).name(), AppColors::of(AppColors::blueGrey600).name());
}

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

}  // namespace

void AppTheme::apply(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(new AppStyle(fusion));
    app.setFont(bodyMedium());

    QPalette palette;
    const QColor primary = AppColors::of(AppColors::blueGrey);
    palette.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, AppColors::of(AppColors::blueGrey50));
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Button, AppColors::of(AppColors::blueGrey50));
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, AppColors::of(AppColors::blueGrey800));
    palette.setColor(QPalette::ToolTipBase, AppColors::of(AppColors::grey700));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, AppColors::of(AppColors::black54));
    const QColor disabledText = AppColors::of(AppColors::grey);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Link}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, AppColors::of(AppColors::grey100));
    palette.setColor(QPalette::Disabled, QPalette::AlternateBase, AppColors::of(AppColors::grey100));
    palette.setColor(QPalette::Disabled, QPalette::Button, AppColors::of(AppColors::grey300));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, AppColors::of(AppColors::grey400));
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, AppColors::of(AppColors::grey400));
    app.setPalette(palette);

    app.setStyleSheet(QStringLiteral(
                          "QToolTip { background-color: #E6616161; color: white; border: none; padding: 4px;"
                          " font-family: 'DejaVu Sans Mono'; font-size: 11px; } ") +
                      themeScrollBarStyle());
}

QString AppTheme::labelStyle(const QColor& color) {
    return QStringLiteral("QLabel { color: %1; } QLabel:disabled { color: %2; }")
        .arg(color.name(), AppColors::of(AppColors::grey).name());
}

QFont AppTheme::titleLarge() { return font(22); }
QFont AppTheme::titleMedium() { return font(16, QFont::Medium); }
QFont AppTheme::bodyMedium() { return font(14); }
QFont AppTheme::bodySmall() { return font(12); }
QFont AppTheme::labelSmall() { return font(11, QFont::Medium); }

QFont AppTheme::monospace(int pixelSize) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}
