// alloc_count.h - a counting allocator for the benchmarks: the program's
// malloc, calloc and realloc forward to glibc's and count the calls made
// while g_counting is set.  Include it in exactly one file of a program.
#ifndef VURI_BENCH_ALLOC_COUNT_H
#define VURI_BENCH_ALLOC_COUNT_H

#include <stddef.h>

#include <atomic>

static std::atomic<bool> g_counting{false};
static std::atomic<long> g_allocs{0};

#ifdef __GLIBC__
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

static inline void alloc_count_one() {
  if (g_counting.load(std::memory_order_relaxed))
    g_allocs.fetch_add(1, std::memory_order_relaxed);
}
extern "C" void *malloc(size_t n) {
  alloc_count_one();
  return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t m) {
  alloc_count_one();
  return __libc_calloc(n, m);
}
extern "C" void *realloc(void *p, size_t n) {
  alloc_count_one();
  return __libc_realloc(p, n);
}
#endif

#endif  // VURI_BENCH_ALLOC_COUNT_H
