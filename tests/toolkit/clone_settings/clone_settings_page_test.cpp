/*
 * Tests the clone settings page shown by SettingsToCloneScreen::open. The pending task ends with
 * the ticked map, or with none when the user backs out. Rows and boxes are found by object names
 * built from slash-joined key paths, such as "cloneCheck:miner/cooling". The tests check the row
 * text and count, leaving out cooling, overclock and misc with a warning when the models differ,
 * how clicks on rows and boxes spread ticks, and a layout option that is appended last. They also
 * check that the clone button turns off when nothing holds a value. The last test runs the picked
 * map through the clone service against simulated devices and compares the request body byte for
 * byte.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

#include "tests/support/app_theme_scope.h"
#include "tests/support/page_fixture.h"
#include "tests/support/widget_test_support.h"
#include "tools/device_simulator/quorrel_family.h"
#include "toolkit/view/clone_settings/json_widget_tree.h"
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_cloneable_settings_mixin.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"

using nlohmann::ordered_json;
using test_support::runTask;
using test_support::spinUntil;
using namespace widget_test_support;

namespace {

// Holds a float written as 2.0, to check its form is kept, and a value with markup, to check it is
// shown as plain text.
const char* kCloneSettings =
    R"({"miner":{"cooling":{"mode":"auto","fan_min_count":4},"overclock":{"preset":"p2","globals":{"volt":1340}},)"
    R"("misc":{"restart_hashrate":2.0},"hotel_fee":{"enable":true}},"ui":{"theme":"dark"},"regional":{"tz":"<i>UTC</i>"}})";

class ClonePageTest : public page_test::PageFixture {
protected:
    // Opens the page through open() and keeps the pending result.
    SettingsToCloneScreen* openPage(ordered_json settings, std::optional<ordered_json> layout, bool mismatch,
                                    QStringList ips = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")}) {
        // The page that open pushes becomes the navigator's top, which is what the helper returns.
        pending.emplace(SettingsToCloneScreen::open(navigator, std::move(settings), std::move(layout), mismatch, ips));
        return qobject_cast<SettingsToCloneScreen*>(navigator->top());
    }

    // Moves the task out, so it can be run once per openPage.
    std::optional<ordered_json> result() { return runTask(std::move(*pending)); }

    static QCheckBox* box(QWidget* page, const char* path) {
        return page->findChild<QCheckBox*>(QStringLiteral("cloneCheck:") + QLatin1String(path));
    }
    static QWidget* row(QWidget* page, const char* path) {
        return page->findChild<QWidget*>(QStringLiteral("cloneRow:") + QLatin1String(path));
    }
    static QPushButton* cloneButton(QWidget* page) {
        return page->findChild<QPushButton*>(QStringLiteral("cloneButton"));
    }

    std::optional<QCoro::Task<std::optional<ordered_json>>> pending;
};

TEST_F(ClonePageTest, RowsShowTheMapInOrderWithTheirValues) {
    auto* page = openPage(ordered_json::parse(kCloneSettings), std::nullopt, false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Clone settings"));
    auto* tree = page->findChild<JsonWidgetTree*>(QStringLiteral("cloneTree"));
    ASSERT_NE(tree, nullptr);
    // One row for every key at every depth: 16 keys in this map.
    EXPECT_EQ(tree->rowCount(), 16);
    struct Expect {
        const char* path;
        const char* text;
    };
    for (const auto& e : {Expect{"miner", "miner:"}, Expect{"miner/misc/restart_hashrate", "restart_hashrate: 2.0"},
                          Expect{"miner/hotel_fee/enable", "enable: true"}, Expect{"miner/cooling/mode", "mode: auto"},
                          Expect{"miner/overclock/globals/volt", "volt: 1340"},
                          Expect{"regional/tz", "tz: <i>UTC</i>"}}) {
        SCOPED_TRACE(e.path);
        auto* r = row(page, e.path);
        ASSERT_NE(r, nullptr);
        auto* label = r->findChild<QLabel*>();
        EXPECT_EQ(label->text(), QLatin1String(e.text));
        // Shown as written, markup included, not rendered as rich text.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(label->text()));
        EXPECT_TRUE(box(page, e.path)->isChecked());
    }
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("cloneModelWarning")), nullptr);
    // The count in the button text is the number of target addresses.
    EXPECT_EQ(cloneButton(page)->text(), QStringLiteral("Clone settings onto 2 miners"));
    auto* targets = page->findChild<QLabel*>(QStringLiteral("cloneTargetList"));
    EXPECT_EQ(targets->text(), QStringLiteral("127.0.0.2\n127.0.0.3"));

    click(cloneButton(page));
    const auto picked = result();
    ASSERT_TRUE(picked.has_value());
    // With nothing changed, the result equals the given map.
    EXPECT_EQ(picked->dump(), ordered_json::parse(kCloneSettings).dump());
}

TEST_F(ClonePageTest, AnotherModelLeavesCoolingOverclockAndMiscOut) {
    auto* page = openPage(ordered_json::parse(kCloneSettings), std::nullopt, true);
    // Children of the removed maps are absent too.
    for (const char* gone : {"miner/cooling", "miner/overclock", "miner/misc", "miner/cooling/mode"}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(row(page, gone), nullptr);
    }
    auto* warning = page->findChild<QWidget*>(QStringLiteral("cloneModelWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_NE(warning->findChildren<QLabel*>().back()->text().indexOf(QStringLiteral(
                  "Cooling, overclock, advanced (misc) settings can not be cloned across different miner models")),
              -1);
    click(cloneButton(page));
    // Key order is kept in the filtered result.
    EXPECT_EQ(result()->dump(),
              R"({"miner":{"hotel_fee":{"enable":true}},"ui":{"theme":"dark"},"regional":{"tz":"<i>UTC</i>"}})");
}

TEST_F(ClonePageTest, ClicksOnRowsAndBoxesToggleOnce) {
    auto* page = openPage(ordered_json::parse(kCloneSettings), std::nullopt, false);
    // "enable" is the only child of "hotel_fee", so unticking it unticks the map.
    click(row(page, "miner/hotel_fee/enable"));  // the text part of the row
    ASSERT_TRUE(spinUntil([&] { return !box(page, "miner/hotel_fee")->isChecked(); }));
    click(box(page, "regional/tz"));  // the box itself
    ASSERT_TRUE(spinUntil([&] { return !box(page, "regional")->isChecked(); }));
    // Waiting a little longer shows a single click toggled only once rather than through both the
    // box and the row.
    test_support::spinFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(box(page, "regional/tz")->isChecked());
    // Ticking one entry under an unticked map ticks the map again.
    click(box(page, "miner/hotel_fee/enable"));
    ASSERT_TRUE(spinUntil([&] { return box(page, "miner/hotel_fee")->isChecked(); }));
    // The whole of "miner" off, then "ui" alone.
    click(row(page, "miner"));
    ASSERT_TRUE(spinUntil([&] { return !box(page, "miner/cooling/mode")->isChecked(); }));
    click(cloneButton(page));
    // "regional" was unticked through its only child and "miner" as a whole, so only "ui" is left.
    EXPECT_EQ(result()->dump(), R"({"ui":{"theme":"dark"}})");
}

TEST_F(ClonePageTest, TheLayoutGoesLastWhenTicked) {
    const auto layout = ordered_json::parse(R"({"w":[1,2]})");
    auto settings = ordered_json::parse(kCloneSettings);
    {
        auto* page = openPage(settings, layout, false);
        auto* check = page->findChild<QCheckBox*>(QStringLiteral("cloneLayoutCheck"));
        ASSERT_NE(check, nullptr);
        EXPECT_TRUE(check->isEnabled());
        EXPECT_TRUE(check->isChecked());
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("cloneLayoutRow"))->findChild<QLabel*>()->text(),
                  QStringLiteral("Layout (widget positions)"));
        click(cloneButton(page));
        const auto picked = result();
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ(picked->items().begin().key(), "miner");
        // The layout goes after all the settings keys, under the key "layout".
        EXPECT_EQ((--picked->end()).key(), "layout");
        EXPECT_EQ((*picked)["layout"], layout);
    }
    {
        auto* page = openPage(settings, layout, false);
        click(page->findChild<QWidget*>(QStringLiteral("cloneLayoutRow")));
        auto* check = page->findChild<QCheckBox*>(QStringLiteral("cloneLayoutCheck"));
        ASSERT_TRUE(spinUntil([&] { return !check->isChecked(); }));
        click(cloneButton(page));
        EXPECT_FALSE(result()->contains("layout"));
    }
}

TEST_F(ClonePageTest, WithoutALayoutTheOptionIsInertAndGrey) {
    auto* page = openPage(ordered_json::parse(R"({"ui":{"theme":"dark"}})"), std::nullopt, false);
    auto* check = page->findChild<QCheckBox*>(QStringLiteral("cloneLayoutCheck"));
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(check->isChecked());
    auto* label = page->findChild<QWidget*>(QStringLiteral("cloneLayoutRow"))->findChild<QLabel*>();
    EXPECT_EQ(label->text(), QStringLiteral("Layout (widget positions) - current miner has no layout"));
    // The grey text marks the disabled option.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x9E, 0x9E, 0x9E));
    click(page->findChild<QWidget*>(QStringLiteral("cloneLayoutRow")));
    test_support::spinFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(check->isChecked());
    click(cloneButton(page));
    EXPECT_EQ(result()->dump(), R"({"ui":{"theme":"dark"}})");
}

TEST_F(ClonePageTest, NothingToCloneDisablesTheButton) {
    const auto layout = ordered_json::parse(R"({"w":1})");
    auto* page = openPage(ordered_json::parse(R"({"ui":{"theme":"dark"},"k":1})"), layout, false);
    auto* button = cloneButton(page);
    click(row(page, "ui"));
    click(row(page, "k"));
    ASSERT_TRUE(spinUntil([&] { return !box(page, "k")->isChecked(); }));
    // The layout alone counts as something to clone, so the button stays on.
    EXPECT_TRUE(button->isEnabled());  // the layout still goes
    click(page->findChild<QWidget*>(QStringLiteral("cloneLayoutRow")));
    ASSERT_TRUE(spinUntil([&] { return !button->isEnabled(); }));
    {
        // It looks disabled too.
        test_support::AppThemeScope theme;
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Button}) {
            SCOPED_TRACE(role);
            EXPECT_NE(button->palette().color(QPalette::Disabled, role),
                      button->palette().color(QPalette::Active, role));
        }
    }
    click(button);
    test_support::spinFor(std::chrono::milliseconds(50));
    // A click on the disabled button does not complete the task, so the page stays on top.
    EXPECT_EQ(navigator->top(), page);  // nothing started
    click(row(page, "ui/theme"));
    ASSERT_TRUE(spinUntil([&] { return button->isEnabled(); }));

    // A map left without a single value counts as nothing too.
    auto* bare = openPage(ordered_json::parse(R"({"miner":{"a":1}})"), std::nullopt, true);
    click(row(bare, "miner/a"));
    ASSERT_TRUE(spinUntil([&] { return !cloneButton(bare)->isEnabled(); }));
    // A map that holds only empty maps holds no value.
    EXPECT_FALSE(SettingsToCloneScreen::holdsValue(ordered_json::parse(R"({"miner":{"x":{}}})")));
}

TEST_F(ClonePageTest, TheBackActionGivesNone) {
    auto* page = openPage(ordered_json::parse(kCloneSettings), std::nullopt, false);
    click(page->findChild<QWidget*>(QStringLiteral("pageBack")));
    EXPECT_FALSE(result().has_value());
    // Backing out gives none and returns the navigator to the home page.
    EXPECT_EQ(navigator->top(), home);
}

TEST_F(ClonePageTest, TheTargetReceivesTheTickedMapByteForByte) {
    auto records = device_simulator::QuorrelFamily::defaultConfig()["records"];
    // The source carries a float value, to see whether its form survives the whole trip.
    records["settings"]["miner"]["misc"]["restart_hashrate"] = 2.0;
    const auto source = sim.addDevice(QStringLiteral("quorrel"), {{"records", records}});
    const auto target = sim.addDevice(QStringLiteral("quorrel"));
    const auto miners = discover({source, target});
    ASSERT_EQ(miners.size(), 2u);
    auto quorrel = std::dynamic_pointer_cast<Quorrel>(miners[0]);
    ASSERT_TRUE(quorrel && quorrel->settings().has_value());
    const auto cloneable = AntminerCloneableSettingsMixin::createCloneableSettingsMap(*quorrel->settings());
    const auto layout = (*quorrel->settings())["layout"];
    ASSERT_TRUE(layout.is_object());

    auto* page = openPage(cloneable, layout, false, {target->ip()});
    // The cloneable map holds no "network" entry, so it gets no row.
    ASSERT_EQ(row(page, "network"), nullptr);
    click(row(page, "miner/overclock"));
    ASSERT_TRUE(spinUntil([&] { return !box(page, "miner/overclock/preset")->isChecked(); }));
    click(cloneButton(page));
    const auto picked = result();
    ASSERT_TRUE(picked.has_value());
    EXPECT_FALSE((*picked)["miner"].contains("overclock"));
    EXPECT_EQ((*picked)["miner"]["misc"]["restart_hashrate"].dump(), "2.0");

    source->clearLog();
    target->clearLog();
    // The clone runs against the simulator with a 60-second limit.
    runTask(service->cloneSettings({target->ip()}, *picked), std::chrono::seconds(60));
    std::vector<device_simulator::RequestLogEntry> posts;
    for (const auto& entry : target->log()) {
        if (entry.method == "POST" && entry.path == "/api/v1/settings") posts.push_back(entry);
    }
    ASSERT_EQ(posts.size(), 1u);
    // The target receives exactly the dump of the picked map, with 2.0 still written as a float.
    EXPECT_EQ(posts[0].body.toStdString(), picked->dump());
    EXPECT_NE(posts[0].body.indexOf("\"restart_hashrate\":2.0"), -1);
    // After its log was cleared, the source gets no settings request.
    for (const auto& entry : source->log()) EXPECT_NE(entry.path, "/api/v1/settings");
}

}  // namespace
