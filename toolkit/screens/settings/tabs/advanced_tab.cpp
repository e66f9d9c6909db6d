/*
 * Builds the "Advanced" tab's widgets from its controller: a "Notes" heading with two warning
 * lines, then a set of groups, one per setting. Each group is a heading, its explanation lines and
 * a text field bound to one of the controller's three inputs. The values typed here are what the
 * controller reads back, and this widget only lays them out and keeps the controller alive.
 */
#include "toolkit/screens/settings/tabs/advanced_tab.h"

#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/screens/common/app_text_field.h"
#include "toolkit/screens/settings/tabs/settings_groups.h"
#include "toolkit/screens/settings/tabs/settings_text.h"

namespace {

// Stacks the heading, each of the lines in order and then the field in one widget with zero
// margins, so the spacing comes from the container that receives it.
QWidget* group(const QString& title, const QStringList& lines, AppTextField* field) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsText::heading(title));
    for (const QString& line : lines) layout->addWidget(SettingsText::line(line));
    layout->addWidget(field);
    return widget;
}

// Creates a field under the given object name and label that admits only digits and dots as typed
// characters, and binds it to the input, so the text and its checking live in the controller.
AppTextField* field(const QString& name, const QString& label, const std::shared_ptr<AppInputController>& input) {
    auto* f = new AppTextField(name, label);
    f->setCharacterFilter(QStringLiteral("[\\d.]"));
    f->bind(input);
    return f;
}

}  // namespace

// Keeps the shared controller so it lives at least as long as this tab.
AdvancedTab::AdvancedTab(std::shared_ptr<AdvancedTabController> controller, QWidget* parent)
    : QWidget(parent), _controller(std::move(controller)) {
    setObjectName(QStringLiteral("advancedTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->addWidget(SettingsText::heading(QStringLiteral("Notes")));
    layout->addWidget(
        SettingsText::line(QStringLiteral("Before editing any value on this tab please make sure you "
                                          "know meaning of the value you are going to change.")));
    layout->addWidget(
        SettingsText::line(QStringLiteral("Your best backup plan is to reset app settings to defaults.")));

    // The groups get 16 of vertical padding to stand apart from the notes, while the outer layout
    // keeps 16 on the left, top and right and none at the bottom.
    auto* groups = new SettingsGroups(this);
    groups->layout()->setContentsMargins(0, 16, 0, 16);
    groups->addGroup(
        group(QStringLiteral("Thread count"),
              {QStringLiteral("App performing api calls using background threads to avoid blocking UI "
                              "updates."),
               QStringLiteral("The fewer threads you have, the more execution delays you'll get."),
               QStringLiteral("At the same time the more threads you have, the more memory it requires.")},
              field(QStringLiteral("threadCount"), QStringLiteral("Thread count"), _controller->threadCountInput)));
    groups->addGroup(group(
        QStringLiteral("Task timeout"),
        {QStringLiteral("Each miner command (e.g. Start, Stop, Update firmware, e.t.c) is running "
                        "as separate task"),
         QStringLiteral("To avoid blocking miner task queue all the tasks has time limits."),
         QStringLiteral("After reaching time limit app will abort task execution.")},
        field(QStringLiteral("taskTimeout"), QStringLiteral("Task Timeout (seconds)"), _controller->taskTimeoutInput)));
    groups->addGroup(group(QStringLiteral("Parallel task iterations"),
                           {QStringLiteral("Each task is running as separated iterations (one miner per iteration)."),
                            QStringLiteral("The fewer threads you have, the more parallel iteration executions will be "
                                           "attempted to perform on each thread."),
                            QStringLiteral("Zero meaning unlimited count of parallel iterations.")},
                           field(QStringLiteral("parallelTaskCount"), QStringLiteral("Parallel task iterations"),
                                 _controller->parallelTaskCountInput)));
    groups->addGroup(nullptr);
    layout->addWidget(groups);
    // The stretch takes any extra height, keeping the notes and groups packed at the top.
    layout->addStretch(1);
}
