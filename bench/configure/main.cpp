// The configure-miners page over N in-process fake miners (nothing is sent
// anywhere): building the selection state, building and showing the page, and
// the main-thread time of a tick, of select all and of a filter change, each
// from the click until the page shows the new state. One line per figure.
// Usage: bench_configure [miners=10000] [rounds=20]

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "tests/support/fake_miner.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/view/miner_configure_screen.h"
#include "toolkit/view/miner_settings_model.h"
#include "toolkit/view/select_miners_cubit.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

std::vector<std::shared_ptr<Miner>> fleet(int count) {
    std::vector<std::shared_ptr<Miner>> miners;
    miners.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString ip = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256);
        auto miner = FakeMiner::create(ip, i % 2 ? MinerTypeEnum::quorrel : MinerTypeEnum::stockAntminer);
        miner->readings.unlocked = true;
        miner->readings.model = QStringLiteral("Model %1").arg(i % 7);
        miner->readings.platform = i % 3 ? QStringLiteral("xil") : QStringLiteral("aml");
        miner->readings.installType = QStringLiteral("nand");
        miner->readings.firmware = QStringLiteral("2024.%1").arg(i % 40);
        miner->readings.minerStatus = i % 5 ? MinerStateEnum::mining : MinerStateEnum::stopped;
        miners.push_back(miner);
    }
    return miners;
}

// Converts the elapsed nanoseconds to milliseconds.
double ms(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// Runs the action, then the event loop until the page has shown the state it published.
double timed(const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    // A single processEvents handles the events the action has already posted, such as the page's
    // repaint, without waiting for later ones.
    QCoreApplication::processEvents();
    return ms(timer);
}

// print sorts the values and takes the upper median, index 10 of 20 values. It needs at least one
// value, which rounds >= 1 guarantees.
struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const char* name) {
        std::sort(values.begin(), values.end());
        std::printf("%-28s median %.2f ms, max %.2f ms (%zu rounds)\n", name, values[values.size() / 2],
                    values.back(), values.size());
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app);
    SettingsService::initialize(AppSettings::defaults());
    // atoi gives 0 for text that is not a number, and max raises that, or any negative count, to
    // 1.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const auto miners = fleet(count);

    QElapsedTimer timer;
    timer.start();
    { SelectedMinersCubit cubit(miners); }
    std::printf("%-28s %.2f ms (%d miners)\n", "selection state", ms(timer), count);

    timer.restart();
    auto page = std::make_unique<MinerConfigureScreen>(miners);
    page->resize(1280, 800);
    page->show();
    // Lets the shown page handle its pending layout and paint events before the time is read.
    QCoreApplication::processEvents();
    std::printf("%-28s %.2f ms\n", "page built and shown", ms(timer));

    Figures ticks, selectAll, filter;
    auto* model = page->model();
    auto* all = page->findChild<QToolButton*>(QStringLiteral("selectAll"));
    auto* none = page->findChild<QToolButton*>(QStringLiteral("selectNone"));
    auto* platform = page->findChild<QComboBox*>(QStringLiteral("filterPlatform"));
    for (int i = 0; i < rounds; ++i) {
        // Rows wrap with i modulo the row count; max(1, ...) keeps an empty model from dividing by
        // zero.
        const QModelIndex row = model->index(i % std::max(1, model->rowCount()));
        // Reading the current check state first makes each round flip that row.
        const bool ticked = row.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        ticks.add(timed([&] { model->setData(row, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole); }));
        // Even rounds click select none and odd rounds select all, so from round 1 on each click
        // undoes the previous one.
        selectAll.add(timed([&] { (i % 2 ? all : none)->click(); }));
        // Cycles the platform filter through its entries, one step per round.
        filter.add(timed([&] { platform->setCurrentIndex(i % platform->count()); }));
    }
    ticks.print("tick one miner");
    selectAll.print("select all / none");
    filter.print("platform filter change");
    return 0;
}
