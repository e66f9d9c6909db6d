// Canary: some compilers (g++ 12) destroy temporaries twice when a braced
// aggregate or a capturing lambda is created inside a co_await expression.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoroTask>

#include "tests/support/test_support.h"

namespace {

int constructions = 0;
int destructions = 0;

struct Plain {
    int value = 7;
    Plain() { ++constructions; }
    Plain(const Plain& other) : value(other.value) { ++constructions; }
    Plain(Plain&& other) noexcept : value(other.value) { ++constructions; }
    ~Plain() { ++destructions; }
};

QCoro::Task<int> takePlain(Plain p) { co_return p.value; }

template <typename F>
QCoro::Task<int> callIt(F f) { co_return f(); }

QCoro::Task<int> awaitTemporaries() {
    const int a = co_await takePlain(Plain{});
    QByteArray captured("canary-bytes-that-live-on-the-heap-0123456789");
    const int b = co_await callIt([captured]() { return static_cast<int>(captured.size()); });
    co_return a + b;
}

}  // namespace

TEST(CompilerCanary, TemporariesInsideCoAwaitAreDestroyedOnce) {
    constructions = 0;
    destructions = 0;
    const int result = test_support::runTask(awaitTemporaries());
    EXPECT_EQ(result, 7 + 45);
    EXPECT_EQ(constructions, destructions);
}
