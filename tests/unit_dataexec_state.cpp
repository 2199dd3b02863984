// unit_dataexec_state.cpp - the data-at-execution states as tables: for
// SQLParamData, SQLPutData, SQLNumParams and SQLDescribeParam, start state
// x need-data function (SQLExecute 23, SQLExecDirect 24, SQLSetPos 38) x
// asynchronous marker x driver return code -> return code, SQLSTATE,
// whether the driver was called, and the state, cursor state, marker and
// need-data function afterwards.  The narrow ODBC 3 test driver is really
// waiting for the one deferred parameter of "insert ?" (executed, and its
// value asked for), so unscripted calls do their work; the start state is
// then written into the statement record.
#include <locale.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hstmt.h"
#include "support/diag_check.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;

const SQLRETURN kAsIs = -99;  // no script: the driver does its own work
const int K = -1;             // expected field: as at the start

enum : int {
  A = STMT_ALLOCATED, P = STMT_PREPARED, X = STMT_EXECUTED, CO = STMT_CURSOR_OPEN,
  XF = STMT_XFETCHED, ND = STMT_NEED_DATA, PR = STMT_PUT_REQUIRED, PS = STMT_PUT_STARTED,
  CN = CURSOR_NONE, CXF = CURSOR_XFETCHED,
  E23 = DM_FN_SQLExecute, D24 = DM_FN_SQLExecDirect, S38 = DM_FN_SQLSetPos,
  M26 = DM_FN_SQLDescribeParam, M27 = DM_FN_SQLNumParams, M29 = DM_FN_SQLPutData
};
const SQLRETURN OK = SQL_SUCCESS, INFO = SQL_SUCCESS_WITH_INFO, ERR = SQL_ERROR,
                STILL = SQL_STILL_EXECUTING, NEED = SQL_NEED_DATA, NODATA = SQL_NO_DATA;

struct Case {
  const char *what;
  int state, need, marker;
  SQLRETURN script;
  SQLRETURN rc;
  const char *sqlstate;  // "" when the driver manager posts none
  bool reached;
  int to_state, to_cursor, to_marker, to_need;
};

dm_hstmt_t *Rec(SQLHSTMT h) { return static_cast<dm_hstmt_t *>(h); }

class DataExecStateTest : public vuri_test::DriverFixture {
 protected:
  void RunTable(const char *driver_fn, const std::vector<Case> &rows,
                const std::function<SQLRETURN(SQLHSTMT)> &call) {
    AddDataSource("DS", "narrow3");
    TestDriver &drv = Driver("narrow3");
    StmtWorld world("DS");
    ASSERT_TRUE(world.connected());
    for (const Case &c : rows) {
      SCOPED_TRACE(c.what);
      drv.Reset();
      SQLHSTMT h = world.Stmt();
      char value[8];
      SQLLEN ind = SQL_DATA_AT_EXEC;
      ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, value, 8, &ind));
      ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"insert ?", SQL_NTS));
      ASSERT_EQ(SQL_NEED_DATA, SQLExecute(h));
      SQLPOINTER token = nullptr;
      ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
      dm_hstmt_t *s = Rec(h);
      s->state = c.state;
      s->prepared = 1;
      s->cursor_state = CN;
      s->asyn_on = c.marker;
      s->need_on = c.need;
      drv.ClearLog();
      if (c.script != kAsIs) drv.ScriptRc(driver_fn, c.script);

      SQLRETURN rc = call(h);

      EXPECT_EQ(c.rc, rc);
      std::vector<std::string> states = DiagStates(SQL_HANDLE_STMT, h);
      if (*c.sqlstate != 0) {
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(c.sqlstate, states[0]);
      }
      EXPECT_EQ(c.reached, drv.Count(driver_fn) > 0);
      auto want = [](int w, int start) { return w == K ? start : w; };
      EXPECT_EQ(want(c.to_state, c.state), s->state);
      EXPECT_EQ(want(c.to_cursor, CN), s->cursor_state);
      EXPECT_EQ(want(c.to_marker, c.marker), s->asyn_on);
      EXPECT_EQ(want(c.to_need, c.need), s->need_on);
      // Leave the record in a state its free accepts.
      s->state = STMT_ALLOCATED;
      s->asyn_on = 0;
      s->need_on = 0;
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
    }
  }
};

TEST_F(DataExecStateTest, ParamDataTable) {
  // The driver finishes the statement when asked without a script: it has
  // no columns, so SQLExecute's and SQLExecDirect's sequences end executed.
  std::vector<Case> rows = {
      {"allocated", A, 0, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"xfetched", XF, 0, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"any marker", PS, E23, M29, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"more data wanted", ND, E23, 0, NEED, NEED, "", true, PR, K, K, K},
      {"more data wanted after a put", PS, S38, 0, NEED, NEED, "", true, PR, K, K, K},
      {"done after SQLExecute", PS, E23, 0, kAsIs, OK, "", true, X, CN, K, 0},
      {"done after SQLExecDirect", PS, D24, 0, kAsIs, OK, "", true, X, CN, K, 0},
      {"done with info", PS, E23, 0, INFO, INFO, "", true, X, CN, K, 0},
      {"done after SQLSetPos", PS, S38, 0, kAsIs, OK, "", true, XF, CXF, K, 0},
      // A driver done before any data was put finishes the execution too:
      // no state is left that nothing could end.
      {"done in need data", ND, E23, 0, kAsIs, OK, "", true, X, CN, K, 0},
      {"done in put required", PR, D24, 0, kAsIs, OK, "", true, X, CN, K, 0},
      {"done in put required, SQLSetPos", PR, S38, 0, kAsIs, OK, "", true, XF, CXF, K, 0},
      {"error after SQLExecute", PS, E23, 0, ERR, ERR, "", true, P, K, K, 0},
      {"error after SQLExecDirect", PR, D24, 0, ERR, ERR, "", true, A, K, K, 0},
      {"error after SQLSetPos", ND, S38, 0, ERR, ERR, "", true, XF, CXF, K, 0},
      // SQL_NO_DATA ends the sequence as it ends the execution itself.
      {"no data after SQLExecute", PS, E23, 0, NODATA, NODATA, "", true, P, K, K, 0},
      {"no data after SQLSetPos", PS, S38, 0, NODATA, NODATA, "", true, XF, CXF, K, 0},
      {"still executing", PS, E23, 0, STILL, STILL, "", true, K, K, 0, K},
  };
  RunTable("SQLParamData", rows, [](SQLHSTMT h) {
    SQLPOINTER token = nullptr;
    return SQLParamData(h, &token);
  });
}

TEST_F(DataExecStateTest, PutDataTable) {
  std::vector<Case> rows = {
      {"allocated", A, 0, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"prepared", P, 0, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"xfetched", XF, 0, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"other marker", PR, E23, M26, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"put required", PR, E23, 0, kAsIs, OK, "", true, PS, K, K, K},
      {"need data, before SQLParamData", ND, D24, 0, kAsIs, OK, "", true, PS, K, K, K},
      {"more pieces", PS, S38, 0, kAsIs, OK, "", true, PS, K, K, K},
      {"error after SQLExecute", PS, E23, 0, ERR, ERR, "", true, P, K, K, 0},
      {"error after SQLExecDirect", PR, D24, 0, ERR, ERR, "", true, A, K, K, 0},
      {"error after SQLSetPos", PR, S38, 0, ERR, ERR, "", true, XF, K, K, 0},
      {"still executing", PR, E23, 0, STILL, STILL, "", true, K, K, M29, K},
      {"still executing again", PR, E23, M29, STILL, STILL, "", true, K, K, M29, K},
      {"completes", PR, E23, M29, kAsIs, OK, "", true, PS, K, 0, K},
      {"completes with an error", PR, D24, M29, ERR, ERR, "", true, A, K, 0, 0},
      {"completes outside its set", PR, E23, M29, NODATA, NODATA, "", true, K, K, 0, K},
  };
  RunTable("SQLPutData", rows, [](SQLHSTMT h) { return SQLPutData(h, (SQLPOINTER) "v", 1); });
}

// SQLNumParams and SQLDescribeParam share their rules, each with its own
// marker.
TEST_F(DataExecStateTest, DescriptionTables) {
  struct Fn {
    const char *name;
    int own, other;
    std::function<SQLRETURN(SQLHSTMT)> call;
  };
  const Fn fns[] = {
      {"SQLNumParams", M27, M26,
       [](SQLHSTMT h) {
         SQLSMALLINT n = 0;
         return SQLNumParams(h, &n);
       }},
      {"SQLDescribeParam", M26, M27,
       [](SQLHSTMT h) {
         SQLSMALLINT type = 0;
         return SQLDescribeParam(h, 1, &type, nullptr, nullptr, nullptr);
       }},
  };
  for (const Fn &f : fns) {
    SCOPED_TRACE(f.name);
    std::vector<Case> rows = {
        {"allocated", A, 0, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
        {"need data", ND, E23, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
        {"put started", PS, E23, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
        {"prepared", P, 0, 0, kAsIs, OK, "", true, K, K, K, K},
        {"cursor open", CO, 0, 0, kAsIs, OK, "", true, K, K, K, K},
        {"driver fails", P, 0, 0, ERR, ERR, "", true, K, K, K, K},
        {"still executing", P, 0, 0, STILL, STILL, "", true, K, K, f.own, K},
        {"completes", P, 0, f.own, kAsIs, OK, "", true, K, K, 0, K},
        {"completes with an error", P, 0, f.own, ERR, ERR, "", true, K, K, 0, K},
        {"still executing again", P, 0, f.own, STILL, STILL, "", true, K, K, f.own, K},
        {"other marker", P, 0, f.other, kAsIs, ERR, "S1010", false, K, K, K, K},
    };
    RunTable(f.name, rows, f.call);
  }
}

// An SQLSetPos sequence asks for the value of a bound column; a column
// bound SQL_C_WCHAR on a narrow driver is read by the driver as
// SQL_C_CHAR, so its wide pieces are narrowed.  The driver here asks for
// its second deferred parameter, whose buffer is also that column's.
TEST_F(DataExecStateTest, SetPosWideColumnPiecesNarrowed) {
  struct Locale {
    std::string old = setlocale(LC_ALL, nullptr);
    ~Locale() { setlocale(LC_ALL, old.c_str()); }
  } locale_guard;
  ASSERT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8"));
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld world("DS");
  SQLHSTMT h = world.Stmt();
  char first[8];
  SQLWCHAR column[16] = {0};
  SQLLEN ind1 = SQL_DATA_AT_EXEC, ind2 = SQL_DATA_AT_EXEC, col_ind = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, first, 8, &ind1));
  ASSERT_EQ(SQL_SUCCESS,
            SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 15, 0, column, sizeof column, &ind2));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, column, sizeof column, &col_ind));
  ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"update ?, ?", SQL_NTS));
  ASSERT_EQ(SQL_NEED_DATA, SQLExecute(h));
  SQLPOINTER token = nullptr;
  ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
  ASSERT_EQ(SQL_SUCCESS, SQLPutData(h, (SQLPOINTER) "a", 1));
  dm_hstmt_t *s = Rec(h);
  s->need_on = S38;
  ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
  EXPECT_EQ((SQLPOINTER)column, token);
  std::vector<SQLWCHAR> wide = vuri_test::WideZ("h\xC3\xA9llo");
  ASSERT_EQ(SQL_SUCCESS, SQLPutData(h, wide.data(), 5 * sizeof(SQLWCHAR)));
  vuri_test::DriverCall put = drv.Last("SQLPutData");
  EXPECT_EQ(6, put.Num("StrLen_or_Ind"));
  EXPECT_EQ("h\xC3\xA9llo", put.Text("Data"));
  ASSERT_EQ(SQL_SUCCESS, SQLParamData(h, &token));
  EXPECT_EQ(XF, s->state);
  EXPECT_EQ(CXF, s->cursor_state);
  EXPECT_EQ(0, s->need_on);
  s->state = STMT_ALLOCATED;
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
}

}  // namespace
