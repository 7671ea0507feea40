// The heap reservation (heap.h): glibc's malloc settings and the kernel's advice on one grown range.
// Main thread; a lock keeps two callers from growing the heap at once.
#include "platform/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it with EINVAL
#endif

namespace platform {
namespace {

HeapCalls RealCalls()
{
    HeapCalls calls;
    calls.mallopt = [](int param, int value) { return ::mallopt(param, value); };
    calls.allocate = [](size_t bytes) { return std::malloc(bytes); };
    calls.release = [](void* block) { std::free(block); };
    calls.madvise = [](void* start, size_t length, int advice) { return ::madvise(start, length, advice); };
    return calls;
}

struct HeapState {
    std::mutex lock;
    HeapCalls calls = RealCalls();
    size_t reservedBytes = 0;
};

HeapState& State()
{
    static HeapState* state = new HeapState();  // never destroyed: callable until the process ends
    return *state;
}

int ClampToInt(size_t value) { return static_cast<int>(std::min<size_t>(value, INT_MAX)); }

}  // namespace

HeapReservation ReserveHeap(size_t bytes)
{
    HeapState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    HeapReservation result;
    result.bytes = state.reservedBytes;
    bytes = std::min(bytes, kHeapReserveMaxBytes);
    if (bytes < kHeapReserveMinBytes || bytes <= state.reservedBytes) return result;

    // Every block from the main heap, and what is freed stays there: even the whole reservation freed
    // at once (a reload empties the lists) stays below the trim threshold.
    state.calls.mallopt(M_MMAP_MAX, 0);
    state.calls.mallopt(M_TRIM_THRESHOLD, ClampToInt(2 * bytes));

    void* block = state.calls.allocate(bytes);
    if (block == nullptr) return result;
    // Every whole page of the block mapped in at once: one pass in the kernel costs less than a fault for
    // each page the read touches first (heap.h says why not in 2 MiB pages).
    const auto first = reinterpret_cast<uintptr_t>(block);
    const uintptr_t last = first + bytes;
    const uintptr_t pageStart = (first + kPageBytes - 1) & ~(kPageBytes - 1);
    const uintptr_t pageEnd = last & ~(kPageBytes - 1);
    result.populated =
        state.calls.madvise(reinterpret_cast<void*>(pageStart), pageEnd - pageStart, MADV_POPULATE_WRITE) == 0;
    state.calls.release(block);
    state.reservedBytes = bytes;
    result.bytes = bytes;
    result.grown = true;
    return result;
}

size_t ReservedHeapBytes()
{
    HeapState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.reservedBytes;
}

ScopedHeapCalls::ScopedHeapCalls(HeapCalls calls)
{
    HeapState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    saved_ = std::move(state.calls);
    savedBytes_ = state.reservedBytes;
    state.calls = std::move(calls);
    state.reservedBytes = 0;
}

ScopedHeapCalls::~ScopedHeapCalls()
{
    HeapState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.calls = std::move(saved_);
    state.reservedBytes = savedBytes_;
}

}  // namespace platform
