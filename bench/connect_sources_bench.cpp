// connect_sources_bench.cpp - connecting as the configuration grows: the
// real SQLite driver, with an odbc.ini of 10, 1,000, 10,000 and 100,000
// data sources.  For each size:
//
//   dsn      SQLConnect to the middle data source + SQLDisconnect, through
//            the driver manager
//   driver   SQLDriverConnect "DRIVER={SQLite3};Database=..." +
//            SQLDisconnect, through the driver manager (no data source
//            looked up by the driver manager; the driver still reads its
//            own keys)
//   direct   the driver's own SQLConnect to the same data source +
//            SQLDisconnect: the driver reads its keys through the
//            installer, as it does under the driver manager
//   stall    the longest wait between two calls of a thread that calls
//            SQLNumResultCols on its own connection (the in-memory driver
//            of memdrv.cpp) while this thread connects and disconnects
//            through the driver manager
//
// Times are the median of the rounds, in milliseconds; the ratio is each
// size's dsn time over the 10-source one.  The process has created a
// thread before anything is timed.
//
//   connect_sources_bench [rounds [largest]]
//
// The drivers come from VURI_BENCH_SQLITE_DRIVER and VURI_BENCH_MEM_DRIVER,
// or from beside this program as for fetch_bench.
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

#include <sql.h>
#include <sqlext.h>

#include "bench_util.h"

namespace {

int g_rounds = 5;
long g_largest = 100000;

// A driver path from the environment variable, or beside this program.
std::string BesideMe(const char *env, const std::string &relative) {
  const char *e = getenv(env);
  return e != nullptr ? e : bench::BesideProgram(relative);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The driver's own entries.
struct Direct {
  SQLRETURN(SQL_API *alloc)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
  SQLRETURN(SQL_API *set_env_attr)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  SQLRETURN(SQL_API *connect)(SQLHDBC, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT);
  SQLRETURN(SQL_API *disconnect)(SQLHDBC);
  SQLHDBC dbc = nullptr;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) g_rounds = atoi(argv[1]);
  if (argc > 2) g_largest = atol(argv[2]);
  if (g_rounds <= 0 || g_largest < 10) {
    fprintf(stderr, "usage: %s [rounds [largest]]\n", argv[0]);
    return 2;
  }
  std::thread([] {}).join();
  char tmpl[] = "/tmp/vuri-connect-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  std::string dir = tmpl, db = dir + "/one.db";
  std::string sqlite = BesideMe("VURI_BENCH_SQLITE_DRIVER", "../third_party/lib/libsqlite3odbc.so");
  std::string mem = BesideMe("VURI_BENCH_MEM_DRIVER", "libmemdrv.so");
  bench::Write(dir + "/odbcinst.ini", "[SQLite3]\nDriver = " + sqlite + "\n\n[Mem]\nDriver = " + mem + "\n");
  bench::UseConfigIn(dir);

  SQLHENV env;
  bench::Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), "SQLAllocHandle");
  bench::Check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), "SQLSetEnvAttr");
  SQLHDBC dbc, watched;
  bench::Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), "SQLAllocHandle");
  bench::Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &watched), "SQLAllocHandle");
  std::string driver_str = "DRIVER={SQLite3};Database=" + db;
  SQLSMALLINT len;

  // The in-memory connection of the watched thread, its result open.
  bench::Write(dir + "/odbc.ini", "");
  bench::Check(SQLDriverConnect(watched, nullptr, (SQLCHAR *)"DRIVER={Mem};Rows=1", SQL_NTS, nullptr, 0, &len,
                         SQL_DRIVER_NOPROMPT),
        "SQLDriverConnect (memory)");
  SQLHSTMT ws;
  bench::Check(SQLAllocHandle(SQL_HANDLE_STMT, watched, &ws), "SQLAllocHandle");
  bench::Check(SQLExecDirect(ws, (SQLCHAR *)"select", SQL_NTS), "SQLExecDirect");

  // The driver itself, loaded after the driver manager has given it its
  // installer library.
  bench::Check(SQLDriverConnect(dbc, nullptr, (SQLCHAR *)driver_str.c_str(), SQL_NTS, nullptr, 0, &len,
                         SQL_DRIVER_NOPROMPT),
        "SQLDriverConnect");
  bench::Check(SQLDisconnect(dbc), "SQLDisconnect");
  void *lib = dlopen(sqlite.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return 1;
  Direct d;
  d.alloc = bench::Sym<decltype(d.alloc)>(lib, "SQLAllocHandle");
  d.set_env_attr = bench::Sym<decltype(d.set_env_attr)>(lib, "SQLSetEnvAttr");
  d.connect = bench::Sym<decltype(d.connect)>(lib, "SQLConnect");
  d.disconnect = bench::Sym<decltype(d.disconnect)>(lib, "SQLDisconnect");
  SQLHENV denv;
  bench::Check(d.alloc(SQL_HANDLE_ENV, nullptr, &denv), "driver SQLAllocHandle");
  bench::Check(d.set_env_attr(denv, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), "driver SQLSetEnvAttr");
  bench::Check(d.alloc(SQL_HANDLE_DBC, denv, &d.dbc), "driver SQLAllocHandle");

  printf("Connect + disconnect, real SQLite driver, median of %d rounds (ms)\n\n", g_rounds);
  printf("%8s | %9s %7s | %9s | %9s | %9s\n", "sources", "dsn", "/10src", "driver", "direct", "stall");
  double base = 0;
  for (long n = 10; n <= g_largest; n *= (n == 10 ? 100 : 10)) {
    std::string ini = "[ODBC Data Sources]\n";
    for (long i = 0; i < n; i++) ini += "DSN" + std::to_string(i) + " = SQLite3\n";
    ini += "\n";
    for (long i = 0; i < n; i++)
      ini += "[DSN" + std::to_string(i) + "]\nDriver = SQLite3\nDescription = data source " + std::to_string(i) +
             "\nDatabase = " + db + "\n\n";
    bench::Write(dir + "/odbc.ini", ini);
    std::string dsn = "DSN" + std::to_string(n / 2);

    std::vector<double> t_dsn, t_driver, t_direct, t_stall;
    for (int r = 0; r < g_rounds; r++) {
      double t0 = bench::Now();
      bench::Check(SQLConnect(dbc, (SQLCHAR *)dsn.c_str(), SQL_NTS, nullptr, 0, nullptr, 0), "SQLConnect");
      bench::Check(SQLDisconnect(dbc), "SQLDisconnect");
      double t1 = bench::Now();
      bench::Check(SQLDriverConnect(dbc, nullptr, (SQLCHAR *)driver_str.c_str(), SQL_NTS, nullptr, 0, &len,
                             SQL_DRIVER_NOPROMPT),
            "SQLDriverConnect");
      bench::Check(SQLDisconnect(dbc), "SQLDisconnect");
      double t2 = bench::Now();
      bench::Check(d.connect(d.dbc, (SQLCHAR *)dsn.c_str(), SQL_NTS, nullptr, 0, nullptr, 0), "driver SQLConnect");
      bench::Check(d.disconnect(d.dbc), "driver SQLDisconnect");
      double t3 = bench::Now();
      t_dsn.push_back(t1 - t0);
      t_driver.push_back(t2 - t1);
      t_direct.push_back(t3 - t2);

      // The longest gap in another thread's calls during one connect.
      std::atomic<bool> stop{false};
      std::atomic<double> longest{0};
      std::thread watcher([&] {
        double last = bench::Now(), worst = 0;
        SQLSMALLINT cols;
        while (!stop.load(std::memory_order_relaxed)) {
          SQLNumResultCols(ws, &cols);
          double now = bench::Now();
          worst = std::max(worst, now - last);
          last = now;
        }
        longest = worst;
      });
      usleep(2000);
      bench::Check(SQLConnect(dbc, (SQLCHAR *)dsn.c_str(), SQL_NTS, nullptr, 0, nullptr, 0), "SQLConnect");
      bench::Check(SQLDisconnect(dbc), "SQLDisconnect");
      stop = true;
      watcher.join();
      t_stall.push_back(longest);
    }
    double m = Median(t_dsn);
    if (n == 10) base = m;
    printf("%8ld | %9.3f %7.2f | %9.3f | %9.3f | %9.3f\n", n, m * 1e3, m / base, Median(t_driver) * 1e3,
           Median(t_direct) * 1e3, Median(t_stall) * 1e3);
    fflush(stdout);
  }
  std::string cmd = "rm -rf '" + dir + "'";
  return system(cmd.c_str()) == 0 ? 0 : 1;
}
