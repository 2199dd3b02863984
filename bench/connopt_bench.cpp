// connopt_bench.cpp - what the driver manager adds to SQLGetConnectAttr
// reaching a driver.
//
// BM_GetConnectAttrDirect calls the test driver's SQLGetConnectAttr on the
// driver's own connection handle; BM_GetConnectAttr makes the same call
// through the driver manager (entry, version rule, entry-table read, the
// driver call) on a connection to that driver.  The difference is the
// driver manager's cost.  BM_GetConnectAttrTextW reads a text attribute
// with a wide caller on the narrow driver, so a conversion is added.
//
// The driver is the narrow ODBC 3 test driver of this build
// (<build>/tests/drivers/libvtd_narrow3.so, found next to this program's
// folder, or named by the VTD_DRIVER environment variable).  It logs every
// call, so both runs clear its log every kClearEvery calls, untimed.
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "entry.h"

namespace {

const int kClearEvery = 20000;

struct World {
  std::string dir;
  std::string driver;
  void *lib = nullptr;
  void (*log_clear)(void) = nullptr;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool ok = false;
};

std::string DriverPath() {
  const char *env = getenv("VTD_DRIVER");
  if (env != nullptr) return env;
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = '\0';
  std::string d(exe);
  d = d.substr(0, d.rfind('/'));  // <build>/bench
  return d + "/../tests/drivers/libvtd_narrow3.so";
}

void Write(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "w");
  if (f == nullptr) return;
  fputs(text.c_str(), f);
  fclose(f);
}

// A private configuration naming the driver, one connection to it.
World &TheWorld() {
  static World w = [] {
    World w;
    char tmpl[] = "/tmp/vuri-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return w;
    w.dir = tmpl;
    w.driver = DriverPath();
    Write(w.dir + "/odbcinst.ini", "[vtd]\nDriver = " + w.driver + "\n");
    Write(w.dir + "/odbc.ini", "[bench]\nDriver = vtd\n");
    setenv("HOME", w.dir.c_str(), 1);
    setenv("ODBCINI", (w.dir + "/odbc.ini").c_str(), 1);
    setenv("ODBCINSTINI", (w.dir + "/odbcinst.ini").c_str(), 1);
    setenv("SYSODBCINI", (w.dir + "/none.ini").c_str(), 1);
    setenv("SYSODBCINSTINI", (w.dir + "/none.ini").c_str(), 1);
    w.lib = dlopen(w.driver.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (w.lib == nullptr) return w;
    w.log_clear = reinterpret_cast<void (*)(void)>(dlsym(w.lib, "vtd_log_clear"));
    SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &w.env);
    SQLSetEnvAttr(w.env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, w.env, &w.dbc);
    w.ok = w.log_clear != nullptr &&
           SQL_SUCCEEDED(SQLConnect(w.dbc, (SQLCHAR *)"bench", SQL_NTS,
                                    nullptr, 0, nullptr, 0));
    return w;
  }();
  return w;
}

// Clears the driver's log every kClearEvery calls, outside the timing.
inline void Housekeep(benchmark::State &state, World &w, long i) {
  if (i % kClearEvery != 0) return;
  state.PauseTiming();
  w.log_clear();
  state.ResumeTiming();
}

void BM_GetConnectAttrDirect(benchmark::State &state) {
  World &w = TheWorld();
  if (!w.ok) {
    state.SkipWithError("no connection to the test driver");
    return;
  }
  typedef SQLRETURN SQL_API fn(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER,
                               SQLINTEGER *);
  fn *get = reinterpret_cast<fn *>(dlsym(w.lib, "SQLGetConnectAttr"));
  SQLHDBC dh = static_cast<dm_hdbc_t *>(w.dbc)->dhdbc;
  SQLUINTEGER v = 0;
  long i = 0;
  for (auto _ : state) {
    Housekeep(state, w, ++i);
    SQLRETURN rc = get(dh, SQL_ATTR_AUTOCOMMIT, &v, 0, nullptr);
    benchmark::DoNotOptimize(rc);
  }
}
BENCHMARK(BM_GetConnectAttrDirect);

void BM_GetConnectAttr(benchmark::State &state) {
  World &w = TheWorld();
  if (!w.ok) {
    state.SkipWithError("no connection to the test driver");
    return;
  }
  SQLUINTEGER v = 0;
  long i = 0;
  for (auto _ : state) {
    Housekeep(state, w, ++i);
    SQLRETURN rc = SQLGetConnectAttr(w.dbc, SQL_ATTR_AUTOCOMMIT, &v, 0, nullptr);
    benchmark::DoNotOptimize(rc);
  }
}
BENCHMARK(BM_GetConnectAttr);

void BM_GetConnectAttrTextW(benchmark::State &state) {
  World &w = TheWorld();
  if (!w.ok) {
    state.SkipWithError("no connection to the test driver");
    return;
  }
  SQLWCHAR buf[64];
  SQLINTEGER len = 0;
  long i = 0;
  for (auto _ : state) {
    Housekeep(state, w, ++i);
    SQLRETURN rc = SQLGetConnectAttrW(w.dbc, SQL_ATTR_CURRENT_CATALOG, buf,
                                      sizeof buf, &len);
    benchmark::DoNotOptimize(rc);
  }
}
BENCHMARK(BM_GetConnectAttrTextW);

}  // namespace

BENCHMARK_MAIN();
