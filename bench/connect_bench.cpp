// connect_bench.cpp - connecting, and what the driver manager adds to a
// call that reaches the driver.
//
// The configuration is an odbc.ini of 10,000 data sources, all naming the
// test driver libvtd_narrow3.so (found beside this program's build folder
// at ../tests/drivers, or in VURI_BENCH_DRIVER_DIR).  BM_ConnectDisconnect
// connects one connection to the first, the middle and the last data
// source and disconnects it again: the configuration look-ups plus the
// driver's connect and disconnect (the driver's handles are kept across a
// disconnect, so no library or handle is made per iteration).
//
// BM_GetConnectAttr and BM_NativeSql call through the driver manager;
// their _Direct twins call the same driver entry on the same driver
// connection handle; the difference is the driver manager's part (entry
// discipline, table read of the driver entry, width check).  The test
// driver logs every call, which dominates both: the log is emptied every
// 4096 calls in both twins alike.
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "hdbc.h"

namespace {

struct World {
  std::string dir;
  std::string driver;
  void *lib = nullptr;
  void (*log_clear)() = nullptr;
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;  // connected to DSN5000
};

std::string DriverDir() {
  const char *env = getenv("VURI_BENCH_DRIVER_DIR");
  if (env != nullptr) return env;
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = 0;
  std::string s(exe);
  return s.substr(0, s.rfind('/')) + "/../tests/drivers";
}

void Write(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "w");
  if (f == nullptr) abort();
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

World *Setup() {
  static World *w = [] {
    World *x = new World;
    char tmpl[] = "/tmp/vuri-connect-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) abort();
    x->dir = tmpl;
    x->driver = DriverDir() + "/libvtd_narrow3.so";
    std::string ini = "[ODBC Data Sources]\n";
    for (int i = 0; i < 10000; i++) ini += "DSN" + std::to_string(i) + " = vtd\n";
    ini += "\n";
    for (int i = 0; i < 10000; i++)
      ini += "[DSN" + std::to_string(i) + "]\nDriver = vtd\nDescription = data source " +
             std::to_string(i) + "\nDatabase = db" + std::to_string(i) + "\n\n";
    Write(x->dir + "/odbc.ini", ini);
    Write(x->dir + "/odbcinst.ini", "[vtd]\nDriver = " + x->driver + "\n");
    setenv("HOME", x->dir.c_str(), 1);
    setenv("ODBCINI", (x->dir + "/odbc.ini").c_str(), 1);
    setenv("SYSODBCINI", (x->dir + "/none.ini").c_str(), 1);
    setenv("ODBCINSTINI", (x->dir + "/odbcinst.ini").c_str(), 1);
    setenv("SYSODBCINSTINI", (x->dir + "/none.ini").c_str(), 1);
    x->lib = dlopen(x->driver.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (x->lib == nullptr) {
      fprintf(stderr, "cannot load %s: %s\n", x->driver.c_str(), dlerror());
      abort();
    }
    x->log_clear = reinterpret_cast<void (*)()>(dlsym(x->lib, "vtd_log_clear"));
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &x->env);
    SQLSetEnvAttr(x->env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, x->env, &x->dbc);
    if (SQLConnect(x->dbc, (SQLCHAR *)"DSN5000", SQL_NTS, (SQLCHAR *)"u", SQL_NTS,
                   (SQLCHAR *)"p", SQL_NTS) != SQL_SUCCESS)
      abort();
    return x;
  }();
  return w;
}

void MaybeClear(World *w, long i) {
  if ((i & 4095) == 0) w->log_clear();
}

void BM_ConnectDisconnect(benchmark::State &state) {
  World *w = Setup();
  std::string dsn = "DSN" + std::to_string(state.range(0));
  SQLHDBC dbc;
  SQLAllocHandle(SQL_HANDLE_DBC, w->env, &dbc);
  long i = 0;
  for (auto _ : state) {
    if (SQLConnect(dbc, (SQLCHAR *)dsn.c_str(), SQL_NTS, (SQLCHAR *)"u", SQL_NTS,
                   (SQLCHAR *)"p", SQL_NTS) != SQL_SUCCESS ||
        SQLDisconnect(dbc) != SQL_SUCCESS) {
      state.SkipWithError("connect failed");
      break;
    }
    MaybeClear(w, ++i);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}
BENCHMARK(BM_ConnectDisconnect)->Arg(0)->Arg(5000)->Arg(9999)->Unit(benchmark::kMicrosecond);

typedef SQLRETURN SQL_API getattr_fn(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *);
typedef SQLRETURN SQL_API native_fn(SQLHDBC, SQLCHAR *, SQLINTEGER, SQLCHAR *, SQLINTEGER,
                                    SQLINTEGER *);

void BM_GetConnectAttr(benchmark::State &state) {
  World *w = Setup();
  SQLUINTEGER v;
  long i = 0;
  for (auto _ : state) {
    SQLGetConnectAttr(w->dbc, SQL_ATTR_AUTOCOMMIT, &v, 0, nullptr);
    MaybeClear(w, ++i);
  }
}
BENCHMARK(BM_GetConnectAttr);

void BM_GetConnectAttr_Direct(benchmark::State &state) {
  World *w = Setup();
  getattr_fn *f = reinterpret_cast<getattr_fn *>(dlsym(w->lib, "SQLGetConnectAttr"));
  SQLHDBC dh = static_cast<dm_hdbc_t *>(w->dbc)->dhdbc;
  SQLUINTEGER v;
  long i = 0;
  for (auto _ : state) {
    f(dh, SQL_ATTR_AUTOCOMMIT, &v, 0, nullptr);
    MaybeClear(w, ++i);
  }
}
BENCHMARK(BM_GetConnectAttr_Direct);

// A text attribute read by a wide caller from the narrow driver: the
// driver manager adds a buffer of the driver's width and the conversion.
void BM_GetConnectAttrTextW(benchmark::State &state) {
  World *w = Setup();
  SQLWCHAR buf[64];
  SQLINTEGER len;
  long i = 0;
  for (auto _ : state) {
    SQLGetConnectAttrW(w->dbc, SQL_ATTR_CURRENT_CATALOG, buf, sizeof buf, &len);
    MaybeClear(w, ++i);
  }
}
BENCHMARK(BM_GetConnectAttrTextW);

void BM_NativeSql(benchmark::State &state) {
  World *w = Setup();
  SQLCHAR out[64];
  SQLINTEGER len;
  long i = 0;
  for (auto _ : state) {
    SQLNativeSql(w->dbc, (SQLCHAR *)"select 1", SQL_NTS, out, sizeof out, &len);
    MaybeClear(w, ++i);
  }
}
BENCHMARK(BM_NativeSql);

void BM_NativeSql_Direct(benchmark::State &state) {
  World *w = Setup();
  native_fn *f = reinterpret_cast<native_fn *>(dlsym(w->lib, "SQLNativeSql"));
  SQLHDBC dh = static_cast<dm_hdbc_t *>(w->dbc)->dhdbc;
  SQLCHAR out[64];
  SQLINTEGER len;
  long i = 0;
  for (auto _ : state) {
    f(dh, (SQLCHAR *)"select 1", SQL_NTS, out, sizeof out, &len);
    MaybeClear(w, ++i);
  }
}
BENCHMARK(BM_NativeSql_Direct);

}  // namespace

BENCHMARK_MAIN();
