// api_transact.cpp - SQLEndTran and SQLTransact through the public API:
// the statement states a commit or rollback leaves by the driver's cursor
// behaviour, which driver function each version and driver kind reaches,
// the handle and completion errors, an environment's connections one by
// one, and a statement busy in another thread.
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

namespace {

using vuri_test::AppHandles;
using vuri_test::Connect;
using vuri_test::DiagStates;
using vuri_test::DriverCall;
using vuri_test::TestDriver;

const char kSelect[] = "select a from t";
const char kUpdate[] = "update t set a = 1";
const char kRows[] = "col a INTEGER\nrow 1\nrow 2\nrow 3\n";

class TransactTest : public vuri_test::DriverFixture {
 protected:
  // A data source of the variant whose driver reports these cursor
  // behaviours (read by the driver manager at the connect).
  TestDriver &Source(const std::string &dsn, const std::string &variant, int cb = SQL_CB_PRESERVE,
                     int rb = SQL_CB_PRESERVE) {
    AddDataSource(dsn, variant);
    TestDriver &drv = Driver(variant);
    drv.Reset();
    drv.SetInfoInt(SQL_CURSOR_COMMIT_BEHAVIOR, cb, 2);
    drv.SetInfoInt(SQL_CURSOR_ROLLBACK_BEHAVIOR, rb, 2);
    drv.SetResult(kSelect, kRows);
    return drv;
  }
  SQLHSTMT Stmt(SQLHDBC dbc) {
    SQLHSTMT s = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s));
    return s;
  }
};

// Whether the call failed with the driver manager's record of the state
// (its records come before any the driver still keeps).
bool RefusedWith(SQLRETURN rc, SQLHSTMT s, const char *state) {
  std::vector<std::string> states = DiagStates(SQL_HANDLE_STMT, s);
  return rc == SQL_ERROR && !states.empty() && states[0] == state;
}

// The statement's state class as the state checks of other functions
// show it: SQLNumResultCols refuses only an allocated statement, and
// SQLRowCount an allocated or prepared one.
std::string StateOf(SQLHSTMT s) {
  SQLSMALLINT cols = 0;
  if (RefusedWith(SQLNumResultCols(s, &cols), s, "S1010")) return "allocated";
  SQLLEN rows = 0;
  if (RefusedWith(SQLRowCount(s, &rows), s, "S1010")) return "prepared";
  return "executed";
}

// The ways a statement is brought into a state before the transaction.
enum StmtSetup {
  kAllocated,      // STMT_ALLOCATED
  kPrepared,       // STMT_PREPARED
  kDirectCursor,   // STMT_CURSOR_OPEN, executed directly (prepared flag set)
  kFetched,        // STMT_FETCHED after SQLPrepare and SQLExecute
  kScrolled,       // STMT_XFETCHED
  kExecuted,       // STMT_EXECUTED, no result set
  kExecutedInfo,   // STMT_EXECUTED_INFO
  kCatalogCursor,  // STMT_CURSOR_OPEN from a catalog function (not prepared)
};
const StmtSetup kSetups[] = {kAllocated, kPrepared,  kDirectCursor, kFetched,
                         kScrolled,  kExecuted, kExecutedInfo, kCatalogCursor};

void Bring(TestDriver &drv, SQLHSTMT s, StmtSetup setup) {
  switch (setup) {
    case kAllocated:
      return;
    case kPrepared:
      ASSERT_EQ(SQL_SUCCESS, SQLPrepare(s, (SQLCHAR *)kSelect, SQL_NTS));
      return;
    case kDirectCursor:
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(s, (SQLCHAR *)kSelect, SQL_NTS));
      return;
    case kFetched:
      ASSERT_EQ(SQL_SUCCESS, SQLPrepare(s, (SQLCHAR *)kSelect, SQL_NTS));
      ASSERT_EQ(SQL_SUCCESS, SQLExecute(s));
      ASSERT_EQ(SQL_SUCCESS, SQLFetch(s));
      return;
    case kScrolled:
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(s, (SQLCHAR *)kSelect, SQL_NTS));
      ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(s, SQL_FETCH_NEXT, 0));
      return;
    case kExecuted:
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(s, (SQLCHAR *)kUpdate, SQL_NTS));
      return;
    case kExecutedInfo:
      drv.ScriptRc("SQLExecDirect", SQL_SUCCESS_WITH_INFO);
      ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLExecDirect(s, (SQLCHAR *)kUpdate, SQL_NTS));
      return;
    case kCatalogCursor:
      ASSERT_EQ(SQL_SUCCESS, SQLTables(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
      return;
  }
}

// Commit and rollback behaviour x statement state -> the state after a
// successful transaction.  Both behaviours count, whatever the completion
// type.  An allocated statement always stays allocated.
TEST_F(TransactTest, StatesFollowTheCursorBehaviour) {
  struct Row {
    int cb, rb;
    SQLSMALLINT completion;
    const char *prepared;     // a prepared statement becomes
    const char *executed;     // an executed, prepared one becomes
    const char *unprepared;   // an executed one that is not prepared becomes
  };
  const Row rows[] = {
      {SQL_CB_DELETE, SQL_CB_DELETE, SQL_COMMIT, "allocated", "allocated", "allocated"},
      {SQL_CB_DELETE, SQL_CB_PRESERVE, SQL_ROLLBACK, "allocated", "allocated", "executed"},
      {SQL_CB_PRESERVE, SQL_CB_DELETE, SQL_COMMIT, "allocated", "allocated", "executed"},
      {SQL_CB_CLOSE, SQL_CB_PRESERVE, SQL_COMMIT, "prepared", "prepared", "executed"},
      {SQL_CB_PRESERVE, SQL_CB_CLOSE, SQL_COMMIT, "prepared", "prepared", "executed"},
      {SQL_CB_CLOSE, SQL_CB_CLOSE, SQL_ROLLBACK, "prepared", "prepared", "allocated"},
      {SQL_CB_CLOSE, SQL_CB_DELETE, SQL_ROLLBACK, "allocated", "allocated", "allocated"},
      {SQL_CB_PRESERVE, SQL_CB_PRESERVE, SQL_COMMIT, "prepared", "executed", "executed"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE("cb " + std::to_string(r.cb) + " rb " + std::to_string(r.rb) + " completion " +
                 std::to_string(r.completion));
    TestDriver &drv = Source("ds", "narrow3", r.cb, r.rb);
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "ds"));
    std::vector<SQLHSTMT> stmts;
    for (StmtSetup setup : kSetups) {
      stmts.push_back(Stmt(dbc));
      Bring(drv, stmts.back(), setup);
    }
    drv.ClearLog();
    ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc, r.completion));
    EXPECT_EQ(1, drv.Count("SQLEndTran"));
    for (size_t i = 0; i < stmts.size(); i++) {
      SCOPED_TRACE("setup " + std::to_string(i));
      const char *want = kSetups[i] == kAllocated      ? "allocated"
                         : kSetups[i] == kPrepared     ? r.prepared
                         : kSetups[i] == kCatalogCursor ? r.unprepared
                                                        : r.executed;
      EXPECT_EQ(want, StateOf(stmts[i]));
    }
  }
}

// A statement that lost its preparation must be prepared again; one that
// went back to prepared runs again without it.
TEST_F(TransactTest, StatementsRunAgainAfterTheTransaction) {
  for (int cb : {SQL_CB_DELETE, SQL_CB_CLOSE}) {
    SCOPED_TRACE(cb);
    Source("ds", "narrow3", cb, cb);
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "ds"));
    SQLHSTMT s = Stmt(dbc);
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(s, (SQLCHAR *)kSelect, SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(s));
    ASSERT_EQ(SQL_SUCCESS, SQLTransact(SQL_NULL_HENV, dbc, SQL_COMMIT));
    if (cb == SQL_CB_DELETE) {
      EXPECT_TRUE(RefusedWith(SQLExecute(s), s, "S1010"));
      ASSERT_EQ(SQL_SUCCESS, SQLPrepare(s, (SQLCHAR *)kSelect, SQL_NTS));
    }
    EXPECT_EQ(SQL_SUCCESS, SQLExecute(s));
    EXPECT_EQ(SQL_SUCCESS, SQLFetch(s));
  }
}

// Which driver function each application version and driver kind
// reaches, through either entry, and with which arguments.
TEST_F(TransactTest, DriverFunctionByVersionAndExports) {
  struct Case {
    const char *variant;
    SQLINTEGER app;
    const char *driver;  // the function the driver receives
  };
  const Case cases[] = {
      {"narrow3", SQL_OV_ODBC3, "SQLEndTran"},   {"unicode3", SQL_OV_ODBC3, "SQLEndTran"},
      {"narrow3", SQL_OV_ODBC2, "SQLEndTran"},   {"narrow3x", SQL_OV_ODBC3, "SQLEndTran"},
      {"narrow3x", SQL_OV_ODBC2, "SQLTransact"}, {"narrow2", SQL_OV_ODBC2, "SQLTransact"},
      {"narrow2", SQL_OV_ODBC3, "SQLTransact"},
  };
  for (const Case &c : cases) {
    for (bool odbc3_entry : {false, true}) {
      SCOPED_TRACE(std::string(c.variant) + " app " + std::to_string(c.app) +
                   (odbc3_entry ? " SQLEndTran" : " SQLTransact"));
      // A data source of its own for each variant.
      TestDriver &drv = Source(c.variant, c.variant);
      AppHandles app;
      SQLHDBC dbc = app.Dbc(app.Env(c.app));
      ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', c.variant));
      SQLHSTMT s = Stmt(dbc);
      (void)s;
      drv.ClearLog();
      SQLRETURN rc = odbc3_entry ? SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK)
                                 : SQLTransact(SQL_NULL_HENV, dbc, SQL_ROLLBACK);
      EXPECT_EQ(SQL_SUCCESS, rc);
      std::vector<DriverCall> calls = drv.Calls();
      ASSERT_EQ(1u, calls.size());
      EXPECT_EQ(c.driver, calls[0].func);
      EXPECT_EQ(SQL_ROLLBACK, calls[0].Num("CompletionType"));
      if (calls[0].func == "SQLEndTran") {
        EXPECT_EQ(SQL_HANDLE_DBC, calls[0].Num("HandleType"));
        EXPECT_EQ("D1", calls[0].Raw("Handle"));
      } else {
        EXPECT_EQ("NULL", calls[0].Raw("EnvironmentHandle"));
        EXPECT_EQ("D1", calls[0].Raw("ConnectionHandle"));
      }
    }
  }
}

// The errors of one connection, and the handle checks of both entries.
TEST_F(TransactTest, HandleAndCompletionErrors) {
  TestDriver &drv = Source("ds", "narrow3", SQL_CB_DELETE, SQL_CB_DELETE);
  AddDataSource("bare", "notran");
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC dbc = app.Dbc(env);

  // Not connected, and browsing: 08003 on the connection.
  EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
  EXPECT_EQ(std::vector<std::string>{"08003"}, DiagStates(SQL_HANDLE_DBC, dbc));
  SQLCHAR out[256];
  SQLSMALLINT out_len;
  ASSERT_EQ(SQL_NEED_DATA, SQLBrowseConnect(dbc, (SQLCHAR *)"DSN=ds", SQL_NTS, out, sizeof out, &out_len));
  EXPECT_EQ(SQL_ERROR, SQLTransact(SQL_NULL_HENV, dbc, SQL_COMMIT));
  EXPECT_EQ(std::vector<std::string>{"08003"}, DiagStates(SQL_HANDLE_DBC, dbc));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));

  // Connected but never a statement: success without the driver.
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "ds"));
  drv.ClearLog();
  EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
  EXPECT_EQ(SQL_SUCCESS, SQLTransact(env, dbc, SQL_ROLLBACK));
  EXPECT_EQ(0, drv.Count("SQLEndTran"));

  SQLHSTMT s = Stmt(dbc);
  ASSERT_EQ(SQL_SUCCESS, SQLPrepare(s, (SQLCHAR *)kSelect, SQL_NTS));
  // Completion type 2: S1012 on the handle named, no driver call, and the
  // records of the last call are gone first.
  EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, dbc, 2));
  EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, dbc, 2));
  EXPECT_EQ(std::vector<std::string>{"S1012"}, DiagStates(SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(SQL_ERROR, SQLTransact(env, SQL_NULL_HDBC, 7));
  EXPECT_EQ(std::vector<std::string>{"S1012"}, DiagStates(SQL_HANDLE_ENV, env));
  EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_ENV, env, -1));
  EXPECT_EQ(std::vector<std::string>{"S1012"}, DiagStates(SQL_HANDLE_ENV, env));
  EXPECT_EQ(0, drv.Count("SQLEndTran"));
  EXPECT_EQ("prepared", StateOf(s));

  // Handles of the wrong type, or none.
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLEndTran(SQL_HANDLE_STMT, s, SQL_COMMIT));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLEndTran(SQL_HANDLE_DESC, dbc, SQL_COMMIT));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLEndTran(SQL_HANDLE_DBC, env, SQL_COMMIT));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLEndTran(SQL_HANDLE_ENV, dbc, SQL_COMMIT));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLEndTran(SQL_HANDLE_DBC, SQL_NULL_HDBC, SQL_COMMIT));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLTransact(SQL_NULL_HENV, SQL_NULL_HDBC, SQL_COMMIT));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLTransact(dbc, s, SQL_COMMIT));
  EXPECT_EQ(0, drv.Count("SQLEndTran"));
  EXPECT_EQ(std::vector<std::string>{"S1012"}, DiagStates(SQL_HANDLE_DBC, dbc));

  // A driver with neither function: IM001.
  SQLHDBC bare = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS, Connect(bare, 'A', "bare"));
  Stmt(bare);
  EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, bare, SQL_COMMIT));
  EXPECT_EQ(std::vector<std::string>{"IM001"}, DiagStates(SQL_HANDLE_DBC, bare));
}

// A statement that waits for data or runs asynchronously keeps the
// transaction out: S1010 on the connection, no driver call, nothing
// changed.  Once it is done, the transaction goes through.
TEST_F(TransactTest, PendingStatementRefusesTheTransaction) {
  for (SQLRETURN pending : {SQL_NEED_DATA, SQL_STILL_EXECUTING}) {
    SCOPED_TRACE(pending);
    TestDriver &drv = Source("ds", "narrow3", SQL_CB_DELETE, SQL_CB_DELETE);
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "ds"));
    SQLHSTMT prepared = Stmt(dbc);
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(prepared, (SQLCHAR *)kSelect, SQL_NTS));
    SQLHSTMT s = Stmt(dbc);
    drv.ScriptRc("SQLExecDirect", pending);
    ASSERT_EQ(pending, SQLExecDirect(s, (SQLCHAR *)kUpdate, SQL_NTS));
    drv.ClearLog();
    EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
    EXPECT_EQ(std::vector<std::string>{"S1010"}, DiagStates(SQL_HANDLE_DBC, dbc));
    EXPECT_EQ(0, drv.Count("SQLEndTran"));
    EXPECT_EQ("prepared", StateOf(prepared));
    ASSERT_EQ(SQL_SUCCESS, SQLCancel(s));
    if (pending == SQL_STILL_EXECUTING) {
      // The pending call completes when it is made again.
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(s, (SQLCHAR *)kUpdate, SQL_NTS));
    }
    EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
    EXPECT_EQ("allocated", StateOf(prepared));
  }
}

// A failing driver: its code and records come back, and no state moves.
TEST_F(TransactTest, DriverFailureChangesNoState) {
  TestDriver &drv = Source("ds", "narrow3", SQL_CB_DELETE, SQL_CB_DELETE);
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "ds"));
  SQLHSTMT prepared = Stmt(dbc), open = Stmt(dbc);
  ASSERT_EQ(SQL_SUCCESS, SQLPrepare(prepared, (SQLCHAR *)kSelect, SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(open, (SQLCHAR *)kSelect, SQL_NTS));
  drv.PushDiag(nullptr, "40001", 7, "serialization failure");
  drv.ScriptRc("SQLEndTran", SQL_ERROR);
  EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
  vuri_test::DiagRec rec = vuri_test::GetDiagRec(SQL_HANDLE_DBC, dbc, 1);
  EXPECT_EQ("40001", rec.state);
  EXPECT_EQ(7, rec.native);
  EXPECT_EQ("prepared", StateOf(prepared));
  EXPECT_EQ("executed", StateOf(open));
  // SQL_SUCCESS_WITH_INFO is a success: the states follow.
  drv.ScriptRc("SQLEndTran", SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
  EXPECT_EQ("allocated", StateOf(prepared));
  EXPECT_EQ("allocated", StateOf(open));
}

// An environment works on each of its connections, whatever the others
// answer; errors stay on the connections they belong to, and any error
// makes the whole call SQL_ERROR.
TEST_F(TransactTest, EnvironmentCoversEveryConnection) {
  TestDriver &v3 = Source("ds3", "narrow3");
  TestDriver &v2 = Source("ds2", "narrow2");
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC c3 = app.Dbc(env), c2 = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS, Connect(c3, 'A', "ds3"));
  ASSERT_EQ(SQL_SUCCESS, Connect(c2, 'A', "ds2"));
  Stmt(c3);
  Stmt(c2);
  v3.ClearLog();
  v2.ClearLog();

  // Both connected: each driver through its own function.
  EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_ENV, env, SQL_COMMIT));
  EXPECT_EQ(1, v3.Count("SQLEndTran"));
  EXPECT_EQ(1, v2.Count("SQLTransact"));

  // One driver fails: the other is still called.
  v3.ScriptRc("SQLEndTran", SQL_ERROR);
  EXPECT_EQ(SQL_ERROR, SQLTransact(env, SQL_NULL_HDBC, SQL_ROLLBACK));
  EXPECT_EQ(2, v2.Count("SQLTransact"));
  EXPECT_TRUE(DiagStates(SQL_HANDLE_ENV, env).empty());
  EXPECT_EQ(std::vector<std::string>{"HY000"}, DiagStates(SQL_HANDLE_DBC, c3));

  // A warning from one is a success of the whole.
  v2.ScriptRc("SQLTransact", SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLEndTran(SQL_HANDLE_ENV, env, SQL_COMMIT));

  // One connection not connected: 08003 posted on it, the other committed.
  SQLHDBC idle = app.Dbc(env);
  EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_ENV, env, SQL_COMMIT));
  EXPECT_EQ(std::vector<std::string>{"08003"}, DiagStates(SQL_HANDLE_DBC, idle));
  EXPECT_EQ(4, v3.Count("SQLEndTran"));
  EXPECT_EQ(4, v2.Count("SQLTransact"));
  EXPECT_TRUE(DiagStates(SQL_HANDLE_ENV, env).empty());
}

// A statement inside a call of another thread keeps the transaction out,
// so that its state is never changed under the running body.
TEST_F(TransactTest, BusyStatementThreadRefusesTheTransaction) {
  TestDriver &drv = Source("ds", "narrow3", SQL_CB_DELETE, SQL_CB_DELETE);
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "ds"));
  SQLHSTMT s = Stmt(dbc);
  drv.GateArm("SQLPrepare");
  SQLRETURN prepared = SQL_ERROR;
  std::thread t([&] { prepared = SQLPrepare(s, (SQLCHAR *)kSelect, SQL_NTS); });
  ASSERT_TRUE(drv.GateWaitEntered());
  EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, DiagStates(SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(0, drv.Count("SQLEndTran"));
  drv.GateRelease();
  t.join();
  ASSERT_EQ(SQL_SUCCESS, prepared);
  EXPECT_EQ("prepared", StateOf(s));
  EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
  EXPECT_EQ("allocated", StateOf(s));
}

}  // namespace
