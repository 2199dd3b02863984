// fetch_bench.cpp - the fetch road: reading a 1,000,000-row result from the
// real SQLite ODBC driver through the driver manager, against the same
// driver called directly (dlopen, no driver manager), in one process.
//
// The SQLite driver reads the whole result into its own memory when the
// query runs, so a fetch is a few nanoseconds of the driver's own work and
// the driver manager's share shows.  Every case is timed twice: the fetch
// loop alone (the query runs before the clock starts) and the query with
// the loop.  The cases:
//
//   getdata   SQLFetch + SQLGetData per row: SQL_C_SLONG of the id for a
//             narrow caller, SQL_C_WCHAR of the name for a wide one
//   bind1     SQLBindCol (id SQL_C_SLONG, name SQL_C_CHAR or SQL_C_WCHAR)
//             once, then SQLFetch per row
//   bind100   the same with SQL_ATTR_ROW_ARRAY_SIZE 100: one SQLFetch per
//             100 rows
//   calls     SQLNumResultCols on the open result, as many calls as there
//             are rows: the driver answers from its statement at once, so
//             this is the driver manager's cost per call, out of reach of
//             the driver's own work and its memory
//
// A wide caller runs SQLExecDirectW through the driver manager; the driver
// is a narrow one, so the driver manager asks it for SQL_C_CHAR and widens
// in the caller's buffer, where the driver called directly converts to
// SQL_C_WCHAR itself.
//
// Direct and driver-manager rounds alternate, and the best round of each
// counts.  The process creates a thread before anything is measured: once
// a process has threads, glibc's locks pay their atomic instructions,
// which a single-threaded process skips, and a server always has threads.
//
// The second table runs 1, 2, 4, 8 and 16 threads at once, each on its
// own connection and its own copy of the database, fetch loop alone, and
// compares how the throughput grows with the thread count through the
// driver manager and directly.
//
//   fetch_bench [rows [rounds [threads-max [case]]]]
//
// (case: run only the cases whose names hold this text, e.g. "getdata"; a
// threads-max of 0 leaves the second table out).
//
// The driver comes from VURI_BENCH_SQLITE_DRIVER, or from
// ../third_party/lib/libsqlite3odbc.so beside this program's folder
// (scripts/fetch-drivers <build>/third_party).  With VURI_BENCH_DRIVER=mem
// the in-memory driver of memdrv.cpp (libmemdrv.so beside this program, or
// VURI_BENCH_MEM_DRIVER) takes its place: its calls cost a few
// nanoseconds and it shares nothing between connections, which shows the
// driver manager's own cost and scaling without a real driver's.  The databases are made in
// a temporary folder, which is removed at the end.  VURI_BENCH_CONNSTR
// adds keys to every connect string (StepAPI=1 makes the driver step
// through the result at each fetch instead of reading it at the query).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "alloc_count.h"
#include "bench_util.h"

namespace {

using bench::Check;
using bench::Now;
using bench::Sym;

long g_rows = 1000000;
int g_rounds = 7;
int g_max_threads = 16;
const char *g_only = nullptr;

bool Wanted(const char *name) { return g_only == nullptr || strstr(name, g_only) != nullptr; }

const char kSelect[] = "SELECT id, name FROM t";
const SQLWCHAR kSelectW[] = {'S', 'E', 'L', 'E', 'C', 'T', ' ', 'i', 'd', ',', ' ', 'n',
                             'a', 'm', 'e', ' ', 'F', 'R', 'O', 'M', ' ', 't', 0};

using bench::Api;

// Which driver: the real SQLite driver, or the in-memory one of memdrv.cpp.
bool MemDriver() {
  const char *d = getenv("VURI_BENCH_DRIVER");
  return d != nullptr && strcmp(d, "mem") == 0;
}

std::string DriverPath() {
  const char *env = getenv(MemDriver() ? "VURI_BENCH_MEM_DRIVER" : "VURI_BENCH_SQLITE_DRIVER");
  if (env != nullptr) return env;
  return bench::BesideProgram(MemDriver() ? "libmemdrv.so" : "../third_party/lib/libsqlite3odbc.so");
}

// ------------------------------------------------------------------------
// The cases.

enum Read { kGetData, kBind1, kBind100, kCalls };

struct Case {
  const char *name;
  Read read;
  bool wide;
  double calls_per_row;  // driver-manager entries per row
};

const Case kCases[] = {
    {"getdata narrow", kGetData, false, 2}, {"getdata wide", kGetData, true, 2},
    {"bind1 narrow", kBind1, false, 1},     {"bind1 wide", kBind1, true, 1},
    {"bind100 narrow", kBind100, false, 0.01}, {"bind100 wide", kBind100, true, 0.01},
    {"calls", kCalls, false, 1},
};

// One connection and its statement, bound for one case.
struct Conn {
  const Api *api = nullptr;
  SQLHDBC dbc = nullptr;
  SQLHSTMT stmt = nullptr;
  std::vector<SQLINTEGER> id;
  std::vector<char> name;
  std::vector<SQLWCHAR> wname;
  std::vector<SQLLEN> ind1, ind2;
  long checksum = 0;
};

const SQLLEN kNameChars = 32;

void Connect(Conn *c, const Api *api, const std::string &connstr) {
  c->api = api;
  Check(api->alloc(SQL_HANDLE_DBC, api->env, &c->dbc), "SQLAllocHandle(DBC)");
  SQLSMALLINT len;
  Check(api->driver_connect(c->dbc, nullptr, (SQLCHAR *)connstr.c_str(), SQL_NTS, nullptr, 0, &len,
                            SQL_DRIVER_NOPROMPT),
        "SQLDriverConnect");
}

// A fresh statement bound for the case.
void Prepare(Conn *c, const Case &k) {
  const Api *a = c->api;
  if (c->stmt != nullptr) a->free_handle(SQL_HANDLE_STMT, c->stmt);
  Check(a->alloc(SQL_HANDLE_STMT, c->dbc, &c->stmt), "SQLAllocHandle(STMT)");
  SQLULEN rows = k.read == kBind100 ? 100 : 1;
  // Each buffer padded to 128 bytes at least, so that no two threads'
  // buffers share a cache line (or its prefetched neighbour).
  SQLULEN pad = 128;
  c->id.assign(rows + pad / sizeof(SQLINTEGER), 0);
  c->name.assign(rows * kNameChars + pad, 0);
  c->wname.assign(rows * kNameChars + pad / sizeof(SQLWCHAR), 0);
  c->ind1.assign(rows + pad / sizeof(SQLLEN), 0);
  c->ind2.assign(rows + pad / sizeof(SQLLEN), 0);
  if (k.read == kGetData || k.read == kCalls) return;
  if (rows > 1)
    Check(a->set_stmt_attr(c->stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)rows, 0), "SQLSetStmtAttr");
  Check(a->bindcol(c->stmt, 1, SQL_C_SLONG, c->id.data(), 0, c->ind1.data()), "SQLBindCol");
  if (k.wide)
    Check(a->bindcol(c->stmt, 2, SQL_C_WCHAR, c->wname.data(), kNameChars * sizeof(SQLWCHAR), c->ind2.data()),
          "SQLBindCol");
  else
    Check(a->bindcol(c->stmt, 2, SQL_C_CHAR, c->name.data(), kNameChars, c->ind2.data()), "SQLBindCol");
}

void Execute(Conn *c, const Case &k) {
  const Api *a = c->api;
  if (k.wide && a->execw != nullptr)
    Check(a->execw(c->stmt, (SQLWCHAR *)kSelectW, SQL_NTS), "SQLExecDirectW");
  else
    Check(a->exec(c->stmt, (SQLCHAR *)kSelect, SQL_NTS), "SQLExecDirect");
}

// Reads the open result to its end; returns the rows read.
long Loop(Conn *c, const Case &k) {
  const Api *a = c->api;
  SQLHSTMT s = c->stmt;
  long n = 0;
  switch (k.read) {
    case kGetData:
      if (k.wide) {
        SQLWCHAR *w = c->wname.data();
        while (a->fetch(s) == SQL_SUCCESS) {
          a->getdata(s, 2, SQL_C_WCHAR, w, kNameChars * sizeof(SQLWCHAR), &c->ind2[0]);
          n++;
        }
        c->checksum += w[0];
      } else {
        SQLINTEGER id = 0;
        while (a->fetch(s) == SQL_SUCCESS) {
          a->getdata(s, 1, SQL_C_SLONG, &id, 0, &c->ind1[0]);
          n++;
        }
        c->checksum += id;
      }
      break;
    case kBind1:
      while (a->fetch(s) == SQL_SUCCESS) n++;
      c->checksum += c->id[0] + (k.wide ? c->wname[0] : c->name[0]);
      break;
    case kCalls: {
      SQLSMALLINT cols = 0;
      for (long i = 0; i < g_rows; i++) {
        a->numresultcols(s, &cols);
        n++;
      }
      c->checksum += cols;
      break;
    }
    case kBind100: {
      SQLULEN fetched = 0;
      a->set_stmt_attr(s, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
      while (a->fetch(s) == SQL_SUCCESS) n += (long)fetched;
      c->checksum += c->id[0] + (k.wide ? c->wname[0] : c->name[0]);
      break;
    }
  }
  a->freestmt(s, SQL_CLOSE);
  return n;
}

// ------------------------------------------------------------------------
// The world: the databases, the driver manager and the driver.

struct World {
  std::string dir;
  std::vector<std::string> dbs;  // one per thread
  Api dm{}, direct{};
};

World *Setup() {
  World *w = new World;
  std::string driver = DriverPath();
  w->dir = bench::PrivateConfig("vuri-fetch-bench", MemDriver() ? "Mem" : "SQLite3", driver);

  // Through the driver manager (linked into this program), and directly:
  // the same library, its own entries and handles.
  w->dm = bench::DmApi();
  w->direct = bench::DirectApi(driver);
  Api &d = w->direct;
  void *lib = dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  for (Api *a : {&w->dm, &w->direct}) {
    Check(a->alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &a->env), "SQLAllocHandle(ENV)");
    Check(a->set_env_attr(a->env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), "SQLSetEnvAttr");
  }

  if (MemDriver()) {
    for (int i = 0; i < g_max_threads; i++) w->dbs.push_back("memory");
    return w;
  }
  // The rows, made once through the driver itself, then copied.
  std::string first = w->dir + "/rows0.db";
  {
    Conn c;
    Connect(&c, &d, "Database=" + first);
    SQLHSTMT s;
    Check(d.alloc(SQL_HANDLE_STMT, c.dbc, &s), "SQLAllocHandle");
    Check(d.exec(s, (SQLCHAR *)"CREATE TABLE t (id INTEGER, name TEXT)", SQL_NTS), "CREATE TABLE");
    std::string fill = "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                       std::to_string(g_rows) + ") SELECT x, 'name number ' || x FROM c";
    Check(d.exec(s, (SQLCHAR *)fill.c_str(), SQL_NTS), "INSERT");
    d.free_handle(SQL_HANDLE_STMT, s);
    SQLRETURN(SQL_API * disconnect)(SQLHDBC) = Sym<SQLRETURN(SQL_API *)(SQLHDBC)>(lib, "SQLDisconnect");
    disconnect(c.dbc);
    d.free_handle(SQL_HANDLE_DBC, c.dbc);
  }
  w->dbs.push_back(first);
  for (int i = 1; i < g_max_threads; i++) {
    std::string db = w->dir + "/rows" + std::to_string(i) + ".db";
    std::string cmd = "cp '" + first + "' '" + db + "'";
    if (system(cmd.c_str()) != 0) abort();
    w->dbs.push_back(db);
  }
  return w;
}

std::string ConnStr(const World &w, const Api &a, int i) {
  // The driver manager loads the driver by name; the driver takes the
  // database from the string either way.
  const char *extra = getenv("VURI_BENCH_CONNSTR");
  std::string tail = extra != nullptr ? std::string(";") + extra : std::string();
  if (MemDriver())
    return std::string(&a == &w.dm ? "DRIVER={Mem};" : "") + "Rows=" + std::to_string(g_rows) + tail;
  return std::string(&a == &w.dm ? "DRIVER={SQLite3};" : "") + "Database=" + w.dbs[i] + tail;
}

// ------------------------------------------------------------------------
// One thread.

struct Best {
  double loop = 1e30, query = 1e30;
  long allocs = 0;
};

void OneThreadTable(World *w) {
  Conn dm, direct;
  Connect(&dm, &w->dm, ConnStr(*w, w->dm, 0));
  Connect(&direct, &w->direct, ConnStr(*w, w->direct, 0));
  printf("One thread (%ld rows, best of %d rounds, ns per row; ratio = direct time / driver-manager time,\n"
         "i.e. driver-manager throughput as a share of direct; added = ns the driver manager adds per call)\n\n",
         g_rows, g_rounds);
  printf("%-15s | %9s %9s %7s %8s | %9s %9s %7s | %s\n", "case", "direct", "dm", "ratio", "added",
         "direct+q", "dm+q", "ratio", "dm allocs/row");
  for (const Case &k : kCases) {
    if (!Wanted(k.name)) continue;
    Best best[2];
    Conn *conns[2] = {&direct, &dm};
    for (int r = 0; r < g_rounds; r++) {
      for (int j = 0; j < 2; j++) {
        int side = (r % 2 == 0) ? j : 1 - j;  // alternate which goes first
        Conn *c = conns[side];
        Prepare(c, k);
        // The loop alone.
        Execute(c, k);
        if (side == 1) {
          g_allocs = 0;
          g_counting = true;
        }
        double t0 = Now();
        long n = Loop(c, k);
        double t1 = Now();
        g_counting = false;
        if (side == 1) best[1].allocs = g_allocs.load();
        if (n != g_rows) {
          fprintf(stderr, "%s %s: %ld rows\n", c->api->name, k.name, n);
          exit(1);
        }
        best[side].loop = std::min(best[side].loop, t1 - t0);
        // The query and the loop.
        t0 = Now();
        Execute(c, k);
        Loop(c, k);
        t1 = Now();
        best[side].query = std::min(best[side].query, t1 - t0);
      }
    }
    double ns = 1e9 / (double)g_rows;
    double added = (best[1].loop - best[0].loop) * ns / k.calls_per_row;
    printf("%-15s | %9.1f %9.1f %7.2f %8.1f | %9.1f %9.1f %7.2f | %.3f\n", k.name, best[0].loop * ns,
           best[1].loop * ns, best[0].loop / best[1].loop, added, best[0].query * ns, best[1].query * ns,
           best[0].query / best[1].query, (double)best[1].allocs / (double)g_rows);
    fflush(stdout);
  }
  for (Conn *c : {&dm, &direct}) c->api->free_handle(SQL_HANDLE_STMT, c->stmt);
  printf("\n");
}

// ------------------------------------------------------------------------
// Threads, each on its own connection and database.

// Runs the loop on every connection at once; the wall time from the start
// signal until the last thread is done.
double Parallel(std::vector<Conn> &conns, const Case &k) {
  for (Conn &c : conns) Execute(&c, k);
  return bench::Parallel((int)conns.size(), [&](int i) {
    long n = Loop(&conns[(size_t)i], k);
    if (n != g_rows) {
      fprintf(stderr, "%s %s: %ld rows\n", conns[(size_t)i].api->name, k.name, n);
      exit(1);
    }
  });
}

void ScalingTable(World *w) {
  std::vector<int> counts;
  for (int t = 1; t <= g_max_threads; t *= 2) counts.push_back(t);
  std::vector<Conn> dm(g_max_threads), direct(g_max_threads);
  for (int i = 0; i < g_max_threads; i++) {
    Connect(&dm[i], &w->dm, ConnStr(*w, w->dm, i));
    Connect(&direct[i], &w->direct, ConnStr(*w, w->direct, i));
  }
  printf("Threads, each on its own connection and database (fetch loop alone, best of %d rounds):\n"
         "scaling = throughput at n threads / throughput at 1; dm/direct = driver-manager scaling / direct\n"
         "scaling; thr = driver-manager throughput / direct throughput at that count\n\n",
         g_rounds);
  printf("%-15s", "case");
  for (int t : counts) printf(" | %2d: %5s %5s %5s %5s", t, "dir", "dm", "ratio", "thr");
  printf("\n");
  for (const Case &k : kCases) {
    if (!Wanted(k.name)) continue;
    printf("%-15s", k.name);
    bench::ScalingRow row;
    for (int t : counts) {
      std::vector<Conn> sides[2];
      sides[0].assign(direct.begin(), direct.begin() + t);
      sides[1].assign(dm.begin(), dm.begin() + t);
      for (auto &side : sides)
        for (Conn &c : side) {
          c.stmt = nullptr;
          Prepare(&c, k);
        }
      double best[2];
      bench::BestOfBoth(g_rounds, best, [&](int side) { return Parallel(sides[side], k); });
      for (auto &side : sides)
        for (Conn &c : side) c.api->free_handle(SQL_HANDLE_STMT, c.stmt);
      row.Cell(t, best);  // rows are the same on both sides
    }
    printf("\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) g_rows = atol(argv[1]);
  if (argc > 2) g_rounds = atoi(argv[2]);
  if (argc > 3) g_max_threads = atoi(argv[3]);
  if (argc > 4) g_only = argv[4];
  if (g_rows <= 0 || g_rounds <= 0 || g_max_threads < 0) {
    fprintf(stderr, "usage: %s [rows [rounds [threads-max [case]]]]\n", argv[0]);
    return 2;
  }
  // A process with threads, as every server is.
  std::thread([] {}).join();
  World *w = Setup();
  OneThreadTable(w);
  if (g_max_threads > 0) ScalingTable(w);
  bench::RemoveTree(w->dir);
  return 0;
}
