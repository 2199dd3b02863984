// connect_bench.cpp - connecting with small and large configuration files,
// and what the driver manager adds to a call that reaches the driver.
//
// The first table connects and disconnects one connection on the real
// SQLite ODBC driver with an odbc.ini of 10, 1,000, 10,000 and 100,000
// data sources (about 110 bytes each; the data source used is the last
// one), four ways:
//
//   dm DSN       SQLConnect through the driver manager: its own reads of
//                the data source's keys and of odbcinst.ini, the driver's
//                load (kept across a disconnect), the driver's connect
//                with the driver's own ~15 key reads through our installer
//   direct DSN   the driver's SQLConnect called directly: only the
//                driver's own key reads
//   dm DRIVER=   SQLDriverConnect with DRIVER={SQLite3};Database=...
//   direct DRV   the driver's SQLDriverConnect with Database=...
//
// Figures are microseconds per connect + disconnect, the best of several
// rounds, the rounds of the four ways interleaved; "x10" is the time
// divided by the time of the same way with 10 data sources.
//
// The second table is the stall check: one thread runs queries on its own
// connection (SQLAllocHandle, SQLExecDirect, SQLFetch to the end,
// SQLFreeHandle) while
// another thread connects and disconnects on the largest odbc.ini; it
// shows the query loop's typical and longest iteration alone and beside
// the connects.
//
//   connect_bench [rounds [max-sources]]
//   connect_bench --attrs [benchmark flags]
//
// --attrs runs the entry-cost benchmarks instead (Google Benchmark):
// SQLGetConnectAttr and SQLNativeSql through the driver manager and on the
// test driver libvtd_narrow3.so directly (../tests/drivers beside this
// program's folder, or VURI_BENCH_DRIVER_DIR).  The test driver logs every
// call, which dominates both twins; the log is emptied every 4096 calls.
//
// The SQLite driver comes from VURI_BENCH_SQLITE_DRIVER or
// ../third_party/lib/libsqlite3odbc.so beside this program's folder
// (scripts/fetch-drivers <build>/third_party).  The files live in a
// temporary folder, removed at the end.  The process has created a thread
// before anything is timed, as every server has: glibc's locks pay their
// atomic instructions from then on.
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include "bench_util.h"
#include "hdbc.h"

namespace {

using bench::Check;
using bench::Now;
using bench::Sym;
using bench::Write;

std::string ProgramDir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = 0;
  std::string s(exe);
  return s.substr(0, s.rfind('/'));
}

// ------------------------------------------------------------------------
// Connecting on the SQLite driver.

typedef SQLRETURN SQL_API connect_fn(SQLHDBC, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT,
                                     SQLCHAR *, SQLSMALLINT);
typedef SQLRETURN SQL_API drvconnect_fn(SQLHDBC, SQLHWND, SQLCHAR *, SQLSMALLINT, SQLCHAR *,
                                        SQLSMALLINT, SQLSMALLINT *, SQLUSMALLINT);

// The calls of one side, through the driver manager or the driver itself.
struct Api {
  SQLRETURN(SQL_API *alloc)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
  SQLRETURN(SQL_API *free_handle)(SQLSMALLINT, SQLHANDLE);
  SQLRETURN(SQL_API *set_env_attr)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  connect_fn *connect;
  drvconnect_fn *driver_connect;
  SQLRETURN(SQL_API *disconnect)(SQLHDBC);
  SQLRETURN(SQL_API *exec)(SQLHSTMT, SQLCHAR *, SQLINTEGER);
  SQLRETURN(SQL_API *fetch)(SQLHSTMT);
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
};

struct World {
  std::string dir, db, driver;
  Api dm{}, direct{};
};

// An odbc.ini of n data sources DSN0 ... DSN<n-1>, all on the SQLite
// driver and one database.
std::string OdbcIni(const World &w, int n) {
  std::string ini = "[ODBC Data Sources]\n";
  for (int i = 0; i < n; i++) ini += "DSN" + std::to_string(i) + " = SQLite3\n";
  for (int i = 0; i < n; i++)
    ini += "\n[DSN" + std::to_string(i) + "]\nDriver = SQLite3\nDescription = data source " +
           std::to_string(i) + "\nDatabase = " + w.db + "\n";
  return ini;
}

std::string IniPath(const World &w, int n) { return w.dir + "/odbc-" + std::to_string(n) + ".ini"; }

World *Setup(const std::vector<int> &sizes) {
  World *w = new World;
  char tmpl[] = "/tmp/vuri-connect-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) abort();
  w->dir = tmpl;
  w->db = w->dir + "/db.sqlite";
  const char *env = getenv("VURI_BENCH_SQLITE_DRIVER");
  w->driver = env != nullptr ? env : ProgramDir() + "/../third_party/lib/libsqlite3odbc.so";
  for (int n : sizes) Write(IniPath(*w, n), OdbcIni(*w, n));
  Write(w->dir + "/odbcinst.ini", "[SQLite3]\nDriver = " + w->driver + "\n");
  setenv("HOME", w->dir.c_str(), 1);
  setenv("ODBCINI", IniPath(*w, sizes[0]).c_str(), 1);
  setenv("SYSODBCINI", (w->dir + "/none.ini").c_str(), 1);
  setenv("ODBCINSTINI", (w->dir + "/odbcinst.ini").c_str(), 1);
  setenv("SYSODBCINSTINI", (w->dir + "/none.ini").c_str(), 1);

  // The driver manager first: before its first driver it loads the
  // installer library that the driver reads its keys through, and the
  // driver looks for that library when it is loaded.
  w->dm = {SQLAllocHandle, SQLFreeHandle,  SQLSetEnvAttr, SQLConnect,
           SQLDriverConnect, SQLDisconnect, SQLExecDirect, SQLFetch};
  Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &w->dm.env), "SQLAllocHandle(ENV)");
  Check(SQLSetEnvAttr(w->dm.env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0),
        "SQLSetEnvAttr");
  Check(SQLAllocHandle(SQL_HANDLE_DBC, w->dm.env, &w->dm.dbc), "SQLAllocHandle(DBC)");
  // A table of ten rows for the query loop.
  std::string cs = "DRIVER={SQLite3};Database=" + w->db;
  Check(SQLDriverConnect(w->dm.dbc, nullptr, (SQLCHAR *)cs.c_str(), SQL_NTS, nullptr, 0,
                         nullptr, SQL_DRIVER_NOPROMPT),
        "SQLDriverConnect");
  SQLHSTMT s;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, w->dm.dbc, &s), "SQLAllocHandle(STMT)");
  Check(SQLExecDirect(s, (SQLCHAR *)"CREATE TABLE t (id INTEGER)", SQL_NTS), "CREATE");
  Check(SQLExecDirect(s, (SQLCHAR *)"INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                    "SELECT x + 1 FROM c WHERE x < 10) SELECT x FROM c",
                      SQL_NTS),
        "INSERT");
  SQLFreeHandle(SQL_HANDLE_STMT, s);
  SQLDisconnect(w->dm.dbc);

  // The same library, its own entries and handles.
  void *lib = dlopen(w->driver.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    fprintf(stderr, "cannot load %s: %s\n", w->driver.c_str(), dlerror());
    exit(1);
  }
  Api &d = w->direct;
  d.alloc = Sym<decltype(d.alloc)>(lib, "SQLAllocHandle");
  d.free_handle = Sym<decltype(d.free_handle)>(lib, "SQLFreeHandle");
  d.set_env_attr = Sym<decltype(d.set_env_attr)>(lib, "SQLSetEnvAttr");
  d.connect = Sym<connect_fn *>(lib, "SQLConnect");
  d.driver_connect = Sym<drvconnect_fn *>(lib, "SQLDriverConnect");
  d.disconnect = Sym<decltype(d.disconnect)>(lib, "SQLDisconnect");
  d.exec = Sym<decltype(d.exec)>(lib, "SQLExecDirect");
  d.fetch = Sym<decltype(d.fetch)>(lib, "SQLFetch");
  Check(d.alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d.env), "SQLAllocHandle(ENV)");
  Check(d.set_env_attr(d.env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0),
        "SQLSetEnvAttr");
  Check(d.alloc(SQL_HANDLE_DBC, d.env, &d.dbc), "SQLAllocHandle(DBC)");
  return w;
}

enum Way { kDmDsn, kDirectDsn, kDmDriver, kDirectDriver, kWays };
const char *const kWayNames[kWays] = {"dm DSN", "direct DSN", "dm DRIVER=", "direct DRV"};

// One connect and disconnect of the way.
void ConnectOnce(World *w, Way way, const std::string &dsn) {
  Api &a = (way == kDmDsn || way == kDmDriver) ? w->dm : w->direct;
  std::string cs = (way == kDmDriver ? "DRIVER={SQLite3};Database=" : "Database=") + w->db;
  SQLRETURN rc;
  if (way == kDmDsn || way == kDirectDsn)
    rc = a.connect(a.dbc, (SQLCHAR *)dsn.c_str(), SQL_NTS, nullptr, 0, nullptr, 0);
  else
    rc = a.driver_connect(a.dbc, nullptr, (SQLCHAR *)cs.c_str(), SQL_NTS, nullptr, 0, nullptr,
                          SQL_DRIVER_NOPROMPT);
  Check(rc, kWayNames[way]);
  Check(a.disconnect(a.dbc), "SQLDisconnect");
}

// Seconds per connect of one round: as many connects as fit in about 0.2
// seconds, at least 3.
double Round(World *w, Way way, const std::string &dsn) {
  int n = 0;
  double t0 = Now(), t1;
  do {
    ConnectOnce(w, way, dsn);
    n++;
    t1 = Now();
  } while (n < 3 || t1 - t0 < 0.2);
  return (t1 - t0) / n;
}

void ConnectTable(World *w, const std::vector<int> &sizes, int rounds) {
  printf("Connect + disconnect, real SQLite driver (us per connect, best of %d rounds;\n"
         "x10 = time / time of the same way with 10 data sources)\n\n",
         rounds);
  printf("%8s", "sources");
  for (const char *name : kWayNames) printf(" | %10s %6s", name, "x10");
  printf("\n");
  double base[kWays] = {0, 0, 0, 0};
  for (int n : sizes) {
    setenv("ODBCINI", IniPath(*w, n).c_str(), 1);
    std::string dsn = "DSN" + std::to_string(n - 1);
    // Settle: the installer trusts a file's image once the file has stood
    // still for longer than its time stamps can tell apart.
    usleep(300 * 1000);
    for (int way = 0; way < kWays; way++) ConnectOnce(w, (Way)way, dsn);
    double best[kWays] = {1e30, 1e30, 1e30, 1e30};
    for (int r = 0; r < rounds; r++)
      for (int k = 0; k < kWays; k++) {
        int way = (r + k) % kWays;  // rotate which goes first
        best[way] = std::min(best[way], Round(w, (Way)way, dsn));
      }
    printf("%8d", n);
    for (int way = 0; way < kWays; way++) {
      if (n == sizes[0]) base[way] = best[way];
      printf(" | %10.1f %6.2f", best[way] * 1e6, best[way] / base[way]);
    }
    printf("\n");
    fflush(stdout);
  }
  printf("\n");
}

// ------------------------------------------------------------------------
// The stall check.

struct LoopStats {
  double median = 0, longest = 0;
  long iterations = 0;
};

// Queries on the connection until stop is set; the typical and the
// longest iteration.
LoopStats QueryLoop(SQLHDBC dbc, const std::atomic<bool> &stop) {
  std::vector<double> times;
  while (!stop.load()) {
    double t0 = Now();
    SQLHSTMT s;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), "SQLAllocHandle(STMT)");
    Check(SQLExecDirect(s, (SQLCHAR *)"SELECT id FROM t", SQL_NTS), "SELECT");
    while (SQLFetch(s) == SQL_SUCCESS) {
    }
    SQLFreeHandle(SQL_HANDLE_STMT, s);
    times.push_back(Now() - t0);
  }
  LoopStats st;
  st.iterations = (long)times.size();
  if (times.empty()) return st;
  std::sort(times.begin(), times.end());
  st.median = times[times.size() / 2];
  st.longest = times.back();
  return st;
}

void StallCheck(World *w, int n, double seconds) {
  setenv("ODBCINI", IniPath(*w, n).c_str(), 1);
  std::string dsn = "DSN" + std::to_string(n - 1);
  SQLHDBC q;
  Check(SQLAllocHandle(SQL_HANDLE_DBC, w->dm.env, &q), "SQLAllocHandle(DBC)");
  std::string cs = "DRIVER={SQLite3};Database=" + w->db;
  Check(SQLDriverConnect(q, nullptr, (SQLCHAR *)cs.c_str(), SQL_NTS, nullptr, 0, nullptr,
                         SQL_DRIVER_NOPROMPT),
        "SQLDriverConnect");
  printf("Stall check: queries on one connection (alloc, execute, fetch 10 rows, free) while\n"
         "another thread connects and disconnects with %d data sources (us per query)\n\n", n);
  printf("%-22s | %8s %8s %10s | %s\n", "", "median", "longest", "queries", "connects");
  for (int beside = 0; beside < 2; beside++) {
    std::atomic<bool> stop{false};
    long connects = 0;
    std::thread other;
    if (beside)
      other = std::thread([&] {
        while (!stop.load()) {
          ConnectOnce(w, kDmDsn, dsn);
          connects++;
        }
      });
    std::thread timer([&] {
      usleep((useconds_t)(seconds * 1e6));
      stop.store(true);
    });
    LoopStats st = QueryLoop(q, stop);
    timer.join();
    if (beside) other.join();
    printf("%-22s | %8.1f %8.1f %10ld | %ld\n", beside ? "beside the connects" : "alone",
           st.median * 1e6, st.longest * 1e6, st.iterations, connects);
  }
  printf("\n");
  SQLDisconnect(q);
  SQLFreeHandle(SQL_HANDLE_DBC, q);
}

void Cleanup(World *w) {
  for (Api *a : {&w->dm, &w->direct}) {
    a->free_handle(SQL_HANDLE_DBC, a->dbc);
    a->free_handle(SQL_HANDLE_ENV, a->env);
  }
  std::string cmd = "rm -rf '" + w->dir + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", w->dir.c_str());
}

// ------------------------------------------------------------------------
// The entry-cost benchmarks (--attrs), on the test driver.

struct AttrWorld {
  void *lib = nullptr;
  void (*log_clear)() = nullptr;
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
};

AttrWorld *AttrSetup() {
  static AttrWorld *w = [] {
    AttrWorld *x = new AttrWorld;
    char tmpl[] = "/tmp/vuri-attr-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) abort();
    std::string dir = tmpl;
    const char *env = getenv("VURI_BENCH_DRIVER_DIR");
    std::string driver = (env != nullptr ? env : ProgramDir() + "/../tests/drivers") +
                         std::string("/libvtd_narrow3.so");
    Write(dir + "/odbc.ini", "[ODBC Data Sources]\nVtd = vtd\n\n[Vtd]\nDriver = vtd\n");
    Write(dir + "/odbcinst.ini", "[vtd]\nDriver = " + driver + "\n");
    setenv("HOME", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    setenv("SYSODBCINI", (dir + "/none.ini").c_str(), 1);
    setenv("ODBCINSTINI", (dir + "/odbcinst.ini").c_str(), 1);
    setenv("SYSODBCINSTINI", (dir + "/none.ini").c_str(), 1);
    x->lib = dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (x->lib == nullptr) {
      fprintf(stderr, "cannot load %s: %s\n", driver.c_str(), dlerror());
      abort();
    }
    x->log_clear = reinterpret_cast<void (*)()>(dlsym(x->lib, "vtd_log_clear"));
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &x->env);
    SQLSetEnvAttr(x->env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, x->env, &x->dbc);
    if (SQLConnect(x->dbc, (SQLCHAR *)"Vtd", SQL_NTS, (SQLCHAR *)"u", SQL_NTS,
                   (SQLCHAR *)"p", SQL_NTS) != SQL_SUCCESS)
      abort();
    return x;
  }();
  return w;
}

void MaybeClear(AttrWorld *w, long i) {
  if ((i & 4095) == 0) w->log_clear();
}

typedef SQLRETURN SQL_API getattr_fn(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *);
typedef SQLRETURN SQL_API native_fn(SQLHDBC, SQLCHAR *, SQLINTEGER, SQLCHAR *, SQLINTEGER,
                                    SQLINTEGER *);

void BM_GetConnectAttr(benchmark::State &state) {
  AttrWorld *w = AttrSetup();
  SQLUINTEGER v;
  long i = 0;
  for (auto _ : state) {
    SQLGetConnectAttr(w->dbc, SQL_ATTR_AUTOCOMMIT, &v, 0, nullptr);
    MaybeClear(w, ++i);
  }
}
BENCHMARK(BM_GetConnectAttr);

void BM_GetConnectAttr_Direct(benchmark::State &state) {
  AttrWorld *w = AttrSetup();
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
  AttrWorld *w = AttrSetup();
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
  AttrWorld *w = AttrSetup();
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
  AttrWorld *w = AttrSetup();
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

int main(int argc, char **argv) {
  // A process with threads, as every server is.
  std::thread([] {}).join();
  if (argc > 1 && strcmp(argv[1], "--attrs") == 0) {
    argv[1] = argv[0];
    argc--;
    argv++;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
  }
  int rounds = argc > 1 ? atoi(argv[1]) : 5;
  int max_sources = argc > 2 ? atoi(argv[2]) : 100000;
  if (rounds <= 0 || max_sources < 10) {
    fprintf(stderr, "usage: %s [rounds [max-sources]] | --attrs [benchmark flags]\n", argv[0]);
    return 2;
  }
  std::vector<int> sizes;
  for (int n : {10, 1000, 10000, 100000})
    if (n <= max_sources) sizes.push_back(n);
  World *w = Setup(sizes);
  ConnectTable(w, sizes, rounds);
  StallCheck(w, sizes.back(), 2.0);
  Cleanup(w);
  return 0;
}
