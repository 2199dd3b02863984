// entry_bench.cpp - what the call discipline adds to a call.
//
// SQLGetEnvAttr needs no driver, so the full call is the entry (lock,
// trace-flag tests, registry probe, clearing, dispatch) plus a body of a
// few instructions; BM_GetEnvAttrBody runs that body alone, and the
// difference is the entry's cost.  BM_StatementEntry measures a statement
// entry on a registered record with an empty body: busy flag, conversion
// slot test and the lock released and taken again around the body.
//
// Every run also counts the heap allocations made while it is timed
// (allocs_per_call): the entry makes none when there are no records to
// free.
#include <stdlib.h>

#include <atomic>
#include <vector>

#include <benchmark/benchmark.h>

#include "entry.h"

#ifdef __GLIBC__
// Counting allocator: the program's malloc family forwards to glibc's and
// counts the calls made while g_counting is set.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
static std::atomic<bool> g_counting{false};
static std::atomic<long> g_allocs{0};
extern "C" void *malloc(size_t n) {
  if (g_counting.load(std::memory_order_relaxed))
    g_allocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t m) {
  if (g_counting.load(std::memory_order_relaxed))
    g_allocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, m);
}
extern "C" void *realloc(void *p, size_t n) {
  if (g_counting.load(std::memory_order_relaxed))
    g_allocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
#else
static std::atomic<bool> g_counting{false};
static std::atomic<long> g_allocs{0};
#endif

namespace {

// Starts counting on the first thread, stops and reports on it.
void CountBegin(benchmark::State &state) {
  if (state.thread_index() == 0) {
    g_allocs = 0;
    g_counting = true;
  }
}
void CountEnd(benchmark::State &state) {
  if (state.thread_index() == 0) {
    g_counting = false;
    state.counters["allocs_per_call"] = benchmark::Counter(
        (double)g_allocs.load() /
            (double)(state.iterations() * state.threads()),
        benchmark::Counter::kDefaults);
  }
}

// One environment per thread: 8 threads work on 8 environments.
SQLHENV NewEnv() {
  SQLHENV env = SQL_NULL_HENV;
  SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, &env);
  return env;
}

void BM_GetEnvAttr(benchmark::State &state) {
  SQLHENV env = NewEnv();
  SQLINTEGER v = 0;
  CountBegin(state);
  for (auto _ : state) {
    SQLRETURN rc = SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, &v, 0, nullptr);
    benchmark::DoNotOptimize(rc);
  }
  CountEnd(state);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_GetEnvAttr)->Threads(1)->Threads(8)->UseRealTime();

void BM_GetEnvAttrBody(benchmark::State &state) {
  SQLHENV env = NewEnv();
  SQLINTEGER v = 0;
  for (auto _ : state) {
    SQLRETURN rc = SQLGetEnvAttr_Internal(static_cast<dm_henv_t *>(env),
                                          SQL_ATTR_ODBC_VERSION, &v, 0,
                                          nullptr);
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_GetEnvAttrBody)->Threads(1)->Threads(8)->UseRealTime();

void BM_StatementEntry(benchmark::State &state) {
  SQLHENV env = NewEnv();
  DM_LOCK();
  dm_hdbc_t *dbc = dm_handle_new<dm_hdbc_t>();
  dbc->type = SQL_HANDLE_DBC;
  dbc->henv = static_cast<dm_henv_t *>(env);
  dm_hstmt_t *stmt = dm_handle_new<dm_hstmt_t>();
  stmt->type = SQL_HANDLE_STMT;
  stmt->hdbc = dbc;
  _duzavo_handle_register(dbc, SQL_HANDLE_DBC);
  _duzavo_handle_register(stmt, SQL_HANDLE_STMT);
  DM_UNLOCK();
  CountBegin(state);
  for (auto _ : state) {
    SQLRETURN rc =
        dm_run<dm_fn_desc<dm_hstmt_t, DM_FN_SQLExecute, DM_RELEASED>>(
            [](dm_hstmt_t *s) { return s->rc; }, (SQLHSTMT)stmt);
    benchmark::DoNotOptimize(rc);
  }
  CountEnd(state);
  DM_LOCK();
  _duzavo_handle_unregister(stmt);
  _duzavo_handle_unregister(dbc);
  dm_handle_delete(stmt);
  dm_handle_delete(dbc);
  DM_UNLOCK();
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_StatementEntry)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
