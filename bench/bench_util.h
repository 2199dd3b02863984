// bench_util.h - what the driver benchmarks share: files, checks, the
// driver's own entries, the clock, a private configuration naming one
// driver, and a run of the same work on several threads at once.
#ifndef VURI_BENCH_UTIL_H
#define VURI_BENCH_UTIL_H

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace bench {

inline void Write(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "w");
  if (f == nullptr) abort();
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

inline void Check(SQLRETURN rc, const char *what) {
  if (!SQL_SUCCEEDED(rc)) {
    fprintf(stderr, "%s failed (%d)\n", what, rc);
    exit(1);
  }
}

// An entry of a driver library loaded by the benchmark itself.
template <class F>
F Sym(void *lib, const char *name) {
  void *p = dlsym(lib, name);
  if (p == nullptr) {
    fprintf(stderr, "driver lacks %s\n", name);
    exit(1);
  }
  return reinterpret_cast<F>(p);
}

inline double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The path relative to this program's folder.
inline std::string BesideProgram(const std::string &relative) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return relative;
  exe[n] = 0;
  std::string dir(exe);
  return dir.substr(0, dir.rfind('/')) + "/" + relative;
}

// The environment that makes the driver manager read dir's odbc.ini and
// odbcinst.ini as the user's files, and nothing of the real system's.
inline void UseConfigIn(const std::string &dir) {
  setenv("HOME", dir.c_str(), 1);
  setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
  setenv("SYSODBCINI", (dir + "/none.ini").c_str(), 1);
  setenv("ODBCINSTINI", (dir + "/odbcinst.ini").c_str(), 1);
  setenv("SYSODBCINSTINI", (dir + "/none.ini").c_str(), 1);
}

// A fresh temporary folder holding an empty odbc.ini and an odbcinst.ini
// with one driver section, and the environment that makes the driver
// manager read them (and nothing of the real system's).
inline std::string PrivateConfig(const char *prefix, const std::string &section, const std::string &driver) {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (mkdtemp(buf.data()) == nullptr) abort();
  std::string dir = buf.data();
  Write(dir + "/odbc.ini", "");
  Write(dir + "/odbcinst.ini", "[" + section + "]\nDriver = " + driver + "\n");
  UseConfigIn(dir);
  return dir;
}

inline void RemoveTree(const std::string &dir) {
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) exit(1);
}

// Runs work(i) on n threads at once, all let go together: the wall time
// from the start signal until the last thread is done.
template <class F>
double Parallel(int n, F work) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<double> ends((size_t)n);
  std::vector<std::thread> threads;
  for (int i = 0; i < n; i++) {
    threads.emplace_back([&, i] {
      ready++;
      while (!go.load(std::memory_order_acquire)) {
      }
      work(i);
      ends[(size_t)i] = Now();
    });
  }
  while (ready.load() != n) {
  }
  double t0 = Now();
  go.store(true, std::memory_order_release);
  for (std::thread &t : threads) t.join();
  return *std::max_element(ends.begin(), ends.end()) - t0;
}

// The ODBC calls the benchmarks make, through the driver manager or
// through a driver's own entries, with the environment each side uses.
struct Api {
  const char *name;
  SQLRETURN(SQL_API *alloc)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
  SQLRETURN(SQL_API *free_handle)(SQLSMALLINT, SQLHANDLE);
  SQLRETURN(SQL_API *set_env_attr)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  SQLRETURN(SQL_API *driver_connect)(SQLHDBC, SQLHWND, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT,
                                     SQLSMALLINT *, SQLUSMALLINT);
  SQLRETURN(SQL_API *exec)(SQLHSTMT, SQLCHAR *, SQLINTEGER);
  SQLRETURN(SQL_API *execw)(SQLHSTMT, SQLWCHAR *, SQLINTEGER);  // NULL: a narrow driver
  SQLRETURN(SQL_API *fetch)(SQLHSTMT);
  SQLRETURN(SQL_API *getdata)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
  SQLRETURN(SQL_API *bindcol)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
  SQLRETURN(SQL_API *set_stmt_attr)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  SQLRETURN(SQL_API *freestmt)(SQLHSTMT, SQLUSMALLINT);
  SQLRETURN(SQL_API *numresultcols)(SQLHSTMT, SQLSMALLINT *);
  SQLRETURN(SQL_API *endtran)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT);
  SQLHENV env = nullptr;
};

// Through the driver manager linked into the program.
inline Api DmApi() {
  return {"dm",          SQLAllocHandle, SQLFreeHandle, SQLSetEnvAttr,  SQLDriverConnect,
          SQLExecDirect, SQLExecDirectW, SQLFetch,      SQLGetData,     SQLBindCol,
          SQLSetStmtAttr, SQLFreeStmt,   SQLNumResultCols, SQLEndTran};
}

// Directly: a narrow driver's library, loaded here, its own entries.
inline Api DirectApi(const std::string &driver) {
  void *lib = dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    fprintf(stderr, "cannot load %s: %s\n", driver.c_str(), dlerror());
    exit(1);
  }
  Api d{};
  d.name = "direct";
  d.alloc = Sym<decltype(d.alloc)>(lib, "SQLAllocHandle");
  d.free_handle = Sym<decltype(d.free_handle)>(lib, "SQLFreeHandle");
  d.set_env_attr = Sym<decltype(d.set_env_attr)>(lib, "SQLSetEnvAttr");
  d.driver_connect = Sym<decltype(d.driver_connect)>(lib, "SQLDriverConnect");
  d.exec = Sym<decltype(d.exec)>(lib, "SQLExecDirect");
  d.execw = nullptr;
  d.fetch = Sym<decltype(d.fetch)>(lib, "SQLFetch");
  d.getdata = Sym<decltype(d.getdata)>(lib, "SQLGetData");
  d.bindcol = Sym<decltype(d.bindcol)>(lib, "SQLBindCol");
  d.set_stmt_attr = Sym<decltype(d.set_stmt_attr)>(lib, "SQLSetStmtAttr");
  d.freestmt = Sym<decltype(d.freestmt)>(lib, "SQLFreeStmt");
  d.numresultcols = Sym<decltype(d.numresultcols)>(lib, "SQLNumResultCols");
  d.endtran = Sym<decltype(d.endtran)>(lib, "SQLEndTran");
  return d;
}

// The best of rounds of each side, best[0] direct and best[1] through the
// driver manager, from run(side); the sides alternate which goes first.
template <class F>
void BestOfBoth(int rounds, double best[2], F run) {
  best[0] = best[1] = 1e30;
  for (int r = 0; r < rounds; r++)
    for (int j = 0; j < 2; j++) {
      int side = (r % 2 == 0) ? j : 1 - j;
      best[side] = std::min(best[side], run(side));
    }
}

// One row of a scaling table: at t threads doing the same work on each
// side in best[side] seconds, the scaling of each side over its first
// count, the driver manager's scaling over the direct driver's, and the
// driver manager's throughput as a share of direct.
struct ScalingRow {
  double base[2] = {0, 0};
  void Cell(int t, const double best[2]) {
    double thr[2] = {t / best[0], t / best[1]};
    if (base[0] == 0) {
      base[0] = thr[0];
      base[1] = thr[1];
    }
    double sc[2] = {thr[0] / base[0], thr[1] / base[1]};
    printf(" | %2d: %5.2f %5.2f %5.2f %5.2f", t, sc[0], sc[1], sc[1] / sc[0], thr[1] / thr[0]);
    fflush(stdout);
  }
};

}  // namespace bench

#endif  // VURI_BENCH_UTIL_H
