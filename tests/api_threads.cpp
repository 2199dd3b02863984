// api_threads.cpp - the call discipline under threads: calls on different
// connections go on while the process-wide lock is held, and every pair
// of calls that may meet on one handle (two calls in one statement, a free
// against a call, a disconnect against a fetch, a cancel beside calls, a
// transaction beside SQLGetInfo on one connection, a statement allocation
// beside a connection call) keeps its results and records whole.  The
// threaded tests run under ThreadSanitizer too (their names hold
// "Thread"), each with a watchdog, so that a deadlock fails.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"
#include "support/watchdog.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::Connect;
using vuri_test::DiagStates;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;
using vuri_test::Watchdog;

const char kQuery[] = "select a, b from t";
const char kRows[] =
    "col a INTEGER\ncol b VARCHAR 10\nrow 1 | one\nrow 2 | two\nrow 3 | three\nrow 4 | four\n";

// Runs the query and reads every row with SQLFetch and SQLGetData; the
// number of rows, or -1 at the first code that is neither a row nor the
// end (the statement is then left as it is).
int ReadAll(SQLHSTMT s) {
  if (SQLExecDirect(s, (SQLCHAR *)kQuery, SQL_NTS) != SQL_SUCCESS) return -1;
  int rows = 0;
  for (;;) {
    SQLRETURN rc = SQLFetch(s);
    if (rc == SQL_NO_DATA) break;
    if (rc != SQL_SUCCESS) return -1;
    SQLINTEGER a = 0;
    char b[16];
    SQLLEN ind;
    if (SQLGetData(s, 1, SQL_C_SLONG, &a, 0, &ind) != SQL_SUCCESS ||
        SQLGetData(s, 2, SQL_C_CHAR, b, sizeof b, &ind) != SQL_SUCCESS)
      return -1;
    rows++;
  }
  return SQLCloseCursor(s) == SQL_SUCCESS ? rows : -1;
}

// Threads that each read the query again and again on a connection and a
// statement of their own until stopped; bad() counts reads that failed.
class Readers {
 public:
  // Returns once every reader is connected: a connect to a data source
  // reads its trace keys and names the trace file, which must not happen
  // under a test that has just named its own.
  explicit Readers(int n) {
    for (int t = 0; t < n; t++) {
      threads_.emplace_back([this] {
        StmtWorld w("DS");
        SQLHSTMT s = w.Stmt();
        ready_++;
        while (!stop_)
          if (ReadAll(s) != 4) bad_++;
      });
    }
    while (ready_ < n) std::this_thread::yield();
  }
  ~Readers() { Stop(); }
  void Stop() {
    stop_ = true;
    for (std::thread &t : threads_)
      if (t.joinable()) t.join();
  }
  int bad() const { return bad_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> bad_{0};
  std::atomic<int> ready_{0};
  std::vector<std::thread> threads_;
};

class ThreadTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    AddDataSource("DS", "narrow3");
    drv_ = &Driver("narrow3");
    drv_->Reset();
    drv_->SetResult(kQuery, kRows);
  }
  // The log of the test driver grows with every call: emptied now and then.
  void TrimLog(int i) {
    if (i % 256 == 0) drv_->ClearLog();
  }
  // Runs work on a thread of its own while a connect on another
  // connection waits inside its driver with the process-wide lock held
  // (the driver manager asks the driver for its cursor behaviours under
  // that lock); true when work ended meanwhile.  That the lock is held is
  // checked: an environment allocated meanwhile waits for it.
  bool EndsWhileTheLockIsHeld(const std::function<void()> &work) {
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    drv_->GateArm("SQLGetInfo");
    std::thread connect([&] { EXPECT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "DS")); });
    EXPECT_TRUE(drv_->GateWaitEntered());
    std::atomic<bool> env_made{false};
    std::thread env_thread([&] {
      SQLHENV env = SQL_NULL_HENV;
      EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
      env_made = true;
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env));
    });
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work();
      done = true;
    });
    for (int i = 0; i < 2000 && !done; i++) usleep(10000);
    bool ended = done;
    EXPECT_FALSE(env_made.load()) << "the connect did not hold the process-wide lock";
    drv_->GateRelease();
    worker.join();
    env_thread.join();
    connect.join();
    return ended;
  }
  // The driver saw no call with a handle it did not know: the driver
  // manager never passed on a driver handle it had given back.
  void ExpectOnlyLiveDriverHandles() {
    std::string log = drv_->LogText();
    size_t at = log.find("=?0x");
    if (at != std::string::npos) {
      size_t begin = log.rfind('\n', at);
      ADD_FAILURE() << "a call with a released driver handle: "
                    << log.substr(begin == std::string::npos ? 0 : begin + 1, 200);
    }
    drv_->ClearLog();
  }
  TestDriver *drv_ = nullptr;
};

// Worlds of their own for n threads, each connected to DS.
std::vector<std::unique_ptr<StmtWorld>> Worlds(int n) {
  std::vector<std::unique_ptr<StmtWorld>> worlds;
  for (int i = 0; i < n; i++) worlds.push_back(std::make_unique<StmtWorld>("DS"));
  return worlds;
}

// Runs body(i) on one thread for each i below n, and waits for them all.
void OnThreads(int n, const std::function<void(int)> &body) {
  std::vector<std::thread> threads;
  for (int i = 0; i < n; i++) threads.emplace_back(body, i);
  for (std::thread &t : threads) t.join();
}

// While a connect holds the process-wide lock inside its driver,
// statements on another connection still run: no entry on a statement or a
// connection takes that lock on its common road.
TEST_F(ThreadTest, CallsOnOtherConnectionsGoOnWhileTheLockIsHeld) {
  Watchdog dog;
  StmtWorld other("DS");
  SQLHSTMT s = other.Stmt();
  std::atomic<int> rows{0};
  EXPECT_TRUE(EndsWhileTheLockIsHeld([&] {
    int n = 0;
    for (int i = 0; i < 20; i++) n += ReadAll(s);
    SQLUINTEGER autocommit = 0;
    if (SQLGetConnectAttr(other.dbc(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr) != SQL_SUCCESS) n = -1;
    rows = n;
  })) << "statement calls waited for the process-wide lock";
  EXPECT_EQ(80, rows.load());
}

// A server that makes a statement for each query, on 16 threads with a
// connection each: the statements (SQLAllocHandle and SQLFreeHandle, the
// ODBC 2 SQLAllocStmt and SQLFreeStmt with SQL_DROP) and descriptors are
// made and freed while a connect holds the process-wide lock, and every
// call succeeds.  (Allocation and freeing took that lock: every thread
// waited for the connect.)
TEST_F(ThreadTest, StatementPerQueryThreadsGoOnWhileTheLockIsHeld) {
  Watchdog dog;
  const int kThreads = 16;
  std::vector<std::unique_ptr<StmtWorld>> worlds = Worlds(kThreads);
  std::atomic<int> bad{0};
  EXPECT_TRUE(EndsWhileTheLockIsHeld([&] {
    OnThreads(kThreads, [&](int t) {
      SQLHDBC dbc = worlds[t]->dbc();
      for (int q = 0; q < 20; q++) {
        SQLHSTMT s = SQL_NULL_HSTMT;
        if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s) != SQL_SUCCESS || ReadAll(s) != 4 ||
            SQLFreeHandle(SQL_HANDLE_STMT, s) != SQL_SUCCESS)
          bad++;
        if (SQLAllocStmt(dbc, &s) != SQL_SUCCESS || ReadAll(s) != 4 || SQLFreeStmt(s, SQL_DROP) != SQL_SUCCESS)
          bad++;
        SQLHDESC d = SQL_NULL_HDESC;
        if (SQLAllocHandle(SQL_HANDLE_DESC, dbc, &d) != SQL_SUCCESS ||
            SQLFreeHandle(SQL_HANDLE_DESC, d) != SQL_SUCCESS)
          bad++;
      }
    });
  })) << "statements made and freed waited for the process-wide lock";
  EXPECT_EQ(0, bad.load());
  EXPECT_EQ(0, drv_->LiveHandles(SQL_HANDLE_STMT));
  EXPECT_EQ(0, drv_->LiveHandles(SQL_HANDLE_DESC));
}

// Threads that make, use and free statements and descriptors on one
// connection while another thread is inside connection calls: the
// allocations wait for each other and for the connection's call, the frees
// change the connection's list beside them, and every call succeeds; the
// connection is left without records and the driver with no statement.
TEST_F(ThreadTest, AllocAndFreeThreadsOnOneConnection) {
  Watchdog dog;
  StmtWorld w("DS");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread info([&] {
    while (!stop) {
      char name[64];
      SQLSMALLINT len;
      if (SQLGetInfo(w.dbc(), SQL_DBMS_NAME, name, sizeof name, &len) != SQL_SUCCESS) bad++;
    }
  });
  OnThreads(4, [&](int) {
    for (int i = 0; i < 150; i++) {
      SQLHSTMT s = SQL_NULL_HSTMT;
      if (SQLAllocHandle(SQL_HANDLE_STMT, w.dbc(), &s) != SQL_SUCCESS) {
        bad++;
        continue;
      }
      if (ReadAll(s) != 4) bad++;
      SQLHDESC d = SQL_NULL_HDESC;
      if (SQLAllocHandle(SQL_HANDLE_DESC, w.dbc(), &d) != SQL_SUCCESS ||
          SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, d, 0) != SQL_SUCCESS ||
          SQLFreeHandle(SQL_HANDLE_DESC, d) != SQL_SUCCESS)
        bad++;
      if (SQLFreeHandle(SQL_HANDLE_STMT, s) != SQL_SUCCESS) bad++;
    }
  });
  stop = true;
  info.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_TRUE(DiagStates(SQL_HANDLE_DBC, w.dbc()).empty());
  EXPECT_EQ(0, drv_->LiveHandles(SQL_HANDLE_STMT));
  ExpectOnlyLiveDriverHandles();
}

// A disconnect and a connect again, over and over, beside a thread that
// makes and frees statements on the connection: an allocation succeeds on
// the connected connection or is refused (08003, or 08002/HY010 in the
// middle of a connect), a free succeeds, is refused while the disconnect
// holds the statement, or finds it gone with the disconnect; the disconnect
// is refused only while a free is inside the statement.  No statement
// outlives its connection, and the driver never sees a handle it gave back.
TEST_F(ThreadTest, DisconnectThreadRacingAllocations) {
  Watchdog dog;
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "DS"));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0}, made{0};
  std::thread allocator([&] {
    while (!stop) {
      SQLHSTMT s = SQL_NULL_HSTMT;
      SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s);
      if (rc == SQL_ERROR) continue;
      if (rc != SQL_SUCCESS) {
        bad++;
        continue;
      }
      made++;
      while ((rc = SQLFreeHandle(SQL_HANDLE_STMT, s)) == SQL_ERROR) {
      }
      if (rc != SQL_SUCCESS && rc != SQL_INVALID_HANDLE) bad++;
    }
  });
  for (int round = 0; round < 100; round++) {
    SQLRETURN rc;
    while ((rc = SQLDisconnect(dbc)) == SQL_ERROR) {
    }
    if (rc != SQL_SUCCESS) bad++;
    if (Connect(dbc, 'A', "DS") != SQL_SUCCESS) bad++;
    TrimLog(round);
  }
  while (made.load() == 0) std::this_thread::yield();
  stop = true;
  allocator.join();
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  EXPECT_EQ(0, bad.load());
  EXPECT_EQ(0, drv_->LiveHandles(SQL_HANDLE_STMT));
  ExpectOnlyLiveDriverHandles();
}

// Transactions over environments of their own, by SQLEndTran and
// SQLTransact, while a connect holds the process-wide lock: the
// environment's connection list is walked without it.
TEST_F(ThreadTest, EnvironmentCommitThreadsGoOnWhileTheLockIsHeld) {
  Watchdog dog;
  const int kThreads = 4;
  std::vector<std::unique_ptr<StmtWorld>> worlds = Worlds(kThreads);
  std::atomic<int> bad{0};
  EXPECT_TRUE(EndsWhileTheLockIsHeld([&] {
    OnThreads(kThreads, [&](int t) {
      for (int i = 0; i < 50; i++) {
        if (SQLEndTran(SQL_HANDLE_ENV, worlds[t]->env(), SQL_COMMIT) != SQL_SUCCESS) bad++;
        if (SQLTransact(worlds[t]->env(), SQL_NULL_HDBC, SQL_ROLLBACK) != SQL_SUCCESS) bad++;
      }
    });
  })) << "transactions over an environment waited for the process-wide lock";
  EXPECT_EQ(0, bad.load());
}

// A transaction over an environment while another thread makes, connects,
// disconnects and frees connections of it: the walk meets each connection
// whole (a new one, not connected, answers 08003 and makes the result
// SQL_ERROR; one going is waited for or passed), the connection that stays
// connected is committed every time, and nothing is left behind.
TEST_F(ThreadTest, EnvironmentCommitThreadBesideConnectionsComingAndGoing) {
  Watchdog dog;
  StmtWorld w("DS");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread churn([&] {
    for (int i = 0; i < 100; i++) {
      SQLHDBC dbc = SQL_NULL_HDBC;
      if (SQLAllocHandle(SQL_HANDLE_DBC, w.env(), &dbc) != SQL_SUCCESS) {
        bad++;
        continue;
      }
      if (Connect(dbc, 'A', "DS") != SQL_SUCCESS) bad++;
      SQLRETURN rc;
      while ((rc = SQLDisconnect(dbc)) == SQL_ERROR) {
      }
      if (rc != SQL_SUCCESS) bad++;
      if (SQLFreeHandle(SQL_HANDLE_DBC, dbc) != SQL_SUCCESS) bad++;
      TrimLog(i);
    }
    stop = true;
  });
  int commits = 0;
  while (!stop) {
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_ENV, w.env(), SQL_COMMIT);
    if (rc != SQL_SUCCESS && rc != SQL_ERROR) bad++;
    commits++;
  }
  churn.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_GT(commits, 0);
  EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_ENV, w.env(), SQL_COMMIT));
  EXPECT_EQ(1, drv_->LiveHandles(SQL_HANDLE_DBC));
}

// The narrow text of a wide one (ASCII).
std::string Narrow(const SQLWCHAR *w) {
  std::string s;
  while (*w != 0) s += (char)*w++;
  return s;
}

// Diagnostics read while a connect holds the process-wide lock: 8 threads
// each make an error on a statement of their own connection and read it
// every way (SQLGetDiagRec, SQLGetDiagField and SQLError, narrow and wide,
// the header and the record, the connection name the driver gives), then
// SQLError takes the record; every answer is the one a lone thread gets,
// and none of them waits for the lock.  (The diagnostic functions held the
// lock: every thread's error handling waited for the connect.)
TEST_F(ThreadTest, DiagnosticsThreadsReadWhileTheLockIsHeld) {
  Watchdog dog;
  const int kThreads = 8;
  std::vector<std::unique_ptr<StmtWorld>> worlds = Worlds(kThreads);
  std::vector<SQLHSTMT> stmts;
  for (auto &w : worlds) {
    stmts.push_back(w->Stmt());
    ASSERT_EQ(4, ReadAll(stmts.back()));
  }
  // The return code the header reports, as a lone thread reads it.
  SQLRETURN lone_rc = -7;
  ASSERT_EQ(SQL_ERROR, SQLGetData(stmts[0], 1, SQL_C_SLONG, nullptr, 0, nullptr));
  ASSERT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_STMT, stmts[0], 0, SQL_DIAG_RETURNCODE, &lone_rc, 0, nullptr));
  EXPECT_TRUE(EndsWhileTheLockIsHeld([&] {
    OnThreads(kThreads, [&](int t) {
      SQLHSTMT s = stmts[t];
      SQLHDBC dbc = worlds[t]->dbc();
      auto expect = [](bool ok, int line) {
        if (!ok) ADD_FAILURE_AT(__FILE__, line);
      };
      for (int i = 0; i < 50; i++) {
        expect(SQLGetData(s, 1, SQL_C_SLONG, nullptr, 0, nullptr) == SQL_ERROR, __LINE__);
        expect(DiagStates(SQL_HANDLE_STMT, s) == std::vector<std::string>{"HY009"}, __LINE__);
        SQLWCHAR wstate[6] = {0}, wmsg[256];
        SQLINTEGER native = -1;
        SQLSMALLINT len = 0;
        expect(SQLGetDiagRecW(SQL_HANDLE_STMT, s, 1, wstate, &native, wmsg, 256, &len) == SQL_SUCCESS &&
               Narrow(wstate) == "HY009" && len > 0, __LINE__);
        SQLINTEGER number = 0;
        SQLRETURN last = 0;
        expect(SQLGetDiagField(SQL_HANDLE_STMT, s, 0, SQL_DIAG_NUMBER, &number, 0, nullptr) == SQL_SUCCESS &&
               number == 1, __LINE__);
        expect(SQLGetDiagField(SQL_HANDLE_STMT, s, 0, SQL_DIAG_RETURNCODE, &last, 0, nullptr) == SQL_SUCCESS &&
               last == lone_rc, __LINE__);
        SQLWCHAR wfield[16];
        expect(SQLGetDiagFieldW(SQL_HANDLE_STMT, s, 1, SQL_DIAG_SQLSTATE, wfield, sizeof wfield, &len) ==
                   SQL_SUCCESS &&
               Narrow(wfield) == "HY009", __LINE__);
        char name[64];
        expect(SQL_SUCCEEDED(
            SQLGetDiagField(SQL_HANDLE_STMT, s, 1, SQL_DIAG_CONNECTION_NAME, name, sizeof name, &len)), __LINE__);
        expect(DiagStates(SQL_HANDLE_DBC, dbc).empty(), __LINE__);
        SQLCHAR state[6] = {0}, msg[256];
        expect(SQLError(SQL_NULL_HENV, SQL_NULL_HDBC, s, state, &native, msg, sizeof msg, &len) == SQL_SUCCESS &&
               std::string((char *)state) == "HY009", __LINE__);
        expect(SQLErrorW(SQL_NULL_HENV, SQL_NULL_HDBC, s, wstate, &native, wmsg, 256, &len) == SQL_NO_DATA, __LINE__);
        expect(DiagStates(SQL_HANDLE_STMT, s).empty(), __LINE__);
      }
    });
  })) << "diagnostic calls waited for the process-wide lock";
}

// A commit that waits inside its driver, made on one connection or
// through its environment, keeps nobody out: on another connection (of
// another environment) another thread commits and rolls back by
// connection, by environment and through SQLTransact, reads rows, makes
// and frees statements and descriptors and reads diagnostics meanwhile.
// (A commit used to hold the process-wide lock across the driver's call,
// so every one of these calls waited for it.)
TEST_F(ThreadTest, CommitThreadInTheDriverKeepsOtherConnectionsGoing) {
  Watchdog dog;
  for (bool by_env : {false, true}) {
    SCOPED_TRACE(by_env ? "environment" : "connection");
    StmtWorld waiting("DS"), other("DS");
    ASSERT_EQ(4, ReadAll(waiting.Stmt()));
    SQLHSTMT s = other.Stmt();
    drv_->GateArm("SQLEndTran");
    std::thread commit([&] {
      SQLRETURN rc = by_env ? SQLEndTran(SQL_HANDLE_ENV, waiting.env(), SQL_COMMIT)
                            : SQLEndTran(SQL_HANDLE_DBC, waiting.dbc(), SQL_COMMIT);
      EXPECT_EQ(SQL_SUCCESS, rc);
    });
    ASSERT_TRUE(drv_->GateWaitEntered());
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread work([&] {
      for (int i = 0; i < 20; i++) {
        if (SQLEndTran(SQL_HANDLE_DBC, other.dbc(), SQL_COMMIT) != SQL_SUCCESS) bad++;
        if (SQLEndTran(SQL_HANDLE_ENV, other.env(), SQL_ROLLBACK) != SQL_SUCCESS) bad++;
        if (SQLTransact(SQL_NULL_HENV, other.dbc(), SQL_COMMIT) != SQL_SUCCESS) bad++;
        if (ReadAll(s) != 4) bad++;
        SQLHSTMT t = SQL_NULL_HSTMT;
        SQLHDESC d = SQL_NULL_HDESC;
        if (SQLAllocHandle(SQL_HANDLE_STMT, other.dbc(), &t) != SQL_SUCCESS ||
            SQLFreeHandle(SQL_HANDLE_STMT, t) != SQL_SUCCESS)
          bad++;
        if (SQLAllocHandle(SQL_HANDLE_DESC, other.dbc(), &d) != SQL_SUCCESS ||
            SQLFreeHandle(SQL_HANDLE_DESC, d) != SQL_SUCCESS)
          bad++;
        // A statement error and its record.
        if (SQLGetData(s, 1, SQL_C_SLONG, nullptr, 0, nullptr) != SQL_ERROR ||
            DiagStates(SQL_HANDLE_STMT, s) != std::vector<std::string>{"HY009"})
          bad++;
      }
      done = true;
    });
    for (int i = 0; i < 1000 && !done; i++) usleep(10000);
    EXPECT_TRUE(done.load()) << "calls on another connection waited for a commit";
    drv_->GateRelease();
    work.join();
    commit.join();
    EXPECT_EQ(0, bad.load());
  }
}

// A commit holds its connection's statements from its check to the fix-up
// of their states; a statement call that comes meanwhile waits for the
// commit to end and then runs (it is not refused: no call of the
// application is inside the statement), on the state the commit left.
TEST_F(ThreadTest, StatementCallThreadWaitsForItsConnectionsCommit) {
  Watchdog dog;
  StmtWorld w("DS");
  SQLHSTMT s = w.Stmt();
  ASSERT_EQ(4, ReadAll(s));
  drv_->GateArm("SQLEndTran");
  std::thread commit([&] { EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, w.dbc(), SQL_COMMIT)); });
  ASSERT_TRUE(drv_->GateWaitEntered());
  std::atomic<bool> done{false};
  std::atomic<int> rows{-1};
  std::thread reader([&] {
    rows = ReadAll(s);
    done = true;
  });
  usleep(50000);
  EXPECT_FALSE(done.load()) << "the call went into a statement the commit holds";
  drv_->GateRelease();
  commit.join();
  reader.join();
  EXPECT_EQ(4, rows.load());
  EXPECT_TRUE(DiagStates(SQL_HANDLE_STMT, s).empty());
}

// Two threads in one statement: each call either runs alone inside the
// statement or is refused with S1010; the driver never has two calls in
// the statement at once, and the statement is whole afterwards.
TEST_F(ThreadTest, TwoThreadsInOneStatement) {
  Watchdog dog;
  StmtWorld w("DS");
  SQLHSTMT s = w.Stmt();
  drv_->ResetConcurrency();
  std::atomic<int> bad{0}, refused{0};
  auto work = [&] {
    for (int i = 0; i < 300; i++) {
      SQLSMALLINT cols = 0;
      SQLRETURN rc = SQLExecDirect(s, (SQLCHAR *)kQuery, SQL_NTS);
      if (rc == SQL_ERROR) {
        refused++;
        continue;
      }
      if (rc != SQL_SUCCESS) bad++;
      rc = SQLNumResultCols(s, &cols);
      if (rc != SQL_SUCCESS && rc != SQL_ERROR) bad++;
      while ((rc = SQLFetch(s)) == SQL_SUCCESS) {
      }
      if (rc != SQL_NO_DATA && rc != SQL_ERROR) bad++;
      SQLFreeStmt(s, SQL_CLOSE);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_EQ(1, drv_->MaxConcurrency());
  SQLFreeStmt(s, SQL_CLOSE);
  EXPECT_EQ(4, ReadAll(s));
}

// A statement that one thread uses alone (and so claims without a locked
// instruction) taken up by a second thread while the first goes on, then
// used by the second alone, by the first again and by both: in every turn
// each call runs alone in the driver or is refused (S1010), and a thread
// that has the statement to itself is never refused.  Each round starts
// with a fresh statement, since a handle changes hands dearly only so often.
TEST_F(ThreadTest, StatementTakenUpByAnotherThread) {
  Watchdog dog;
  StmtWorld w("DS");
  for (int round = 0; round < 40; round++) {
    SQLHSTMT s = w.Stmt();
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(s, (SQLCHAR *)kQuery, SQL_NTS));
    drv_->ResetConcurrency();
    std::atomic<int> bad{0}, refused{0};
    auto calls = [&](int n, bool alone) {
      for (int i = 0; i < n; i++) {
        SQLLEN count = 0;
        SQLRETURN rc = SQLRowCount(s, &count);
        if (rc == SQL_ERROR && !alone) {
          refused++;
        } else if (rc != SQL_SUCCESS) {
          bad++;
        }
      }
    };
    std::atomic<bool> started{false};
    std::thread first([&] {
      calls(150, true);
      started = true;
      calls(300, false);
    });
    while (!started) sched_yield();
    std::thread second([&] { calls(300, false); });
    first.join();
    second.join();
    for (int turn = 0; turn < 3; turn++) std::thread([&] { calls(200, true); }).join();
    std::thread a([&] { calls(200, false); }), b([&] { calls(200, false); });
    a.join();
    b.join();
    EXPECT_EQ(0, bad.load()) << "round " << round;
    EXPECT_EQ(1, drv_->MaxConcurrency()) << "round " << round;
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, s));
    TrimLog(round);
  }
}

// Calls on a stale handle: threads keep calling on the last statement
// handed out while the main thread frees it and makes the next one, which
// takes the same cell.  A stale call finds the handle gone
// (SQL_INVALID_HANDLE) or works on the statement now in the cell, like any
// call on it: alone in the driver or refused (S1010).  The statements are
// used first by the stale callers, so that each is theirs to claim without
// a locked instruction when it is freed under them.
TEST_F(ThreadTest, StaleHandleCallsBesideTheStatementMadeNextInItsCell) {
  Watchdog dog;
  StmtWorld w("DS");
  std::atomic<SQLHSTMT> live{SQL_NULL_HSTMT};
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0}, reused{0};
  std::atomic<long> stale_calls{0};
  auto stale_caller = [&] {
    while (!stop) {
      SQLHSTMT s = live.load();
      if (s == SQL_NULL_HSTMT) continue;
      SQLLEN count = 0;
      SQLRETURN rc = SQLRowCount(s, &count);
      if (rc != SQL_SUCCESS && rc != SQL_ERROR && rc != SQL_INVALID_HANDLE) bad++;
      stale_calls++;
    }
  };
  drv_->ResetConcurrency();
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; i++) callers.emplace_back(stale_caller);
  SQLHSTMT last = SQL_NULL_HSTMT;
  for (int round = 0; round < 200; round++) {
    SQLHSTMT s = w.Stmt();
    if (s == last) reused++;
    long before = stale_calls;
    live = s;
    while (stale_calls < before + 6) sched_yield();
    for (int i = 0; i < 50; i++) {
      SQLLEN count = 0;
      SQLRETURN rc = SQLRowCount(s, &count);
      if (rc != SQL_SUCCESS && rc != SQL_ERROR) bad++;
    }
    SQLRETURN rc;
    while ((rc = SQLFreeHandle(SQL_HANDLE_STMT, s)) == SQL_ERROR) {
    }
    if (rc != SQL_SUCCESS) bad++;
    last = s;
    TrimLog(round);
  }
  stop = true;
  for (std::thread &t : callers) t.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_GT(reused.load(), 100) << "the cells were not made again";
  EXPECT_EQ(1, drv_->MaxConcurrency());
}

// A free racing with calls on the statement: a call runs, or meets the
// free's claim (S1010), or finds the handle gone (SQL_INVALID_HANDLE); the
// free succeeds once no call is inside.  With one caller, and with
// several that keep calling without a pause, refused calls and diagnostic
// reads (those that come while the free runs do not keep it waiting).
TEST_F(ThreadTest, FreeAgainstCallThreads) {
  struct Case {
    int calls, diag_reads, rounds;
  };
  const Case kCases[] = {{1, 0, 100}, {1, 3, 30}};
  Watchdog dog;
  StmtWorld w("DS");
  for (const Case &c : kCases) {
    for (int round = 0; round < c.rounds; round++) {
      SQLHSTMT s = w.Stmt();
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(s, (SQLCHAR *)kQuery, SQL_NTS));
      std::atomic<int> bad{0};
      auto caller = [&](bool diag) {
        for (;;) {
          SQLLEN count = 0;
          SQLRETURN rc = diag ? SQLGetDiagField(SQL_HANDLE_STMT, s, 0, SQL_DIAG_NUMBER,
                                                &count, 0, nullptr)
                              : SQLRowCount(s, &count);
          if (rc == SQL_INVALID_HANDLE) return;
          if (rc != SQL_SUCCESS && rc != SQL_ERROR) bad++;
        }
      };
      std::vector<std::thread> callers;
      for (int i = 0; i < c.calls + c.diag_reads; i++) callers.emplace_back(caller, i >= c.calls);
      if (c.diag_reads > 0) usleep(1000);
      SQLRETURN rc;
      while ((rc = SQLFreeHandle(SQL_HANDLE_STMT, s)) == SQL_ERROR) {
      }
      EXPECT_EQ(SQL_SUCCESS, rc) << c.calls << " + " << c.diag_reads;
      for (std::thread &t : callers) t.join();
      EXPECT_EQ(0, bad.load()) << c.calls << " + " << c.diag_reads;
      TrimLog(round);
    }
  }
}

// A child made by fork calls on a statement biased to a thread of the
// parent, which the child does not have: the child takes the statement up
// (the bias is revoked there with a barrier of its own) and frees it, and
// the parent's main thread takes it up in its turn.
using ForkTest = ThreadTest;
TEST_F(ForkTest, ChildCallsOnAStatementBiasedToAThreadItDoesNotHave) {
  Watchdog dog;
  StmtWorld w("DS");
  SQLHSTMT s = w.Stmt();
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(s, (SQLCHAR *)kQuery, SQL_NTS));
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false, go = false;
  std::thread owner([&] {
    // Enough calls for the statement to be this thread's to claim.
    for (int i = 0; i < 200; i++) {
      SQLLEN count = 0;
      EXPECT_EQ(SQL_SUCCESS, SQLRowCount(s, &count));
    }
    std::unique_lock<std::mutex> g(mu);
    ready = true;
    cv.notify_all();
    cv.wait(g, [&] { return go; });
  });
  {
    std::unique_lock<std::mutex> g(mu);
    cv.wait(g, [&] { return ready; });
  }
  pid_t pid = fork();
  if (pid == 0) {
    SQLLEN count = 0;
    bool ok = SQLRowCount(s, &count) == SQL_SUCCESS && SQLRowCount(s, &count) == SQL_SUCCESS &&
              SQLFreeHandle(SQL_HANDLE_STMT, s) == SQL_SUCCESS;
    _exit(ok ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  {
    std::lock_guard<std::mutex> g(mu);
    go = true;
  }
  cv.notify_all();
  owner.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  SQLLEN count = 0;
  EXPECT_EQ(SQL_SUCCESS, SQLRowCount(s, &count));
}

// SQLDisconnect against a thread fetching on the connection's statement:
// refused (S1010) while the fetch is inside, done between two calls; the
// fetching thread then finds its statement gone.  (The disconnect looks at
// every statement's state: it claims them first.)
TEST_F(ThreadTest, DisconnectAgainstFetchThreads) {
  Watchdog dog;
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  for (int round = 0; round < 30; round++) {
    ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "DS"));
    SQLHSTMT s = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s));
    std::atomic<int> bad{0};
    std::thread reader([&] {
      for (;;) {
        SQLRETURN rc = SQLExecDirect(s, (SQLCHAR *)kQuery, SQL_NTS);
        if (rc == SQL_INVALID_HANDLE) break;
        while ((rc = SQLFetch(s)) == SQL_SUCCESS) {
        }
        if (rc == SQL_INVALID_HANDLE) break;
        rc = SQLCloseCursor(s);
        if (rc == SQL_INVALID_HANDLE) break;
        if (rc != SQL_SUCCESS && rc != SQL_ERROR) bad++;
      }
    });
    SQLRETURN rc;
    int refusals = 0;
    while ((rc = SQLDisconnect(dbc)) == SQL_ERROR) {
      std::vector<std::string> states = DiagStates(SQL_HANDLE_DBC, dbc);
      if (states.empty() || states[0] != "S1010") bad++;
      refusals++;
    }
    EXPECT_EQ(SQL_SUCCESS, rc);
    reader.join();
    EXPECT_EQ(0, bad.load()) << refusals;
    TrimLog(round);
  }
}

// SQLCancel from another thread beside every kind of call on the
// statement: the cancel is never refused and never disturbs a call in
// progress; between calls it closes the cursor.
TEST_F(ThreadTest, CancelThreadBesideCalls) {
  Watchdog dog;
  StmtWorld w("DS");
  SQLHSTMT s = w.Stmt();
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread canceller([&] {
    while (!stop)
      if (SQLCancel(s) != SQL_SUCCESS) bad++;
  });
  for (int i = 0; i < 300; i++) {
    SQLRETURN rc = SQLExecDirect(s, (SQLCHAR *)kQuery, SQL_NTS);
    if (rc != SQL_SUCCESS) {
      // The cancel closed a cursor left open: executing again is legal.
      if (rc != SQL_ERROR) bad++;
      continue;
    }
    while ((rc = SQLFetch(s)) == SQL_SUCCESS) {
    }
    if (rc != SQL_NO_DATA && rc != SQL_ERROR) bad++;
    SQLFreeStmt(s, SQL_CLOSE);
    TrimLog(i);
  }
  stop = true;
  canceller.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_EQ(4, ReadAll(s));
}

// SQLEndTran on a connection beside SQLGetInfo on the same connection from
// another thread: the transaction tests no busy flag, so both run; the
// connection's last return code and records are shared and stay whole.
TEST_F(ThreadTest, EndTranThreadBesideGetInfo) {
  Watchdog dog;
  StmtWorld w("DS");
  SQLHSTMT s = w.Stmt();
  ASSERT_EQ(4, ReadAll(s));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread info([&] {
    while (!stop) {
      char name[64];
      SQLSMALLINT len;
      if (SQLGetInfo(w.dbc(), SQL_DBMS_NAME, name, sizeof name, &len) != SQL_SUCCESS) bad++;
    }
  });
  for (int i = 0; i < 500; i++) {
    if (SQLEndTran(SQL_HANDLE_DBC, w.dbc(), SQL_COMMIT) != SQL_SUCCESS) bad++;
    TrimLog(i);
  }
  stop = true;
  info.join();
  EXPECT_EQ(0, bad.load());
}

// Statements allocated and freed on a connection while another thread is
// inside connection calls that let the lock go: every allocation succeeds
// (none is refused with HY010), and no record of either thread's calls is
// left on the connection.
TEST_F(ThreadTest, AllocStmtThreadBesideConnectionCalls) {
  Watchdog dog;
  StmtWorld w("DS");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread info([&] {
    while (!stop) {
      SQLUINTEGER v;
      if (SQLGetConnectAttr(w.dbc(), SQL_ATTR_AUTOCOMMIT, &v, 0, nullptr) != SQL_SUCCESS) bad++;
      char out[32];
      SQLINTEGER len;
      if (SQLNativeSql(w.dbc(), (SQLCHAR *)"select 1", SQL_NTS, (SQLCHAR *)out, sizeof out, &len) !=
          SQL_SUCCESS)
        bad++;
    }
  });
  for (int i = 0; i < 300; i++) {
    SQLHSTMT s = SQL_NULL_HSTMT;
    if (SQLAllocHandle(SQL_HANDLE_STMT, w.dbc(), &s) != SQL_SUCCESS) {
      bad++;
      continue;
    }
    if (SQLFreeHandle(SQL_HANDLE_STMT, s) != SQL_SUCCESS) bad++;
    TrimLog(i);
  }
  stop = true;
  info.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_TRUE(DiagStates(SQL_HANDLE_DBC, w.dbc()).empty());
}

// Connection pooling switched on and off, and pooled connections made and
// given back, by one thread while others read on their own connections.
TEST_F(ThreadTest, PoolSwitchThreadWhileOthersFetch) {
  Watchdog dog;
  AddDriver("vtd_narrow3", "narrow3", "CPTimeout = 60\n");
  AddDataSource("DS", "narrow3");
  Readers readers(3);
  std::atomic<int> bad{0};
  for (int i = 0; i < 50; i++) {
    SQLULEN pooling = i % 2 ? SQL_CP_OFF : SQL_CP_ONE_PER_DRIVER;
    if (SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)pooling, 0) != SQL_SUCCESS) bad++;
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    if (Connect(dbc, 'A', "DS") != SQL_SUCCESS) bad++;
    SQLHSTMT s = SQL_NULL_HSTMT;
    if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s) != SQL_SUCCESS || ReadAll(s) != 4) bad++;
    if (SQLDisconnect(dbc) != SQL_SUCCESS) bad++;
    TrimLog(i);
  }
  SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)SQL_CP_OFF, 0);
  readers.Stop();
  EXPECT_EQ(0, bad.load());
  EXPECT_EQ(0, readers.bad());
}

// Tracing switched on and off through a connection option by one thread
// while others read rows on their own connections: the readers' calls,
// which test the trace flag without the lock, go on whatever the switch,
// and those made while tracing was on reach the trace files.
TEST_F(ThreadTest, TraceSwitchThreadWhileOthersFetch) {
  Watchdog dog;
  StmtWorld control("DS");
  Readers readers(3);
  const int kRounds = 20;
  auto name = [&](int i) { return root() + "/switch" + std::to_string(i) + ".trace"; };
  for (int i = 0; i < kRounds; i++) {
    // A file of its own each round: one already there is not taken over.
    std::string file = name(i);
    EXPECT_EQ(SQL_SUCCESS,
              SQLSetConnectAttr(control.dbc(), SQL_ATTR_TRACEFILE, (SQLPOINTER)file.c_str(), SQL_NTS));
    EXPECT_EQ(SQL_SUCCESS, SQLSetConnectAttr(control.dbc(), SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_ON, 0));
    usleep(2000);
    EXPECT_EQ(SQL_SUCCESS, SQLSetConnectAttr(control.dbc(), SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_OFF, 0));
    TrimLog(i);
  }
  readers.Stop();
  EXPECT_EQ(0, readers.bad());
  int fetches = 0;
  for (int i = 0; i < kRounds; i++) {
    std::string text = vuri_test::ReadFile(name(i));
    for (size_t at = 0; (at = text.find("SQLFetch", at)) != std::string::npos; at++) fetches++;
  }
  EXPECT_GT(fetches, 0);
}

// A diagnostic read that goes on to the driver uses the driver's
// statement handle: a free of the statement from another thread waits
// until the driver has answered, and only then gives the driver's handle
// back (the driver never sees a handle it has already released).
TEST_F(ThreadTest, FreeThreadWaitsForADiagnosticReadInTheDriver) {
  Watchdog dog;
  StmtWorld w("DS");
  SQLHSTMT s = w.Stmt();
  drv_->ClearLog();
  drv_->GateArm("SQLGetDiagRec");
  std::thread reader([&] { vuri_test::GetDiagRec(SQL_HANDLE_STMT, s, 1); });
  ASSERT_TRUE(drv_->GateWaitEntered());
  std::atomic<bool> freed{false};
  std::thread freer([&] {
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, s));
    freed = true;
  });
  usleep(200000);
  EXPECT_FALSE(freed.load()) << "the statement went while the driver read its diagnostics";
  EXPECT_EQ(1, drv_->LiveHandles(SQL_HANDLE_STMT));
  drv_->GateRelease();
  reader.join();
  freer.join();
  EXPECT_EQ(0, drv_->LiveHandles(SQL_HANDLE_STMT));
  EXPECT_EQ(std::string::npos, drv_->LogText().find("=?0x")) << drv_->LogText();
}

// The other order: a diagnostic read that comes while the statement's
// free is inside the driver leaves the driver alone (its handle is going)
// and answers from the driver manager's records, or SQL_INVALID_HANDLE
// once the statement has gone.
TEST_F(ThreadTest, DiagnosticReadThreadDuringAFreeLeavesTheDriverAlone) {
  Watchdog dog;
  StmtWorld w("DS");
  SQLHSTMT s = w.Stmt();
  drv_->ClearLog();
  drv_->GateArm("SQLFreeHandle");
  std::thread freer([&] { EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, s)); });
  ASSERT_TRUE(drv_->GateWaitEntered());
  std::atomic<SQLRETURN> rc{SQL_SUCCESS};
  std::thread reader([&] { rc = vuri_test::GetDiagRec(SQL_HANDLE_STMT, s, 1).rc; });
  usleep(200000);
  std::string during = drv_->LogText();
  drv_->GateRelease();
  freer.join();
  reader.join();
  EXPECT_EQ(std::string::npos, during.find("SQLGetDiagRec")) << during;
  EXPECT_TRUE(rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE) << rc;
  EXPECT_EQ(std::string::npos, drv_->LogText().find("=?0x")) << drv_->LogText();
}

}  // namespace
