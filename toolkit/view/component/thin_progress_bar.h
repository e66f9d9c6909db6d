#pragma once

#include <QColor>
#include <QWidget>

// A flat progress bar with rounded ends: light green on blue-grey 100, filled
// to a fraction 0.0 to 1.0. The height is fixed (4 units unless told).
class ThinProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ThinProgressBar(int height = 4, int radius = 4, QWidget* parent = nullptr);

    double value() const { return _value; }
    void setValue(double fraction);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _value = 0.0;
    int _radius;
};
