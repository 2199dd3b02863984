// unit_fetch_state.cpp - the state machine of result description, fetching
// and getting data, as tables: for each function, start state x prepared
// flag x cursor state x pending marker x driver return code -> return
// code, SQLSTATE of the driver manager's record, whether the driver was
// reached, and the state, cursor state, marker and need-data function
// afterwards.  Calls go through the public entries to a test driver whose
// own statement is made ready first (executed, and fetched where a
// current row is needed); the start state is then written into the
// record.
#include <functional>
#include <memory>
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

// Must stay different from the codes a row scripts. RunTable compares the script field with it and
// calls ScriptRc just when they differ.
const SQLRETURN kAsIs = -99;  // no script: the driver does its own work
// Resolved by the want lambda in RunTable against the starting value, so it must not equal a real
// state, cursor state, marker or function number. It is not the same as 0: in the marker column 0
// says the marker was cleared.
const int kKeep = -1;         // expected field: as it started

// The order of the underlying values matters here: RunTable tests state >= ND to decide whether a
// need-data function is recorded, which takes need data, put required and put started as the
// states from ND upward. A state numbered above ND later would get one too.
enum {
  A = STMT_ALLOCATED, P = STMT_PREPARED, XI = STMT_EXECUTED_INFO, X = STMT_EXECUTED,
  CO = STMT_CURSOR_OPEN, F = STMT_FETCHED, XF = STMT_XFETCHED, ND = STMT_NEED_DATA,
  PR = STMT_PUT_REQUIRED, PS = STMT_PUT_STARTED
};
enum { CN = CURSOR_NONE, CNM = CURSOR_NAMED, COP = CURSOR_OPENED, CF = CURSOR_FETCHED, CXF = CURSOR_XFETCHED };
const int K = kKeep;
// NEED and NODATA do double duty. Where a function can return them they drive a transition, and
// elsewhere they stand in for a code outside the function's set, which must still clear a pending
// marker.
const SQLRETURN OK = SQL_SUCCESS, INFO = SQL_SUCCESS_WITH_INFO, ERR = SQL_ERROR, STILL = SQL_STILL_EXECUTING,
                NEED = SQL_NEED_DATA, NODATA = SQL_NO_DATA;
// Values for the pending marker, asyn_on, where 0 means that no call is pending. A table uses its
// function's own value to test completion and another function's value to test refusal.
const int M24 = DM_FN_SQLExecDirect, M31 = DM_FN_SQLNumResultCols, M32 = DM_FN_SQLDescribeCol,
          M33 = DM_FN_SQLColAttributes, M35 = DM_FN_SQLFetch, M36 = DM_FN_SQLExtendedFetch,
          M37 = DM_FN_SQLGetData, M38 = DM_FN_SQLSetPos, M39 = DM_FN_SQLMoreResults,
          M64 = DM_FN_SQLFetchScroll;

// One row: the record as it starts, the driver's scripted code, and what
// the call must leave.
struct Case {
  // Goes into the failure trace together with the variant, so that a failed check names its row.
  const char *what;
  // Written straight into the record, so a row may combine values that a real sequence of calls
  // would not produce. There is no expected field for prepared, because RunTable requires it to
  // come out unchanged in each row.
  int state, prepared, cursor, marker;
  SQLRETURN script;
  SQLRETURN rc;
  // A non-empty value is compared with the first record on the statement. With "" RunTable does
  // not check the records.
  const char *sqlstate;  // "" when the driver manager posts nothing
  // Compared with whether the call log has at least one entry for the table's driver_fn, not with
  // how many there are.
  bool reached;          // the driver function was called
  // K expects the starting value. For to_need that is the value RunTable derives from the start
  // state, not something the row states itself.
  int to_state, to_cursor, to_marker, to_need;
};

// How a statement is readied at the driver before the start state is
// written: executed (a result with two rows, then a second result), and
// for the functions that need a current row, fetched once.
enum class Ready { kExecuted, kFetched };

// Relies on the statement handle being the address of the driver manager's own record. This is
// what lets the tests read and overwrite fields behind the public entries.
dm_hstmt_t *Rec(SQLHSTMT h) { return static_cast<dm_hstmt_t *>(h); }

// Fixture for the tables. A test supplies rows, a driver variant and a lambda making one public
// call; RunTable readies a statement, forges its record, makes the call and compares what is left.
class FetchStateTest : public vuri_test::DriverFixture {
 protected:
  // Serves both as the key of the prepared result and as the executed text. The two uses must
  // match for the driver to find the result.
  static constexpr const char *kQuery = "select a";

  // Runs every row on a fresh statement of a connection to the variant
  // (ODBC 3 application).  driver_fn is the driver entry whose calls tell
  // whether the driver was reached and which is scripted.
  void RunTable(const char *variant, const char *driver_fn, Ready ready, const std::vector<Case> &rows,
                const std::function<SQLRETURN(SQLHSTMT)> &call) {
    // Naming the source after the variant keeps two tables in one test apart: FetchScrollTable
    // gets DS_narrow3 and then DS_narrow2.
    std::string dsn = std::string("DS_") + variant;
    AddDataSource(dsn, variant);
    TestDriver &drv = Driver(variant);
    StmtWorld world(dsn);
    // A failed ASSERT returns from RunTable, not from the test that called it, so a test with two
    // tables still goes on to the second.
    ASSERT_TRUE(world.connected());
    for (const Case &c : rows) {
      SCOPED_TRACE(std::string(variant) + ": " + c.what);
      // Comes before SetResult and ScriptRc, so that each row sets up its own result and script
      // and does not depend on the row before it.
      drv.Reset();
      // Two rows leave one to fetch even after the readying fetch has taken the first. The part
      // after "next" has a column, which the SQLMoreResults row expecting an open cursor depends
      // on.
      drv.SetResult(kQuery, "col a INTEGER\ncol b VARCHAR 10\nrow 1 | x\nrow 2 | y\nnext\ncol c INTEGER\nrow 3\n");
      SQLHSTMT h = world.Stmt();
      // Readying must happen while the record still holds its true state. After the fields below
      // are overwritten, the driver manager could refuse these calls.
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
      if (ready == Ready::kFetched) {
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
      }
      dm_hstmt_t *s = Rec(h);
      s->state = c.state;
      s->prepared = c.prepared;
      s->cursor_state = c.cursor;
      // Only the record says that a call is pending; the driver has none. A row with a marker and
      // kAsIs therefore finishes at once and tests completion.
      s->asyn_on = c.marker;
      // The need-data states need a function that asked for the data, and SQLExecute plays that
      // part. A row starting in ND begins with DM_FN_SQLExecute, one starting in F with 0.
      s->need_on = c.state >= ND ? DM_FN_SQLExecute : 0;
      // Saved because the call may change the field. It is the value that K in to_need stands for.
      int need_before = s->need_on;
      // Drops the calls made while readying the statement, which would otherwise count as the
      // driver having been reached.
      drv.ClearLog();
      // Scripted last, so that the readying calls above run with the driver's own behaviour and
      // the code is there for the call under test.
      if (c.script != kAsIs) drv.ScriptRc(driver_fn, c.script);

      SQLRETURN rc = call(h);

      EXPECT_EQ(c.rc, rc);
      // Read straight after the call, since a further ODBC call on the same handle may replace its
      // diagnostic records.
      std::vector<std::string> states = DiagStates(SQL_HANDLE_STMT, h);
      if (*c.sqlstate != 0) {
        // Guards the index below: without a record, states[0] would read past an empty vector.
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(c.sqlstate, states[0]);
      }
      EXPECT_EQ(c.reached, drv.Count(driver_fn) > 0);
      // For a start marker of M35, K gives M35 (still pending) and 0 gives 0 (completed).
      auto want = [](int w, int start) { return w == kKeep ? start : w; };
      EXPECT_EQ(want(c.to_state, c.state), s->state);
      EXPECT_EQ(want(c.to_cursor, c.cursor), s->cursor_state);
      EXPECT_EQ(c.prepared, s->prepared);
      EXPECT_EQ(want(c.to_marker, c.marker), s->asyn_on);
      EXPECT_EQ(want(c.to_need, need_before), s->need_on);
      // Undoes the forged state before the handle is freed. ODBC refuses to free a statement with
      // an asynchronous call pending or data still needed, and a row may end in either condition.
      s->state = STMT_ALLOCATED;
      s->asyn_on = 0;
      s->need_on = 0;
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
    }
  }
};

// ---------------------------------------------------------------------
// Result description.

TEST_F(FetchStateTest, NumResultColsTable) {
  // A pending M31 is cleared by a final code, even NODATA, which this function does not normally
  // return, and kept by STILL. State and cursor state do not move in any row.
  std::vector<Case> rows = {
      {"allocated", A, 0, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"need data", ND, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"put started", PS, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"prepared", P, 1, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"cursor open", CO, 1, COP, 0, kAsIs, OK, "", true, K, K, K, K},
      {"driver fails", CO, 1, COP, 0, ERR, ERR, "", true, K, K, K, K},
      {"still executing", CO, 1, COP, 0, STILL, STILL, "", true, K, K, M31, K},
      {"completes", CO, 1, COP, M31, kAsIs, OK, "", true, K, K, 0, K},
      {"still pending", CO, 1, COP, M31, STILL, STILL, "", true, K, K, M31, K},
      {"completes outside its set", CO, 1, COP, M31, NODATA, NODATA, "", true, K, K, 0, K},
      {"other marker", CO, 1, COP, M24, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  RunTable("narrow3", "SQLNumResultCols", Ready::kExecuted, rows, [](SQLHSTMT h) {
    SQLSMALLINT n = -1;
    return SQLNumResultCols(h, &n);
  });
}

TEST_F(FetchStateTest, RowCountTable) {
  // Row count has no marker of its own, so a pending marker leads to refusal and there are no
  // completion rows. It also needs an executed statement: P is refused although the statement is
  // prepared.
  std::vector<Case> rows = {
      {"allocated", A, 0, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"prepared", P, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"put required", PR, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"executed", X, 1, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"fetched", F, 1, CF, 0, kAsIs, OK, "", true, K, K, K, K},
      {"any marker", CO, 1, COP, M35, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  RunTable("narrow3", "SQLRowCount", Ready::kExecuted, rows, [](SQLHSTMT h) {
    SQLLEN n = 0;
    return SQLRowCount(h, &n);
  });
}

TEST_F(FetchStateTest, DescribeColTable) {
  // The state does not refuse the call but does decide whether STILL is recorded: from P or F the
  // marker goes from 0 to M32, from X it stays 0. Completion clears the marker after success,
  // error or an unexpected code alike.
  std::vector<Case> rows = {
      {"allocated: no state is refused", A, 0, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"need data: no state is refused", ND, 1, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"still executing, prepared", P, 1, CN, 0, STILL, STILL, "", true, K, K, M32, K},
      {"still executing, fetched", F, 1, CF, 0, STILL, STILL, "", true, K, K, M32, K},
      {"still executing, executed: no marker", X, 1, CN, 0, STILL, STILL, "", true, K, K, 0, K},
      {"completes", CO, 1, COP, M32, kAsIs, OK, "", true, K, K, 0, K},
      {"completes with error", CO, 1, COP, M32, ERR, ERR, "", true, K, K, 0, K},
      {"completes outside its set", CO, 1, COP, M32, NEED, NEED, "", true, K, K, 0, K},
      // Another function's call is pending: its slots are not ours to free.
      {"other marker", CO, 1, COP, M24, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  RunTable("narrow3", "SQLDescribeCol", Ready::kExecuted, rows, [](SQLHSTMT h) {
    SQLCHAR name[32];
    SQLSMALLINT len, type, digits, nullable;
    SQLULEN size;
    return SQLDescribeCol(h, 1, name, sizeof name, &len, &type, &size, &digits, &nullable);
  });
}

TEST_F(FetchStateTest, ColAttributesTable) {
  // The ODBC 3 application on an ODBC 3 driver reaches its SQLColAttribute.
  std::vector<Case> rows = {
      {"allocated", A, 0, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"need data", ND, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"prepared", P, 1, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"still executing, cursor open", CO, 1, COP, 0, STILL, STILL, "", true, K, K, M33, K},
      {"still executing, executed: no marker", X, 1, CN, 0, STILL, STILL, "", true, K, K, 0, K},
      {"completes", CO, 1, COP, M33, kAsIs, OK, "", true, K, K, 0, K},
      {"completes outside its set", CO, 1, COP, M33, NODATA, NODATA, "", true, K, K, 0, K},
      {"other marker", CO, 1, COP, M31, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  // The name given is the driver entry that gets called, not the public one the lambda uses.
  // Script and call count both hang on it, so naming SQLColAttributes here would break the rows
  // that reach the driver.
  RunTable("narrow3", "SQLColAttribute", Ready::kExecuted, rows, [](SQLHSTMT h) {
    SQLLEN v = 0;
    return SQLColAttributes(h, 1, SQL_COLUMN_TYPE, nullptr, 0, nullptr, &v);
  });
}

TEST_F(FetchStateTest, ColAttributeLooksAtNoState) {
  // Unlike SQLColAttributes, this entry passes through in A and PS and under a foreign marker: M35
  // is still there afterwards, and STILL leaves the marker at 0. Merging the two entries' checks
  // would break one of the two tables.
  std::vector<Case> rows = {
      {"allocated", A, 0, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"put started", PS, 1, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"a marker pending", CO, 1, COP, M35, kAsIs, OK, "", true, K, K, K, K},
      {"still executing sets nothing", CO, 1, COP, 0, STILL, STILL, "", true, K, K, 0, K},
  };
  RunTable("narrow3", "SQLColAttribute", Ready::kExecuted, rows, [](SQLHSTMT h) {
    SQLLEN v = 0;
    return SQLColAttribute(h, 1, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &v);
  });
}

TEST_F(FetchStateTest, BindColTable) {
  // ND is accepted while PR and PS are refused, so the three states cannot be folded into one
  // check here.
  std::vector<Case> rows = {
      {"allocated", A, 0, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"need data", ND, 1, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"put required", PR, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"put started", PS, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"any marker", CO, 1, COP, M35, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  RunTable("narrow3", "SQLBindCol", Ready::kExecuted, rows, [](SQLHSTMT h) {
    // Static because a binding outlives the call: the driver may keep the address until the column
    // is unbound, and a local would be gone when the lambda returns.
    static SQLINTEGER v;
    return SQLBindCol(h, 1, SQL_C_SLONG, &v, 0, nullptr);
  });
}

TEST_F(FetchStateTest, GetCursorNameTable) {
  // S1015 depends on state and cursor state together: A with CN has no name to give, A with CNM
  // does, and CO passes even with CN. The ND row carries a name, so that its refusal can only come
  // from the state.
  std::vector<Case> rows = {
      {"allocated, no name", A, 0, CN, 0, kAsIs, ERR, "S1015", false, K, K, K, K},
      {"prepared, no name", P, 1, CN, 0, kAsIs, ERR, "S1015", false, K, K, K, K},
      {"allocated, named", A, 0, CNM, 0, kAsIs, OK, "", true, K, K, K, K},
      {"cursor open", CO, 1, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"need data", ND, 1, CNM, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"any marker", CO, 1, COP, M35, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  RunTable("narrow3", "SQLGetCursorName", Ready::kExecuted, rows, [](SQLHSTMT h) {
    SQLCHAR name[32];
    SQLSMALLINT len;
    return SQLGetCursorName(h, name, sizeof name, &len);
  });
}

// ---------------------------------------------------------------------
// Fetching.

TEST_F(FetchStateTest, FetchTable) {
  // Success moves CO to F and CF, while X stays as it is because there is no cursor. At the end of
  // the rows the cursor state drops to CN and prepared picks the state: F with prepared 1 stays F,
  // with 0 it falls back to A. A completing call does both jobs: F, CF, M35 with NODATA leaves F,
  // CN and marker 0.
  std::vector<Case> rows = {
      {"allocated", A, 0, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"prepared", P, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"after SQLFetchScroll", XF, 1, CXF, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"need data", ND, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"put started", PS, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"cursor open", CO, 1, COP, 0, kAsIs, OK, "", true, F, CF, K, K},
      {"fetched", F, 1, CF, 0, kAsIs, OK, "", true, F, CF, K, K},
      {"warning", CO, 1, COP, 0, INFO, INFO, "", true, F, CF, K, K},
      {"executed without columns: no change", X, 1, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"executed with info: cursor-open decision", XI, 1, CN, 0, kAsIs, OK, "", true, F, CF, K, K},
      {"end, prepared", F, 1, CF, 0, NODATA, NODATA, "", true, F, CN, K, K},
      {"end, not prepared", F, 0, CF, 0, NODATA, NODATA, "", true, A, CN, K, K},
      {"end in executed: no change", X, 1, COP, 0, NODATA, NODATA, "", true, K, K, K, K},
      {"driver fails", CO, 1, COP, 0, ERR, ERR, "", true, K, K, K, K},
      {"still executing", CO, 1, COP, 0, STILL, STILL, "", true, K, K, M35, K},
      {"still executing, executed: no marker", X, 1, CN, 0, STILL, STILL, "", true, K, K, 0, K},
      {"completes", CO, 1, COP, M35, kAsIs, OK, "", true, F, CF, 0, K},
      {"completes with error", CO, 1, COP, M35, ERR, ERR, "", true, K, K, 0, K},
      {"completes at the end", F, 1, CF, M35, NODATA, NODATA, "", true, F, CN, 0, K},
      {"still pending", CO, 1, COP, M35, STILL, STILL, "", true, K, K, M35, K},
      {"completes outside its set", CO, 1, COP, M35, NEED, NEED, "", true, K, K, 0, K},
      {"other marker", CO, 1, COP, M64, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  RunTable("narrow3", "SQLFetch", Ready::kExecuted, rows, [](SQLHSTMT h) { return SQLFetch(h); });
}

// SQLExtendedFetch and SQLFetchScroll share their refusals and
// transitions; each completes only its own marker.  Both make the
// cursor-open decision in STMT_EXECUTED_INFO.
std::vector<Case> XFetchRows(int own, int other) {
  // The value own is what STILL records and what completion clears; other must be refused, and the
  // callers pass the two swapped. In contrast to SQLFetch, reaching the end changes nothing: XF,
  // CXF with prepared 0 stays XF, CXF instead of falling back to A and CN.
  return {
      {"allocated", A, 0, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"prepared", P, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"after SQLFetch", F, 1, CF, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"put required", PR, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"cursor open", CO, 1, COP, 0, kAsIs, OK, "", true, XF, CXF, K, K},
      {"again", XF, 1, CXF, 0, kAsIs, OK, "", true, XF, CXF, K, K},
      {"end stays xfetched", XF, 0, CXF, 0, NODATA, NODATA, "", true, XF, CXF, K, K},
      {"executed with info: cursor-open decision", XI, 1, CN, 0, kAsIs, OK, "", true, XF, CXF, K, K},
      {"executed without columns: no change", X, 1, CN, 0, kAsIs, OK, "", true, K, K, K, K},
      {"driver fails", CO, 1, COP, 0, ERR, ERR, "", true, K, K, K, K},
      {"still executing", CO, 1, COP, 0, STILL, STILL, "", true, K, K, own, K},
      {"still executing, executed: no marker", X, 1, CN, 0, STILL, STILL, "", true, K, K, 0, K},
      {"completes", CO, 1, COP, own, kAsIs, OK, "", true, XF, CXF, 0, K},
      {"completes at the end", XF, 1, CXF, own, NODATA, NODATA, "", true, XF, CXF, 0, K},
      {"completes outside its set", CO, 1, COP, own, NEED, NEED, "", true, K, K, 0, K},
      {"other marker", CO, 1, COP, other, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"SQLFetch's marker", CO, 1, COP, M35, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
}

TEST_F(FetchStateTest, ExtendedFetchTable) {
  RunTable("narrow3x", "SQLExtendedFetch", Ready::kExecuted, XFetchRows(M36, M64), [](SQLHSTMT h) {
    SQLULEN n;
    // One element is enough, as the rowset size is left at its default of 1.
    SQLUSMALLINT status[1];
    return SQLExtendedFetch(h, SQL_FETCH_NEXT, 0, &n, status);
  });
}

TEST_F(FetchStateTest, FetchScrollTable) {
  // Shared by both runs so that the application's call is identical; only the variant and the
  // driver entry expected to be reached differ.
  auto call = [](SQLHSTMT h) { return SQLFetchScroll(h, SQL_FETCH_NEXT, 0); };
  RunTable("narrow3", "SQLFetchScroll", Ready::kExecuted, XFetchRows(M64, M36), call);
  // On an ODBC 2 driver through SQLExtendedFetch: the marker is still 64.
  RunTable("narrow2", "SQLExtendedFetch", Ready::kExecuted, XFetchRows(M64, M36), call);
}

TEST_F(FetchStateTest, SetPosTable) {
  // Refusal has two grades: S1010 where nothing was executed or put data is outstanding, 24000
  // where the statement was executed but has no current row. NEED moves the state to ND and
  // records M38 as the function that needs data. When the call was pending, the marker is cleared
  // in the same step: XF with M38 becomes ND, marker 0, need-data function M38.
  std::vector<Case> rows = {
      {"allocated", A, 0, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"prepared", P, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"put started", PS, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"executed with info", XI, 1, CN, 0, kAsIs, ERR, "24000", false, K, K, K, K},
      {"executed", X, 1, CN, 0, kAsIs, ERR, "24000", false, K, K, K, K},
      {"nothing fetched yet", CO, 1, COP, 0, kAsIs, ERR, "24000", false, K, K, K, K},
      {"fetched", F, 1, CF, 0, kAsIs, OK, "", true, K, K, K, K},
      {"xfetched", XF, 1, CXF, 0, kAsIs, OK, "", true, K, K, K, K},
      {"data at execution", XF, 1, CXF, 0, NEED, NEED, "", true, ND, K, K, M38},
      {"driver fails", F, 1, CF, 0, ERR, ERR, "", true, K, K, K, K},
      {"still executing", F, 1, CF, 0, STILL, STILL, "", true, K, K, M38, K},
      {"completes", XF, 1, CXF, M38, kAsIs, OK, "", true, K, K, 0, K},
      {"completes needing data", XF, 1, CXF, M38, NEED, NEED, "", true, ND, K, 0, M38},
      {"completes outside its set", XF, 1, CXF, M38, NODATA, NODATA, "", true, K, K, 0, K},
      {"other marker", XF, 1, CXF, M37, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  // The driver needs a real current row to position on, hence kFetched. Rows that expect a refusal
  // get the fetch too, but their call stops before the driver.
  RunTable("narrow3", "SQLSetPos", Ready::kFetched, rows,
           [](SQLHSTMT h) { return SQLSetPos(h, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE); });
}

TEST_F(FetchStateTest, MoreResultsTable) {
  // At the end the state returns to P or A by prepared, but the cursor state is left alone: F, CF
  // becomes P, CF. XI is the exception, since its cursor-open decision comes first: XI, CN becomes
  // P, COP. STILL is recorded from X here, which SQLFetch does not do, but not from P.
  std::vector<Case> rows = {
      {"need data", ND, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"next result, fetched", F, 1, CF, 0, kAsIs, OK, "", true, K, K, K, K},
      {"next result, xfetched", XF, 1, CXF, 0, kAsIs, OK, "", true, K, K, K, K},
      {"end, prepared", F, 1, CF, 0, NODATA, NODATA, "", true, P, K, K, K},
      {"end, not prepared", XF, 0, CXF, 0, NODATA, NODATA, "", true, A, K, K, K},
      {"end, cursor open", CO, 1, COP, 0, NODATA, NODATA, "", true, P, K, K, K},
      {"end, executed, prepared", X, 1, CN, 0, NODATA, NODATA, "", true, P, K, K, K},
      {"end, executed, not prepared", X, 0, CN, 0, NODATA, NODATA, "", true, A, K, K, K},
      // The next result has columns: it gets the cursor-open decision.
      {"next result after one without columns", X, 1, CN, 0, kAsIs, OK, "", true, CO, COP, K, K},
      {"executed with info, end", XI, 1, CN, 0, NODATA, NODATA, "", true, P, COP, K, K},
      {"driver fails", F, 1, CF, 0, ERR, ERR, "", true, K, K, K, K},
      {"nothing executed", A, 0, CN, 0, NODATA, NODATA, "", true, K, K, K, K},
      {"still executing", XF, 1, CXF, 0, STILL, STILL, "", true, K, K, M39, K},
      {"still executing, executed", X, 1, CN, 0, STILL, STILL, "", true, K, K, M39, K},
      {"still executing, prepared: no marker", P, 1, CN, 0, STILL, STILL, "", true, K, K, 0, K},
      {"completes at the end", F, 1, CF, M39, NODATA, NODATA, "", true, P, K, 0, K},
      {"completes outside its set", F, 1, CF, M39, NEED, NEED, "", true, K, K, 0, K},
      {"other marker", F, 1, CF, M35, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  // Each row has a fresh statement positioned in its first result, so an unscripted call finds the
  // second result and succeeds.
  RunTable("narrow3", "SQLMoreResults", Ready::kFetched, rows, [](SQLHSTMT h) { return SQLMoreResults(h); });
}

TEST_F(FetchStateTest, CloseCursorTable) {
  // Closing returns to P or A by prepared and always drops the cursor to CN, but only once the
  // driver has succeeded; on ERR the cursor stays as it was. There is no marker of its own, so a
  // pending one is refused.
  std::vector<Case> rows = {
      {"fetched, prepared", F, 1, CF, 0, kAsIs, OK, "", true, P, CN, K, K},
      {"xfetched, not prepared", XF, 0, CXF, 0, kAsIs, OK, "", true, A, CN, K, K},
      {"executed with info", XI, 1, COP, 0, kAsIs, OK, "", true, P, CN, K, K},
      {"driver fails", F, 1, CF, 0, ERR, ERR, "", true, K, K, K, K},
      {"need data", ND, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"any marker", CO, 1, COP, M36, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  RunTable("narrow3", "SQLCloseCursor", Ready::kExecuted, rows, [](SQLHSTMT h) { return SQLCloseCursor(h); });
}

// ---------------------------------------------------------------------
// Getting data.

TEST_F(FetchStateTest, GetDataTable) {
  // Only the marker can change here. NODATA is an ordinary answer meaning that the column is used
  // up, so unlike in SQLFetch it moves neither state nor cursor. F and XF are the states that get
  // through; the executed states without a current row give 24000, and A, P and ND give S1010.
  std::vector<Case> rows = {
      {"allocated", A, 0, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"prepared", P, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"need data", ND, 1, CN, 0, kAsIs, ERR, "S1010", false, K, K, K, K},
      {"executed with info", XI, 1, CN, 0, kAsIs, ERR, "24000", false, K, K, K, K},
      {"executed", X, 1, CN, 0, kAsIs, ERR, "24000", false, K, K, K, K},
      {"nothing fetched yet", CO, 1, COP, 0, kAsIs, ERR, "24000", false, K, K, K, K},
      {"fetched", F, 1, CF, 0, kAsIs, OK, "", true, K, K, K, K},
      {"xfetched", XF, 1, CXF, 0, kAsIs, OK, "", true, K, K, K, K},
      {"no more data", F, 1, CF, 0, NODATA, NODATA, "", true, K, K, K, K},
      {"still executing", F, 1, CF, 0, STILL, STILL, "", true, K, K, M37, K},
      {"completes", F, 1, CF, M37, kAsIs, OK, "", true, K, K, 0, K},
      {"completes with no more data", F, 1, CF, M37, NODATA, NODATA, "", true, K, K, 0, K},
      {"completes outside its set", F, 1, CF, M37, NEED, NEED, "", true, K, K, 0, K},
      {"other marker", F, 1, CF, M35, kAsIs, ERR, "S1010", false, K, K, K, K},
  };
  // Reads column 1, the INTEGER column of the row fetched while readying. The buffers are not
  // checked, as the table looks only at codes and the record.
  RunTable("narrow3", "SQLGetData", Ready::kFetched, rows, [](SQLHSTMT h) {
    SQLINTEGER v;
    SQLLEN ind;
    return SQLGetData(h, 1, SQL_C_SLONG, &v, 0, &ind);
  });
}

}  // namespace
