/*
 * Lays out the refresh-cycle fields under their two lead-in lines and binds each to its controller
 * input, so typing changes the controller's text directly. Every child is created with this widget
 * as its parent.
 */
#include "toolkit/screens/settings/tabs/miners_service_settings_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/screens/common/app_text_field.h"
#include "toolkit/screens/settings/tabs/settings_text.h"

MinersServiceSettingsView::MinersServiceSettingsView(std::shared_ptr<MinersServiceSettingsController> controller,
                                                     QWidget* parent)
    : QWidget(parent), _controller(std::move(controller)) {
    setObjectName(QStringLiteral("minersServiceSettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsText::line(QStringLiteral("Re-scan network for miners after"), this));
    auto* count =
        new AppTextField(QStringLiteral("rediscoveryIterations"), QStringLiteral("Synchronization count"), this);
    count->setFieldName(QStringLiteral("Re-scan after (synchronization count)"));
    // Only digits can be typed here, for a whole count; the duration below also admits a dot for
    // fractional seconds.
    count->setCharacterFilter(QStringLiteral("\\d"));
    // The helper texts state what zero means for each field; the values themselves are checked by
    // the controller's rules.
    count->setHelperText(QStringLiteral("Zero means re-scan will be disabled"));
    count->bind(_controller->rediscoveryIterationsInput);
    layout->addWidget(count);
    layout->addWidget(SettingsText::line(QStringLiteral("Update miners statistics in"), this));
    auto* duration =
        new AppTextField(QStringLiteral("statisticsRefreshTime"), QStringLiteral("Duration (seconds)"), this);
    duration->setFieldName(QStringLiteral("Refresh time (seconds)"));
    duration->setCharacterFilter(QStringLiteral("[\\d.]"));
    duration->setHelperText(QStringLiteral("Zero means statistics will never update"));
    duration->bind(_controller->statisticsRefreshTimeInput);
    layout->addWidget(duration);
}
