// txn_bench.cpp - what an OLTP application does per transaction and per
// query, on 1, 2, 4, 8 and 16 threads at once, each on its own connection,
// through the driver manager and against the same driver called directly
// (dlopen, no driver manager), in one process.  The cases:
//
//   commit   SQLExecDirect, SQLFreeStmt(SQL_CLOSE) and SQLEndTran(SQL_COMMIT)
//            on the connection: one transaction
//   envtran  the same, the commit made through the thread's own
//            environment (SQLEndTran(SQL_HANDLE_ENV)), which walks the
//            environment's connections
//   stmt     SQLAllocHandle(SQL_HANDLE_STMT), SQLExecDirect, SQLFetch,
//            SQLFreeHandle(SQL_HANDLE_STMT): a statement made for one query
//
// The driver is the in-memory driver of memdrv.cpp (libmemdrv.so beside
// this program, or VURI_BENCH_MEM_DRIVER), whose calls cost a few
// nanoseconds and share nothing between connections, so that what the
// driver manager adds, and whether its threads wait for each other, shows.
// With VURI_BENCH_DRIVER=sqlite the real SQLite driver takes its place
// (VURI_BENCH_SQLITE_DRIVER, or ../third_party/lib/libsqlite3odbc.so),
// each connection on a database of its own in memory.
//
// Direct and driver-manager rounds alternate, and the best round of each
// counts.  The process creates a thread before anything is measured (a
// threaded process pays the atomic instructions of glibc's locks).  For
// each thread count the table gives the driver-manager throughput as a
// share of direct (thr), and its scaling over the one-thread figure against
// the direct driver's (ratio = dm scaling / direct scaling).
//
//   txn_bench [operations-per-thread [rounds [threads-max [case]]]]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "bench_util.h"

namespace {

using bench::Check;

long g_ops = 200000;
int g_rounds = 5;
int g_max_threads = 16;
const char *g_only = nullptr;

const char kQuery[] = "SELECT 1";

using bench::Api;

bool Sqlite() {
  const char *d = getenv("VURI_BENCH_DRIVER");
  return d != nullptr && strcmp(d, "sqlite") == 0;
}

std::string DriverPath() {
  const char *env = getenv(Sqlite() ? "VURI_BENCH_SQLITE_DRIVER" : "VURI_BENCH_MEM_DRIVER");
  if (env != nullptr) return env;
  return bench::BesideProgram(Sqlite() ? "../third_party/lib/libsqlite3odbc.so" : "libmemdrv.so");
}

enum Work { kCommit, kEnvTran, kStmt };
struct Case {
  const char *name;
  Work work;
};
const Case kCases[] = {{"commit", kCommit}, {"envtran", kEnvTran}, {"stmt", kStmt}};

// One thread's environment, connection and (for the transaction cases) its
// statement.
struct Conn {
  const Api *api = nullptr;
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLHSTMT stmt = nullptr;
};

void Open(Conn *c, const Api *api, const std::string &connstr) {
  c->api = api;
  Check(api->alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c->env), "SQLAllocHandle(ENV)");
  Check(api->set_env_attr(c->env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), "SQLSetEnvAttr");
  Check(api->alloc(SQL_HANDLE_DBC, c->env, &c->dbc), "SQLAllocHandle(DBC)");
  SQLSMALLINT len;
  Check(api->driver_connect(c->dbc, nullptr, (SQLCHAR *)connstr.c_str(), SQL_NTS, nullptr, 0, &len,
                            SQL_DRIVER_NOPROMPT),
        "SQLDriverConnect");
  Check(api->alloc(SQL_HANDLE_STMT, c->dbc, &c->stmt), "SQLAllocHandle(STMT)");
}

// The case's operation, ops times.
void Loop(Conn *c, const Case &k) {
  const Api *a = c->api;
  for (long i = 0; i < g_ops; i++) {
    switch (k.work) {
      case kCommit:
      case kEnvTran:
        Check(a->exec(c->stmt, (SQLCHAR *)kQuery, SQL_NTS), "SQLExecDirect");
        a->freestmt(c->stmt, SQL_CLOSE);
        if (k.work == kCommit)
          Check(a->endtran(SQL_HANDLE_DBC, c->dbc, SQL_COMMIT), "SQLEndTran");
        else
          Check(a->endtran(SQL_HANDLE_ENV, c->env, SQL_COMMIT), "SQLEndTran(ENV)");
        break;
      case kStmt: {
        SQLHSTMT s = nullptr;
        Check(a->alloc(SQL_HANDLE_STMT, c->dbc, &s), "SQLAllocHandle(STMT)");
        Check(a->exec(s, (SQLCHAR *)kQuery, SQL_NTS), "SQLExecDirect");
        a->fetch(s);
        Check(a->free_handle(SQL_HANDLE_STMT, s), "SQLFreeHandle(STMT)");
        break;
      }
    }
  }
}

struct World {
  std::string dir;
  Api dm{}, direct{};
};

World *Setup() {
  World *w = new World;
  std::string driver = DriverPath();
  w->dir = bench::PrivateConfig("vuri-txn-bench", "Bench", driver);

  w->dm = bench::DmApi();
  w->direct = bench::DirectApi(driver);
  return w;
}

std::string ConnStr(const World &w, const Api &a) {
  std::string head = &a == &w.dm ? "DRIVER={Bench};" : "";
  return head + (Sqlite() ? "Database=:memory:" : "Rows=1");
}

void Table(World *w) {
  std::vector<int> counts;
  for (int t = 1; t <= g_max_threads; t *= 2) counts.push_back(t);
  std::vector<Conn> dm(g_max_threads), direct(g_max_threads);
  for (int i = 0; i < g_max_threads; i++) {
    Open(&dm[i], &w->dm, ConnStr(*w, w->dm));
    Open(&direct[i], &w->direct, ConnStr(*w, w->direct));
  }
  printf("Threads, each on its own environment and connection (%ld operations a thread, best of %d rounds):\n"
         "ns = ns per operation at one thread; scaling = throughput at n threads / at 1; ratio = dm\n"
         "scaling / direct scaling; thr = dm throughput / direct throughput at that count\n\n",
         g_ops, g_rounds);
  printf("%-8s %8s %8s", "case", "dir ns", "dm ns");
  for (int t : counts) printf(" | %2d: %5s %5s %5s %5s", t, "dir", "dm", "ratio", "thr");
  printf("\n");
  for (const Case &k : kCases) {
    if (g_only != nullptr && strstr(k.name, g_only) == nullptr) continue;
    bench::ScalingRow row;
    for (int t : counts) {
      std::vector<Conn> sides[2];
      sides[0].assign(direct.begin(), direct.begin() + t);
      sides[1].assign(dm.begin(), dm.begin() + t);
      double best[2];
      bench::BestOfBoth(g_rounds, best, [&](int side) {
        return bench::Parallel(t, [&](int i) { Loop(&sides[side][(size_t)i], k); });
      });
      if (t == 1)
        printf("%-8s %8.1f %8.1f", k.name, best[0] * 1e9 / (double)g_ops, best[1] * 1e9 / (double)g_ops);
      row.Cell(t, best);
    }
    printf("\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) g_ops = atol(argv[1]);
  if (argc > 2) g_rounds = atoi(argv[2]);
  if (argc > 3) g_max_threads = atoi(argv[3]);
  if (argc > 4) g_only = argv[4];
  if (g_ops <= 0 || g_rounds <= 0 || g_max_threads <= 0) {
    fprintf(stderr, "usage: %s [operations-per-thread [rounds [threads-max [case]]]]\n", argv[0]);
    return 2;
  }
  std::thread([] {}).join();
  World *w = Setup();
  Table(w);
  bench::RemoveTree(w->dir);
  return 0;
}
