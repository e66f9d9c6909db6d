/*
 * Checks the settings editors' controllers without any widgets: the network-timeouts editor, the
 * unlock-settings editor with its per-family method editors, and the plain input controller. Each
 * test builds a controller from a loaded record or from none, drives its streams and text
 * controllers as a view would, then reads getUpdatedValue. That value is nullopt while the
 * override box is unticked; otherwise it is the record the editor would save. A second constructor
 * argument of true switches to application mode, where every field or family is offered and a
 * stored value is kept. The helpers read a controller's rows or families in order, and type text
 * and then validate it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/screens/common/app_input_controller.h"
#include "toolkit/screens/common/edit_network_timeouts_controller.h"
#include "toolkit/screens/common/edit_unlock_settings_controller.h"

namespace {

// The labels of the timeouts rows, in the order the controller holds them. input(label) looks a
// row up by these same texts, so renaming a label breaks every lookup here.
const QString kDetection = QStringLiteral("Miner detection");
const QString kConnection = QStringLiteral("Connection timeout");
const QString kSend = QStringLiteral("Send data");
const QString kReceive = QStringLiteral("Receive response");
const QString kSendFile = QStringLiteral("Send file");
// These are the texts the timeout inputs put on errorStream. The first is for text that does not
// parse, the second for a value over the cap.
const QString kInvalidTimeout = QStringLiteral("Invalid timeout value. Must be valid float value");
const QString kTooMany = QStringLiteral("Could not be greater than 1000000");

// Returns the labels of the controller's current rows in the order inputs holds them, so the tests
// check the order as well as the set.
std::vector<QString> labels(const EditNetworkTimeoutsController& c) {
    std::vector<QString> out;
    for (const auto& [label, input] : c.inputs.value()) out.push_back(label);
    return out;
}

// Returns the families of the method editors in the order methods iterates them.
std::vector<MinerTypeEnum> types(const EditUnlockSettingsController& c) {
    std::vector<MinerTypeEnum> out;
    for (const auto& [type, method] : c.methods) out.push_back(type);
    return out;
}

// Sets the text and then validates it, as the view does when a field loses focus. Adding to
// textController alone leaves errorStream untouched, as the last test shows.
void type(TimeoutInputController& input, const QString& text) {
    input.textController.add(text);
    input.validate();
}

}  // namespace

// With no loaded record the override box starts unticked and the result is nullopt. Ticking it
// shows the defaults in every row, each unticked and with no initial value. The result is then an
// empty settings record, because only ticked rows contribute.
TEST(TimeoutsEditorTest, RangeWithoutTimeoutsShowsTheDefaultsUntickedAndGivesNothingOfItsOwn) {
    EditNetworkTimeoutsController c(std::nullopt);
    EXPECT_FALSE(c.overrideStream.value());
    EXPECT_EQ(c.getUpdatedValue(), std::nullopt);
    EXPECT_EQ(labels(c), (std::vector<QString>{kDetection, kConnection, kSend, kReceive, kSendFile}));

    c.overrideStream.add(true);
    // These are the default texts in label order: detection 10, connection 30, send 120, receive
    // 15, send file 500.
    const std::vector<QString> shown{"10.0", "30.0", "120.0", "15.0", "500.0"};
    int i = 0;
    for (const auto& [label, input] : c.inputs.value()) {
        SCOPED_TRACE(label.toStdString());
        EXPECT_EQ(input->textController.value(), shown[i++]);
        EXPECT_FALSE(input->enabledStream.value());
        EXPECT_EQ(input->initialValue, std::nullopt);
    }
    EXPECT_EQ(c.getUpdatedValue(), NetworkTimeoutSettings{});
}

// A record with only sendFile set ticks the override box and that one row. The other rows show
// their defaults but stay unticked, so the result equals the loaded record exactly.
TEST(TimeoutsEditorTest, RangeHoldingOnlyTheSendFileTimeoutTicksOnlyThatField) {
    NetworkTimeoutSettings loaded;
    loaded.sendFile = 600.0;
    EditNetworkTimeoutsController c(loaded);
    EXPECT_TRUE(c.overrideStream.value());
    EXPECT_TRUE(c.input(kSendFile)->enabledStream.value());
    EXPECT_EQ(c.input(kSendFile)->textController.value(), "600.0");
    EXPECT_FALSE(c.input(kSend)->enabledStream.value());
    EXPECT_EQ(c.input(kSend)->textController.value(), "120.0");
    EXPECT_EQ(c.getUpdatedValue(), loaded);

    // Ticking another field and typing a value adds it; the loaded record stays as it was.
    c.input(kReceive)->enabledStream.add(true);
    type(*c.input(kReceive), "7.5");
    NetworkTimeoutSettings expected = loaded;
    expected.receive = 7.5;
    EXPECT_EQ(c.getUpdatedValue(), expected);
    // timeouts() still returns the loaded record, so edits are kept apart from it.
    EXPECT_EQ(c.timeouts(), loaded);

    // Unticking the override box gives nothing of the range's own.
    c.overrideStream.add(false);
    EXPECT_EQ(c.getUpdatedValue(), std::nullopt);
}

// Each text is typed into the held sendFile row and into the send row, which is ticked but not
// held. A refused text leaves sendFile at the loaded 600 and send empty; an accepted one replaces
// both. For example, "1000000.5" is over the cap, gives kTooMany and keeps 600, while "1000000" is
// at the cap and is taken.
TEST(TimeoutsEditorTest, RefusedTextsShowTheirErrorAndContributeTheLoadedValue) {
    NetworkTimeoutSettings loaded;
    loaded.sendFile = 600.0;
    struct Case {
        QString text;
        std::optional<QString> error;
        std::optional<double> sendFile;  // held: loaded 600
        std::optional<double> send;      // ticked, not held
    };
    // huge is a 1 followed by 300 zeros, which parses but is over the cap. overflowing is 400
    // nines, which the controller refuses as invalid text rather than as too large.
    const QString huge = QStringLiteral("1") + QString(300, QLatin1Char('0'));
    const QString overflowing = QString(400, QLatin1Char('9'));
    const std::vector<Case> cases{
        {"1.2.3", kInvalidTimeout, 600.0, std::nullopt},
        {"", kInvalidTimeout, 600.0, std::nullopt},
        {".", kInvalidTimeout, 600.0, std::nullopt},
        {overflowing, kInvalidTimeout, 600.0, std::nullopt},
        {huge, kTooMany, 600.0, std::nullopt},
        {"1000000.5", kTooMany, 600.0, std::nullopt},
        {"1000000", std::nullopt, 1000000.0, 1000000.0},
        {"0.5", std::nullopt, 0.5, 0.5},
        {".5", std::nullopt, 0.5, 0.5},
        {"12.", std::nullopt, 12.0, 12.0},
    };
    for (const auto& tc : cases) {
        // Only the first 20 characters go into the trace, so the long cases stay readable.
        SCOPED_TRACE(tc.text.left(20).toStdString());
        EditNetworkTimeoutsController c(loaded);
        c.input(kSend)->enabledStream.add(true);
        type(*c.input(kSendFile), tc.text);
        type(*c.input(kSend), tc.text);
        EXPECT_EQ(c.input(kSendFile)->errorStream.value(), tc.error);
        const auto updated = c.getUpdatedValue();
        ASSERT_TRUE(updated);
        EXPECT_EQ(updated->sendFile, tc.sendFile);
        EXPECT_EQ(updated->send, tc.send);
    }
}

// Text added without validate is still checked against the cap when the result is read, so a value
// of 10^30 leaves the loaded 600.
TEST(TimeoutsEditorTest, AValueAboveTheCapNeverComesOutEvenBeforeValidation) {
    NetworkTimeoutSettings loaded;
    loaded.sendFile = 600.0;
    EditNetworkTimeoutsController c(loaded);
    c.input(kSendFile)->textController.add(QStringLiteral("1") + QString(30, QLatin1Char('0')));
    EXPECT_EQ(c.getUpdatedValue()->sendFile, 600.0);
}

// In application mode a field the stored record lacked still shows its default of 500, and typing
// into it adds the value. A refused text drops the value again, leaving sendFile unset as it was
// stored.
TEST(TimeoutsEditorTest, ApplicationModeKeepsAValueTypedIntoAFieldTheStoredSettingsLacked) {
    NetworkTimeoutSettings stored = NetworkTimeoutSettings::defaults();
    stored.sendFile.reset();
    EditNetworkTimeoutsController c(stored, true);
    EXPECT_EQ(c.input(kSendFile)->textController.value(), "500.0");
    type(*c.input(kSendFile), "700");
    NetworkTimeoutSettings expected = stored;
    expected.sendFile = 700.0;
    EXPECT_EQ(c.getUpdatedValue(), expected);

    // A refused text there keeps what the stored settings held: nothing.
    type(*c.input(kSendFile), "1.2.3");
    EXPECT_EQ(c.getUpdatedValue(), stored);
}

// setTimeouts builds new input controllers. The old one's error stream is closed, and the new row
// shows the record's text with no error, so a pointer held to an old input no longer follows the
// editor. Loading nullopt unticks the override box.
TEST(TimeoutsEditorTest, LoadingAgainReplacesTheEditedStateWholesale) {
    EditNetworkTimeoutsController c(NetworkTimeoutSettings::defaults(), true);
    const auto first = c.input(kSend);
    type(*first, "1.2.3");
    NetworkTimeoutSettings other = NetworkTimeoutSettings::defaults();
    other.send = 99.0;
    c.setTimeouts(other);
    EXPECT_NE(c.input(kSend), first);
    EXPECT_TRUE(first->errorStream.isClosed());
    EXPECT_EQ(c.input(kSend)->textController.value(), "99.0");
    EXPECT_EQ(c.input(kSend)->errorStream.value(), std::nullopt);
    EXPECT_EQ(c.getUpdatedValue(), other);
    c.setTimeouts(std::nullopt);
    EXPECT_FALSE(c.overrideStream.value());
}

// With no unlock record, the range editor offers four families in a fixed order, all unticked.
// Ticking the override box gives a record that maps all four families to nullopt, with both flags
// true.
TEST(UnlockEditorTest, RangeWithoutUnlockSettingsOffersEveryFamilyUnticked) {
    EditUnlockSettingsController c(std::nullopt, false);
    EXPECT_FALSE(c.overrideStream.value());
    EXPECT_EQ(c.getUpdatedValue(), std::nullopt);
    EXPECT_TRUE(c.skipUnknownStream.value());
    EXPECT_EQ(types(c), (std::vector<MinerTypeEnum>{MinerTypeEnum::quorrel, MinerTypeEnum::stockAntminer,
                                                    MinerTypeEnum::avalon, MinerTypeEnum::whatsMiner}));
    c.overrideStream.add(true);
    const auto updated = c.getUpdatedValue();
    ASSERT_TRUE(updated);
    ASSERT_EQ(updated->minersUnlock.size(), 4u);
    for (const auto& [type, method] : updated->minersUnlock) EXPECT_EQ(method, std::nullopt);
    EXPECT_EQ(updated->skipUnknown, true);
    EXPECT_EQ(updated->restoreCvitekFirmware, true);
}

// defaults() loads set methods for the families. Unticking the override box drops the whole record
// from the result.
TEST(UnlockEditorTest, UntickingTheOverrideRemovesTheRangesUnlockSettings) {
    EditUnlockSettingsController c(UnlockSettings::defaults(), false);
    EXPECT_TRUE(c.overrideStream.value());
    const auto loaded = c.getUpdatedValue();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->minersUnlock.at(MinerTypeEnum::quorrel),
              (UnlockMethod{UnlockTypeEnum::password, QStringLiteral("brisk"), QString()}));
    EXPECT_EQ(loaded->minersUnlock.at(MinerTypeEnum::stockAntminer),
              UnlockMethod::loginPassword(QStringLiteral("tulk"), QStringLiteral("tulk")));
    c.overrideStream.add(false);
    EXPECT_EQ(c.getUpdatedValue(), std::nullopt);
}

// Switching a login-password method to the password kind keeps its login in the result even though
// the view hides it. An empty password is taken as it is, not refused, and disabling the method
// gives nullopt. A method editor built with no value starts disabled with the password kind.
// setUnlockSettings ticks it and copies the method, turning a null login into an empty text.
TEST(UnlockEditorTest, MethodsAreTakenAsTheyStandIncludingAHiddenLogin) {
    EditUnlockMethodController m(UnlockMethod::loginPassword(QStringLiteral("root"), QStringLiteral("pw")));
    m.typeStream.add(UnlockTypeEnum::password);
    m.passwordController.add(QString());
    const auto method = m.getUpdatedValue();
    ASSERT_TRUE(method);
    EXPECT_EQ(method->type, UnlockTypeEnum::password);
    EXPECT_EQ(method->login, QStringLiteral("root"));
    EXPECT_EQ(method->password, QString());
    m.enabledStream.add(false);
    EXPECT_EQ(m.getUpdatedValue(), std::nullopt);

    EditUnlockMethodController none;
    EXPECT_FALSE(none.enabledStream.value());
    EXPECT_EQ(none.typeStream.value(), UnlockTypeEnum::password);
    none.setUnlockSettings(UnlockMethod{UnlockTypeEnum::apiKey, QStringLiteral("k"), std::nullopt});
    EXPECT_TRUE(none.enabledStream.value());
    EXPECT_EQ(none.typeStream.value(), UnlockTypeEnum::apiKey);
    EXPECT_EQ(none.loginController.value(), QString());
    EXPECT_EQ(none.passwordController.value(), QStringLiteral("k"));
}

// Application mode lists the stored families first, in their map order, and then the missing ones
// from the fixed list, so unknown is offered too. A family mapped to nullopt is kept but left
// unticked. unlockSettings() still returns the stored record after edits.
TEST(UnlockEditorTest, ApplicationModeOffersEveryFamilyAndKeepsTheStoredOnes) {
    UnlockSettings stored;
    stored.minersUnlock.insert({MinerTypeEnum::whatsMiner, UnlockMethod::passwordMethod(QStringLiteral("w"))});
    stored.minersUnlock.insert({MinerTypeEnum::unknown, UnlockMethod::passwordMethod(QStringLiteral("u"))});
    stored.minersUnlock.insert({MinerTypeEnum::quorrel, std::nullopt});
    stored.skipUnknown = false;

    EditUnlockSettingsController app(stored, true);
    EXPECT_EQ(types(app),
              (std::vector<MinerTypeEnum>{MinerTypeEnum::whatsMiner, MinerTypeEnum::unknown, MinerTypeEnum::quorrel,
                                          MinerTypeEnum::stockAntminer, MinerTypeEnum::avalon}));
    EXPECT_FALSE(app.skipUnknownStream.value());
    EXPECT_TRUE(app.restoreCvitekFirmwareStream.value());
    EXPECT_TRUE(app.method(MinerTypeEnum::whatsMiner)->enabledStream.value());
    EXPECT_FALSE(app.method(MinerTypeEnum::avalon)->enabledStream.value());

    // A family the stored map lacked can be given a method.
    auto avalon = app.method(MinerTypeEnum::avalon);
    avalon->enabledStream.add(true);
    avalon->typeStream.add(UnlockTypeEnum::loginPassword);
    avalon->loginController.add(QStringLiteral("root"));
    avalon->passwordController.add(QStringLiteral("secret"));
    const auto updated = app.getUpdatedValue();
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->minersUnlock.at(MinerTypeEnum::avalon),
              UnlockMethod::loginPassword(QStringLiteral("root"), QStringLiteral("secret")));
    EXPECT_EQ(updated->minersUnlock.at(MinerTypeEnum::unknown)->password, QStringLiteral("u"));
    EXPECT_EQ(updated->skipUnknown, false);
    EXPECT_EQ(app.unlockSettings(), stored);

    // Application settings without unlock settings still give a record.
    EditUnlockSettingsController empty(std::nullopt, true);
    // Without a record, application mode still builds the four default families and gives a
    // record.
    EXPECT_EQ(types(empty).size(), 4u);
    ASSERT_TRUE(empty.getUpdatedValue());

    // The range editor holds only the record's families.
    EditUnlockSettingsController range(stored, false);
    // The range editor holds only the three families the stored record names.
    EXPECT_EQ(types(range).size(), 3u);
}

// setUnlockSettings ticks the override box and overwrites only the families the record names, so
// the text typed into avalon survives. skipUnknown stays ticked.
TEST(UnlockEditorTest, LoadingTouchesOnlyTheFamiliesTheRecordNames) {
    EditUnlockSettingsController c(std::nullopt, false);
    c.method(MinerTypeEnum::avalon)->enabledStream.add(true);
    c.method(MinerTypeEnum::avalon)->passwordController.add(QStringLiteral("typed"));
    UnlockSettings record;
    record.minersUnlock.insert({MinerTypeEnum::quorrel, UnlockMethod::passwordMethod(QStringLiteral("q"))});
    c.setUnlockSettings(record);
    EXPECT_TRUE(c.overrideStream.value());
    EXPECT_TRUE(c.skipUnknownStream.value());
    EXPECT_EQ(c.method(MinerTypeEnum::quorrel)->passwordController.value(), QStringLiteral("q"));
    EXPECT_EQ(c.method(MinerTypeEnum::avalon)->passwordController.value(), QStringLiteral("typed"));
    const auto updated = c.getUpdatedValue();
    ASSERT_TRUE(updated);
    // The record's order first, then the editors' other families.
    std::vector<MinerTypeEnum> order;
    for (const auto& [type, method] : updated->minersUnlock) order.push_back(type);
    EXPECT_EQ(order, (std::vector<MinerTypeEnum>{MinerTypeEnum::quorrel, MinerTypeEnum::stockAntminer,
                                                 MinerTypeEnum::avalon, MinerTypeEnum::whatsMiner}));
}

// setText validates at once. Adding to textController keeps the old error until validate runs.
TEST(InputControllerTest, SettingTheTextValidatesIt) {
    AppInputController c(
        [](const QString& text) -> std::optional<QString> {
            if (text.isEmpty()) return QStringLiteral("empty");
            return std::nullopt;
        },
        QStringLiteral("x"));
    EXPECT_EQ(c.errorStream.value(), std::nullopt);
    c.setText(QString());
    EXPECT_EQ(c.errorStream.value(), QStringLiteral("empty"));
    c.textController.add(QStringLiteral("y"));
    EXPECT_EQ(c.errorStream.value(), QStringLiteral("empty"));  // typing alone does not validate
    c.validate();
    EXPECT_EQ(c.errorStream.value(), std::nullopt);
}
