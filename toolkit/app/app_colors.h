/*
 * Holds the window's colours as constexpr QRgb values in 0xAARRGGBB order, with alpha in the top
 * byte, so they can be used in constant expressions. of() turns one into a QColor with its alpha
 * kept, which is how the two translucent blacks stay translucent.
 */
#pragma once

#include <QColor>

// The colours of the window (ARGB), from the Material Design palette.
class AppColors {
public:
    // Every value down to focusRing has alpha 0xFF, so it is fully opaque.
    static constexpr QRgb blueGrey = 0xFF607D8B;
    static constexpr QRgb blueGrey50 = 0xFFECEFF1;
    static constexpr QRgb blueGrey100 = 0xFFCFD8DC;
    static constexpr QRgb blueGrey300 = 0xFF90A4AE;
    static constexpr QRgb blueGrey400 = 0xFF78909C;
    static constexpr QRgb blueGrey600 = 0xFF546E7A;
    static constexpr QRgb blueGrey800 = 0xFF37474F;
    static constexpr QRgb lightGreen = 0xFF8BC34A;
    static constexpr QRgb lightGreen600 = 0xFF7CB342;
    static constexpr QRgb amberAccent200 = 0xFFFFD740;
    static constexpr QRgb orangeAccent = 0xFFFFAB40;
    static constexpr QRgb orange600 = 0xFFFB8C00;
    static constexpr QRgb orange800 = 0xFFEF6C00;
    static constexpr QRgb orange900 = 0xFFE65100;
    static constexpr QRgb yellow800 = 0xFFF9A825;
    static constexpr QRgb yellow900 = 0xFFF57F17;
    static constexpr QRgb red = 0xFFF44336;
    static constexpr QRgb red600 = 0xFFE53935;
    static constexpr QRgb red700 = 0xFFD32F2F;
    static constexpr QRgb red800 = 0xFFC62828;
    static constexpr QRgb grey100 = 0xFFF5F5F5;
    static constexpr QRgb grey300 = 0xFFE0E0E0;
    static constexpr QRgb grey400 = 0xFFBDBDBD;
    static constexpr QRgb grey = 0xFF9E9E9E;
    static constexpr QRgb grey700 = 0xFF616161;
    static constexpr QRgb black = 0xFF000000;
    static constexpr QRgb white = 0xFFFFFFFF;
    static constexpr QRgb unlockButton = 0xFFE7AF4A;
    // The ring around the control that has the keyboard focus (blue 700).
    static constexpr QRgb focusRing = 0xFF1976D2;
    // Black at 54 % and at 45 % opacity.
    static constexpr QRgb black54 = 0x8A000000;
    static constexpr QRgb black45 = 0x73000000;

    // fromRgba keeps the alpha byte, while QColor's QRgb constructor would make the colour opaque.
    static QColor of(QRgb rgba) { return QColor::fromRgba(rgba); }
};
