#pragma once

#include <QColor>
#include <QWidget>

// The painted body of a notification card: a rounded rectangle of radius 16
// in the card's colour over a soft shadow drawn inside its own bounds.
class NotificationCardFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShadow = 3;

    explicit NotificationCardFrame(QColor colour, QWidget* parent = nullptr);

    QColor colour() const { return _colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _colour;
};
