// api_dataexec.cpp - data at execution and parameter description through
// the public API: whole sequences from SQLExecute and SQLExecDirect to an
// executed statement, the calls refused outside them, how each sequence
// ends (finished, driver error, SQL_NO_DATA, SQLCancel) and what the
// application's bound wide values look like afterwards, wide pieces for a
// narrow driver, and SQLNumParams/SQLDescribeParam routing, type mapping
// and the 32-bit size of ODBC 2 drivers.
#include <locale.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/result_fixture.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::DriverCall;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;
using vuri_test::WideZ;

const char kNonAscii[] = "h\xC3\xA9llo \xE2\x82\xAC";  // "héllo €": 7 characters, 10 bytes

// The locale is C.UTF-8: the driver manager narrows by it and the test
// drivers speak UTF-8.  World() connects to a reset variant; drv_ is it.
class DataExecTest : public vuri_test::ResultFixture {
 protected:
  // The @PARAM events of the driver's executions, in order.
  std::vector<DriverCall> Params() const { return drv_->Calls("@PARAM"); }
};

std::vector<std::string> States(SQLHSTMT h) { return DiagStates(SQL_HANDLE_STMT, h); }

// Two deferred parameters, sent in pieces, from each execution that can
// ask for data; the statement ends executed, with a cursor when the
// statement has columns, and takes the next execution.
TEST_F(DataExecTest, WholeSequenceFromEachExecution) {
  struct Case {
    const char *what;
    bool direct;
    const char *sql;
    bool cursor;
  };
  const Case cases[] = {
      {"SQLExecute, no result set", false, "insert into t values (?, ?)", false},
      {"SQLExecute, result set", false, "select ?, ?", true},
      {"SQLExecDirect, no result set", true, "insert into t values (?, ?)", false},
      {"SQLExecDirect, result set", true, "select ?, ?", true},
  };
  StmtWorld &w = World("narrow3", "");
  TestDriver &drv = *drv_;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    drv.Reset();
    drv.SetResult("select ?, ?", "col a VARCHAR 10\ncol b VARCHAR 10\nrow x | y\n");
    SQLHSTMT h = w.Stmt();
    char tok1[4], tok2[4];
    SQLLEN ind1 = SQL_DATA_AT_EXEC, ind2 = SQL_LEN_DATA_AT_EXEC(4);
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, tok1, 0, &ind1));
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, tok2, 0, &ind2));
    if (c.direct) {
      ASSERT_EQ(SQL_NEED_DATA, SQLExecDirect(h, (SQLCHAR *)c.sql, SQL_NTS));
    } else {
      ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)c.sql, SQL_NTS));
      ASSERT_EQ(SQL_NEED_DATA, SQLExecute(h));
    }
    // Waiting for data: the calls that would change the statement are
    // refused without reaching the driver.
    drv.ClearLog();
    SQLSMALLINT n = 0;
    EXPECT_EQ(SQL_ERROR, SQLNumParams(h, &n));
    EXPECT_EQ(std::vector<std::string>{"S1010"}, States(h));
    EXPECT_EQ(SQL_ERROR, SQLBindParameter(h, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, tok1, 0, &ind1));
    EXPECT_EQ(SQL_ERROR, SQLExecute(h));
    EXPECT_EQ(SQL_ERROR, SQLFreeStmt(h, SQL_CLOSE));
    EXPECT_EQ(0, drv.Count("SQLNumParams") + drv.Count("SQLBindParam") + drv.Count("SQLBindParameter") +
                     drv.Count("SQLExecute") + drv.Count("SQLFreeStmt"));

    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
    EXPECT_EQ((SQLPOINTER)tok1, token);
    EXPECT_EQ(SQL_SUCCESS, SQLPutData(h, (SQLPOINTER) "ab", 2));
    EXPECT_EQ(SQL_SUCCESS, SQLPutData(h, (SQLPOINTER) "cd", SQL_NTS));
    ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
    EXPECT_EQ((SQLPOINTER)tok2, token);
    EXPECT_EQ(SQL_SUCCESS, SQLPutData(h, nullptr, SQL_NULL_DATA));
    ASSERT_EQ(SQL_SUCCESS, SQLParamData(h, &token));

    std::vector<DriverCall> params = Params();
    ASSERT_EQ(2u, params.size());
    EXPECT_EQ("abcd", params[0].Text("Value"));
    EXPECT_EQ("NULL", params[1].Raw("Value"));
    // Executed: a cursor to fetch from, or none.
    SQLRETURN fetch = SQLFetch(h);
    if (c.cursor) {
      EXPECT_EQ(SQL_SUCCESS, fetch);
      EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));
    } else {
      EXPECT_EQ(SQL_ERROR, fetch);
      EXPECT_EQ(std::vector<std::string>{"24000"}, States(h));
    }
    // Out of the sequence: parameters may be bound again, and the
    // statement executes again.
    EXPECT_EQ(SQL_SUCCESS, SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, tok2, 0, &ind1));
    EXPECT_EQ(SQL_NEED_DATA, c.direct ? SQLExecDirect(h, (SQLCHAR *)c.sql, SQL_NTS) : SQLExecute(h));
    EXPECT_EQ(SQL_SUCCESS, SQLCancel(h));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
  }
}

// Outside a sequence SQLParamData and SQLPutData are refused before the
// driver is asked; SQLPutData checks its data pointer first.
TEST_F(DataExecTest, RefusalsOutsideTheSequence) {
  StmtWorld &w = World("narrow3", "");
  TestDriver &drv = *drv_;
  SQLHSTMT h = w.Stmt();
  SQLPOINTER token = nullptr;
  SQLSMALLINT n = -1;
  // Nothing prepared: SQLNumParams without a count pointer is simply
  // answered.
  EXPECT_EQ(SQL_SUCCESS, SQLNumParams(h, nullptr));
  EXPECT_EQ(SQL_ERROR, SQLNumParams(h, &n));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, States(h));
  EXPECT_EQ(SQL_ERROR, SQLParamData(h, &token));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, States(h));
  ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"insert into t values (?)", SQL_NTS));
  EXPECT_EQ(SQL_ERROR, SQLPutData(h, (SQLPOINTER) "x", 1));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, States(h));
  EXPECT_EQ(SQL_ERROR, SQLPutData(h, nullptr, 10));
  EXPECT_EQ(std::vector<std::string>{"HY009"}, States(h));
  EXPECT_EQ(SQL_ERROR, SQLParamData(h, &token));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, States(h));
  EXPECT_EQ(0, drv.Count("SQLParamData") + drv.Count("SQLPutData") + drv.Count("SQLNumParams"));
  // Executed without data at execution: still refused.
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)"delete from t", SQL_NTS));
  EXPECT_EQ(SQL_ERROR, SQLParamData(h, &token));
  EXPECT_EQ(SQL_ERROR, SQLPutData(h, (SQLPOINTER) "x", 1));
  EXPECT_EQ(0, drv.Count("SQLParamData") + drv.Count("SQLPutData"));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
}

// A bound SQL_C_WCHAR value is narrowed for a narrow driver while it
// executes; however the data-at-execution sequence ends, the application
// finds its wide value and indicator as it wrote them, and the next
// execution narrows them again.
TEST_F(DataExecTest, WideValuesComeBackWhenTheSequenceEnds) {
  enum End { kFinished, kCancel, kPutDataError, kParamDataError, kNoData };
  struct Case {
    const char *what;
    End end;
    SQLRETURN last;
  };
  const Case cases[] = {
      {"finished", kFinished, SQL_SUCCESS},
      {"SQLCancel", kCancel, SQL_SUCCESS},
      {"SQLPutData fails", kPutDataError, SQL_ERROR},
      {"SQLParamData fails", kParamDataError, SQL_ERROR},
      {"SQLParamData finds nothing to do", kNoData, SQL_NO_DATA},
  };
  StmtWorld &w = World("narrow3", "");
  TestDriver &drv = *drv_;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    drv.Reset();
    SQLHSTMT h = w.Stmt();
    std::vector<SQLWCHAR> wide = WideZ(kNonAscii);
    wide.resize(20, 0x5A5A);
    const std::vector<SQLWCHAR> before = wide;
    SQLLEN wind = 7 * sizeof(SQLWCHAR);
    char tok[4];
    SQLLEN dae = SQL_DATA_AT_EXEC;
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 19, 0, wide.data(),
                                            (SQLLEN)(wide.size() * sizeof(SQLWCHAR)), &wind));
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, tok, 0, &dae));
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"insert into t values (?, ?)", SQL_NTS));
    ASSERT_EQ(SQL_NEED_DATA, SQLExecute(h));
    EXPECT_NE(before, wide) << "narrowed while the driver may read it";
    SQLPOINTER token = nullptr;
    SQLRETURN rc = SQL_ERROR;
    switch (c.end) {
      case kFinished:
        ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
        ASSERT_EQ(SQL_SUCCESS, SQLPutData(h, (SQLPOINTER) "z", 1));
        rc = SQLParamData(h, &token);
        break;
      case kCancel:
        rc = SQLCancel(h);
        break;
      case kPutDataError:
        ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
        drv.ScriptRc("SQLPutData", SQL_ERROR);
        rc = SQLPutData(h, (SQLPOINTER) "z", 1);
        break;
      case kParamDataError:
      case kNoData:
        ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
        ASSERT_EQ(SQL_SUCCESS, SQLPutData(h, (SQLPOINTER) "z", 1));
        drv.ScriptRc("SQLParamData", c.last);
        rc = SQLParamData(h, &token);
        break;
    }
    EXPECT_EQ(c.last, rc);
    EXPECT_EQ(before, wide);
    EXPECT_EQ((SQLLEN)(7 * sizeof(SQLWCHAR)), wind);
    if (c.end == kFinished) {
      std::vector<DriverCall> params = Params();
      ASSERT_EQ(2u, params.size());
      EXPECT_EQ(SQL_C_CHAR, params[0].Num("ValueType"));
      EXPECT_EQ(kNonAscii, params[0].Text("Value"));
    }
    // Back out of the sequence (prepared, or executed): a new value is
    // narrowed and sent by the next execution.
    std::vector<SQLWCHAR> next = WideZ("next");
    memcpy(wide.data(), next.data(), next.size() * sizeof(SQLWCHAR));
    wind = SQL_NTS;
    // The scripted failures left the driver waiting for data.
    EXPECT_EQ(SQL_SUCCESS, SQLCancel(h));
    drv.ClearLog();
    ASSERT_EQ(SQL_NEED_DATA, SQLExecute(h));
    ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
    ASSERT_EQ(SQL_SUCCESS, SQLPutData(h, (SQLPOINTER) "z", 1));
    ASSERT_EQ(SQL_SUCCESS, SQLParamData(h, &token));
    std::vector<DriverCall> params = Params();
    ASSERT_EQ(2u, params.size());
    EXPECT_EQ("next", params[0].Text("Value"));
    EXPECT_EQ(SQL_NTS, wind);
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
  }
}

// Wide pieces for a value the narrow driver was told is SQL_C_CHAR (every
// SQL_C_WCHAR binding with an indicator, whatever the indicator held when
// it was bound: it is not read then) are narrowed, by the real multibyte
// length; a Unicode driver gets the pieces as they are.
TEST_F(DataExecTest, WidePiecesForANarrowDriver) {
  struct Case {
    const char *what;
    const char *variant;
    SQLLEN ind_at_bind;
    bool narrowed;
  };
  const Case cases[] = {
      {"bound with a length, deferred later", "narrow3", 0, true},
      {"bound with SQL_LEN_DATA_AT_EXEC", "narrow3", SQL_LEN_DATA_AT_EXEC(0), true},
      {"bound with SQL_DATA_AT_EXEC", "narrow3", SQL_DATA_AT_EXEC, true},
      {"Unicode driver", "unicode3", 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SQLHSTMT h = World(c.variant, "").Stmt();
    TestDriver &drv = *drv_;
    SQLWCHAR value[16] = {0};
    SQLLEN ind = c.ind_at_bind;
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 15, 0, value,
                                            sizeof value, &ind));
    ind = SQL_DATA_AT_EXEC;
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"insert into t values (?)", SQL_NTS));
    ASSERT_EQ(SQL_NEED_DATA, SQLExecute(h));
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
    EXPECT_EQ((SQLPOINTER)value, token);
    // "héllo" by its length in bytes, then " €" terminated.
    std::vector<SQLWCHAR> first = WideZ("h\xC3\xA9llo");
    std::vector<SQLWCHAR> second = WideZ(" \xE2\x82\xAC");
    ASSERT_EQ(SQL_SUCCESS, SQLPutData(h, first.data(), 5 * sizeof(SQLWCHAR)));
    DriverCall put = drv.Last("SQLPutData");
    EXPECT_EQ(c.narrowed ? 6 : 20, put.Num("StrLen_or_Ind"));
    EXPECT_EQ(!c.narrowed, put.Wide("Data"));
    EXPECT_EQ("h\xC3\xA9llo", put.Text("Data"));
    ASSERT_EQ(SQL_SUCCESS, SQLPutData(h, second.data(), SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLParamData(h, &token));
    std::vector<DriverCall> params = Params();
    ASSERT_EQ(1u, params.size());
    EXPECT_EQ(!c.narrowed, params[0].Wide("Value"));
    EXPECT_EQ(kNonAscii, params[0].Text("Value"));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
  }
}

// SQLNumParams and SQLDescribeParam reach the driver with the caller's
// arguments; the described type comes back in the application's version
// and an ODBC 2 driver's 32-bit size fills the whole SQLULEN.
TEST_F(DataExecTest, ParameterDescription) {
  struct Case {
    const char *variant;
    SQLINTEGER app;
    SQLSMALLINT bound;  // as the application binds it
    SQLSMALLINT want;   // as SQLDescribeParam gives it back
  };
  const Case cases[] = {
      {"narrow3", SQL_OV_ODBC2, SQL_TIMESTAMP, SQL_TIMESTAMP},
      {"narrow3", SQL_OV_ODBC3, SQL_TYPE_DATE, SQL_TYPE_DATE},
      {"narrow2", SQL_OV_ODBC3, SQL_TYPE_TIME, SQL_TYPE_TIME},
      {"narrow2", SQL_OV_ODBC2, SQL_VARCHAR, SQL_VARCHAR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variant) + (c.app == SQL_OV_ODBC3 ? " ODBC 3" : " ODBC 2"));
    SQLHSTMT h = World(c.variant, "", c.app).Stmt();
    TestDriver &drv = *drv_;
    drv.SetResult("select ?", "params 3\n");
    char buf[32];
    SQLLEN ind = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, c.bound, 23, 0, buf, 32, &ind));
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"select ?", SQL_NTS));
    SQLSMALLINT n = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLNumParams(h, &n));
    EXPECT_EQ(3, n);
    SQLSMALLINT type = 0, digits = -1, nullable = -1;
    SQLULEN size = ~(SQLULEN)0;
    drv.ClearLog();
    EXPECT_EQ(SQL_SUCCESS, SQLDescribeParam(h, 2, &type, &size, &digits, &nullable));
    EXPECT_EQ(2, drv.Last("SQLDescribeParam").Num("ParameterNumber"));
    EXPECT_EQ(c.want, type);
    EXPECT_EQ(23u, size);
    EXPECT_EQ(0, digits);
    // Number 0 is refused here; a number past the count is the driver's.
    drv.ClearLog();
    EXPECT_EQ(SQL_ERROR, SQLDescribeParam(h, 0, &type, &size, &digits, &nullable));
    EXPECT_EQ(std::vector<std::string>{"S1093"}, States(h));
    EXPECT_EQ(0, drv.Count("SQLDescribeParam"));
    EXPECT_EQ(SQL_ERROR, SQLDescribeParam(h, 4, &type, &size, &digits, &nullable));
    EXPECT_EQ(1, drv.Count("SQLDescribeParam"));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
  }
}

// An asynchronous SQLNumParams holds the statement until it completes.
TEST_F(DataExecTest, AsynchronousNumParams) {
  StmtWorld &w = World("narrow3", "");
  TestDriver &drv = *drv_;
  SQLHSTMT h = w.Stmt();
  ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"select ?, ?", SQL_NTS));
  drv.ScriptRc("SQLNumParams", SQL_STILL_EXECUTING);
  SQLSMALLINT n = 0;
  EXPECT_EQ(SQL_STILL_EXECUTING, SQLNumParams(h, &n));
  SQLUSMALLINT pnum = 1;
  SQLSMALLINT type = 0;
  EXPECT_EQ(SQL_ERROR, SQLDescribeParam(h, pnum, &type, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, States(h));
  EXPECT_EQ(SQL_ERROR, SQLExecute(h));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, States(h));
  EXPECT_EQ(SQL_SUCCESS, SQLNumParams(h, &n));
  EXPECT_EQ(2, n);
  EXPECT_EQ(SQL_SUCCESS, SQLDescribeParam(h, pnum, &type, nullptr, nullptr, nullptr));
  EXPECT_EQ(SQL_SUCCESS, SQLExecute(h));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
}

// SQLBulkOperations with SQL_ADD on an ODBC 2 driver is SQLSetPos: asked
// for data it enters the sequence, which refuses fetching, and a driver
// error or SQL_NO_DATA returns the statement to its fetched rowset.
TEST_F(DataExecTest, SetPosSequenceFromBulkAdd) {
  SQLHSTMT h = World("narrow2", "col a INTEGER\nrow 1\nrow 2\n").Stmt();
  TestDriver &drv = *drv_;
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(h, SQL_FETCH_NEXT, 0));
  for (SQLRETURN end : {SQL_ERROR, SQL_NO_DATA}) {
    SCOPED_TRACE(end);
    drv.ScriptRc("SQLSetPos", SQL_NEED_DATA);
    ASSERT_EQ(SQL_NEED_DATA, SQLBulkOperations(h, SQL_ADD));
    EXPECT_EQ(SQL_ERROR, SQLFetchScroll(h, SQL_FETCH_NEXT, 0));
    EXPECT_EQ(std::vector<std::string>{"S1010"}, States(h));
    SQLPOINTER token = nullptr;
    drv.ScriptRc("SQLParamData", SQL_NEED_DATA);
    ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
    if (end == SQL_ERROR) {
      drv.ScriptRc("SQLPutData", SQL_ERROR);
      EXPECT_EQ(SQL_ERROR, SQLPutData(h, (SQLPOINTER) "v", 1));
    } else {
      drv.ScriptRc("SQLParamData", SQL_NO_DATA);
      EXPECT_EQ(SQL_NO_DATA, SQLParamData(h, &token));
    }
    // Back on the rowset: positioning reaches the driver again.
    drv.ClearLog();
    EXPECT_EQ(SQL_SUCCESS, SQLSetPos(h, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE));
    EXPECT_EQ(1, drv.Count("SQLSetPos"));
  }
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
}

// SQLCancel from another thread while SQLPutData is inside the driver
// leaves the state to the running call; that call's error ends the
// sequence, and the application's wide value is given back.
TEST_F(DataExecTest, CancelThreadDuringPutData) {
  StmtWorld &w = World("narrow3", "");
  TestDriver &drv = *drv_;
  SQLHSTMT h = w.Stmt();
  std::vector<SQLWCHAR> wide = WideZ(kNonAscii);
  const std::vector<SQLWCHAR> before = wide;
  SQLLEN wind = SQL_NTS, dae = SQL_DATA_AT_EXEC;
  char tok[4];
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, wide.data(),
                                          (SQLLEN)(wide.size() * sizeof(SQLWCHAR)), &wind));
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, tok, 0, &dae));
  ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"insert into t values (?, ?)", SQL_NTS));
  ASSERT_EQ(SQL_NEED_DATA, SQLExecute(h));
  SQLPOINTER token = nullptr;
  ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
  drv.GateArm("SQLPutData");
  std::atomic<SQLRETURN> put_rc{SQL_SUCCESS};
  std::thread t([&] { put_rc = SQLPutData(h, (SQLPOINTER) "z", 1); });
  ASSERT_TRUE(drv.GateWaitEntered());
  EXPECT_EQ(SQL_ERROR, SQLParamData(h, &token)) << "a second call on a busy statement";
  EXPECT_EQ(SQL_SUCCESS, SQLCancel(h));
  t.join();
  EXPECT_EQ(SQL_ERROR, put_rc.load());
  // The refusal of the second call is on top of the driver's record.
  EXPECT_EQ((std::vector<std::string>{"S1010", "HY008"}), States(h));
  EXPECT_EQ(before, wide);
  EXPECT_EQ(SQL_NTS, wind);
  // Back in STMT_PREPARED: the statement executes again.
  EXPECT_EQ(SQL_NEED_DATA, SQLExecute(h));
  EXPECT_EQ(SQL_SUCCESS, SQLCancel(h));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
}

}  // namespace
