// The heap reservation: what it asks of malloc and the kernel (through recorded calls, so the test
// process's malloc stays as it is), its cap, its floor, that it never shrinks, and that it goes on when
// the kernel refuses an advice; and, in a forked child, what the real calls leave behind.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kMiB = size_t{1024} * 1024;
constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, missing from older headers

// What ReserveHeap asked for, with a block address it never touches (the recorded calls do not).
struct Recorder {
    std::vector<std::pair<int, int>> mallopts;
    std::vector<size_t> allocations;
    std::vector<void*> releases;
    struct Advice {
        uintptr_t start;
        size_t length;
        int advice;
    };
    std::vector<Advice> advices;
    bool refusePopulate = false;
    bool refuseAllocation = false;
    uintptr_t blockAddress = 0x7f0000123450;  // not page aligned, as a heap block would not be

    platform::HeapCalls Calls()
    {
        platform::HeapCalls calls;
        calls.mallopt = [this](int param, int value) {
            mallopts.emplace_back(param, value);
            return 1;
        };
        calls.allocate = [this](size_t bytes) -> void* {
            allocations.push_back(bytes);
            return refuseAllocation ? nullptr : reinterpret_cast<void*>(blockAddress);
        };
        calls.release = [this](void* block) { releases.push_back(block); };
        calls.madvise = [this](void* start, size_t length, int advice) {
            advices.push_back({reinterpret_cast<uintptr_t>(start), length, advice});
            const bool refused = advice == kPopulateWrite && refusePopulate;
            if (refused) errno = EINVAL;
            return refused ? -1 : 0;
        };
        return calls;
    }

    int LastMallopt(int param) const
    {
        int value = -1;
        for (const auto& [p, v] : mallopts) {
            if (p == param) value = v;
        }
        return value;
    }
};

// Requests one after the other, and what the last of them does.
struct SizeCase {
    const char* name;
    std::vector<size_t> earlier;  // requests before the one looked at
    size_t request;
    size_t allocated;             // the block the request allocates; 0: none
    size_t reservedAfter;
};

class HeapReserveSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HeapReserveSizes, AllocatesWhatTheRequestAndTheReservationHeldCallFor)
{
    const SizeCase& row = GetParam();
    Recorder recorder;
    platform::ScopedHeapCalls calls(recorder.Calls());
    for (size_t bytes : row.earlier) platform::ReserveHeap(bytes);
    recorder.allocations.clear();
    recorder.mallopts.clear();
    recorder.advices.clear();

    const platform::HeapReservation result = platform::ReserveHeap(row.request);

    if (row.allocated == 0) {
        EXPECT_TRUE(recorder.allocations.empty());
        EXPECT_TRUE(recorder.mallopts.empty()) << "no malloc setting changes without a reservation";
        EXPECT_TRUE(recorder.advices.empty());
        EXPECT_FALSE(result.grown);
    } else {
        EXPECT_EQ(recorder.allocations, std::vector<size_t>{row.allocated});
        EXPECT_TRUE(result.grown);
        EXPECT_EQ(recorder.LastMallopt(M_MMAP_MAX), 0);
        EXPECT_GE(static_cast<size_t>(recorder.LastMallopt(M_TRIM_THRESHOLD)), 2 * row.allocated);
    }
    EXPECT_EQ(result.bytes, row.reservedAfter);
    EXPECT_EQ(platform::ReservedHeapBytes(), row.reservedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeapReserveSizes,
    ::testing::Values(
        SizeCase{"BelowOneLargePageReservesNothing", {}, 2 * kMiB - 1, 0, 0},
        SizeCase{"OneLargePage", {}, 2 * kMiB, 2 * kMiB, 2 * kMiB},
        SizeCase{"AsLargeAsAsked", {}, 70 * kMiB, 70 * kMiB, 70 * kMiB},
        SizeCase{"CappedAtTheLargest", {}, 4096 * kMiB, platform::kHeapReserveMaxBytes,
                 platform::kHeapReserveMaxBytes},
        SizeCase{"SmallerAfterLargerKeepsTheLarger", {256 * kMiB}, 64 * kMiB, 0, 256 * kMiB},
        SizeCase{"SameAgainOnReloadDoesNothing", {70 * kMiB}, 70 * kMiB, 0, 70 * kMiB},
        SizeCase{"AnythingAfterTheCapDoesNothing", {4096 * kMiB}, 1024 * kMiB, 0, platform::kHeapReserveMaxBytes},
        SizeCase{"LargerAfterSmallerGrows", {64 * kMiB}, 128 * kMiB, 128 * kMiB, 128 * kMiB}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(HeapReserve, TrimThresholdIsNeverLoweredBelowAnEarlierReservation)
{
    Recorder recorder;
    platform::ScopedHeapCalls calls(recorder.Calls());
    platform::ReserveHeap(300 * kMiB);
    platform::ReserveHeap(100 * kMiB);
    platform::ReserveHeap(200 * kMiB);
    for (const auto& [param, value] : recorder.mallopts) {
        if (param == M_TRIM_THRESHOLD) {
            EXPECT_GE(static_cast<size_t>(value), 600 * kMiB);
        }
    }
}

// One advice only: the whole block mapped in, from its first whole page to its last (the read's first
// blocks lie at its start). Never 2 MiB pages, whose compaction made a large read slower and uneven.
TEST(HeapReserve, MapsInTheWholeBlockThenFreesIt)
{
    Recorder recorder;
    platform::ScopedHeapCalls calls(recorder.Calls());
    const platform::HeapReservation result = platform::ReserveHeap(9 * kMiB);

    ASSERT_EQ(recorder.advices.size(), 1u) << "no advice but the mapping in";
    const uintptr_t blockStart = recorder.blockAddress;
    const uintptr_t blockEnd = blockStart + 9 * kMiB;
    const Recorder::Advice& populate = recorder.advices[0];
    EXPECT_EQ(populate.advice, kPopulateWrite);
    EXPECT_EQ(populate.start % platform::kPageBytes, 0u);
    EXPECT_GE(populate.start, blockStart);
    EXPECT_LT(populate.start - blockStart, platform::kPageBytes);
    EXPECT_LE(populate.start + populate.length, blockEnd);
    EXPECT_LT(blockEnd - (populate.start + populate.length), platform::kPageBytes);

    EXPECT_EQ(recorder.releases, std::vector<void*>{reinterpret_cast<void*>(recorder.blockAddress)});
    EXPECT_TRUE(result.populated);
}

// A kernel older than 5.14 refuses MADV_POPULATE_WRITE; the reservation is made all the same.
TEST(HeapReserve, ReservationGoesOnWhenTheKernelRefusesTheMappingIn)
{
    Recorder recorder;
    recorder.refusePopulate = true;
    platform::ScopedHeapCalls calls(recorder.Calls());

    const platform::HeapReservation result = platform::ReserveHeap(64 * kMiB);

    EXPECT_TRUE(result.grown);
    EXPECT_EQ(result.bytes, 64 * kMiB);
    EXPECT_FALSE(result.populated);
    EXPECT_EQ(recorder.releases.size(), 1u) << "the block goes back to the heap whatever the kernel said";
    EXPECT_EQ(platform::ReservedHeapBytes(), 64 * kMiB);
}

TEST(HeapReserve, BlockThatCannotBeAllocatedReservesNothingAndIsTriedAgainLater)
{
    Recorder recorder;
    recorder.refuseAllocation = true;
    platform::ScopedHeapCalls calls(recorder.Calls());

    const platform::HeapReservation refused = platform::ReserveHeap(64 * kMiB);
    EXPECT_FALSE(refused.grown);
    EXPECT_EQ(refused.bytes, 0u);
    EXPECT_TRUE(recorder.advices.empty());
    EXPECT_TRUE(recorder.releases.empty());

    recorder.refuseAllocation = false;
    EXPECT_TRUE(platform::ReserveHeap(64 * kMiB).grown);
    EXPECT_EQ(platform::ReservedHeapBytes(), 64 * kMiB);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELK_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELK_SANITIZED_HEAP 1
#endif
#endif

// The real calls, in a child process so that this process's malloc keeps its settings: the heap has
// grown by the reservation, and a large block allocated and freed afterwards comes from it and stays in
// it (no block of its own mapped apart, nothing given back).
TEST(HeapReserveDeathTest, RealReservationGrowsTheMainHeapAndKeepsWhatIsFreed)
{
#ifdef VELK_SANITIZED_HEAP
    GTEST_SKIP() << "the sanitizer's allocator has no main heap";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const size_t before = mallinfo2().arena;
            const platform::HeapReservation result = platform::ReserveHeap(64 * kMiB);
            const size_t grown = mallinfo2().arena;
            void* block = std::malloc(48 * kMiB);
            const struct mallinfo2 during = mallinfo2();
            std::free(block);
            const struct mallinfo2 after = mallinfo2();
            int code = 0;
            if (!result.grown || result.bytes != 64 * kMiB) code = 1;
            else if (grown < before + 64 * kMiB) code = 2;  // the heap holds the reservation
            else if (during.hblks != 0 || during.arena != grown) code = 3;  // the block came from it
            else if (after.arena != grown) code = 4;  // and nothing was given back
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
