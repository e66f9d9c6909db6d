/*
 * Tests the field error holder and the label that shows its message. Changes to the holder reach
 * listeners only once the event loop runs. The label follows its holder's error and stops updating
 * once the holder is destroyed.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/test_support.h"
#include "toolkit/view/component/field_error_text.h"
#include "toolkit/view/field_error_cubit.h"

using test_support::spinUntil;

TEST(FieldErrorCubit, PublishesNoneTheEmptyTextAndOwnMessages) {
    FieldErrorCubit holder;
    std::vector<std::optional<QString>> seen;
    // Only changes reach the listener, and the initial empty state is not published; the three
    // calls below give three entries, in order.
    auto subscription = holder.listen([&](const std::optional<QString>& message) { seen.push_back(message); });

    EXPECT_FALSE(holder.error().has_value());
    holder.setEmptyError();
    EXPECT_EQ(holder.error(), std::optional<QString>(QStringLiteral("Can not be empty")));
    holder.setError(QStringLiteral("Api Key invalid"));
    EXPECT_TRUE(holder.hasError());
    holder.cleanErr();
    EXPECT_FALSE(holder.hasError());

    ASSERT_TRUE(spinUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[0], std::optional<QString>(QStringLiteral("Can not be empty")));
    EXPECT_EQ(seen[1], std::optional<QString>(QStringLiteral("Api Key invalid")));
    EXPECT_EQ(seen[2], std::nullopt);
}

TEST(FieldErrorText, FollowsItsHolderAndOutlivesIt) {
    auto holder = std::make_unique<FieldErrorCubit>();
    holder->setError(QStringLiteral("first"));
    FieldErrorText line(*holder);
    // The label takes the holder's current message at construction, without waiting for a
    // publication.
    EXPECT_EQ(line.text(), QStringLiteral("first"));

    holder->setEmptyError();
    EXPECT_TRUE(spinUntil([&] { return line.text() == QStringLiteral("Can not be empty"); }));
    holder->cleanErr();
    EXPECT_TRUE(spinUntil([&] { return line.text().isEmpty(); }));

    holder->setError(QStringLiteral("late"));
    holder.reset();  // the publication still queued dies with its holder
    QCoreApplication::processEvents();
    // The queued "late" message never appears; the label keeps the empty text from the last
    // publication it received.
    EXPECT_TRUE(line.text().isEmpty());
}
