/*
 * Tests the chooser that exports miners to a CSV file. A ConfigureMinersExportHelper opens over a
 * window with an overlay host, a scripted file dialog returns a set path or a cancel, and a
 * notificator records each notification raised. SetUp builds two fake miners whose texts hold a
 * quote, commas and line breaks. The tests check that commas and line breaks are removed from
 * values, that the chosen fields and their order make the columns, and what happens with no field,
 * a failed write, a cancelled choice, no miners and the default window size.
 */
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fake_miner.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/screens/miners_export/configure_miners_export_helper.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit_services/services/notification_service/notification_service.h"

using test_support::spinUntil;
using widget_test_support::click;
using widget_test_support::visibleChild;

namespace {

// Keeps each added notification so a test can check that none or one was raised; removals are
// ignored.
class RecordingNotificator : public Notificator {
public:
    std::vector<std::shared_ptr<AppNotification>> added;
    void add(const std::shared_ptr<AppNotification>& n) override { added.push_back(n); }
    void remove(const std::shared_ptr<AppNotification>&) override {}
};

// Gives an empty array when the file cannot be opened, the same as for an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

class MinersExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before and after each test, so each test's own notificator receives the
        // notifications.
        NotificationService::resetForTesting();
        NotificationService::initialize(notificator);
        window = std::make_unique<QWidget>();
        OverlayHost::attach(window.get());
        ASSERT_TRUE(widget_test_support::showWindow(window.get(), QSize(900, 1000)));

        auto first = FakeMiner::create(QStringLiteral("127.0.0.1:18081"), MinerTypeEnum::quorrel);
        first->readings.unlocked = true;
        first->readings.model = QStringLiteral("S19");
        // A quote in the host and a comma in the pool URL; the second miner adds CR LF, a comma
        // and a bare newline.
        first->readings.host = QStringLiteral("x\"y");
        first->readings.pools = std::vector<MinerPool>{
            MinerPool{QStringLiteral("stratum+tcp://a,b:3333"), QStringLiteral("w.1"), QStringLiteral("x")}};
        auto second = FakeMiner::create(QStringLiteral("127.0.0.2"), MinerTypeEnum::unknown);
        second->readings.model = QStringLiteral("T9\r\n,fake");
        second->readings.firmware = QStringLiteral("line1\nline2");
        miners = {first, second};
    }
    void TearDown() override {
        window.reset();
        // Gives events posted while the window closes a chance to run before the service is reset.
        test_support::spinFor(std::chrono::milliseconds(1));
        NotificationService::resetForTesting();
    }

    // Opens the chooser over the window; the helper deletes itself when closed.
    QPointer<ConfigureMinersExportHelper> open(std::vector<std::shared_ptr<Miner>> list) {
        auto* helper = new ConfigureMinersExportHelper(window.get(), std::move(list), dialogs);
        // The guard turns null once the helper has deleted itself, which some tests wait for.
        QPointer<ConfigureMinersExportHelper> guard(helper);
        helper->show();
        return guard;
    }
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return visibleChild<T>(window.get(), name);
    }
    ItemListConfigurationOverlay* overlay() const {
        return find<ItemListConfigurationOverlay>(QStringLiteral("configurationOverlay"));
    }
    void chooseFile(const QString& path) {
        dialogs->answer(path);
        find<QPushButton>(QStringLiteral("exportSelectFile"))->click();
        // The chosen path appears as the target label's tooltip once the dialog has answered.
        ASSERT_TRUE(spinUntil([&] { return find<QLabel>(QStringLiteral("exportTargetPath"))->toolTip() == path; }));
    }
    bool closedAfterExport() {
        find<QPushButton>(QStringLiteral("exportButton"))->click();
        // An export closes the chooser; returns true once its overlay is gone.
        return spinUntil([&] { return overlay() == nullptr; });
    }

    std::shared_ptr<RecordingNotificator> notificator = std::make_shared<RecordingNotificator>();
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::unique_ptr<QWidget> window;
    std::vector<std::shared_ptr<Miner>> miners;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(MinersExportTest, WritesEveryFieldPerMinerWithoutCommasOrLineBreaksInsideValues) {
    open(miners);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->findChild<QLabel*>(QStringLiteral("configurationTitle"))->text(),
              "Select fields to include in exported file");
    EXPECT_EQ(overlay()->findChild<QLabel*>(QStringLiteral("configurationName0"))->text(), "IP");
    EXPECT_EQ(overlay()->findChild<QLabel*>(QStringLiteral("configurationName1"))->text(), "Lock state");
    EXPECT_EQ(overlay()->findChild<QLabel*>(QStringLiteral("configurationName25"))->text(), "Hotel Fee Percent");
    EXPECT_EQ(find<QLabel>(QStringLiteral("exportTargetPath"))->text(), "File not selected");
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("exportButton"))->isEnabled());

    const QString path = dir.filePath(QStringLiteral("miners.csv"));
    chooseFile(path);
    EXPECT_EQ(dialogs->calls.back().kind, "saveFile");
    EXPECT_EQ(dialogs->calls.back().title, "Select file to save miners list");
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("exportButton"))->isEnabled());
    ASSERT_TRUE(closedAfterExport());

    const QByteArray bytes = readAll(path);
    // Lines are joined by one newline with none after the last, so two miners give exactly one
    // newline, and no CR is left.
    EXPECT_EQ(bytes.count('\n'), 1);
    EXPECT_FALSE(bytes.endsWith('\n'));
    EXPECT_FALSE(bytes.contains('\r'));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> first = lines[0].split(',');
    const QList<QByteArray> second = lines[1].split(',');
    // Twenty-six fields give twenty-six values; a comma left in any value would make more.
    ASSERT_EQ(first.size(), 26);
    ASSERT_EQ(second.size(), 26);
    EXPECT_EQ(first[0], "127.0.0.1:18081");
    EXPECT_EQ(first[2], "S19");
    // The comma inside the pool URL is dropped: a,b becomes ab.
    EXPECT_EQ(first[16], "stratum+tcp://ab:3333");
    EXPECT_EQ(first[17], "w.1");
    EXPECT_EQ(first[18], "no data");
    EXPECT_EQ(second[0], "127.0.0.2");
    // CR, LF and the comma are all removed from "T9\r\n,fake".
    EXPECT_EQ(second[2], "T9fake");
    EXPECT_EQ(second[11], "line1line2");
    EXPECT_EQ(second[3], "no data");
    // Every value is the field's display text with those characters removed.
    for (int f = 0; f < 26; ++f) {
        SCOPED_TRACE(f);
        // The first miner has no line break, so only commas differ from the display text, and the
        // host keeps its quote.
        QString expected = miners[0]->description(allMinerFields()[f]).displayValue();
        expected.remove(QLatin1Char(','));
        EXPECT_EQ(QString::fromUtf8(first[f]), expected);
    }
    // A successful export raises no notification.
    EXPECT_TRUE(notificator->added.empty());
}

TEST_F(MinersExportTest, TheChosenFieldsAndTheirOrderMakeTheColumns) {
    open(miners);
    auto* chooser = overlay();
    // Only IP and Model, then Model moved above IP.
    find<QPushButton>(QStringLiteral("exportUnselectAll"))->click();
    EXPECT_FALSE(visibleChild<QCheckBox>(chooser, QStringLiteral("configurationVisible0"))->isChecked());
    // Rows 0 and 2 hold IP and Model; moving row 2 to 0 puts Model first.
    chooser->setVisibleAt(0, true);
    chooser->setVisibleAt(2, true);
    chooser->moveRow(2, 0);
    EXPECT_EQ(visibleChild<QLabel>(chooser, QStringLiteral("configurationName0"))->text(), "Model");
    const QString path = dir.filePath(QStringLiteral("two.csv"));
    chooseFile(path);
    ASSERT_TRUE(closedAfterExport());
    // Each line holds only Model and then IP, with no newline after the last line.
    EXPECT_EQ(readAll(path), "S19,127.0.0.1:18081\nT9fake,127.0.0.2");
}

TEST_F(MinersExportTest, WithEveryFieldExcludedEachMinerGivesAnEmptyLine) {
    auto third = FakeMiner::create(QStringLiteral("127.0.0.3"));
    open({miners[0], miners[1], third});
    find<QPushButton>(QStringLiteral("exportUnselectAll"))->click();
    const QString path = dir.filePath(QStringLiteral("empty.csv"));
    chooseFile(path);
    ASSERT_TRUE(closedAfterExport());
    // Three empty lines are joined by two newlines.
    EXPECT_EQ(readAll(path), "\n\n");
}

TEST_F(MinersExportTest, AFailedWriteIsShownAndTheChooserClosesAsAfterSuccess) {
    auto helper = open(miners);
    // The folder does not exist, so the write fails.
    const QString path = dir.filePath(QStringLiteral("missing/folder/x.csv"));
    chooseFile(path);
    ASSERT_TRUE(closedAfterExport());
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(notificator->added.size(), 1u);
    EXPECT_EQ(notificator->added[0]->type, NotificationTypeEnum::error);
    EXPECT_EQ(notificator->added[0]->title, QStringLiteral("Miners list not exported"));
    EXPECT_TRUE(notificator->added[0]->message.contains(path));
    ASSERT_TRUE(spinUntil([&] {
        // The helper's deletion is deferred, so deferred deletes are delivered by hand until the
        // guard turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return helper.isNull();
    }));
}

TEST_F(MinersExportTest, ACancelledChoiceClearsThePathAndClosingWritesNothing) {
    open(miners);
    const QString path = dir.filePath(QStringLiteral("kept.csv"));
    chooseFile(path);
    // The next dialog answers with a cancel, which clears the chosen path.
    dialogs->answer(std::nullopt);
    find<QPushButton>(QStringLiteral("exportSelectFile"))->click();
    ASSERT_TRUE(
        spinUntil([&] { return find<QLabel>(QStringLiteral("exportTargetPath"))->text() == "File not selected"; }));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("exportButton"))->isEnabled());
    // A click beside the card closes the chooser without exporting.
    click(overlay(), QPoint(3, 3));  // beside the card
    ASSERT_TRUE(spinUntil([&] { return overlay() == nullptr; }));
    EXPECT_FALSE(QFile::exists(path));

    // A second opening starts from every field in order, and no file.
    open(miners);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(visibleChild<QCheckBox>(overlay(), QStringLiteral("configurationVisible5"))->isChecked());
    EXPECT_EQ(find<QLabel>(QStringLiteral("exportTargetPath"))->text(), "File not selected");
}

// At the default window size the rows scroll inside the card, under the
// wheel, while the footer and the card's buttons stay in view; a tick moves nothing.
TEST_F(MinersExportTest, AtTheDefaultWindowSizeEveryButtonIsInViewAndATickMovesNoRow) {
    window->resize(1280, 800);
    auto helper = open(miners);
    ASSERT_NE(overlay(), nullptr);
    // Waits for the last row, 25, so the card is fully built before anything is measured.
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("configurationRow25")) != nullptr; }));
    widget_test_support::flushPostedEvents();
    auto placeOf = [&](const QWidget* w) { return w->mapTo(window.get(), QPoint(0, 0)); };
    auto inView = [&](const QWidget* w) {
        // A widget counts as in view when nothing clips it and it lies wholly inside the window.
        return w != nullptr && w->isVisible() && w->visibleRegion().boundingRect() == w->rect() &&
               window->rect().contains(QRect(placeOf(w), w->size()));
    };
    for (const char* name : {"exportSelectAll", "exportUnselectAll", "exportSelectFile", "exportButton",
                             "configurationReset", "configurationClose"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(inView(find(QLatin1String(name))));
    }

    auto row = [&] { return find(QStringLiteral("configurationRow4")); };
    auto* box = find<QCheckBox>(QStringLiteral("configurationVisible4"));
    const QPoint before = placeOf(row());
    // Unticking the fifth field must not move its row.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    widget_test_support::flushPostedEvents();
    ASSERT_TRUE(helper);
    EXPECT_FALSE(helper->fieldSettings->value()[4].isVisible);
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(placeOf(row()), before);

    // One wheel notch down (-120) scrolls the rows, so the row moves up.
    widget_test_support::wheelOver(row(), -120);
    EXPECT_LT(placeOf(row()).y(), before.y());
}

TEST_F(MinersExportTest, WithoutMinersNothingIsShown) {
    // An empty list shows no chooser, and the helper still deletes itself.
    auto helper = open({});
    EXPECT_EQ(overlay(), nullptr);
    ASSERT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return helper.isNull();
    }));
}
