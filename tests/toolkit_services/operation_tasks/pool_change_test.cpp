/*
 * Tests PoolChange, one pool slot that is edited, skipped or emptied: its validation, setters,
 * fill and clone, and the worker-name insertions it expands per miner. It also tests
 * ChangePoolsTask, which turns a list of optional changes into one pool list per miner and sends
 * it. The helper workerFor validates a template before asking toBaseMinerPool for the worker, so
 * template errors and per-miner failures show up as distinct prefixed texts. Task tests run the
 * task to completion, then read what each RecordingMiner received and the error kept for each IP.
 */
#include <gtest/gtest.h>

#include "tests/toolkit_services/operation_tasks/operation_tasks_test_support.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/change_pools_task.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_change.h"

using namespace engine_test;
using namespace operation_test;

namespace {

class PoolChangeTest : public EngineTest {};

// Only the worker varies; the address and password "x" are fixed, so validation can fail only on
// the worker.
PoolChange edit(QString worker) {
    return PoolChange(PoolMarker::edit, "stratum+tcp://pool.invalid:3333", std::move(worker), "x");
}

// The worker name a valid template gives for the miner at the index.
QString workerFor(const QString& templ, const std::shared_ptr<Miner>& miner, int index) {
    auto change = edit(templ);
    // Validation runs first, so a bad template is reported as "invalid:" and never reaches
    // toBaseMinerPool.
    if (auto error = change.validate()) return QStringLiteral("invalid: ") + *error;
    try {
        // The ->user dereference assumes an edit marker; skip would give an empty optional.
        return change.toBaseMinerPool(miner, index)->user;
    } catch (const AppException& e) {
        return QStringLiteral("failed: ") + e.message();
    }
}

}  // namespace

// The checks run in order: address, then worker, then password, then insertion names. All three
// empty therefore reports the address. Skip and empty markers pass whatever texts they hold.
TEST_F(PoolChangeTest, ValidationChecksEditedSlotsOnly) {
    struct Case {
        PoolChange change;
        std::optional<QString> error;
    };
    const std::vector<Case> cases = {
        {PoolChange(PoolMarker::edit, "", "w", "x"), "Address can not be empty"},
        {PoolChange(PoolMarker::edit, "u", "", "x"), "Worker can not be empty"},
        {PoolChange(PoolMarker::edit, "u", "w", ""), "Password can not be empty"},
        {PoolChange(PoolMarker::edit, "", "", ""), "Address can not be empty"},
        {PoolChange(PoolMarker::edit, "u", "w{ip4}{nope}", "x"),
         "Not supported insertion: {nope}, allowed: ip1, ip2, ip3, ip4, h, host, n, mac"},
        {PoolChange(PoolMarker::edit, "u", "w{ip4}.{n}", "x"), std::nullopt},
        {PoolChange(PoolMarker::skip, "", "", ""), std::nullopt},
        {PoolChange(PoolMarker::empty, "", "", ""), std::nullopt},
        {PoolChange(PoolMarker::skip, "u", "{nope}", "x"), std::nullopt},
        {PoolChange::empty(), std::nullopt},
    };
    for (auto c : cases) {
        SCOPED_TRACE(poolMarkerToString(c.change.marker()).toStdString() + " " + c.change.worker().toStdString());
        EXPECT_EQ(c.change.validate(), c.error);
    }
    // PoolChange::empty() is a skip slot with nothing compiled, not a slot with the empty marker.
    EXPECT_EQ(PoolChange::empty().marker(), PoolMarker::skip);
    EXPECT_TRUE(PoolChange::empty().packer().parts.empty());
}

// Each setter stores its value and returns the result of validating. Filling the fields one by
// one, each call reports the next field still missing, until the password makes the change valid.
TEST_F(PoolChangeTest, SettersStoreAndValidate) {
    auto change = PoolChange::empty();
    EXPECT_EQ(change.setMarker(PoolMarker::edit), QStringLiteral("Address can not be empty"));
    EXPECT_EQ(change.setUrl("stratum+tcp://a:1"), QStringLiteral("Worker can not be empty"));
    EXPECT_EQ(change.setWorker("w{ip4}"), QStringLiteral("Password can not be empty"));
    EXPECT_EQ(change.setPass("x"), std::nullopt);
    EXPECT_EQ(change.url(), QStringLiteral("stratum+tcp://a:1"));
    EXPECT_EQ(change.worker(), QStringLiteral("w{ip4}"));
    EXPECT_EQ(change.password(), QStringLiteral("x"));
    auto miner = FakeMiner::create("10.0.0.7");
    EXPECT_EQ(change.toBaseMinerPool(miner, 0), (MinerPool{"stratum+tcp://a:1", "w7", "x"}));
    // Skip yields no pool, which leaves the slot untouched. Empty yields MinerPool::empty(), which
    // clears it.
    EXPECT_EQ(change.setMarker(PoolMarker::skip), std::nullopt);
    EXPECT_EQ(change.toBaseMinerPool(miner, 0), std::nullopt);
    EXPECT_EQ(change.setMarker(PoolMarker::empty), std::nullopt);
    EXPECT_EQ(change.toBaseMinerPool(miner, 0), MinerPool::empty());
}

// Filling takes the pool as it is, empty texts included, and compiles
// nothing; a clone keeps the packer.
TEST_F(PoolChangeTest, FillAndCloneKeepTheLastCompiledPacker) {
    auto change = PoolChange(PoolMarker::edit, "stratum+tcp://old:1", "old{n}", "oldpass");
    change.fillFromMinerPool(MinerPool{"stratum+tcp://new:2", "new.{ip4}", ""});
    EXPECT_EQ(change.url(), QStringLiteral("stratum+tcp://new:2"));
    EXPECT_EQ(change.worker(), QStringLiteral("new.{ip4}"));
    EXPECT_EQ(change.password(), QString());
    // Filling copies texts as they are, including the empty password, and leaves the packer
    // without parts.
    EXPECT_TRUE(change.packer().parts.empty());

    EXPECT_EQ(change.validate(), QStringLiteral("Password can not be empty"));
    EXPECT_EQ(change.setPass("newpass"), std::nullopt);
    // By this point validate and setPass have run after the fill, and the clone expands
    // "new.{ip4}" to "new.7" on 10.0.0.7.
    const auto copy = change.clone();
    auto miner = FakeMiner::create("10.0.0.7");
    EXPECT_EQ(copy.toBaseMinerPool(miner, 0)->user, QStringLiteral("new.7"));
    EXPECT_EQ(copy.marker(), PoolMarker::edit);
    EXPECT_EQ(copy.password(), QStringLiteral("newpass"));
}

TEST_F(PoolChangeTest, InsertionsFillTheWorkerNamePerMiner) {
    auto plain = FakeMiner::create("10.0.0.7");
    auto withPort = FakeMiner::create("10.0.0.7:4029");
    auto named = FakeMiner::create("192.168.3.44");
    named->readings.host = "rig-44";
    auto antminer = FakeMiner::create("10.0.0.8", MinerTypeEnum::stockAntminer);
    auto quorrelWithoutInfo = FakeMiner::create("10.0.0.9", MinerTypeEnum::quorrel);
    struct Case {
        QString templ;
        std::shared_ptr<Miner> miner;
        int index;
        QString expected;
    };
    // {ip1}–{ip4} are the address octets, and {ip4} keeps a port suffix, as in "7:4029". {n} is
    // the index passed in. {h} and {host} both give the host reading, which is empty when unset.
    // {mac} fails for stockAntminer and for a quorrel miner whose MAC can not be read.
    const std::vector<Case> cases = {
        {"w{ip3}x{ip4}", plain, 0, "w0x7"},
        {"w{ip3}x{ip4}", withPort, 0, "w0x7:4029"},
        {"{ip1}-{ip2}-{ip3}-{ip4}", named, 0, "192-168-3-44"},
        {"{n}", plain, 0, "0"},
        {"a.{n}", plain, 12, "a.12"},
        {"{h}/{host}", named, 0, "rig-44/rig-44"},
        {"x{h}x", plain, 0, "xx"},
        {"m{mac}", antminer, 0, "failed: MAC address insertions is not supported for MinerTypeEnum.stockAntminer"},
        {"m{mac}", quorrelWithoutInfo, 0, "failed: MAC address could not be accessed for miner 10.0.0.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.templ + " on " + c.miner->ip()).toStdString());
        EXPECT_EQ(workerFor(c.templ, c.miner, c.index), c.expected);
    }
}

// Edit sends the slot, skip sends none, empty sends three empty texts; {n}
// is the miner's position in the task's map.
TEST_F(PoolChangeTest, TaskBuildsThePoolsOfEachMiner) {
    auto first = RecordingMiner::create("10.0.0.21");
    auto second = RecordingMiner::create("10.0.0.22");
    // The change is validated up front so that a failure here points at the template rather than
    // the task.
    auto change = edit("w{ip4}.{n}");
    ASSERT_EQ(change.validate(), std::nullopt);
    auto task = TaskBase::create<ChangePoolsTask>(
        mapOf(std::vector{first, second}),
        std::vector<std::optional<PoolChange>>{change, PoolChange::empty(),
                                               PoolChange(PoolMarker::empty, "", "", "")});
    EXPECT_EQ(task->name(), QStringLiteral("Change pools"));
    test_support::runTask(task->startAny());
    ASSERT_EQ(first->received.pools.size(), 1u);
    ASSERT_EQ(second->received.pools.size(), 1u);
    // Slot one expands {n} to the miner's position: 0 for the first miner, 1 for the second. Slot
    // two, PoolChange::empty(), is a skip and gives nullopt. Slot three, with the empty marker,
    // gives MinerPool::empty().
    const std::vector<std::optional<MinerPool>> expectedFirst = {
        MinerPool{"stratum+tcp://pool.invalid:3333", "w21.0", "x"}, std::nullopt, MinerPool::empty()};
    const std::vector<std::optional<MinerPool>> expectedSecond = {
        MinerPool{"stratum+tcp://pool.invalid:3333", "w22.1", "x"}, std::nullopt, MinerPool::empty()};
    EXPECT_EQ(first->received.pools[0], expectedFirst);
    EXPECT_EQ(second->received.pools[0], expectedSecond);
    // Iteration results follow the map's order, so index 1 is the second miner.
    EXPECT_EQ(task->iterationResults().at(1).first, second);
}

// A failing insertion fails its miner before anything is sent; the others go on.
TEST_F(PoolChangeTest, FailingInsertionFailsOnlyItsMiner) {
    auto antminer = RecordingMiner::create("10.0.0.31", MinerTypeEnum::stockAntminer);
    // The avalon miner also rejects {mac}, with its own family in the message. Only the Antminer's
    // call log is checked.
    auto other = RecordingMiner::create("10.0.0.32", MinerTypeEnum::avalon);
    auto task = TaskBase::create<ChangePoolsTask>(mapOf(std::vector{antminer, other}),
                                                  std::vector<std::optional<PoolChange>>{edit("{mac}"), std::nullopt,
                                                                                         std::nullopt});
    test_support::runTask(task->startAny());
    EXPECT_EQ(errorText(task->getErrorForIp("10.0.0.31")),
              QStringLiteral("MAC address insertions is not supported for MinerTypeEnum.stockAntminer"));
    EXPECT_TRUE(antminer->calls.empty());
    EXPECT_EQ(errorText(task->getErrorForIp("10.0.0.32")),
              QStringLiteral("MAC address insertions is not supported for MinerTypeEnum.avalon"));
}

// The task compiles its own copies: a change filled but never validated still
// gets its worker names, and an invalid one fails every miner with its
// message while nothing is sent.
TEST_F(PoolChangeTest, TaskValidatesEveryChangeBeforeSending) {
    // This change is filled but never validated. The task still reports no validation error and
    // sends "w41", because it validates and compiles its own copies.
    auto filled = PoolChange(PoolMarker::edit, "", "", "");
    filled.fillFromMinerPool(MinerPool{"stratum+tcp://p:1", "w{ip4}", "x"});
    auto miner = RecordingMiner::create("10.0.0.41");
    auto task = TaskBase::create<ChangePoolsTask>(mapOf(std::vector{miner}),
                                                  std::vector<std::optional<PoolChange>>{filled, std::nullopt,
                                                                                         std::nullopt});
    EXPECT_EQ(task->validationError(), std::nullopt);
    test_support::runTask(task->startAny());
    ASSERT_EQ(miner->received.pools.size(), 1u);
    EXPECT_EQ(miner->received.pools[0][0]->user, QStringLiteral("w41"));

    // This worker is empty, so the change is invalid. It sits in the third slot, yet every miner
    // fails with its message and neither receives any call.
    auto emptyWorker = PoolChange(PoolMarker::edit, "", "", "");
    emptyWorker.fillFromMinerPool(MinerPool{"stratum+tcp://p:1", "", "x"});
    auto a = RecordingMiner::create("10.0.0.42");
    auto b = RecordingMiner::create("10.0.0.43");
    auto invalid = TaskBase::create<ChangePoolsTask>(
        mapOf(std::vector{a, b}),
        std::vector<std::optional<PoolChange>>{edit("ok"), PoolChange::empty(), emptyWorker});
    test_support::runTask(invalid->startAny());
    for (const auto& ip : {"10.0.0.42", "10.0.0.43"}) {
        SCOPED_TRACE(ip);
        EXPECT_EQ(errorText(invalid->getErrorForIp(ip)), QStringLiteral("Worker can not be empty"));
    }
    EXPECT_TRUE(a->calls.empty());
    EXPECT_TRUE(b->calls.empty());
}
