/*
 * A Cgminer miner is driven against simulated devices on loopback addresses, and the tests check
 * what each refresh shows and how many updates count as failed. The cases cover each stats layout,
 * type detection from devdetails, damaged or refused answers, and merging across quick refreshes.
 * They also cover time-outs taken from range and application settings, deep nesting, an address
 * with a port, and the unsupported reboot. Cases in a loop remove their device at the end so each
 * starts with a fresh one. Tests that change application settings save the defaults or the
 * original back before returning.
 */
#include "tests/toolkit_services/cgminer_driver/cgminer_driver_test_support.h"

#include <set>

#include "tests/support/nested_json.h"

namespace cgminer_test {

namespace {

// An absent fan list gives an empty vector; otherwise the rpm values come in the miner's order.
std::vector<int64_t> fanRpms(const Miner& miner) {
    std::vector<int64_t> out;
    if (auto fans = miner.fanSpeed()) {
        for (const auto& f : *fans) out.push_back(f.rpm);
    }
    return out;
}

// The display text for a field that holds no value.
const QString noData = QStringLiteral("no data");

}  // namespace

// A forced refresh of each layout sends stats, summary and devdetails once each, and the shown
// texts come from that layout. Models carry the "[CG]" prefix.
TEST_F(CgminerDriverTest, ForcedRefreshOfEachStatsLayoutShowsItsReadings) {
    struct Case {
        const char* layout;
        MinerTypeEnum detected;
        std::vector<std::pair<MinerFieldEnum, QString>> shown;
        std::vector<int64_t> fans;
    };
    const std::vector<Case> cases = {
        {"stock",
         MinerTypeEnum::stockAntminer,
         {{MinerFieldEnum::lockState, QStringLiteral("Locked")},
          {MinerFieldEnum::model, QStringLiteral("[CG] Antminer S19j Pro")},
          {MinerFieldEnum::uptime, QStringLiteral("0:01:00")},
          {MinerFieldEnum::hashrate, QStringLiteral("13.50 TH/s")},
          {MinerFieldEnum::power, QStringLiteral("2100")},
          {MinerFieldEnum::chipTemp, QStringLiteral("70~74")},
          {MinerFieldEnum::boardTemp, QStringLiteral("55~61")},
          {MinerFieldEnum::fanSpeed, QStringLiteral("5400")},
          {MinerFieldEnum::firmware, QStringLiteral("BM 2.0.0")},
          {MinerFieldEnum::pool1ulr, noData}},
         {5400}},
        {"quorrel",
         MinerTypeEnum::quorrel,
         {{MinerFieldEnum::model, QStringLiteral("[CG] Antminer S19")},
          {MinerFieldEnum::uptime, QStringLiteral("2:00:00")},
          {MinerFieldEnum::hashrate, QStringLiteral("95.30 TH/s")},
          {MinerFieldEnum::power, QStringLiteral("3150")},
          {MinerFieldEnum::chipTemp, QStringLiteral("60~63")},
          {MinerFieldEnum::boardTemp, QStringLiteral("40~47")},
          {MinerFieldEnum::firmware, QStringLiteral("2024-03-01 QuorrelOS")}},
         {4800, 4900}},
        {"avalon",
         MinerTypeEnum::avalon,
         {{MinerFieldEnum::model, QStringLiteral("[CG] Avalon AV10")},
          {MinerFieldEnum::uptime, QStringLiteral("0:01:00")},
          {MinerFieldEnum::hashrate, QStringLiteral("90.12 TH/s")},
          {MinerFieldEnum::power, noData},
          {MinerFieldEnum::chipTemp, QStringLiteral("85~88")},
          {MinerFieldEnum::boardTemp, noData},
          {MinerFieldEnum::firmware, QStringLiteral("1126-xyz")}},
         {3000, 3100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        auto device = addDevice({{"layout", c.layout}});
        auto miner = minerFor(device->ip());
        refresh(miner, true);
        EXPECT_EQ(miner->failedUpdates, 0);
        EXPECT_EQ(miner->detectedType(), c.detected);
        // Detection fills detectedType only; the miner's own type stays unknown.
        EXPECT_EQ(miner->type(), MinerTypeEnum::unknown);
        for (const auto& [field, text] : c.shown) EXPECT_EQ(shown(*miner, field), text) << getStringValue(field).toStdString();
        EXPECT_EQ(fanRpms(*miner), c.fans);

        // One connection per command, the request exactly the compact JSON object.
        const auto sent = commands(*device);
        // A multiset is used because the three connections may arrive in any order, but each
        // command must appear exactly once.
        EXPECT_EQ(std::multiset<std::string>(sent.begin(), sent.end()),
                  (std::multiset<std::string>{R"({"command":"stats"})", R"({"command":"summary"})",
                                              R"({"command":"devdetails"})"}));
        // The device is removed so the next case's device and its log start empty.
        sim.removeDevice(device->name());
    }
}

// With empty stats (layout "none"), the devdetails Driver picks the family: BitMicro gives
// whatsMiner, Avalon gives avalon, and anything else gives unknown. The model is built from Name,
// capitalised to "Sm", plus Model.
TEST_F(CgminerDriverTest, DevdetailsRevealTheFamilyWhenStatsSayNothing) {
    const std::vector<std::pair<const char*, MinerTypeEnum>> drivers = {
        {"BitMicro", MinerTypeEnum::whatsMiner}, {"Avalon", MinerTypeEnum::avalon}, {"Foo", MinerTypeEnum::unknown}};
    for (const auto& [driver, type] : drivers) {
        SCOPED_TRACE(driver);
        auto device = addDevice({{"layout", "none"},
                                 {"devdetails",
                                  {{{"DEVDETAILS", 0},
                                    {"Name", "sm"},
                                    {"ID", 0},
                                    {"Driver", driver},
                                    {"Kernel", ""},
                                    {"Model", "M30S"}}}}});
        auto miner = minerFor(device->ip());
        refresh(miner, true);
        EXPECT_EQ(miner->failedUpdates, 0);
        EXPECT_EQ(miner->detectedType(), type);
        EXPECT_EQ(miner->model(), QStringLiteral("[CG] Sm M30S"));
        // The summary fills what the empty statistics lack.
        EXPECT_EQ(shown(*miner, MinerFieldEnum::hashrate), QStringLiteral("95.30 TH/s"));
        EXPECT_EQ(shown(*miner, MinerFieldEnum::chipTemp), QStringLiteral("60~71"));
        // Nothing in this setup gives an uptime, so it shows no data.
        EXPECT_EQ(shown(*miner, MinerFieldEnum::uptime), noData);
        EXPECT_EQ(shown(*miner, MinerFieldEnum::firmware), QStringLiteral("cgminer 4.11.1"));
        sim.removeDevice(device->name());
    }
}

// failedUpdates counts only a failed stats read. A refused status E, an empty reply, a leading
// space, two glued replies and an Avalon stats list with a single entry each count one. Glued or
// cut JSON that can be repaired, plain text, a denied summary or devdetails, and a W status count
// nothing. Where stats fail, the summary still supplies the hashrate and the model falls back to
// "[CG] BTM S19".
TEST_F(CgminerDriverTest, DamagedAnswersAndWhatTheMinerMakesOfThem) {
    struct Case {
        const char* name;
        ordered_json config;
        int64_t failedUpdates;
        QString hashrate;
        QString model;
        bool printsDecodingError = false;
    };
    const ordered_json statusS = {{{"STATUS", "S"}, {"When", 1}, {"Code", 11}, {"Msg", "Summary"}}};
    const std::vector<Case> cases = {
        {"stats list glued with }{", {{"replies", {{"stats", {{"mode", "glued"}}}}}}, 0,
         QStringLiteral("13.50 TH/s"), QStringLiteral("[CG] Antminer S19j Pro")},
        {"summary cut after a member",
         {{"layout", "none"},
          {"summary", {{"GHS av", 95300.0}, {"Elapsed", 3600}}},
          {"replies", {{"summary", {{"mode", "cut"}, {"cut_after", "\"Elapsed\":3600"}}}}}},
         0, QStringLiteral("95.30 TH/s"), QStringLiteral("[CG] BTM S19")},
        {"plain-text form for every command",
         {{"replies",
           {{"stats", {{"mode", "plain"}}}, {"summary", {{"mode", "plain"}}}, {"devdetails", {{"mode", "plain"}}}}}},
         0, noData, QStringLiteral("[CG] Cgminer 4.11.1")},
        {"stats refused with status E",
         {{"replies", {{"stats", {{"mode", "error"}, {"msg", "Access denied"}}}}}}, 1, QStringLiteral("95.30 TH/s"),
         QStringLiteral("[CG] BTM S19")},
        {"access denied to summary and devdetails",
         {{"replies", {{"summary", {{"mode", "denied"}}}, {"devdetails", {{"mode", "denied"}}}}}}, 0,
         QStringLiteral("13.50 TH/s"), QStringLiteral("[CG] Antminer S19j Pro")},
        {"a warning status passes",
         {{"replies",
           {{"stats",
             {{"mode", "raw"},
              {"text", R"({"STATUS":[{"STATUS":"W","When":1,"Code":1,"Msg":"warn","Description":"x"}],"STATS":[]})"}}}}}},
         0, QStringLiteral("95.30 TH/s"), QStringLiteral("[CG] BTM S19")},
        {"empty reply", {{"replies", {{"stats", {{"mode", "empty"}}}}}}, 1, QStringLiteral("95.30 TH/s"),
         QStringLiteral("[CG] BTM S19")},
        {"leading space",
         {{"replies", {{"stats", {{"mode", "raw"}, {"text", " {\"STATUS\":[],\"STATS\":[]}"}}}}}}, 1,
         QStringLiteral("95.30 TH/s"), QStringLiteral("[CG] BTM S19")},
        {"two replies glued",
         {{"replies", {{"stats", {{"mode", "raw"}, {"text", R"({"STATUS":[]}{"STATUS":[]})"}}}}}}, 1,
         QStringLiteral("95.30 TH/s"), QStringLiteral("[CG] BTM S19")},
        {"stock stats with one entry",
         {{"stats", {{{"Type", "Antminer S9"}, {"Cgminer", "4.9"}}}}}, 0, QStringLiteral("95.30 TH/s"),
         QStringLiteral("[CG] BTM S19"), true},
        {"avalon stats with one entry", {{"stats", {{{"ID", "AV10"}, {"MM ID0", "Ver[1]"}}}}}, 1,
         QStringLiteral("95.30 TH/s"), QStringLiteral("[CG] BTM S19")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = addDevice(c.config);
        auto miner = minerFor(device->ip());
        // Stdout is captured because only the stock single-entry case prints the decoding error
        // line while still counting no failure.
        testing::internal::CaptureStdout();
        refresh(miner, true);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("CgminerCommonStatsDto decoding error: \n") != std::string::npos,
                  c.printsDecodingError)
            << printed;
        EXPECT_EQ(miner->failedUpdates, c.failedUpdates);
        EXPECT_EQ(shown(*miner, MinerFieldEnum::hashrate), c.hashrate);
        EXPECT_EQ(shown(*miner, MinerFieldEnum::model), c.model);
        sim.removeDevice(device->name());
    }
}

// Plain-text answers for every command: model and firmware come from the description text, the
// summary holds no summary record, and stats keep one status with code 70.
TEST_F(CgminerDriverTest, PlainTextStatusGivesModelAndFirmware) {
    auto device = addDevice({{"description", "cgminer 4.11"},
                             {"replies",
                              {{"stats", {{"mode", "plain"}}},
                               {"summary", {{"mode", "plain"}}},
                               {"devdetails", {{"mode", "plain"}}}}}});
    auto miner = minerFor(device->ip());
    refresh(miner, true);
    EXPECT_EQ(miner->model(), QStringLiteral("[CG] Cgminer 4.11"));
    EXPECT_EQ(miner->firmware(), QStringLiteral("cgminer 4.11"));
    ASSERT_TRUE(miner->summary());
    EXPECT_FALSE(miner->summary()->summary);
    ASSERT_TRUE(miner->stats());
    ASSERT_EQ(miner->stats()->status.size(), 1u);
    EXPECT_EQ(miner->stats()->status.front().code, 70);
}

TEST_F(CgminerDriverTest, QuickRefreshesKeepEarlierReadingsAndCountOnlyStatsFailures) {
    auto device = addDevice();
    auto miner = minerFor(device->ip());

    // Without a stats part held, a quick refresh also reads the summary, never devdetails.
    refresh(miner, false);
    auto sent = commands(*device);
    EXPECT_EQ(std::multiset<std::string>(sent.begin(), sent.end()),
              (std::multiset<std::string>{R"({"command":"stats"})", R"({"command":"summary"})"}));
    EXPECT_EQ(shown(*miner, MinerFieldEnum::hashrate), QStringLiteral("13.50 TH/s"));
    EXPECT_FALSE(miner->devDetails());

    // An empty statistics record merges without losing a reading; the summary is not read again.
    device->clearLog();
    // With layout "none" the stats are empty, and only stats is sent. Earlier hashrate and power
    // survive because an empty record replaces nothing.
    device->configure({{"layout", "none"}});
    refresh(miner, false);
    EXPECT_EQ(commands(*device), std::vector<std::string>{R"({"command":"stats"})"});
    EXPECT_EQ(miner->failedUpdates, 0);
    EXPECT_EQ(shown(*miner, MinerFieldEnum::hashrate), QStringLiteral("13.50 TH/s"));
    EXPECT_EQ(shown(*miner, MinerFieldEnum::power), QStringLiteral("2100"));

    // A newer value replaces the older one field by field.
    device->configure({{"stats", {{{"Type", "Antminer S21"}}, {{"Elapsed", 120}, {"fan1", 6000}}}}});
    refresh(miner, false);
    EXPECT_EQ(shown(*miner, MinerFieldEnum::model), QStringLiteral("[CG] Antminer S21"));
    EXPECT_EQ(shown(*miner, MinerFieldEnum::uptime), QStringLiteral("0:02:00"));
    EXPECT_EQ(fanRpms(*miner), std::vector<int64_t>{6000});
    EXPECT_EQ(shown(*miner, MinerFieldEnum::chipTemp), QStringLiteral("70~74"));

    // Failed stats reads count up and keep everything; a good one resets the count.
    device->configure({{"replies", {{"stats", {{"mode", "denied"}}}}}});
    // Two denied stats reads count 2 and leave every reading as it was.
    refresh(miner, false);
    refresh(miner, false);
    EXPECT_EQ(miner->failedUpdates, 2);
    EXPECT_EQ(shown(*miner, MinerFieldEnum::model), QStringLiteral("[CG] Antminer S21"));
    device->configure({{"replies", {{"stats", {{"mode", "normal"}}}}}});
    // A single good stats read sets the count back to 0.
    refresh(miner, false);
    EXPECT_EQ(miner->failedUpdates, 0);

    // A forced refresh replaces the devdetails answer, even with none.
    refresh(miner, true);
    EXPECT_TRUE(miner->devDetails());
    device->configure({{"replies", {{"devdetails", {{"mode", "denied"}}}}}});
    refresh(miner, true);
    EXPECT_FALSE(miner->devDetails());
    EXPECT_EQ(miner->failedUpdates, 0);
}

TEST_F(CgminerDriverTest, SilentDeviceGivesNoAnswerCountsAFailureAndKeepsReadings) {
    auto device = addDevice();
    // The range sets no time-outs: the answered read has the application's
    // long ones, the silent reads after it a short one.
    auto miner = minerFor(device->ip(), NetworkTimeoutSettings{});
    refresh(miner, true);
    ASSERT_EQ(miner->failedUpdates, 0);

    // A 1.5 s application send time-out lets the silent reads end quickly. It reaches this
    // existing miner because the range sets none.
    SettingsService::instance()->saveSettings(AppSettings::defaults().copyWith(quickTimeouts(1.5)));
    device->configure({{"replies", {{"stats", {{"mode", "silent"}}}, {"summary", {{"mode", "silent"}}}}}});
    refresh(miner, true);
    // Stats and summary both fall silent, yet only one failure counts. Earlier readings are kept,
    // and devdetails, still answered, are present.
    EXPECT_EQ(miner->failedUpdates, 1);
    EXPECT_EQ(shown(*miner, MinerFieldEnum::hashrate), QStringLiteral("13.50 TH/s"));
    EXPECT_EQ(shown(*miner, MinerFieldEnum::model), QStringLiteral("[CG] Antminer S19j Pro"));
    EXPECT_TRUE(miner->devDetails());

    // Nothing listening on 4028 at all.
    device->setFaults({fault(FaultRule::refuse, QString())});
    refresh(miner, false);
    EXPECT_EQ(miner->failedUpdates, 2);
    // The application defaults are saved back so later tests do not inherit the short time-out.
    SettingsService::instance()->saveSettings(AppSettings::defaults());
}

TEST_F(CgminerDriverTest, AddressWithPortStillReachesTheApiOnPort4028) {
    auto device = addDevice();
    // The text ":4029" stays in the host and in the shown ip, yet the device still receives all
    // three commands.
    const QString ip = device->addressText() + QStringLiteral(":4029");
    auto miner = minerFor(ip);
    EXPECT_EQ(miner->repository().host(), ip);
    refresh(miner, true);
    EXPECT_EQ(miner->failedUpdates, 0);
    EXPECT_EQ(shown(*miner, MinerFieldEnum::ip), ip);
    EXPECT_EQ(shown(*miner, MinerFieldEnum::model), QStringLiteral("[CG] Antminer S19j Pro"));
    EXPECT_EQ(commands(*device).size(), 3u);
}

// Each time-out is taken first from the range and then from the application settings, read when
// asked. With these settings, the connect time-out reads 2.0 s, which is 2000 ms, and the send
// time-out reads 120000 ms.
TEST_F(CgminerDriverTest, TimeoutsFollowSettingsFromRangeThenApplication) {
    auto* settings = SettingsService::instance();
    const AppSettings original = settings->currentSettings();
    NetworkTimeoutSettings rangeTimeouts;
    rangeTimeouts.updateConnection = 2.0;
    auto miner = minerFor(QStringLiteral("127.0.0.9"), rangeTimeouts);
    EXPECT_EQ(miner->repository().connectTimeout(), 2000ms);
    EXPECT_EQ(miner->repository().sendTimeout(), 120000ms);

    NetworkTimeoutSettings app = NetworkTimeoutSettings::defaults();
    app.updateConnection = 9.0;
    app.send = 7.5;
    settings->saveSettings(original.copyWith(app));
    // The range's value wins; what it leaves empty comes from the application.
    EXPECT_EQ(miner->repository().connectTimeout(), 2000ms);
    // The range's connect value still wins, while the unset send value follows the newly saved
    // application 7.5 s, which is 7500 ms.
    EXPECT_EQ(miner->repository().sendTimeout(), 7500ms);

    // After dispose, later settings changes no longer reach the repository, so send stays at 7500
    // ms.
    miner->dispose();
    app.send = 1.0;
    settings->saveSettings(original.copyWith(app));
    EXPECT_EQ(miner->repository().sendTimeout(), 7500ms);
    // The original settings are restored for the tests that follow.
    settings->saveSettings(original);
}

// Depth 64 reads normally and its Elapsed of 60 shows as 0:01:00. At hostileDepth, whether closed
// or left unclosed and repaired, the stats read counts as one failure and uptime stays empty.
TEST_F(CgminerDriverTest, DeeplyNestedStatsAnswerIsAFailedReadNotACrash) {
    // The Avalon layout shows a non-text "ID" in its JSON form.
    const auto avalonStats = [](const std::string& id) {
        return R"({"STATUS":[{"STATUS":"S","When":1,"Code":70,"Msg":"CGMiner stats","Description":"cgminer 4.11"}],)"
               R"("STATS":[{"STATS":0,"MM ID0":"Ver[1126-xyz_2023] MTmax[88 87 85]","ID":)" +
               id + R"(},{"Elapsed":60}],"id":1})";
    };
    struct Case {
        const char* name;
        std::string reply;
        int failedUpdates;
        QString uptime;
    };
    const std::vector<Case> cases = {
        {"nested within the limit", avalonStats(test_support::nestedJsonLists(64, "1")), 0, QStringLiteral("0:01:00")},
        {"nested past the limit", avalonStats(test_support::nestedJsonLists(test_support::hostileDepth, "1")), 1,
         noData},
        {"unclosed nesting, closed by the repair", R"({"STATUS":)" + std::string(test_support::hostileDepth, '['), 1,
         noData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = addDevice({{"replies", {{"stats", {{"mode", "raw"}, {"text", c.reply}}}}}});
        auto miner = minerFor(device->ip());
        refresh(miner, false);
        EXPECT_EQ(miner->failedUpdates, c.failedUpdates);
        EXPECT_EQ(shown(*miner, MinerFieldEnum::uptime), c.uptime);
        sim.removeDevice(device->name());
    }
}

// Without a detected family the miner is not unlocked. Reboot throws an AppException whose message
// starts with the host in brackets and names the type "unknown".
TEST_F(CgminerDriverTest, GenericMinerOffersNoOtherOperation) {
    auto miner = minerFor(QStringLiteral("127.0.0.9:4029"));
    EXPECT_FALSE(miner->unlocked());
    try {
        (void)miner->reboot();
        ADD_FAILURE() << "reboot did not fail";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("[127.0.0.9:4029]: Reboot is not supported for unknown"));
    }
}

}  // namespace cgminer_test
