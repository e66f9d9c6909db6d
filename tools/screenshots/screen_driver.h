#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

// Saves screens and waits for the window; used by the screenshots tool.
class ScreenDriver {
public:
    explicit ScreenDriver(QDir out) : _out(std::move(out)) {}

    // Runs the event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60));
    static void settle(std::chrono::milliseconds time = std::chrono::milliseconds(300));

    // Writes <objectName>.png of the widget (or of `name` when given).
    bool save(QWidget* widget, const QString& name = QString());
    int saved() const { return _saved; }

private:
    QDir _out;
    int _saved = 0;
};
