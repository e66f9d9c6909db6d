#include <gtest/gtest.h>

#include <cstdint>

#include "toolkit_services/repositories/base/descriptor_reserve.h"

namespace {

// The worker count chosen for every limit from 0 to well past what ten
// workers need: never more than asked, at least one, as many as leave a
// useful number of device sockets, and never fewer under a higher limit.
TEST(DescriptorReserve, WorkersForALimitAreTheMostThatLeaveUsefulRoomForDevices) {
    const DescriptorReserve& reserve = DescriptorReserve::instance();
    const std::int64_t roomForTen = reserve.reservedFor(10) + DescriptorReserve::minDeviceSockets;
    for (int wanted = 1; wanted <= 10; ++wanted) {
        int previous = 1;
        for (std::uint64_t limit = 0; limit <= static_cast<std::uint64_t>(roomForTen) + 64; ++limit) {
            const int workers = reserve.workersFor(wanted, limit);
            SCOPED_TRACE(testing::Message() << "wanted " << wanted << ", limit " << limit);
            ASSERT_GE(workers, 1);
            ASSERT_LE(workers, wanted);
            ASSERT_GE(workers, previous);
            previous = workers;
            if (workers > 1) {
                ASSERT_GE(reserve.deviceSocketsFor(limit, workers), DescriptorReserve::minDeviceSockets);
            }
            if (workers < wanted) {
                ASSERT_LT(reserve.deviceSocketsFor(limit, workers + 1), DescriptorReserve::minDeviceSockets);
            }
        }
        EXPECT_EQ(previous, wanted);
    }
    EXPECT_EQ(reserve.workersFor(0, 1'000'000), 1);
}

// Each worker's descriptors, and each declared front-end thread's wake-up,
// are kept from the device sockets.
TEST(DescriptorReserve, WorkersAndFrontEndThreadsEachTakeTheirDescriptors) {
    DescriptorReserve& reserve = DescriptorReserve::instance();
    const int workersBefore = reserve.liveWorkers();
    const std::int64_t before = reserve.reserved();
    reserve.workerStarted();
    reserve.workerStarted();
    EXPECT_EQ(reserve.reserved(), before + 2 * DescriptorReserve::perWorker);
    EXPECT_EQ(reserve.reserved(), reserve.reservedFor(workersBefore + 2));
    reserve.setFrontEndThreads(5);
    EXPECT_EQ(reserve.reserved(), before + 2 * DescriptorReserve::perWorker + 5);
    EXPECT_EQ(reserve.deviceSocketsFor(1000, 3), 1000 - reserve.reservedFor(3));
    reserve.setFrontEndThreads(0);
    reserve.workerEnded();
    reserve.workerEnded();
    EXPECT_EQ(reserve.reserved(), before);
    EXPECT_EQ(reserve.liveWorkers(), workersBefore);
}

}  // namespace
