/*
 * Draws a fixed-height rounded track with a green fill whose width follows a fraction from 0 to 1;
 * setValue clamps the value and repaints, and paintEvent draws the track and then the fill.
 */
#include "toolkit/view/component/thin_progress_bar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "toolkit/app/app_colors.h"

ThinProgressBar::ThinProgressBar(int height, int radius, QWidget* parent) : QWidget(parent), _radius(radius) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThinProgressBar::setValue(double fraction) {
    // NaN or infinity shows as empty; e.g. 1.7 draws full and -0.2 draws nothing.
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (clamped == _value) return;
    _value = clamped;
    update();
}

QSize ThinProgressBar::sizeHint() const { return {100, height()}; }

void ThinProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    // The radius is capped at half the height, so a radius of 8 on a 6 px bar rounds with 3.
    const double radius = std::min<double>(_radius, area.height() / 2);
    QPainterPath track;
    track.addRoundedRect(area, radius, radius);
    painter.fillPath(track, AppColors::of(AppColors::blueGrey100));
    if (_value <= 0.0) return;
    // Clipping to the track keeps a narrow fill within the track's rounded ends.
    painter.setClipPath(track);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(area.left(), area.top(), area.width() * _value, area.height()), radius, radius);
    painter.fillPath(fill, AppColors::of(AppColors::lightGreen));
}
