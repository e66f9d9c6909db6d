/*
 * Builds the drawer as a white panel on a translucent backdrop, slides it in from the left when it
 * is constructed, and removes it through the overlay host of its window. Each entry copies its
 * action into a local, closes the drawer, and then runs the copy if it is set. A click on the
 * backdrop outside the panel only closes.
 */
#include "toolkit/screens/main/drawer_menu.h"

#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/overlay_host.h"

namespace {

// The panel's width in pixels, and also the slide's start offset, so the panel begins fully left
// of the backdrop.
constexpr int kDrawerWidth = 304;

QPushButton* entry(const QString& icon, const QString& text, const char* name) {
    auto* button = new QPushButton(AppIcons::icon(icon, AppColors::of(AppColors::blueGrey600)), text);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setIconSize(QSize(24, 24));
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px 16px; border: none; }"
                                         "QPushButton:hover { background: #ECEFF1; }"));
    return button;
}

}  // namespace

DrawerMenu::DrawerMenu(Actions actions, QWidget* parent)
    : Backdrop(QColor(0, 0, 0, 0x8A), parent), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("drawerMenu"));
    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("drawerPanel"));
    makeWhitePanel(_panel);
    auto* layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("drawerHeader"));
    header->setFixedHeight(120);
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, AppColors::of(AppColors::blueGrey));
    header->setPalette(headerPalette);
    layout->addWidget(header);
    auto* exportEntry = entry(QStringLiteral("list"), QStringLiteral("Export miners list"), "drawerExport");
    auto* logs = entry(QStringLiteral("info_outline"), QStringLiteral("Logs"), "drawerLogs");
    auto* settings = entry(QStringLiteral("settings"), QStringLiteral("Application settings"), "drawerSettings");
    layout->addWidget(exportEntry);
    layout->addWidget(logs);
    layout->addStretch(1);
    layout->addWidget(settings);

    // A backdrop click closes the drawer without running any action.
    connect(this, &Backdrop::clicked, this, &DrawerMenu::close);
    connect(exportEntry, &QPushButton::clicked, this, [this] {
        // Closed first, so the focus is back on the page when the chooser takes it.
        auto show = _actions.exportMinersList;
        close();
        if (show) show();
    });
    connect(logs, &QPushButton::clicked, this, [this] {
        // The action is taken into a local before close(), so running it does not depend on the
        // drawer's members after it is removed.
        auto open = _actions.openLogs;
        close();
        if (open) open();
    });
    connect(settings, &QPushButton::clicked, this, [this] {
        auto open = _actions.openSettings;
        close();
        if (open) open();
    });

    _slide = new QVariantAnimation(this);
    // The panel's x goes from -304 to 0 over 200 ms, slowing towards the end.
    _slide->setStartValue(-kDrawerWidth);
    _slide->setEndValue(0);
    _slide->setDuration(200);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _panel->move(v.toInt(), 0); });
    // Placed at the start offset before the animation starts, so the panel is not shown at x 0
    // before the first animated value.
    _panel->move(-kDrawerWidth, 0);
    _slide->start();
}

DrawerMenu* DrawerMenu::open(QWidget* context, Actions actions) {
    auto* host = OverlayHost::attach(context->window());
    // Built with no parent and handed to the overlay host of the context's top-level window.
    auto* drawer = new DrawerMenu(std::move(actions));
    host->insert(drawer);
    return drawer;
}

void DrawerMenu::close() {
    // A drawer that has no host, for example one built directly with the constructor, deletes
    // itself later from the event loop.
    if (auto* host = OverlayHost::of(this)) {
        host->remove(this);
    } else {
        deleteLater();
    }
}

void DrawerMenu::resizeEvent(QResizeEvent* event) {
    Backdrop::resizeEvent(event);
    // The panel keeps its fixed width and takes the backdrop's full height; its x stays under the
    // slide's control.
    _panel->resize(kDrawerWidth, height());
}
