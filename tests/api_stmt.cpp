// api_stmt.cpp - statement records through the public API: allocation and
// its refusals, which driver function each ODBC version and driver kind
// reaches, the implicit descriptors, freeing, the ODBC 2 statement
// options, and SQLCancel beside a running call and a concurrent free.
#include <atomic>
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
using vuri_test::DriverCall;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;

class StmtTest : public vuri_test::DriverFixture {};

TEST_F(StmtTest, AllocationRefusals) {
  AddDataSource("DS", "narrow3");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  // Not connected: 08003 and a NULL handle, through both allocations.
  SQLHSTMT h = (SQLHSTMT)&h;
  EXPECT_EQ(SQL_ERROR, SQLAllocStmt(dbc, &h));
  EXPECT_EQ(nullptr, h);
  EXPECT_EQ(std::vector<std::string>{"08003"}, DiagStates(SQL_HANDLE_DBC, dbc));
  h = (SQLHSTMT)&h;
  EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h));
  EXPECT_EQ(nullptr, h);
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "DS"));
  EXPECT_EQ(SQL_ERROR, SQLAllocStmt(dbc, nullptr));
  EXPECT_EQ(std::vector<std::string>{"HY009"}, DiagStates(SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLAllocStmt(SQL_NULL_HDBC, &h));
  EXPECT_EQ(SQL_SUCCESS, SQLAllocStmt(dbc, &h));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_DROP));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeStmt(h, SQL_DROP));
}

// Which driver function each combination reaches, with which arguments:
// allocation, release and the two option calls.
TEST_F(StmtTest, RoutingByVersionAndExports) {
  struct Case {
    const char *variant;
    SQLINTEGER app;
    const char *alloc;  // driver entry for the statement allocation
    const char *drop;   // for SQL_DROP
    const char *set;    // for SQLSetStmtOption
    const char *get;    // for SQLGetStmtOption
    int desc_gets;      // SQLGetStmtAttr calls for the implicit descriptors
  };
  const Case cases[] = {
      {"narrow3", SQL_OV_ODBC3, "SQLAllocHandle", "SQLFreeHandle", "SQLSetStmtAttr", "SQLGetStmtAttr", 4},
      {"narrow3", SQL_OV_ODBC2, "SQLAllocHandle", "SQLFreeStmt", "SQLSetStmtAttr", "SQLGetStmtAttr", 4},
      {"narrow3x", SQL_OV_ODBC2, "SQLAllocStmt", "SQLFreeStmt", "SQLSetStmtOption", "SQLGetStmtOption", 4},
      {"narrow3x", SQL_OV_ODBC3, "SQLAllocHandle", "SQLFreeHandle", "SQLSetStmtAttr", "SQLGetStmtAttr", 4},
      {"narrow2", SQL_OV_ODBC2, "SQLAllocStmt", "SQLFreeStmt", "SQLSetStmtOption", "SQLGetStmtOption", 0},
      {"narrow2", SQL_OV_ODBC3, "SQLAllocStmt", "SQLFreeStmt", "SQLSetStmtOption", "SQLGetStmtOption", 0},
      {"unicode3", SQL_OV_ODBC3, "SQLAllocHandle", "SQLFreeHandle", "SQLSetStmtAttrW", "SQLGetStmtAttrW", 4},
      {"aonly", SQL_OV_ODBC3, "SQLAllocHandle", "SQLFreeHandle", "SQLSetStmtAttrA", "SQLGetStmtAttrA", 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " app " + std::to_string(c.app));
    std::string dsn = std::string("DS_") + c.variant;
    AddDataSource(dsn, c.variant);
    TestDriver &drv = Driver(c.variant);
    drv.Reset();
    StmtWorld w(dsn, c.app);
    ASSERT_TRUE(w.connected());
    drv.ClearLog();
    SQLHSTMT h = w.Stmt();
    std::vector<DriverCall> calls = drv.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(c.alloc, calls[0].func);
    std::vector<DriverCall> gets = drv.Calls("SQLGetStmtAttr");
    ASSERT_EQ((size_t)c.desc_gets, gets.size());
    for (int i = 0; i < c.desc_gets; i++) {
      EXPECT_EQ(SQL_ATTR_APP_ROW_DESC + i, gets[i].Num("Attribute"));
      EXPECT_EQ(0, gets[i].Num("BufferLength"));
    }

    drv.ClearLog();
    EXPECT_EQ(SQL_SUCCESS, SQLSetStmtOption(h, SQL_MAX_ROWS, 7));
    DriverCall set = drv.Last("SQLSetStmtAttr");
    if (set.func.empty()) set = drv.Last("SQLSetStmtOption");
    EXPECT_EQ(c.set, set.func);
    if (set.Has("StringLength")) {
      EXPECT_EQ(0, set.Num("StringLength"));
    }
    SQLULEN v = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLGetStmtOption(h, SQL_MAX_ROWS, &v));
    EXPECT_EQ(7u, v);
    DriverCall get = drv.Last("SQLGetStmtAttr");
    if (get.func.empty()) get = drv.Last("SQLGetStmtOption");
    EXPECT_EQ(c.get, get.func);

    drv.ClearLog();
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
    ASSERT_EQ(1u, drv.Calls().size());
    DriverCall drop = drv.Calls()[0];
    EXPECT_EQ(c.drop, drop.func);
    if (drop.func == "SQLFreeStmt") {
      EXPECT_EQ(SQL_DROP, drop.Num("Option"));
    }
    EXPECT_EQ(0, drv.LiveHandles(SQL_HANDLE_STMT));
  }
}

// The option numbers and the lengths an ODBC 3 driver's attribute
// functions are given for them.
TEST_F(StmtTest, OptionsAsAttributes) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  drv.ClearLog();
  EXPECT_EQ(SQL_SUCCESS, SQLSetStmtOption(h, SQL_ROWSET_SIZE, 20));
  DriverCall set = drv.Last("SQLSetStmtAttr");
  EXPECT_EQ(SQL_ROWSET_SIZE, set.Num("Attribute"));
  EXPECT_EQ(20, set.Num("Value"));
  EXPECT_EQ(SQL_NTS, set.Num("StringLength"));

  // A warning: the driver may have kept a size of its own, so it is asked.
  drv.ClearLog();
  drv.ScriptRc("SQLSetStmtAttr", SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLSetStmtOption(h, SQL_ROWSET_SIZE, 30));
  DriverCall reread = drv.Last("SQLGetStmtAttr");
  EXPECT_EQ(SQL_ROWSET_SIZE, reread.Num("Attribute"));
  EXPECT_EQ(256, reread.Num("BufferLength"));

  // Attributes an ODBC 2 option call may not set: IM001, no driver call.
  for (SQLUSMALLINT opt : {15, 18, 20, 25, 27, 10010, 10014}) {
    drv.ClearLog();
    EXPECT_EQ(SQL_ERROR, SQLSetStmtOption(h, opt, 1)) << opt;
    EXPECT_EQ(std::vector<std::string>{"IM001"}, DiagStates(SQL_HANDLE_STMT, h));
    SQLULEN v;
    EXPECT_EQ(SQL_ERROR, SQLGetStmtOption(h, opt, &v)) << opt;
    EXPECT_EQ(0, drv.Count("SQLSetStmtAttr") + drv.Count("SQLGetStmtAttr")) << opt;
  }
  // Numeric options are read with BufferLength 0, others with 256.
  SQLULEN v = 0;
  drv.ClearLog();
  EXPECT_EQ(SQL_SUCCESS, SQLGetStmtOptionA(h, SQL_QUERY_TIMEOUT, &v));
  EXPECT_EQ(0, drv.Last("SQLGetStmtAttr").Num("BufferLength"));
  EXPECT_EQ(SQL_SUCCESS, SQLSetStmtOptionA(h, SQL_BIND_TYPE, 0));
}

// An ODBC 2 driver answers the integer options in 32 bits; the caller's
// full-width value must not keep what it held before.
TEST_F(StmtTest, Odbc2OptionAnswerIsWholeWidth) {
  AddDataSource("DS", "narrow2");
  StmtWorld w("DS", SQL_OV_ODBC2);
  SQLHSTMT h = w.Stmt();
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtOption(h, SQL_MAX_LENGTH, 99));
  SQLULEN v = ~(SQLULEN)0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtOption(h, SQL_MAX_LENGTH, &v));
  EXPECT_EQ(99u, v);
}

// The driver's descriptor getter fails: the allocation fails with a
// record on the connection and gives the driver's statement back.
TEST_F(StmtTest, FailedDescriptorsReleaseTheDriverStatement) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  drv.ScriptRc("SQLGetStmtAttr", SQL_ERROR);
  SQLHSTMT h = (SQLHSTMT)&h;
  EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_STMT, w.dbc(), &h));
  EXPECT_EQ(nullptr, h);
  EXPECT_FALSE(DiagStates(SQL_HANDLE_DBC, w.dbc()).empty());
  EXPECT_EQ(0, drv.LiveHandles(SQL_HANDLE_STMT));
  EXPECT_EQ(1, drv.Count("SQLFreeHandle"));
  // The connection is as it was: the next allocation works.
  h = w.Stmt();
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
}

TEST_F(StmtTest, FreeOptionsAndFailures) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  for (SQLUSMALLINT opt : {SQL_CLOSE, SQL_UNBIND, SQL_RESET_PARAMS}) {
    drv.ClearLog();
    EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, opt));
    EXPECT_EQ(opt, drv.Last("SQLFreeStmt").Num("Option"));
  }
  // A driver that refuses the drop keeps the handle valid.
  drv.ScriptRc("SQLFreeHandle", SQL_ERROR);
  EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_STMT, h));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeStmt(h, SQL_CLOSE));
  // Disconnecting drops what is left.
  h = w.Stmt();
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(w.dbc()));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeStmt(h, SQL_CLOSE));
}

// SQLCancel from another thread while SQLExecute waits inside a driver
// that is serialised: the cancel does not wait for the driver's mutex
// (held by that very call), leaves the running call's state alone, and
// the call ends with the driver's HY008.
TEST_F(StmtTest, CancelThreadReachesSerialisedDriver) {
  AddDataSource("DS", "narrow3", "ThreadManager = on");
  TestDriver &drv = Driver("narrow3");
  drv.SetResult("select 1", "col a INTEGER\nrow 1\n");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"select 1", SQL_NTS));
  drv.GateArm("SQLExecute");
  std::atomic<SQLRETURN> exec_rc{SQL_SUCCESS};
  std::thread t([&] { exec_rc = SQLExecute(h); });
  ASSERT_TRUE(drv.GateWaitEntered());
  // A second call on the statement is refused; the cancel is not.
  EXPECT_EQ(SQL_ERROR, SQLSetStmtOption(h, SQL_MAX_ROWS, 1));
  EXPECT_EQ(SQL_SUCCESS, SQLCancel(h));
  t.join();
  EXPECT_EQ(SQL_ERROR, exec_rc.load());
  // The execution failed from STMT_PREPARED: the statement can run again.
  EXPECT_EQ(SQL_SUCCESS, SQLExecute(h));
}

// A cancel racing with the statement's free never touches a freed record
// or a released driver statement: it answers SQL_SUCCESS before the free
// and SQL_INVALID_HANDLE after.
TEST_F(StmtTest, CancelThreadRacesFree) {
  AddDataSource("DS", "narrow3");
  StmtWorld w("DS");
  for (int round = 0; round < 50; round++) {
    SQLHSTMT h = w.Stmt();
    std::atomic<bool> stop{false};
    std::thread t([&] {
      while (!stop) {
        SQLRETURN rc = SQLCancel(h);
        if (rc == SQL_INVALID_HANDLE) break;
        EXPECT_EQ(SQL_SUCCESS, rc);
      }
    });
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
    stop = true;
    t.join();
  }
}

// A statement allocation on a connection that another thread is inside
// (SQLNativeSql, the lock let go around the driver) waits for that call to
// leave and then succeeds with records of its own only: it is not refused,
// and it leaves no record among the other call's.  SQLAllocStmt, which
// tests the busy flag, is refused with S1010 at once.
TEST_F(StmtTest, AllocThreadOnBusyConnection) {
  vuri_test::Watchdog dog;
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  drv.GateArm("SQLNativeSql");
  std::atomic<SQLRETURN> native_rc{SQL_INVALID_HANDLE};
  std::thread t([&] {
    SQLCHAR out[32];
    SQLINTEGER len = 0;
    native_rc = SQLNativeSql(w.dbc(), (SQLCHAR *)"select 1", SQL_NTS, out, sizeof out, &len);
  });
  ASSERT_TRUE(drv.GateWaitEntered());
  SQLHSTMT h = SQL_NULL_HSTMT;
  EXPECT_EQ(SQL_ERROR, SQLAllocStmt(w.dbc(), &h));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, DiagStates(SQL_HANDLE_DBC, w.dbc()));

  int allocs = drv.Count("SQLAllocHandle");
  std::atomic<bool> done{false};
  std::atomic<SQLRETURN> alloc_rc{SQL_INVALID_HANDLE};
  SQLHSTMT h2 = SQL_NULL_HSTMT;
  std::thread a([&] {
    alloc_rc = SQLAllocHandle(SQL_HANDLE_STMT, w.dbc(), &h2);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());  // waits for the call inside the connection
  EXPECT_EQ(allocs, drv.Count("SQLAllocHandle"));
  drv.GateRelease();
  t.join();
  a.join();
  EXPECT_EQ(SQL_SUCCESS, native_rc.load());
  EXPECT_EQ(SQL_SUCCESS, alloc_rc.load());
  EXPECT_TRUE(DiagStates(SQL_HANDLE_DBC, w.dbc()).empty());
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h2));
  EXPECT_EQ(SQL_SUCCESS, SQLAllocStmt(w.dbc(), &h));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_DROP));
}

}  // namespace
