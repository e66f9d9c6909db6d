#pragma once

// The whole window over three simulated QuorrelOS devices (window_fixture.h)
// in the window's own look, with helpers that drive it from the keyboard.

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/support/app_theme_scope.h"
#include "tests/support/window_fixture.h"
#include "toolkit/app/app_colors.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/miner_settings_model.h"

namespace keyboard_test {

using test_support::spinUntil;

constexpr std::chrono::seconds kKeyboardWait{60};

class KeyboardWindowTest : public window_test::SimulatedWindowTest {
protected:
    KeyboardWindowTest() : SimulatedWindowTest(Refresh{0.0, 0}) {}

    void SetUp() override {
        SimulatedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(spinUntil([&] { return listed(3) && allUnlocked(); }, kKeyboardWait));
    }

    bool allUnlocked() const {
        const auto& miners = holders->miners()->state().miners;
        return std::all_of(miners.begin(), miners.end(), [](const auto& m) { return m->unlocked(); });
    }

    // Sends a key to the widget with the focus (as the keyboard does, from
    // the event loop: what was posted before it is handled first).
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        widget_test_support::flushPostedEvents();
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) target = QApplication::activeWindow();
        if (target == nullptr) target = window.get();
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

    // Pixels of the focus colour in the rectangle (window coordinates) of a
    // widget's window, as the window shows it.
    static int focusPixels(QWidget* widget, const QRect& inWidget) {
        QWidget* window = widget->window();
        const QRect area =
            QRect(widget->mapTo(window, inWidget.topLeft()), inWidget.size()).intersected(window->rect());
        if (area.isEmpty()) return 0;
        const QImage image = window->grab(area).toImage();
        const QRgb ring = AppColors::of(AppColors::focusRing).rgb();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == (ring & 0xFFFFFF);
        }
        return count;
    }

    // Whether the window shows a frame in the focus colour around the widget:
    // at least as many focus-coloured pixels around it as its outline is long.
    static bool ringAround(QWidget* widget) {
        const QRect area = widget->rect();
        return focusPixels(widget, area.adjusted(-3, -3, 3, 3)) >= area.width() + area.height();
    }

    // A row of the configure list that offers its clone button, once its
    // miner's settings are read (after the unlock on the side; for sure by a
    // refresh, which this asks for), made the current row from the keyboard.
    // -1 when none comes.
    int toClonableRow(QWidget* page) {
        auto* list = page->findChild<QAbstractItemView*>(QStringLiteral("minerList"));
        auto* refresh = page->findChild<QToolButton*>(QStringLiteral("refreshButton"));
        refresh->click();
        // A read that times out on a busy machine clears the settings: ask again now and then.
        QElapsedTimer sinceRefresh;
        sinceRefresh.start();
        int clonable = -1;
        const bool found = spinUntil(
            [&] {
                if (sinceRefresh.elapsed() > 10000) {
                    refresh->click();
                    sinceRefresh.restart();
                }
                for (int row = 0; row < list->model()->rowCount() && clonable < 0; ++row) {
                    if (list->model()->index(row, 0).data(MinerSettingsModel::CanCloneRole).toBool()) clonable = row;
                }
                return clonable >= 0;
            },
            kKeyboardWait);
        if (!found) return -1;
        list->setFocus(Qt::TabFocusReason);
        for (int presses = 0; presses < 10 && list->currentIndex().row() != clonable; ++presses) {
            key(list->currentIndex().row() > clonable ? Qt::Key_Up : Qt::Key_Down);
        }
        return list->currentIndex().row() == clonable ? clonable : -1;
    }

    // The layer of that object name over the window, if shown.
    QWidget* layer(const QString& name) const {
        auto* host = OverlayHost::of(window.get());
        if (host == nullptr) return nullptr;
        for (QWidget* shown : host->layers()) {
            if (shown->objectName() == name && shown->isVisible()) return shown;
        }
        return nullptr;
    }

    test_support::AppThemeScope theme;
};

}  // namespace keyboard_test
