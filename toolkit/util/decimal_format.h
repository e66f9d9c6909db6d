#pragma once

#include <QString>

// Decimal texts shown in the window's fields and labels.
class DecimalFormat {
public:
    // The shortest text that reads back as the value, always with a digit
    // after the point in plain notation: 10 -> "10.0", 0.25 -> "0.25".
    static QString format(double value);
};
