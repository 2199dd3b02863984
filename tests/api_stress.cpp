// api_stress.cpp - many threads through the driver manager at once, the
// way a server uses it: 16 threads connecting, querying, fetching and
// disconnecting on their own connections (test drivers of each kind, and
// the real SQLite driver with a database per thread), and the calls that
// reach across threads: SQLCancel of a statement another thread fetches
// on, SQLFreeHandle of such a statement, SQLDisconnect of its connection,
// SQLFreeEnv while connections are open, SQLEndTran beside SQLGetInfo on
// one connection.
//
// Every test has a watchdog, so a deadlock fails it; every name holds
// "Thread", so scripts/test runs them under ThreadSanitizer as well, where
// a data race fails them.  Each call's return code is checked against the
// codes the call may give while the other threads do what they do.
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <odbcinst.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"
#include "support/watchdog.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::TestDriver;
using vuri_test::Watchdog;

constexpr int kThreads = 16;

// Runs body(i) on n threads that start together.
template <class F>
void RunThreads(int n, F body) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; i++) {
    threads.emplace_back([&go, &body, i] {
      while (!go.load()) std::this_thread::yield();
      body(i);
    });
  }
  go = true;
  for (std::thread &t : threads) t.join();
}

// Unexpected results from any thread: counted, the first few kept.
class Tally {
 public:
  void Bad(const std::string &what) {
    std::lock_guard<std::mutex> lock(mu_);
    if (++count_ <= 5) first_.push_back(what);
  }
  // rc must be one of the allowed codes; the first record of the handle
  // (when given) tells why it was not.
  bool Expect(SQLRETURN rc, std::initializer_list<SQLRETURN> allowed, const std::string &what,
              SQLSMALLINT type = 0, SQLHANDLE h = nullptr) {
    for (SQLRETURN a : allowed)
      if (rc == a) return true;
    std::string why;
    if (h != nullptr && rc == SQL_ERROR) {
      vuri_test::DiagRec r = vuri_test::GetDiagRec(type, h, 1);
      why = ": " + r.state + " " + r.message;
    }
    Bad(what + " returned " + std::to_string(rc) + why);
    return false;
  }
  bool Ok(SQLRETURN rc, const std::string &what, SQLSMALLINT type = 0, SQLHANDLE h = nullptr) {
    return Expect(rc, {SQL_SUCCESS}, what, type, h);
  }
  void Check() {
    std::lock_guard<std::mutex> lock(mu_);
    std::string all;
    for (const std::string &s : first_) all += "\n  " + s;
    EXPECT_EQ(0, count_) << all;
  }

 private:
  std::mutex mu_;
  int count_ = 0;
  std::vector<std::string> first_;
};

// The SQLSTATE of a statement's first record, or "" when it has none.
std::string State(SQLSMALLINT type, SQLHANDLE h) { return vuri_test::GetDiagRec(type, h, 1).state; }

const char kRows[] =
    "col ID INTEGER\ncol NAME VARCHAR 20\nrow 1 | one\nrow 2 | two\nrow 3 | three\n";

// One query read to its end, by the caller's width: every row's two
// columns through SQLGetData.  Returns the rows read, -1 on failure.
int Query(SQLHSTMT s, char mode, const std::string &sql, Tally *tally, const std::string &who) {
  if (!tally->Ok(vuri_test::CallText(vuri_test::TextCall::kExecDirect, s, mode, sql), who + " execute",
                 SQL_HANDLE_STMT, s))
    return -1;
  int rows = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(s);
    if (rc == SQL_NO_DATA) break;
    if (!tally->Ok(rc, who + " fetch", SQL_HANDLE_STMT, s)) return -1;
    SQLINTEGER id = 0;
    SQLLEN ind = 0;
    tally->Ok(SQLGetData(s, 1, SQL_C_SLONG, &id, 0, &ind), who + " get id");
    if (mode == 'W') {
      SQLWCHAR name[32];
      tally->Ok(SQLGetData(s, 2, SQL_C_WCHAR, name, sizeof name, &ind), who + " get name");
    } else {
      SQLCHAR name[32];
      tally->Ok(SQLGetData(s, 2, SQL_C_CHAR, name, sizeof name, &ind), who + " get name");
    }
    if (id != ++rows) tally->Bad(who + " read row " + std::to_string(id) + " as row " + std::to_string(rows));
  }
  tally->Ok(SQLCloseCursor(s), who + " close");
  return rows;
}

class StressTest : public vuri_test::DriverFixture {
 protected:
  // A connection to a data source, made by SQLConnect or SQLDriverConnect
  // in the caller's width.
  static SQLRETURN Open(SQLHDBC dbc, char mode, bool by_string, const std::string &dsn) {
    if (!by_string) return vuri_test::Connect(dbc, mode, dsn);
    std::string in = "DSN=" + dsn + ";UID=u;PWD=p";
    if (mode == 'W') {
      std::vector<SQLWCHAR> w = vuri_test::WideZ(in);
      return SQLDriverConnectW(dbc, nullptr, w.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    }
    return SQLDriverConnect(dbc, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, nullptr, 0, nullptr,
                            SQL_DRIVER_NOPROMPT);
  }
};

// 16 threads, each its own connection, 200 times over: allocate, connect
// (SQLConnect or SQLDriverConnect, narrow or wide), query, fetch, get the
// data, free, disconnect, free.  The drivers: narrow and Unicode ODBC 3, an
// ODBC 2 driver and one serialised by ThreadManager.  Half the threads
// share one environment, the others make their own each round.
TEST_F(StressTest, ThreadsConnectQueryDisconnectOnTestDrivers) {
  Watchdog dog(90);
  const char *const variants[] = {"narrow3", "unicode3", "narrow2", "narrow3x"};
  for (const char *v : variants) {
    AddDataSource(std::string("DS_") + v, v, std::string(v) == "narrow3x" ? "ThreadManager = on\n" : "");
    Driver(v).SetResult("*", kRows);
  }
  AppHandles app;
  SQLHENV shared = app.Env();
  Tally tally;
  RunThreads(kThreads, [&](int t) {
    std::string dsn = std::string("DS_") + variants[t % 4];
    char mode = (t / 4) % 2 ? 'W' : 'A';
    bool by_string = (t / 8) % 2;
    std::string who = "thread " + std::to_string(t) + " on " + dsn + " " + mode;
    for (int round = 0; round < 200; round++) {
      SQLHENV env = shared;
      if (t % 2) {
        tally.Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), who + " env");
        tally.Ok(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), who + " version");
      }
      SQLHDBC dbc = SQL_NULL_HDBC;
      SQLHSTMT s = SQL_NULL_HSTMT;
      if (tally.Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), who + " dbc") &&
          tally.Ok(Open(dbc, mode, by_string, dsn), who + " connect", SQL_HANDLE_DBC, dbc) &&
          tally.Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), who + " stmt")) {
        if (Query(s, mode, "select id, name from t", &tally, who) != 3) tally.Bad(who + " rows");
        tally.Ok(SQLFreeHandle(SQL_HANDLE_STMT, s), who + " free stmt");
        tally.Ok(SQLDisconnect(dbc), who + " disconnect", SQL_HANDLE_DBC, dbc);
      }
      tally.Ok(SQLFreeHandle(SQL_HANDLE_DBC, dbc), who + " free dbc");
      if (env != shared) tally.Ok(SQLFreeHandle(SQL_HANDLE_ENV, env), who + " free env");
    }
  });
  tally.Check();
  for (const char *v : variants) EXPECT_EQ(0, Driver(v).LiveHandles(SQL_HANDLE_DBC)) << v;
}

// The same on the real SQLite driver, a database for each thread: 16
// threads, 60 rounds of connect, query, fetch, disconnect.  The threads
// name the driver's library and their database in the connect string.
TEST_F(StressTest, ThreadsConnectQueryDisconnectOnSqlite) {
  if (access(VURI_SQLITE_DRIVER, R_OK) != 0)
    GTEST_SKIP() << "no SQLite driver at " VURI_SQLITE_DRIVER " (scripts/fetch-drivers)";
  Watchdog dog(90);
  AppHandles app;
  SQLHENV env = app.Env();
  Tally tally;
  RunThreads(kThreads, [&](int t) {
    std::string in = std::string("DRIVER=") + VURI_SQLITE_DRIVER + ";Database=" + root() + "/t" +
                     std::to_string(t) + ".db";
    std::vector<SQLWCHAR> win = vuri_test::WideZ(in);
    char mode = t % 2 ? 'W' : 'A';
    std::string who = "thread " + std::to_string(t) + " " + mode;
    for (int round = 0; round < 60; round++) {
      SQLHDBC dbc = SQL_NULL_HDBC;
      SQLHSTMT s = SQL_NULL_HSTMT;
      if (!tally.Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), who + " dbc")) return;
      SQLRETURN rc = mode == 'W'
                         ? SQLDriverConnectW(dbc, nullptr, win.data(), SQL_NTS, nullptr, 0, nullptr,
                                             SQL_DRIVER_NOPROMPT)
                         : SQLDriverConnect(dbc, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, nullptr, 0,
                                            nullptr, SQL_DRIVER_NOPROMPT);
      if (tally.Ok(rc, who + " connect", SQL_HANDLE_DBC, dbc) &&
          tally.Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), who + " stmt")) {
        if (round == 0) {
          vuri_test::CallText(vuri_test::TextCall::kExecDirect, s, mode,
                              "create table t (id integer, name varchar(20))");
          tally.Ok(vuri_test::CallText(vuri_test::TextCall::kExecDirect, s, mode,
                                       "insert into t values (1, 'one'), (2, 'two'), (3, 'three')"),
                   who + " insert", SQL_HANDLE_STMT, s);
        }
        if (Query(s, mode, "select id, name from t order by id", &tally, who) != 3) tally.Bad(who + " rows");
        tally.Ok(SQLFreeHandle(SQL_HANDLE_STMT, s), who + " free stmt");
        tally.Ok(SQLDisconnect(dbc), who + " disconnect", SQL_HANDLE_DBC, dbc);
      }
      tally.Ok(SQLFreeHandle(SQL_HANDLE_DBC, dbc), who + " free dbc");
    }
  });
  tally.Check();
}

// A statement that one thread executes and fetches on while another
// cancels it again and again.  A cancel outside a call closes the cursor,
// so the fetching thread may meet 24000 or a function sequence error
// (S1010, HY010: no cursor) or, when its call and the cancel meet, HY008;
// nothing else, and the statement works after.
TEST_F(StressTest, CancelThreadAgainstFetchingThread) {
  Watchdog dog(90);
  AddDataSource("DS", "narrow3");
  Driver("narrow3").SetResult("*", kRows);
  vuri_test::StmtWorld w("DS");
  Tally tally;
  std::mutex mu;
  std::set<std::string> states;
  for (int pair = 0; pair < 4; pair++) {
    SQLHSTMT s = w.Stmt();
    std::atomic<bool> done{false};
    std::thread canceller([&] {
      while (!done) tally.Ok(SQLCancel(s), "cancel");
    });
    for (int round = 0; round < 300; round++) {
      SQLRETURN rc = SQLExecDirect(s, (SQLCHAR *)"select id, name from t", SQL_NTS);
      while (rc == SQL_SUCCESS) rc = SQLFetch(s);
      if (tally.Expect(rc, {SQL_NO_DATA, SQL_ERROR}, "execute or fetch") && rc == SQL_ERROR) {
        std::lock_guard<std::mutex> lock(mu);
        states.insert(State(SQL_HANDLE_STMT, s));
      }
      SQLFreeStmt(s, SQL_CLOSE);
    }
    done = true;
    canceller.join();
    EXPECT_EQ(3, Query(s, 'A', "select id, name from t", &tally, "after the cancels"));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, s));
  }
  tally.Check();
  // "": the canceller's next SQLCancel, outside a call, cleared the
  // record before the fetching thread read it.
  for (const std::string &st : states)
    EXPECT_TRUE(st == "" || st == "24000" || st == "HY008" || st == "HY010" || st == "S1010") << st;
}

// Executes and fetches on s until the statement goes (SQL_INVALID_HANDLE).
// A call may be refused with HY010 while another thread's free or
// disconnect is inside the statement or its connection; nothing else may
// happen.  started is set after the first call.
void FetchUntilGone(SQLHSTMT s, std::atomic<bool> *started, Tally *tally) {
  for (;;) {
    SQLRETURN rc = SQLExecDirect(s, (SQLCHAR *)"select id, name from t", SQL_NTS);
    *started = true;
    while (rc == SQL_SUCCESS) rc = SQLFetch(s);
    if (rc == SQL_INVALID_HANDLE) return;
    if (rc == SQL_ERROR) {
      std::string st = State(SQL_HANDLE_STMT, s);
      if (st != "HY010" && st != "S1010" && st != "")
        tally->Bad("execute or fetch gave " + st + " " + vuri_test::GetDiagRec(SQL_HANDLE_STMT, s, 1).message);
    } else {
      tally->Expect(rc, {SQL_NO_DATA}, "fetch");
    }
    if (SQLFreeStmt(s, SQL_CLOSE) == SQL_INVALID_HANDLE) return;
  }
}

// The driver saw no call with a handle it did not know: the driver
// manager never passed on a driver handle it had given back.
void ExpectOnlyLiveDriverHandles(TestDriver &d) {
  std::string log = d.LogText();
  size_t at = log.find("=?0x");
  if (at != std::string::npos) {
    size_t begin = log.rfind('\n', at);
    ADD_FAILURE() << "a call with a released driver handle: "
                  << log.substr(begin == std::string::npos ? 0 : begin + 1, 200);
  }
  d.ClearLog();
}

// A statement freed by one thread while another executes and fetches on
// it: the free is refused while the other thread is inside a call (HY010),
// goes through between its calls, and from then on the other thread gets
// SQL_INVALID_HANDLE and never a call on a freed record.
TEST_F(StressTest, FreeThreadAgainstFetchingThread) {
  Watchdog dog(90);
  AddDataSource("DS", "narrow3");
  TestDriver &d = Driver("narrow3");
  d.SetResult("*", kRows);
  vuri_test::StmtWorld w("DS");
  Tally tally;
  for (int round = 0; round < 200; round++) {
    SQLHSTMT s = w.Stmt();
    std::atomic<bool> started{false};
    std::thread fetcher(FetchUntilGone, s, &started, &tally);
    while (!started) std::this_thread::yield();
    for (;;) {
      SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_STMT, s);
      if (rc == SQL_SUCCESS) break;
      // Refused while the other thread is inside a call on it.
      if (!tally.Expect(rc, {SQL_ERROR}, "free")) break;
      std::this_thread::yield();
    }
    fetcher.join();
    ExpectOnlyLiveDriverHandles(d);
  }
  tally.Check();
  EXPECT_EQ(0, d.LiveHandles(SQL_HANDLE_STMT));
}

// A connection disconnected by one thread while another queries on its
// statement: refused while the query is inside a call, then the statement
// goes with the connection and the querying thread gets
// SQL_INVALID_HANDLE.
TEST_F(StressTest, DisconnectThreadBesideFetchingThread) {
  Watchdog dog(90);
  AddDataSource("DS", "narrow3");
  TestDriver &d = Driver("narrow3");
  d.SetResult("*", kRows);
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  Tally tally;
  for (int round = 0; round < 200; round++) {
    ASSERT_EQ(SQL_SUCCESS, vuri_test::Connect(dbc, 'A', "DS"));
    SQLHSTMT s = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s));
    std::atomic<bool> started{false};
    std::thread fetcher(FetchUntilGone, s, &started, &tally);
    while (!started) std::this_thread::yield();
    for (;;) {
      SQLRETURN rc = SQLDisconnect(dbc);
      if (rc == SQL_SUCCESS) break;
      if (!tally.Expect(rc, {SQL_ERROR}, "disconnect")) break;
      std::this_thread::yield();
    }
    fetcher.join();
    ExpectOnlyLiveDriverHandles(d);
  }
  tally.Check();
  EXPECT_EQ(0, d.LiveHandles(SQL_HANDLE_STMT));
}

// SQLFreeEnv (and SQLFreeHandle of the environment) while 16 threads use
// connections of it: refused every time (HY010) while a connection is
// allocated, and the threads' calls go on undisturbed; once they are gone
// the environment goes.
TEST_F(StressTest, FreeEnvThreadWithConnectionsOpen) {
  Watchdog dog(90);
  AddDataSource("DS", "narrow3");
  Driver("narrow3").SetResult("*", kRows);
  SQLHENV env = SQL_NULL_HENV;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
  ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
  Tally tally;
  SQLHDBC dbcs[kThreads];
  for (SQLHDBC &dbc : dbcs) ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc));
  std::atomic<int> running{kThreads};
  std::thread freer([&] {
    for (int i = 0; running > 0; i++) {
      SQLRETURN rc = i % 2 ? SQLFreeEnv(env) : SQLFreeHandle(SQL_HANDLE_ENV, env);
      tally.Expect(rc, {SQL_ERROR}, "free env while connections are open", SQL_HANDLE_ENV, env);
      std::this_thread::yield();
    }
  });
  RunThreads(kThreads, [&](int t) {
    std::string who = "thread " + std::to_string(t);
    SQLHDBC dbc = dbcs[t];
    for (int round = 0; round < 40; round++) {
      SQLHSTMT s = SQL_NULL_HSTMT;
      if (tally.Ok(vuri_test::Connect(dbc, 'A', "DS"), who + " connect", SQL_HANDLE_DBC, dbc) &&
          tally.Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), who + " stmt")) {
        Query(s, 'A', "select id, name from t", &tally, who);
        tally.Ok(SQLDisconnect(dbc), who + " disconnect", SQL_HANDLE_DBC, dbc);
      }
    }
    running--;
  });
  // The connections go only after the freer has stopped.
  freer.join();
  for (SQLHDBC dbc : dbcs) tally.Ok(SQLFreeHandle(SQL_HANDLE_DBC, dbc), "free dbc");
  tally.Check();
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env));
}

// SQLEndTran on a connection and on its environment, and SQLTransact,
// beside SQLGetInfo on the same connection, from four threads: the
// transaction calls test no busy flag, so every call succeeds.
TEST_F(StressTest, EndTranThreadBesideGetInfoThread) {
  Watchdog dog(90);
  AddDataSource("DS", "narrow3");
  vuri_test::StmtWorld w("DS");
  Tally tally;
  RunThreads(4, [&](int t) {
    for (int round = 0; round < 2000; round++) {
      switch (t) {
        case 0:
          tally.Ok(SQLEndTran(SQL_HANDLE_DBC, w.dbc(), SQL_COMMIT), "commit");
          break;
        case 1:
          tally.Ok(SQLEndTran(SQL_HANDLE_ENV, w.env(), SQL_ROLLBACK), "rollback on the environment");
          break;
        case 2: {
          SQLCHAR name[64];
          SQLSMALLINT len = 0;
          tally.Ok(SQLGetInfo(w.dbc(), SQL_DBMS_NAME, name, sizeof name, &len), "get info");
          break;
        }
        case 3:
          tally.Ok(SQLTransact(SQL_NULL_HENV, w.dbc(), SQL_COMMIT), "SQLTransact");
          break;
      }
    }
  });
  tally.Check();
}

// Profile strings read from many threads at once in the default (both)
// mode: half the threads read a key that only the user's odbc.ini has,
// half one that only the system's has.  The scope of one thread's read
// (user first, then system) is that read's own: every read finds its
// value.  A driver connecting in one thread reads its keys beside the
// driver manager's reads for another connection in just this way.
TEST_F(StressTest, ProfileThreadsReadUserAndSystemFiles) {
  Watchdog dog(90);
  vuri_test::WriteFile(user_ini(), "[OnlyUser]\nKey = user value\n");
  vuri_test::WriteFile(sys_ini(), "[OnlySystem]\nKey = system value\n");
  Tally tally;
  RunThreads(kThreads, [&](int t) {
    const char *section = t % 2 ? "OnlySystem" : "OnlyUser";
    std::string want = t % 2 ? "system value" : "user value";
    for (int round = 0; round < 2000; round++) {
      char buf[64] = "";
      int n = SQLGetPrivateProfileString(section, "Key", "", buf, sizeof buf, "odbc.ini");
      if (n != (int)want.size() || want != buf) {
        tally.Bad(std::string("read ") + section + " gave \"" + buf + "\"");
        return;
      }
    }
  });
  tally.Check();
}

}  // namespace
