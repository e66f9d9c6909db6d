#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

// The window's look: a light theme built from the blue-grey swatch, the
// Fusion style, DejaVu fonts, US English. Text styles follow the Material
// type scale (sizes in pixels). Disabled controls have their own colours:
// grey text on a grey field or button. Scroll bars have a blue-grey thumb on
// a light groove.
class AppTheme {
public:
    // Sets the style, palette, fonts, tooltip look and default locale.
    static void apply(QApplication& app);

    static QFont titleLarge();   // 22, regular
    static QFont titleMedium();  // 16, medium
    static QFont bodyMedium();   // 14
    static QFont bodySmall();    // 12
    static QFont labelSmall();   // 11, medium
    static QFont monospace(int pixelSize = 12);

    // Style sheet of a label in `color` that turns to the disabled text
    // colour while the label is disabled.
    static QString labelStyle(const QColor& color);
};
