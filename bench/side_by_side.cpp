// side_by_side.cpp - builds of the driver manager compared in one process.
//
//   side_by_side DRIVER LIB...
//
// DRIVER is the in-memory driver (build/bench/libmemdrv.so), each LIB a
// driver manager library (a build's libvuri.so.2; copy it first when two
// builds share a path).  Every library is loaded with RTLD_LOCAL, so that
// each keeps its own symbols; the driver itself is timed too, called
// directly.  The process has made a thread.  Each round times a block of
// calls through each in turn, interleaved, and the best block counts:
// on a shared machine a difference of a nanosecond or two between two
// builds shows here where separate runs of fetch_bench differ by more.
// Cases: SQLNumResultCols; SQLFetch; SQLFetch + SQLGetData(SQL_C_SLONG);
// SQLBindCol(SQL_C_SLONG) + SQLFetch; the same with a rowset of 100 rows
// (one SQLFetch per 100 rows).  Added ns are per call.
//
//   side_by_side -t 1,2,4,8 DRIVER LIB...
//
// compares how the builds scale instead: for each thread count, each
// thread on its own connection runs the case for the same 3 ms window as
// the others, and the round's throughput is the sum of the threads'
// rates.  Rounds of every build and count are interleaved,
// so that all see the same machine; the best round counts.  Printed per
// build: scaling (throughput at n threads / at 1) and that scaling as a
// share of the driver's own (called directly), for SQLNumResultCols,
// SQLFetch + SQLGetData (SQL_C_SLONG, and SQL_C_WCHAR of the name, which
// the driver manager widens and the driver called directly converts
// itself), SQLBindCol + SQLFetch and the rowset of 100
// (40 rounds, or SIDE_BY_SIDE_ROUNDS).  A LIB named ":private"
// is the control: private work about as long as the driver manager's
// SQLNumResultCols, sharing nothing (numcols only).
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sql.h>
#include <sqlext.h>

namespace {

// 128-byte aligned: each thread's view of a library is written by its
// calls (value, indicator) and must not share a cache line pair with another.
struct alignas(128) Lib {
  std::string path;
  void *dl = nullptr;
  SQLRETURN(SQL_API *alloc)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *) = nullptr;
  SQLRETURN(SQL_API *set_env)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) = nullptr;
  SQLRETURN(SQL_API *connect)(SQLHDBC, SQLHWND, SQLCHAR *, SQLSMALLINT, SQLCHAR *,
                              SQLSMALLINT, SQLSMALLINT *, SQLUSMALLINT) = nullptr;
  SQLRETURN(SQL_API *exec)(SQLHSTMT, SQLCHAR *, SQLINTEGER) = nullptr;
  SQLRETURN(SQL_API *num_cols)(SQLHSTMT, SQLSMALLINT *) = nullptr;
  SQLRETURN(SQL_API *fetch)(SQLHSTMT) = nullptr;
  SQLRETURN(SQL_API *get_data)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
                               SQLLEN *) = nullptr;
  SQLRETURN(SQL_API *bind_col)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
                               SQLLEN *) = nullptr;
  SQLRETURN(SQL_API *set_stmt_attr)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER) = nullptr;
  SQLHSTMT stmt = nullptr, bound = nullptr, array = nullptr;
  SQLINTEGER value = 0;
  SQLLEN ind = 0;
  SQLWCHAR wide[48] = {};
  // The rowset of `array`, 100 rows, in the middle of room of its own so
  // that no two threads' buffers share a cache line.
  std::vector<SQLINTEGER> values = std::vector<SQLINTEGER>(100 + 64);
  std::vector<SQLLEN> inds = std::vector<SQLLEN>(100 + 32);
};

enum { kNumCols, kFetch, kGetData, kBound, kArray, kGetDataWide, kCases };
const char *const kCaseNames[kCases] = {"numcols", "fetch", "fetch+getdata", "bind+fetch",
                                        "bind100+fetch", "fetch+getdata wide"};
const double kCallsPerRow[kCases] = {1, 1, 2, 1, 0.01, 2};

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

template <class F>
void Sym(void *dl, const char *name, F *out) {
  *out = reinterpret_cast<F>(dlsym(dl, name));
  if (*out == nullptr) {
    fprintf(stderr, "%s: no %s\n", name, dlerror());
    exit(1);
  }
}

SQLHSTMT Statement(Lib &l, SQLHDBC dbc) {
  SQLHSTMT s = nullptr;
  if (!SQL_SUCCEEDED(l.alloc(SQL_HANDLE_STMT, dbc, &s)) ||
      !SQL_SUCCEEDED(l.exec(s, (SQLCHAR *)"select", SQL_NTS))) {
    fprintf(stderr, "%s: no statement\n", l.path.c_str());
    exit(1);
  }
  return s;
}

void Open(Lib &l) {
  l.dl = dlopen(l.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (l.dl == nullptr) {
    fprintf(stderr, "%s\n", dlerror());
    exit(1);
  }
  Sym(l.dl, "SQLAllocHandle", &l.alloc);
  Sym(l.dl, "SQLSetEnvAttr", &l.set_env);
  Sym(l.dl, "SQLDriverConnect", &l.connect);
  Sym(l.dl, "SQLExecDirect", &l.exec);
  Sym(l.dl, "SQLNumResultCols", &l.num_cols);
  Sym(l.dl, "SQLFetch", &l.fetch);
  Sym(l.dl, "SQLGetData", &l.get_data);
  Sym(l.dl, "SQLBindCol", &l.bind_col);
  Sym(l.dl, "SQLSetStmtAttr", &l.set_stmt_attr);
}

// A connection of the library's own and its two statements.
void Connect(Lib &l, const std::string &driver, bool direct) {
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  l.alloc(SQL_HANDLE_ENV, nullptr, &env);
  l.set_env(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  l.alloc(SQL_HANDLE_DBC, env, &dbc);
  std::string cs = (direct ? "" : "DRIVER=" + driver + ";") + "Rows=2000000000";
  if (!SQL_SUCCEEDED(l.connect(dbc, nullptr, (SQLCHAR *)cs.c_str(), SQL_NTS, nullptr, 0,
                               nullptr, SQL_DRIVER_NOPROMPT))) {
    fprintf(stderr, "%s: no connection\n", l.path.c_str());
    exit(1);
  }
  l.stmt = Statement(l, dbc);
  l.bound = Statement(l, dbc);
  l.array = Statement(l, dbc);
  l.set_stmt_attr(l.array, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)100, 0);
  l.bind_col(l.array, 1, SQL_C_SLONG, &l.values[32], 0, &l.inds[16]);
  l.bind_col(l.bound, 1, SQL_C_SLONG, &l.value, 0, &l.ind);
}

// One block of a case; ns per row.
double Block(Lib &l, int c, int n);

// Threads that run jobs together: Run(k, job) has threads 0 to k-1 each
// call job(i) once (the job waits for its own start time).
class Crew {
 public:
  // Thread i runs on processor i + 1 (modulo their number) when
  // SIDE_BY_SIDE_PIN is set, so that the scheduler does not move threads
  // between rounds.
  explicit Crew(int n) {
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    bool pin = getenv("SIDE_BY_SIDE_PIN") != nullptr && cpus > 1;
    for (int i = 0; i < n; i++) {
      threads_.emplace_back([this, i] { Work(i); });
      if (pin) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET((int)((i + 1) % cpus), &set);
        pthread_setaffinity_np(threads_.back().native_handle(), sizeof set, &set);
      }
    }
  }
  ~Crew() {
    {
      std::lock_guard<std::mutex> g(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    for (std::thread &t : threads_) t.join();
  }
  template <class F>
  void Run(int k, F job) {
    std::unique_lock<std::mutex> g(mu_);
    job_ = job;
    active_ = k;
    finished_ = 0;
    gen_++;
    cv_.notify_all();
    done_cv_.wait(g, [&] { return finished_ == active_; });
  }

 private:
  void Work(int i) {
    unsigned seen = 0;
    for (;;) {
      std::function<void(int)> job;
      int k;
      {
        std::unique_lock<std::mutex> g(mu_);
        cv_.wait(g, [&] { return quit_ || gen_ != seen; });
        if (quit_) return;
        seen = gen_;
        k = active_;
        job = job_;
      }
      if (i < k) {
        job(i);
        std::lock_guard<std::mutex> g(mu_);
        if (++finished_ == active_) done_cv_.notify_one();
      }
    }
  }
  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::condition_variable cv_, done_cv_;
  std::function<void(int)> job_;
  unsigned gen_ = 0;
  int active_ = 0, finished_ = 0;
  bool quit_ = false;
};

// The control of the scaling table: a "library" whose SQLNumResultCols
// is about as much work as the driver manager's, on memory of the
// calling thread's own only (a few independent chains of shifts and
// stores, no call, no shared word).  How it scales is how this machine
// scales code of that length that shares nothing.
struct alignas(128) Private {
  uint64_t x[4] = {1, 2, 3, 4};
  uint64_t a[32] = {};
  char pad[128] = {};
};

__attribute__((noinline)) SQLRETURN SQL_API PrivateNumCols(SQLHSTMT s, SQLSMALLINT *cols) {
  Private *p = static_cast<Private *>(s);
  uint64_t x = p->x[0], y = p->x[1], z = p->x[2], w = p->x[3];
  for (int i = 0; i < 6; i++) {
    x ^= x << 13, y ^= y << 11, z ^= z << 9, w ^= w << 7;
    x ^= x >> 7, y ^= y >> 5, z ^= z >> 3, w ^= w >> 9;
    p->a[i] += x, p->a[i + 8] += y, p->a[i + 16] += z, p->a[i + 24] += w;
  }
  p->x[0] = x, p->x[1] = y, p->x[2] = z, p->x[3] = w;
  *cols = (SQLSMALLINT)(x & 1);
  return SQL_SUCCESS;
}

const char kPrivate[] = ":private";

int Scaling(const std::vector<int> &counts, char **paths, int npaths) {
  const int kThreadCases[] = {kNumCols, kGetData, kGetDataWide, kBound, kArray};
  const int kThreadCaseCount = 5;
  int most = 1;
  for (int n : counts) most = n > most ? n : most;
  // Per build, per thread a library view of its own connection.
  std::vector<std::vector<Lib>> libs(npaths, std::vector<Lib>(most));
  for (int b = 0; b < npaths; b++) {
    Lib proto;
    proto.path = paths[b];
    if (proto.path == kPrivate) {
      for (int t = 0; t < most; t++) {
        libs[b][t] = proto;
        libs[b][t].num_cols = PrivateNumCols;
        libs[b][t].stmt = new Private;
      }
      continue;
    }
    Open(proto);
    for (int t = 0; t < most; t++) {
      libs[b][t] = proto;
      Connect(libs[b][t], paths[0], b == 0);
    }
  }
  Crew crew(most);
  const int kPiece = 2000;
  const double kWindowNs = 3e6;
  const char *rounds_env = getenv("SIDE_BY_SIDE_ROUNDS");
  const int kRounds = rounds_env != nullptr && atoi(rounds_env) > 0 ? atoi(rounds_env) : 40;
  // best[case][build][count]: the best throughput, calls per ns.
  std::vector<std::vector<std::vector<double>>> best(
      kThreadCaseCount, std::vector<std::vector<double>>(npaths, std::vector<double>(counts.size(), 0)));
  for (int round = 0; round < kRounds; round++)
    for (int c = 0; c < kThreadCaseCount; c++)
      for (size_t k = 0; k < counts.size(); k++)
        for (int b = 0; b < npaths; b++) {
          if (libs[b][0].path == kPrivate && kThreadCases[c] != kNumCols) continue;
          int n = counts[k];
          // Every thread runs blocks of kPiece rows until the window
          // closes, so that all run for the same time: blocks of a fixed
          // length would let the threads of a quick build end apart and
          // the last ones run on an emptier machine.
          std::vector<long> rows(n);
          std::vector<double> ends(n);
          double start = Now() + 1e6, end = start + kWindowNs;
          crew.Run(n, [&](int i) {
            while (Now() < start) sched_yield();
            long done = 0;
            double t;
            do {
              Block(libs[b][i], kThreadCases[c], kPiece);
              done += kPiece;
            } while ((t = Now()) < end);
            rows[i] = done;
            ends[i] = t;
          });
          // The rows of all threads over the window, to the last end.
          long all = 0;
          double last = end;
          for (int i = 0; i < n; i++) {
            all += rows[i];
            if (ends[i] > last) last = ends[i];
          }
          double thr = all * kCallsPerRow[kThreadCases[c]] / (last - start);
          if (thr > best[c][b][k]) best[c][b][k] = thr;
        }
  printf("scaling: throughput at n threads / at 1 (best of %d rounds of %.0f ms windows,\n"
         "interleaved); share = a build's scaling / the driver's own (first line);\n"
         "ns: a call's time at one thread\n",
         kRounds, kWindowNs / 1e6);
  for (int c = 0; c < kThreadCaseCount; c++) {
    printf("\n%-36s", kCaseNames[kThreadCases[c]]);
    for (int n : counts) printf("   %2d: scale share", n);
    printf("\n");
    for (int b = 0; b < npaths; b++) {
      if (libs[b][0].path == kPrivate && kThreadCases[c] != kNumCols) continue;
      printf("%-26s %6.2f ns", paths[b], 1 / best[c][b][0]);
      for (size_t k = 0; k < counts.size(); k++) {
        double scale = best[c][b][k] / best[c][b][0];
        double direct = best[c][0][k] / best[c][0][0];
        printf("       %5.2f %5.2f", scale, scale / direct);
      }
      printf("\n");
    }
  }
  return 0;
}


double Block(Lib &l, int c, int n) {
  SQLSMALLINT cols = 0;
  double t0 = Now();
  for (int i = 0; i < n; i++) {
    switch (c) {
      case kNumCols:
        l.num_cols(l.stmt, &cols);
        break;
      case kFetch:
        l.fetch(l.stmt);
        break;
      case kGetData:
        l.fetch(l.stmt);
        l.get_data(l.stmt, 1, SQL_C_SLONG, &l.value, 0, &l.ind);
        break;
      case kBound:
        l.fetch(l.bound);
        break;
      case kArray:
        if (i % 100 == 0) l.fetch(l.array);
        break;
      case kGetDataWide:
        l.fetch(l.stmt);
        l.get_data(l.stmt, 2, SQL_C_WCHAR, l.wide, sizeof l.wide, &l.ind);
        break;
    }
  }
  return (Now() - t0) / n;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<int> counts;
  if (argc > 2 && strcmp(argv[1], "-t") == 0) {
    for (const char *p = argv[2]; *p != 0;) {
      counts.push_back(atoi(p));
      while (*p != 0 && *p != ',') p++;
      if (*p == ',') p++;
    }
    if (counts.empty() || counts[0] != 1) counts.insert(counts.begin(), 1);
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    fprintf(stderr, "usage: %s [-t 1,2,4,8] DRIVER LIB...\n", argv[0]);
    return 2;
  }
  // A private, empty configuration: DRIVER= names the driver's file.
  char dir[] = "/tmp/vuri-side-by-side-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::string ini = std::string(dir) + "/odbc.ini", inst = std::string(dir) + "/odbcinst.ini";
  fclose(fopen(ini.c_str(), "w"));
  fclose(fopen(inst.c_str(), "w"));
  setenv("ODBCSYSINI", dir, 1);
  setenv("ODBCINI", ini.c_str(), 1);
  setenv("HOME", dir, 1);
  std::thread([] {}).join();
  if (!counts.empty()) {
    int rc = Scaling(counts, argv + 1, argc - 1);
    remove(ini.c_str());
    remove(inst.c_str());
    rmdir(dir);
    return rc;
  }

  std::vector<Lib> libs(argc - 1);
  for (int i = 1; i < argc; i++) {
    libs[i - 1].path = argv[i];
    Open(libs[i - 1]);
    Connect(libs[i - 1], argv[1], i == 1);
  }
  std::vector<std::vector<double>> best(libs.size(), std::vector<double>(kCases, 1e300));
  for (int round = 0; round < 200; round++)
    for (int c = 0; c < kCases; c++)
      for (size_t i = 0; i < libs.size(); i++) {
        double t = Block(libs[i], c, 20000);
        if (t < best[i][c]) best[i][c] = t;
      }

  printf("ns per row (best block of 20,000 rows, 200 rounds); the first line is the driver\n"
         "called directly, the others add (per call) to it\n\n%-44s", "library");
  for (const char *name : kCaseNames) printf(" %14s", name);
  printf("\n");
  for (size_t i = 0; i < libs.size(); i++) {
    printf("%-44s", libs[i].path.c_str());
    for (int c = 0; c < kCases; c++) printf(" %14.2f", best[i][c]);
    printf("\n");
    if (i == 0) continue;
    printf("%-44s", "  added per call");
    for (int c = 0; c < kCases; c++)
      printf(" %14.2f", (best[i][c] - best[0][c]) / kCallsPerRow[c]);
    printf("\n");
  }
  remove(ini.c_str());
  remove(inst.c_str());
  rmdir(dir);
  return 0;
}
