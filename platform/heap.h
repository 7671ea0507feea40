// The heap reservation: before a read that keeps a known amount of memory, the process heap is grown once
// to hold it and mapped in at once, so that the read does not pay a page fault for every 4 KiB it touches
// first. Called on the main thread (the reload); its settings hold for the process.
//
// On Windows the process heap needs none of this; here (glibc on Linux) it takes three steps:
//   1. malloc keeps every block in the main heap (no block of its own mapped apart, M_MMAP_MAX 0) and keeps
//      what is freed there (M_TRIM_THRESHOLD twice the reservation), so a reload finds the memory again;
//   2. one block of the reservation's size is allocated and freed, which leaves the heap grown by it;
//   3. before the free, the kernel is advised to map the whole block in at once (MADV_POPULATE_WRITE).
//      A kernel older than 5.14 refuses the advice; the reservation then goes on without it, quietly.
//      The block is not advised to 2 MiB pages (MADV_HUGEPAGE): where transparent huge pages are given
//      on advice, the kernel compacts memory to find them, and a read of 275 MB paid 0.4 to 1 s of
//      system time more for it in some starts and not in others.
// The reservation is resident memory from then on, as the read's own memory would be: it is sized from
// what the read will keep, never more than kHeapReserveMaxBytes, and a smaller reservation after a larger
// one changes nothing (the larger one's memory is kept; nothing is given back or re-advised).
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// The largest reservation; a larger request reserves this much.
constexpr size_t kHeapReserveMaxBytes = size_t{512} * 1024 * 1024;
// Smaller requests reserve nothing: below 2 MiB there is nothing to gain.
constexpr size_t kHeapReserveMinBytes = size_t{2} * 1024 * 1024;
// A page: the block is mapped in from its first whole page to its last.
constexpr size_t kPageBytes = 4096;

struct HeapReservation {
    size_t bytes = 0;          // the reservation the heap holds now: the largest so far
    bool grown = false;        // this call grew the heap
    bool populated = false;    // this call's block was mapped in at once
};

// Reserves bytes (at most kHeapReserveMaxBytes) in the heap as described above. Nothing happens when
// bytes is below kHeapReserveMinBytes or not above the reservation held already, nor when the block
// cannot be allocated.
HeapReservation ReserveHeap(size_t bytes);

// The reservation the heap holds: the largest made so far in this process (0 before the first).
size_t ReservedHeapBytes();

// The calls ReserveHeap makes. Tests replace them (ScopedHeapCalls) to see what it asks for and to have
// the kernel refuse an advice, without changing the process's malloc.
struct HeapCalls {
    std::function<int(int param, int value)> mallopt;
    std::function<void*(size_t bytes)> allocate;
    std::function<void(void* block)> release;
    std::function<int(void* start, size_t length, int advice)> madvise;  // 0 or -1, as madvise(2)
};

// Installs calls for its life, starting from no reservation; the real calls and the reservation held
// before come back at its end.
class ScopedHeapCalls {
public:
    explicit ScopedHeapCalls(HeapCalls calls);
    ~ScopedHeapCalls();
    ScopedHeapCalls(const ScopedHeapCalls&) = delete;
    ScopedHeapCalls& operator=(const ScopedHeapCalls&) = delete;

private:
    HeapCalls saved_;
    size_t savedBytes_ = 0;
};

}  // namespace platform
