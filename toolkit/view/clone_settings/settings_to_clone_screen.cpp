/*
 * Builds the clone page and turns its two holders into the page's result. The settings are cleaned
 * for another model before any holder or tree sees them, so the tree, the selection and the result
 * all work on the same map. Every state that either holder publishes rechecks the button; the
 * button closes the page through the Navigator with result(), and open() awaits that answer.
 */
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/screens/task_history/tasks_progress.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/clone_settings/checked_settings_cubit.h"
#include "toolkit/view/clone_settings/clone_layout_checkbox_cubit.h"
#include "toolkit/view/clone_settings/json_widget_tree.h"
#include "toolkit/view/clone_settings/layout_clone_check.h"

using nlohmann::ordered_json;

namespace {

// Keeps the text plain, so an ip list or a warning is never read as markup.
QLabel* textLabel(const QString& text, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

QWidget* warningLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("cloneModelWarning"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* icon = new QLabel(line);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("warning_rounded"), AppColors::of(AppColors::amberAccent200)));
    layout->addWidget(icon);
    auto* text = textLabel(
        QStringLiteral("Cooling, overclock, advanced (misc) settings can not be cloned across different miner models"),
        16, line);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return line;
}

QWidget* targetsPanel(const QStringList& ips, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("cloneTargets"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumWidth(320);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // No parent here; setWidget below gives the scroll area ownership.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto* heading = textLabel(QStringLiteral("Clone settings\nWhere ips:"), 16, content);
    QFont medium = heading->font();
    medium.setWeight(QFont::Medium);
    heading->setFont(medium);
    column->addWidget(heading);
    auto* list = textLabel(ips.join(QLatin1Char('\n')), 16, content);
    list->setObjectName(QStringLiteral("cloneTargetList"));
    list->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(list);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

// _settings is declared before _checked, so the cubit and the tree are built over the cleaned map,
// not the one passed in.
SettingsToCloneScreen::SettingsToCloneScreen(ordered_json settings, std::optional<ordered_json> layout,
                                             bool modelMismatch, QStringList ips, QWidget* parent)
    : AppPage(QStringLiteral("Clone settings"), true, parent),
      _settings(modelMismatch ? cleanCoolingOverclockMisc(std::move(settings)) : std::move(settings)),
      _checked(std::make_unique<CheckedSettingsCubit>(_settings)),
      _layout(std::make_unique<CloneLayoutCheckboxCubit>(std::move(layout))) {
    setObjectName(QStringLiteral("settingsToCloneScreen"));
    addTitleBarWidget(new TasksProgress);

    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("cloneScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    column->addWidget(new LayoutCloneCheck(*_layout, content));
    column->addWidget(new JsonWidgetTree(_settings, *_checked, content));
    if (modelMismatch) column->addWidget(warningLine(content));
    column->addStretch(1);
    scroll->setWidget(content);
    grid->addWidget(scroll, 0, 0);
    // Both go into cell (0, 0): the targets panel lies over the tree's scroll area at its top
    // right rather than beside it.
    grid->addWidget(targetsPanel(ips, body), 0, 0, Qt::AlignTop | Qt::AlignRight);

    // E.g. three ips give "Clone settings onto 3 miners".
    _button = new QPushButton(QStringLiteral("Clone settings onto %1 miners").arg(ips.size()), body);
    _button->setObjectName(QStringLiteral("cloneButton"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 8, 16, 16);
    buttonRow->addWidget(_button);
    buttonRow->addStretch(1);
    grid->addLayout(buttonRow, 1, 0);
    grid->setRowStretch(0, 1);
    setBody(body);

    connect(_button, &QPushButton::clicked, this, &SettingsToCloneScreen::onClone);
    _subscriptions.push_back(_checked->listen([this](const CheckedMapRoot&) { updateButton(); }));
    _subscriptions.push_back(_layout->listen([this](const bool&) { updateButton(); }));
    // Checked once here, so the button is right before any toggle.
    updateButton();
}

SettingsToCloneScreen::~SettingsToCloneScreen() = default;

QCoro::Task<std::optional<ordered_json>> SettingsToCloneScreen::open(Navigator* navigator, ordered_json settings,
                                                                     std::optional<ordered_json> layout,
                                                                     bool modelMismatch, QStringList ips) {
    // Without a navigator no page is built and the result is none.
    if (navigator == nullptr) co_return std::nullopt;
    auto* page = new SettingsToCloneScreen(std::move(settings), std::move(layout), modelMismatch, std::move(ips));
    const QVariant answer = co_await navigator->pushForResult(page);
    if (!answer.canConvert<ordered_json>()) co_return std::nullopt;
    co_return answer.value<ordered_json>();
}

ordered_json SettingsToCloneScreen::cleanCoolingOverclockMisc(ordered_json map) {
    // Anything but a map passes through unchanged; only the three keys directly under a "miner"
    // map go, and erase skips keys that are absent.
    if (!map.is_object()) return map;
    auto miner = map.find("miner");
    if (miner != map.end() && miner->is_object()) {
        for (const char* key : {"cooling", "overclock", "misc"}) miner->erase(key);
    }
    return map;
}

bool SettingsToCloneScreen::holdsValue(const ordered_json& value) {
    // A leaf counts only if it is a text, number or boolean; a map counts if any member at any
    // depth does, so an empty map, or one of empty maps only, gives false.
    if (!value.is_object()) return value.is_string() || value.is_number() || value.is_boolean();
    for (const auto& member : value) {
        if (holdsValue(member)) return true;
    }
    return false;
}

ordered_json SettingsToCloneScreen::result() const {
    // The selection keeps the map's order; a ticked "layout" entry of the settings is dropped so
    // that only the layout option decides it, and setting it afterwards puts it last.
    ordered_json picked = _checked->state().selectCheckedFields(_settings);
    picked.erase("layout");
    if (_layout->layout() && _layout->state()) picked["layout"] = *_layout->layout();
    return picked;
}

void SettingsToCloneScreen::updateButton() {
    // The layout counts only when it exists and is ticked; otherwise the button needs a ticked
    // leaf, e.g. unticking every leaf leaves only empty maps, which holdsValue rejects.
    const bool layoutGoes = _layout->layout().has_value() && _layout->state();
    _button->setEnabled(layoutGoes || holdsValue(_checked->state().selectCheckedFields(_settings)));
}

void SettingsToCloneScreen::onClone() {
    // Gives a result only while the button says that one may be made.
    if (!_button->isEnabled()) return;
    // Without a navigator above the page the click does nothing.
    if (auto* navigator = Navigator::of(this)) navigator->pop(QVariant::fromValue(result()));
}
