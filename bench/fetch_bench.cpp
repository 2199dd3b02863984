// fetch_bench.cpp - reading a 1,000,000-row result from the real SQLite
// ODBC driver through the driver manager, against the same driver called
// directly (dlopen, no driver manager), in one run.
//
// Each iteration executes "SELECT id, name FROM t" and reads every row:
//   GetDataLong   SQLFetch + SQLGetData(id, SQL_C_LONG)
//   GetDataChar   SQLFetch + SQLGetData(name, SQL_C_CHAR)
//   BindFetch     SQLBindCol(id, name) once, then SQLFetch
//   WideGetData   a wide caller: SQLExecDirectW + SQLFetch +
//                 SQLGetData(name, SQL_C_WCHAR)
// The SQLite driver is a narrow driver, so in WideGetData the driver
// manager asks it for SQL_C_CHAR and widens the text in the caller's
// buffer (directly, the driver converts to SQL_C_WCHAR itself); in the
// other three the widths match and the driver manager only passes the
// call on.
//
// Every run counts the heap allocations made while it is timed, per row;
// the driver manager's own are the difference between the twins.  At the
// end the program prints the ratio of each pair's times.
//
// The driver comes from VURI_BENCH_SQLITE_DRIVER, or from
// ../third_party/lib/libsqlite3odbc.so beside this program's folder
// (scripts/fetch-drivers <build>/third_party).  The database is made once
// in a temporary folder.
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "alloc_count.h"

namespace {

const long kRows = 1000000;
const char kSelect[] = "SELECT id, name FROM t";

// The ODBC calls a run makes, through the driver manager or through the
// driver's own entries.
struct Api {
  SQLRETURN(SQL_API *alloc)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
  SQLRETURN(SQL_API *free_handle)(SQLSMALLINT, SQLHANDLE);
  SQLRETURN(SQL_API *exec)(SQLHSTMT, SQLCHAR *, SQLINTEGER);
  SQLRETURN(SQL_API *execw)(SQLHSTMT, SQLWCHAR *, SQLINTEGER);
  SQLRETURN(SQL_API *fetch)(SQLHSTMT);
  SQLRETURN(SQL_API *getdata)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
  SQLRETURN(SQL_API *bindcol)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
  SQLRETURN(SQL_API *freestmt)(SQLHSTMT, SQLUSMALLINT);
  SQLHDBC dbc;
};

std::string DriverPath() {
  const char *env = getenv("VURI_BENCH_SQLITE_DRIVER");
  if (env != nullptr) return env;
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "libsqlite3odbc.so";
  exe[n] = 0;
  std::string s(exe);
  return s.substr(0, s.rfind('/')) + "/../third_party/lib/libsqlite3odbc.so";
}

void Write(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "w");
  if (f == nullptr) abort();
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

void Check(SQLRETURN rc, const char *what) {
  if (!SQL_SUCCEEDED(rc)) {
    fprintf(stderr, "%s failed (%d)\n", what, rc);
    exit(1);
  }
}

template <class F>
F Sym(void *lib, const char *name) {
  void *p = dlsym(lib, name);
  if (p == nullptr) {
    fprintf(stderr, "driver lacks %s\n", name);
    exit(1);
  }
  return reinterpret_cast<F>(p);
}

// The two connections, made once: the database with kRows rows, a data
// source naming the driver, the driver manager connected to it, and the
// driver loaded a second time under its own handles.
struct World {
  Api dm, direct;
};

World *Setup() {
  static World *w = [] {
    World *x = new World;
    char tmpl[] = "/tmp/vuri-fetch-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) abort();
    std::string dir = tmpl, driver = DriverPath(), db = dir + "/rows.db";
    Write(dir + "/odbc.ini", "[ODBC Data Sources]\nlite = SQLite3\n\n[lite]\nDriver = SQLite3\nDatabase = " + db + "\n");
    Write(dir + "/odbcinst.ini", "[SQLite3]\nDriver = " + driver + "\n");
    setenv("HOME", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    setenv("SYSODBCINI", (dir + "/none.ini").c_str(), 1);
    setenv("ODBCINSTINI", (dir + "/odbcinst.ini").c_str(), 1);
    setenv("SYSODBCINSTINI", (dir + "/none.ini").c_str(), 1);
    std::string connstr = "DSN=lite;Database=" + db;

    // Through the driver manager (linked into this program).
    x->dm = {SQLAllocHandle, SQLFreeHandle, SQLExecDirect, SQLExecDirectW, SQLFetch,
             SQLGetData,     SQLBindCol,    SQLFreeStmt,   nullptr};
    SQLHENV env;
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), "SQLAllocHandle");
    Check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), "SQLSetEnvAttr");
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &x->dm.dbc), "SQLAllocHandle");
    SQLSMALLINT len;
    Check(SQLDriverConnect(x->dm.dbc, nullptr, (SQLCHAR *)connstr.c_str(), SQL_NTS, nullptr, 0, &len,
                           SQL_DRIVER_NOPROMPT),
          "SQLDriverConnect");

    // Directly: the same library file, its own entries and handles.
    void *lib = dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      fprintf(stderr, "cannot load %s: %s\n", driver.c_str(), dlerror());
      exit(1);
    }
    typedef SQLRETURN(SQL_API * setenv_fn)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
    typedef SQLRETURN(SQL_API * drvconn_fn)(SQLHDBC, SQLHWND, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT,
                                            SQLSMALLINT *, SQLUSMALLINT);
    Api &d = x->direct;
    d.alloc = Sym<decltype(d.alloc)>(lib, "SQLAllocHandle");
    d.free_handle = Sym<decltype(d.free_handle)>(lib, "SQLFreeHandle");
    d.exec = Sym<decltype(d.exec)>(lib, "SQLExecDirect");
    d.execw = nullptr;  // a narrow driver: the wide caller's text is converted below
    d.fetch = Sym<decltype(d.fetch)>(lib, "SQLFetch");
    d.getdata = Sym<decltype(d.getdata)>(lib, "SQLGetData");
    d.bindcol = Sym<decltype(d.bindcol)>(lib, "SQLBindCol");
    d.freestmt = Sym<decltype(d.freestmt)>(lib, "SQLFreeStmt");
    SQLHENV denv;
    Check(d.alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &denv), "driver SQLAllocHandle");
    Check(Sym<setenv_fn>(lib, "SQLSetEnvAttr")(denv, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0),
          "driver SQLSetEnvAttr");
    Check(d.alloc(SQL_HANDLE_DBC, denv, &d.dbc), "driver SQLAllocHandle");
    Check(Sym<drvconn_fn>(lib, "SQLDriverConnect")(d.dbc, nullptr, (SQLCHAR *)connstr.c_str(), SQL_NTS, nullptr,
                                                   0, &len, SQL_DRIVER_NOPROMPT),
          "driver SQLDriverConnect");

    // The rows, made through the driver itself.
    SQLHSTMT s;
    Check(d.alloc(SQL_HANDLE_STMT, d.dbc, &s), "driver SQLAllocHandle");
    Check(d.exec(s, (SQLCHAR *)"CREATE TABLE t (id INTEGER, name TEXT)", SQL_NTS), "CREATE TABLE");
    std::string fill = "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                       std::to_string(kRows) + ") SELECT x, 'name number ' || x FROM c";
    Check(d.exec(s, (SQLCHAR *)fill.c_str(), SQL_NTS), "INSERT");
    d.free_handle(SQL_HANDLE_STMT, s);
    return x;
  }();
  return w;
}

enum Read { kLong, kChar, kBound, kWide };

// One full scan per iteration; the rows read are checked.
void Scan(benchmark::State &state, const Api &api, Read read) {
  SQLHSTMT s;
  Check(api.alloc(SQL_HANDLE_STMT, api.dbc, &s), "SQLAllocHandle");
  SQLINTEGER id = 0;
  char name[64];
  SQLWCHAR wname[64];
  SQLLEN ind;
  static const SQLWCHAR kSelectW[] = {'S', 'E', 'L', 'E', 'C', 'T', ' ', 'i', 'd', ',', ' ', 'n', 'a',
                                      'm', 'e', ' ', 'F', 'R', 'O', 'M', ' ', 't', 0};
  if (read == kBound) {
    Check(api.bindcol(s, 1, SQL_C_LONG, &id, 0, &ind), "SQLBindCol");
    Check(api.bindcol(s, 2, SQL_C_CHAR, name, sizeof name, &ind), "SQLBindCol");
  }
  g_allocs = 0;
  g_counting = true;
  long rows = 0;
  for (auto _ : state) {
    if (read == kWide && api.execw != nullptr)
      Check(api.execw(s, (SQLWCHAR *)kSelectW, SQL_NTS), "SQLExecDirectW");
    else
      Check(api.exec(s, (SQLCHAR *)kSelect, SQL_NTS), "SQLExecDirect");
    long n = 0;
    while (api.fetch(s) == SQL_SUCCESS) {
      switch (read) {
        case kLong: api.getdata(s, 1, SQL_C_LONG, &id, 0, &ind); break;
        case kChar: api.getdata(s, 2, SQL_C_CHAR, name, sizeof name, &ind); break;
        case kWide: api.getdata(s, 2, SQL_C_WCHAR, wname, sizeof wname, &ind); break;
        case kBound: break;
      }
      n++;
    }
    benchmark::DoNotOptimize(id);
    benchmark::DoNotOptimize(name[0]);
    benchmark::DoNotOptimize(wname[0]);
    api.freestmt(s, SQL_CLOSE);
    if (n != kRows) {
      state.SkipWithError("wrong number of rows");
      break;
    }
    rows += n;
  }
  g_counting = false;
  state.counters["allocs_per_row"] = rows > 0 ? (double)g_allocs.load() / (double)rows : 0;
  state.counters["ns_per_row"] =
      benchmark::Counter((double)rows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  api.free_handle(SQL_HANDLE_STMT, s);
}

void BM_DriverManager(benchmark::State &state, Read read) { Scan(state, Setup()->dm, read); }
void BM_Direct(benchmark::State &state, Read read) { Scan(state, Setup()->direct, read); }

struct Pair {
  const char *name;
  Read read;
};
const Pair kPairs[] = {
    {"GetDataLong", kLong}, {"GetDataChar", kChar}, {"BindFetch", kBound}, {"WideGetData", kWide}};

// Prints each run as the console reporter does and keeps its time for
// the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  void PrintRatios() const {
    printf("\nthrough the driver manager / driver called directly:\n");
    for (const Pair &p : kPairs) {
      auto dm = times_.find(std::string("DriverManager/") + p.name);
      auto direct = times_.find(std::string("Direct/") + p.name);
      if (dm == times_.end() || direct == times_.end() || direct->second <= 0) continue;
      printf("  %-12s %.3f\n", p.name, dm->second / direct->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char **argv) {
  for (const Pair &p : kPairs) {
    benchmark::RegisterBenchmark((std::string("Direct/") + p.name).c_str(), BM_Direct, p.read)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("DriverManager/") + p.name).c_str(), BM_DriverManager, p.read)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
