/*
 * Gives each test a key-value store in its own temporary directory and scripted file dialogs. A
 * test may seed the holder's record in that store, then opens the page in a fresh window through a
 * navigator. Helpers read the page back through its table model, finding columns by description
 * index because the table lets them move, and read the record back from the data file. seed must
 * run before openPage, because the holder restores the store's contents when it is created.
 */
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/navigator_window.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/widget_test_support.h"
#include "tests/toolkit/store/store_file_builder.h"
#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/screens/common/yes_no_dialog.h"
#include "toolkit/screens/network_ranges/edit_network_range.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"

namespace ranges_test {

using Json = nlohmann::ordered_json;
using test_support::spinUntil;
using widget_test_support::click;
using widget_test_support::clickCell;
using widget_test_support::visibleChild;

// The ranges page over a home page, with a holder on a store in a temporary
// directory and scripted file dialogs.
class NetworkRangesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        store = KeyValueStore::open(_dir.path());
        dialogs = std::make_shared<ScriptedFileDialogs>();
    }

    // The window goes first, then every background job is awaited and the event loop runs briefly
    // for what they queued, and only then is the holder released, so it outlives the page built on
    // it and the work started through it.
    void TearDown() override {
        window.reset();
        BackgroundJob::waitForAll();
        test_support::spinFor(std::chrono::milliseconds(1));
        cubit.reset();
    }

    // Creates the holder (restoring what the store holds) and opens the page.
    void openPage() {
        // A holder the test already made is kept rather than rebuilt, so it is not restored from
        // the store again.
        if (!cubit) cubit = std::make_shared<NetworkRangesCubit>(dialogs, store);
        window = std::make_unique<QWidget>();
        navigator = widget_test_support::fillWithNavigator(window.get());
        screen = new NetworkRangesScreen(cubit, nullptr);
        navigator->push(screen);
        ASSERT_TRUE(widget_test_support::showWindow(window.get(), QSize(1000, 800)));
    }

    // Stores the ranges as the holder's record before the page opens.
    void seed(const std::vector<NetworkRange>& ranges) {
        Json list = Json::array();
        for (const auto& r : ranges) list.push_back(r.toJson());
        // Uses the same key and "ranges" field that storedRanges reads back, with one toJson
        // object per range in the given order.
        store->put(QStringLiteral("NetworkRangesCubit"), Json{{"ranges", list}});
    }

    NetworkRangesTableModel* model() const { return screen->tableModel(); }
    OrderableTable* table() const { return screen->findChild<OrderableTable*>(QStringLiteral("networkRangesTable")); }
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return visibleChild<T>(window.get(), name);
    }

    std::vector<QString> shownTexts() const {
        std::vector<QString> texts;
        for (const auto& r : model()->items()) texts.push_back(r->query());
        return texts;
    }
    bool waitForRows(size_t count) {
        return spinUntil([&] { return model()->items().size() == count; });
    }
    // Returns the first row with that text, or -1; with repeated texts only the first is found.
    int rowOf(const QString& text) const {
        const auto& items = model()->items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i]->query() == text) return static_cast<int>(i);
        }
        return -1;
    }
    // descriptionIndex names a column by description, not by place: the helpers below use 0 for
    // the tick and 2 for the edit cell, and columnOf maps it to where that column stands now.
    QModelIndex cell(int row, int descriptionIndex) const {
        return model()->index(row, model()->columnOf(descriptionIndex));
    }
    bool ticked(int row) const { return model()->data(cell(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked; }
    void clickUsage(int row) { clickCell(table(), cell(row, 0)); }
    void clickEdit(int row) { clickCell(table(), cell(row, 2)); }

    // Types key by key instead of setting the text, so the field's filtering of typed characters
    // applies.
    void typeRange(const QString& text) {
        auto* field = find<QLineEdit>(QStringLiteral("rangeInput"));
        field->clear();
        QTest::keyClicks(field, text);
    }

    // The side panel open now, or nullptr.
    EditNetworkRange* panel() const { return find<EditNetworkRange>(QStringLiteral("editNetworkRange")); }
    YesNoDialog* question() const { return find<YesNoDialog>(QStringLiteral("yesNoDialog")); }
    // What takes a tap beside the question, over the whole window.
    QWidget* besideQuestion() const { return find(QStringLiteral("dialogBackdrop")); }

    // The holder's record as the data file holds it now.
    Json storedRanges() const {
        // Reads the data file from disk rather than asking the store, and takes the holder's last
        // record there.
        const auto frames =
            store_file::parse(store_file::readFile(KeyValueStore::filesIn(_dir.path()).data.toStdString()));
        return store_file::lastRecord(frames, "NetworkRangesCubit").at("ranges");
    }
    QString path(const QString& name) const { return _dir.filePath(name); }

    // Declared first, so it is destroyed after the store opened on it; QTemporaryDir removes its
    // directory on destruction by default.
    QTemporaryDir _dir;
    std::shared_ptr<KeyValueStore> store;
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    std::shared_ptr<NetworkRangesCubit> cubit;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    NetworkRangesScreen* screen = nullptr;
};

}  // namespace ranges_test
