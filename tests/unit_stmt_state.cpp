// unit_stmt_state.cpp - the statement state machine, as tables: for each
// function, start state x prepared flag x asynchronous marker x driver
// return code -> return code, SQLSTATE, whether the driver was called, and
// the state, cursor state, prepared flag, marker and need-data function
// afterwards.  Calls go through the public entries to the narrow ODBC 3
// test driver; the start state is written into the statement record.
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

// RunTable compares a row's script with this value and calls ScriptRc for anything else. It must
// therefore stay different from every return code a row may want to script.
const SQLRETURN kNoScript = -99;  // the driver does its own work
// RunTable resolves this against the same row's start value, so -1 cannot also be written as a
// literal expected state, cursor, prepared flag, marker or need.
const int kSame = -1;             // expected field: as at the start

// Rows fill this by position: state, prepared, cursor, marker, need. Want puts cursor before
// prepared, so the two brace lists of a row do not line up column by column.
struct Start {
  int state;
  int prepared;
  int cursor;
  int marker;
  // Function number the statement is collecting data for, 0 when there is none. CancelTable shows
  // that it decides which state a cancel goes back to.
  int need;
};

struct Want {
  SQLRETURN rc;
  // Compared with the first diagnostic record alone. An empty string skips the look at the
  // records, so a scripted driver error can leave its own record without failing the row.
  const char *sqlstate;  // "" for none posted by the driver manager
  // Taken from the driver's log after it was cleared, so calls made by the prep step do not count.
  bool driver_called;
  int state;
  int cursor;
  int prepared;
  int marker;
  int need;
};

struct Row {
  const char *what;
  Start start;
  SQLRETURN script;
  Want want;
};

// The handle an application holds is the address of the driver manager's record, which is what
// lets the tables write a start state and read the outcome directly.
dm_hstmt_t *Rec(SQLHSTMT h) { return static_cast<dm_hstmt_t *>(h); }

class StmtStateTest : public vuri_test::DriverFixture {
 protected:
  // The data source has to exist before StmtWorld is built on its name. The two results differ in
  // one point that the tables rely on: "select 1" has a column and so opens a cursor, while
  // "update t" has just a row count.
  void SetUp() override {
    DriverFixture::SetUp();
    AddDataSource("DS", "narrow3");
    drv_ = &Driver("narrow3");
    drv_->SetResult("select 1", "col a INTEGER\nrow 1\n");
    drv_->SetResult("update t", "rowcount 1\n");
    world_.reset(new StmtWorld("DS"));
  }
  // The handles in world_ go first, while the data source and driver behind them are still set up
  // by the base fixture.
  void TearDown() override {
    world_.reset();
    DriverFixture::TearDown();
  }

  // Runs every row on a fresh statement: prep (the driver's own setup),
  // the start state written into the record, the script, the call.
  void RunTable(const std::vector<Row> &rows, const char *driver_fn,
                const std::function<void(SQLHSTMT)> &prep,
                const std::function<SQLRETURN(SQLHSTMT)> &call) {
    // EXPECT failures let the loop go on to the next row, but a failing ASSERT returns from
    // RunTable and leaves the remaining rows unrun. SCOPED_TRACE puts the row's name into each
    // failure message.
    for (const Row &r : rows) {
      SCOPED_TRACE(r.what);
      SQLHSTMT h = world_->Stmt();
      ASSERT_TRUE(h != SQL_NULL_HSTMT);
      // Prep goes through the public entries and moves the state machine itself, so it must run
      // before the start fields are written. The other way round it would overwrite them.
      if (prep) prep(h);
      dm_hstmt_t *s = Rec(h);
      s->state = r.start.state;
      s->prepared = r.start.prepared;
      s->cursor_state = r.start.cursor;
      s->asyn_on = r.start.marker;
      s->need_on = r.start.need;
      // Drops the calls made by allocation and prep, so that the count below sees nothing but what
      // the tested call caused.
      drv_->ClearLog();
      if (r.script != kNoScript) drv_->ScriptRc(driver_fn, r.script);

      SQLRETURN rc = call(h);

      EXPECT_EQ(r.want.rc, rc);
      std::vector<std::string> states = DiagStates(SQL_HANDLE_STMT, h);
      // Tests the first character, so "" means no expectation. Otherwise there must be at least
      // one record, and the emptiness check keeps states[0] valid.
      if (*r.want.sqlstate != 0) {
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(r.want.sqlstate, states[0]);
      }
      EXPECT_EQ(r.want.driver_called, drv_->Count(driver_fn) > 0);
      // Example: "still executing" in PrepareTable starts with need 0 and expects S, which becomes
      // 0; its marker is given as M16 and is compared as it stands.
      auto want = [](int w, int start) { return w == kSame ? start : w; };
      EXPECT_EQ(want(r.want.state, r.start.state), s->state);
      EXPECT_EQ(want(r.want.cursor, r.start.cursor), s->cursor_state);
      EXPECT_EQ(want(r.want.prepared, r.start.prepared), s->prepared);
      EXPECT_EQ(want(r.want.marker, r.start.marker), s->asyn_on);
      EXPECT_EQ(want(r.want.need, r.start.need), s->need_on);
      // Leave the record in a state its free accepts.
      s->state = STMT_ALLOCATED;
      // Rows that end with a pending asynchronous call would otherwise reach SQLFreeHandle with
      // the marker still set.
      s->asyn_on = 0;
      // Removes a return code the row may have left unused. The two results of SetUp are then
      // given again, so that every row starts with the same driver scripts.
      drv_->Reset();
      drv_->SetResult("select 1", "col a INTEGER\nrow 1\n");
      drv_->SetResult("update t", "rowcount 1\n");
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
    }
  }

  // The lambda keeps the pointer, not a copy of the text, so pass a string literal or something
  // else that outlives RunTable. A failed ASSERT in it leaves the lambda alone, and RunTable
  // carries on with the row.
  static std::function<void(SQLHSTMT)> Prepared(const char *sql) {
    return [sql](SQLHSTMT h) { ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)sql, SQL_NTS)); };
  }

  // Borrowed from the fixture and not freed here.
  TestDriver *drv_ = nullptr;
  // Owns the environment the rows run in; RunTable takes a new statement from it for each row and
  // frees that statement at the end of the row.
  std::unique_ptr<StmtWorld> world_;
};

// Short names for the table columns.
enum {
  // The enumerations are unscoped, so these names convert to the int fields of Start and Want
  // without a cast.
  A = STMT_ALLOCATED, P = STMT_PREPARED, XI = STMT_EXECUTED_INFO, X = STMT_EXECUTED,
  CO = STMT_CURSOR_OPEN, F = STMT_FETCHED, XF = STMT_XFETCHED, ND = STMT_NEED_DATA,
  PR = STMT_PUT_REQUIRED, PS = STMT_PUT_STARTED
};
enum { CN = CURSOR_NONE, CNAMED = CURSOR_NAMED, COPEN = CURSOR_OPENED, CF = CURSOR_FETCHED };
const int S = kSame;
const SQLRETURN OK = SQL_SUCCESS, INFO = SQL_SUCCESS_WITH_INFO, ERR = SQL_ERROR,
                STILL = SQL_STILL_EXECUTING, NEED = SQL_NEED_DATA, NODATA = SQL_NO_DATA;
// The same function numbers serve as asynchronous marker and as need-data function. Some start
// columns write the need function as a plain 23 or 24 instead.
const int M16 = DM_FN_SQLPrepare, M23 = DM_FN_SQLExecute, M24 = DM_FN_SQLExecDirect,
          M38 = DM_FN_SQLSetPos;

// Success or a warning leads to P with the prepared flag set, and an error throws an earlier
// preparation away: X with 1 becomes A with 0. With a cursor open an error changes nothing. A
// pending call keeps its state and sets the marker; the next call with the same marker clears it
// unless the driver is still executing. Refused rows leave the record as it was.
TEST_F(StmtStateTest, PrepareTable) {
  std::vector<Row> rows = {
      {"good from allocated", {A, 0, CN, 0, 0}, OK, {OK, "", true, P, S, 1, S, S}},
      {"warning from executed", {X, 1, CN, 0, 0}, INFO, {INFO, "", true, P, S, 1, S, S}},
      {"error from executed", {X, 1, CN, 0, 0}, ERR, {ERR, "", true, A, S, 0, S, S}},
      {"error from prepared", {P, 1, CN, 0, 0}, ERR, {ERR, "", true, A, S, 0, S, S}},
      {"error from allocated", {A, 0, CN, 0, 0}, ERR, {ERR, "", true, A, S, 0, S, S}},
      {"error with a cursor open", {CO, 1, COPEN, 0, 0}, ERR, {ERR, "", true, CO, S, 1, S, S}},
      {"still executing", {A, 0, CN, 0, 0}, STILL, {STILL, "", true, A, S, 0, M16, S}},
      {"completes", {A, 0, CN, M16, 0}, OK, {OK, "", true, P, S, 1, 0, S}},
      {"still pending", {A, 0, CN, M16, 0}, STILL, {STILL, "", true, A, S, 0, M16, S}},
      {"completes outside its set", {A, 0, CN, M16, 0}, NODATA, {NODATA, "", true, A, S, 0, 0, S}},
      {"fetched", {F, 1, CF, 0, 0}, kNoScript, {ERR, "24000", false, S, S, S, S, S}},
      {"xfetched", {XF, 1, CF, 0, 0}, kNoScript, {ERR, "24000", false, S, S, S, S, S}},
      {"need data", {ND, 1, CN, 0, 23}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"put started", {PS, 1, CN, 0, 23}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"other marker", {P, 1, CN, M23, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
  };
  // No prep is needed, because the call brings its own statement text.
  RunTable(rows, "SQLPrepare", nullptr,
           [](SQLHSTMT h) { return SQLPrepare(h, (SQLCHAR *)"select 1", SQL_NTS); });
}

// The outcome depends on the start state as well as on the return code. OK from P asks for columns
// and gives CO, but OK from X or XI keeps the state. An error from X goes back to P and drops the
// cursor. The check for a prepared statement comes before the cursor check: a fetched statement
// gives 24000 when prepared and S1010 when not.
TEST_F(StmtStateTest, ExecuteTable) {
  std::vector<Row> rows = {
      {"never prepared", {A, 0, CN, 0, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"good", {P, 1, CN, 0, 0}, OK, {OK, "", true, CO, COPEN, 1, S, S}},
      {"warning", {P, 1, CN, 0, 0}, INFO, {INFO, "", true, XI, S, 1, S, S}},
      {"still executing", {P, 1, CN, 0, 0}, STILL, {STILL, "", true, P, S, 1, M23, S}},
      {"needs data", {P, 1, CN, 0, 0}, NEED, {NEED, "", true, ND, S, 1, S, M23}},
      {"error from prepared", {P, 1, CN, 0, 0}, ERR, {ERR, "", true, P, S, 1, S, S}},
      {"again after no result", {X, 1, CN, 0, 0}, OK, {OK, "", true, X, S, 1, S, S}},
      {"error after no result", {X, 1, COPEN, 0, 0}, ERR, {ERR, "", true, P, CN, 1, S, S}},
      {"needs data after no result", {X, 1, CN, 0, 0}, NEED, {NEED, "", true, ND, S, 1, S, M23}},
      {"still executing after no result", {X, 1, CN, 0, 0}, STILL, {STILL, "", true, X, S, 1, M23, S}},
      {"needs data, cursor open", {CO, 1, COPEN, 0, 0}, NEED, {NEED, "", true, ND, S, 1, S, M23}},
      {"good, warning state", {XI, 1, CN, 0, 0}, OK, {OK, "", true, XI, S, 1, S, S}},
      {"executed, unprepared", {X, 0, CN, 0, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"cursor open, unprepared", {CO, 0, COPEN, 0, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"fetched", {F, 1, CF, 0, 0}, kNoScript, {ERR, "24000", false, S, S, S, S, S}},
      {"fetched, unprepared", {F, 0, CF, 0, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"put required", {PR, 1, CN, 0, 23}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"other marker", {P, 1, CN, M24, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"completes", {P, 1, CN, M23, 0}, OK, {OK, "", true, CO, COPEN, 1, 0, S}},
      {"completes with error", {P, 1, CN, M23, 0}, ERR, {ERR, "", true, P, S, 1, 0, S}},
      {"completes outside its set", {P, 1, CN, M23, 0}, NODATA, {NODATA, "", true, P, S, 1, 0, S}},
  };
  // The driver needs a prepared text of its own here. Even with a scripted OK the expected CO
  // comes from the columns of "select 1".
  RunTable(rows, "SQLExecute", Prepared("select 1"), [](SQLHSTMT h) { return SQLExecute(h); });

  // Without a result set the statement is executed, with no cursor.
  std::vector<Row> update = {
      {"good, no columns", {P, 1, CN, 0, 0}, OK, {OK, "", true, X, CN, 1, S, S}},
  };
  // Start, script and function match the "good" row above; the prepared text alone turns CO with
  // an open cursor into X with none.
  RunTable(update, "SQLExecute", Prepared("update t"), [](SQLHSTMT h) { return SQLExecute(h); });
}

// An error without an open cursor state ends in A with the prepared flag cleared, while one from
// CO leaves state, cursor and flag alone. SQL_STILL_EXECUTING sets the marker from A, but from CO
// the expected marker is 0, so the return code by itself does not tell whether a marker was set.
TEST_F(StmtStateTest, ExecDirectTable) {
  std::vector<Row> rows = {
      {"good", {A, 0, CN, 0, 0}, OK, {OK, "", true, CO, COPEN, 1, S, S}},
      {"warning", {A, 0, CN, 0, 0}, INFO, {INFO, "", true, XI, S, 1, S, S}},
      {"error", {X, 1, COPEN, 0, 0}, ERR, {ERR, "", true, A, CN, 0, S, S}},
      {"needs data", {P, 1, CN, 0, 0}, NEED, {NEED, "", true, ND, S, 1, S, M24}},
      {"still executing", {A, 0, CN, 0, 0}, STILL, {STILL, "", true, A, S, 0, M24, S}},
      {"completes", {A, 0, CN, M24, 0}, OK, {OK, "", true, CO, COPEN, 1, 0, S}},
      {"completes outside its set", {A, 0, CN, M24, 0}, NODATA, {NODATA, "", true, A, S, 0, 0, S}},
      {"error with a cursor open", {CO, 1, COPEN, 0, 0}, ERR, {ERR, "", true, CO, COPEN, 1, S, S}},
      {"still executing with a cursor open", {CO, 1, COPEN, 0, 0}, STILL, {STILL, "", true, CO, S, 1, 0, S}},
      {"fetched", {F, 1, CF, 0, 0}, kNoScript, {ERR, "24000", false, S, S, S, S, S}},
      {"put required", {PR, 0, CN, 0, 24}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"other marker", {A, 0, CN, M16, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
  };
  RunTable(rows, "SQLExecDirect", nullptr,
           [](SQLHSTMT h) { return SQLExecDirect(h, (SQLCHAR *)"select 1", SQL_NTS); });
}

// Closing always takes the cursor state to CN, even from CNAMED, and the prepared flag picks the
// state: P for 1, A for 0. If the driver fails, the whole record stays as it was.
TEST_F(StmtStateTest, FreeStmtTable) {
  std::vector<Row> rows = {
      {"close fetched, prepared", {F, 1, CF, 0, 0}, kNoScript, {OK, "", true, P, CN, 1, S, S}},
      {"close fetched, direct", {XF, 0, CF, 0, 0}, kNoScript, {OK, "", true, A, CN, 0, S, S}},
      {"close allocated, named", {A, 0, CNAMED, 0, 0}, kNoScript, {OK, "", true, A, CN, 0, S, S}},
      {"close prepared", {P, 1, CN, 0, 0}, kNoScript, {OK, "", true, P, CN, 1, S, S}},
      {"driver fails", {F, 1, CF, 0, 0}, ERR, {ERR, "", true, S, S, S, S, S}},
      {"put required", {PR, 1, CN, 0, 23}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"marker", {P, 1, CN, M23, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
  };
  RunTable(rows, "SQLFreeStmt", nullptr, [](SQLHSTMT h) { return SQLFreeStmt(h, SQL_CLOSE); });

  // A table of its own, because RunTable makes one fixed call for all its rows. ODBC defines
  // options 0 to 3, and 4 is refused before the driver is reached.
  std::vector<Row> bad = {
      {"option 4", {A, 0, CN, 0, 0}, kNoScript, {ERR, "S1092", false, S, S, S, S, S}},
  };
  RunTable(bad, "SQLFreeStmt", nullptr, [](SQLHSTMT h) { return SQLFreeStmt(h, 4); });
}

// The need function chooses the way back: 24 leads to A, 23 to P and M38 to XF, and the need field
// is cleared. Unlike SQL_CLOSE, a cancel from XI or F resets the state but keeps the cursor state.
// A pending marker does not block it and is not cleared by it.
TEST_F(StmtStateTest, CancelTable) {
  std::vector<Row> rows = {
      {"executed with info", {XI, 1, COPEN, 0, 0}, kNoScript, {OK, "", true, P, COPEN, 1, S, S}},
      {"fetched, direct", {F, 0, CF, 0, 0}, kNoScript, {OK, "", true, A, CF, 0, S, S}},
      {"need data from exec direct", {ND, 0, CN, 0, 24}, kNoScript, {OK, "", true, A, S, 0, S, 0}},
      {"put started from execute", {PS, 1, CN, 0, 23}, kNoScript, {OK, "", true, P, S, 1, S, 0}},
      {"put required from set pos", {PR, 1, CF, 0, M38}, kNoScript, {OK, "", true, XF, S, 1, S, 0}},
      {"prepared stays", {P, 1, CN, 0, 0}, kNoScript, {OK, "", true, P, S, 1, S, S}},
      {"marker untouched", {P, 1, CN, M23, 0}, kNoScript, {OK, "", true, P, S, 1, M23, S}},
      {"driver fails", {XI, 1, COPEN, 0, 0}, ERR, {ERR, "", true, S, S, S, S, S}},
  };
  RunTable(rows, "SQLCancel", nullptr, [](SQLHSTMT h) { return SQLCancel(h); });
}

TEST_F(StmtStateTest, StmtOptionTables) {
  // SQL_CONCURRENCY shapes the cursor, so it is refused once a statement is prepared (S1011) or a
  // cursor is open (24000). While a call is pending or data is needed, the prepared flag decides:
  // 1 is refused and 0 passes.
  std::vector<Row> cursor_option = {
      {"allocated", {A, 0, CN, 0, 0}, kNoScript, {OK, "", true, S, S, S, S, S}},
      {"prepared", {P, 1, CN, 0, 0}, kNoScript, {ERR, "S1011", false, S, S, S, S, S}},
      {"cursor open", {CO, 1, COPEN, 0, 0}, kNoScript, {ERR, "24000", false, S, S, S, S, S}},
      {"marker, prepared", {P, 1, CN, M23, 0}, kNoScript, {ERR, "S1011", false, S, S, S, S, S}},
      {"marker, not prepared", {A, 0, CN, M24, 0}, kNoScript, {OK, "", true, S, S, S, S, S}},
      {"need data, prepared", {ND, 1, CN, 0, 23}, kNoScript, {ERR, "S1011", false, S, S, S, S, S}},
      {"need data, direct", {ND, 0, CN, 0, 24}, kNoScript, {OK, "", true, S, S, S, S, S}},
  };
  // The call is the ODBC 2 one, but the driver is an ODBC 3 driver and is reached through
  // SQLSetStmtAttr, so that is the name to count.
  RunTable(cursor_option, "SQLSetStmtAttr", nullptr, [](SQLHSTMT h) {
    return SQLSetStmtOption(h, SQL_CONCURRENCY, SQL_CONCUR_READ_ONLY);
  });

  // With SQL_MAX_ROWS the marker rows go the other way than above: refused when not prepared, let
  // through when prepared. An open cursor is no obstacle.
  std::vector<Row> other_option = {
      {"need data", {ND, 1, CN, 0, 23}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"marker, not prepared", {A, 0, CN, M24, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"marker, prepared", {P, 1, CN, M23, 0}, kNoScript, {OK, "", true, S, S, S, S, S}},
      {"cursor open", {CO, 1, COPEN, 0, 0}, kNoScript, {OK, "", true, S, S, S, S, S}},
  };
  RunTable(other_option, "SQLSetStmtAttr", nullptr,
           [](SQLHSTMT h) { return SQLSetStmtOption(h, SQL_MAX_ROWS, 5); });

  // SQL_ROW_NUMBER needs a current row, so both A and CO give 24000 and a fetched state is
  // required. A marker is refused even when a row is there.
  std::vector<Row> get_option = {
      {"row number, cursor open", {CO, 1, COPEN, 0, 0}, kNoScript, {ERR, "24000", false, S, S, S, S, S}},
      {"row number, allocated", {A, 0, CN, 0, 0}, kNoScript, {ERR, "24000", false, S, S, S, S, S}},
      {"row number, fetched", {F, 1, CF, 0, 0}, kNoScript, {OK, "", true, S, S, S, S, S}},
      {"need data", {ND, 1, CN, 0, 23}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"marker", {F, 1, CF, M23, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
  };
  RunTable(get_option, "SQLGetStmtAttr", nullptr, [](SQLHSTMT h) {
    SQLULEN v = 0;
    return SQLGetStmtOption(h, SQL_ROW_NUMBER, &v);
  });
}

TEST_F(StmtStateTest, ParameterAndCursorNameTables) {
  // Static because SQLBindParameter stores the address, which must stay valid after the lambda has
  // returned. It also lets the lambda use it without a capture.
  static SQLINTEGER value = 7;
  std::vector<Row> bind = {
      {"cursor open", {CO, 1, COPEN, 0, 0}, kNoScript, {OK, "", true, S, S, S, S, S}},
      {"need data", {ND, 1, CN, 0, 23}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"put required", {PR, 1, CN, 0, 23}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"marker", {P, 1, CN, M16, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
  };
  RunTable(bind, "SQLBindParameter", nullptr, [](SQLHSTMT h) {
    return SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0,
                            nullptr);
  });

  std::vector<Row> options = {
      {"prepared", {P, 1, CN, 0, 0}, kNoScript, {OK, "", true, S, S, S, S, S}},
      {"put started", {PS, 1, CN, 0, 23}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"marker", {P, 1, CN, M23, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
  };
  // SQLParamOptions also arrives at an ODBC 3 driver as statement attributes, hence the counted
  // name.
  RunTable(options, "SQLSetStmtAttr", nullptr,
           [](SQLHSTMT h) { return SQLParamOptions(h, 3, nullptr); });

  // Naming a cursor moves the cursor state to CNAMED and leaves the statement state alone; if the
  // driver fails, the cursor state stays CN.
  std::vector<Row> name = {
      {"allocated", {A, 0, CN, 0, 0}, kNoScript, {OK, "", true, S, CNAMED, S, S, S}},
      {"prepared", {P, 1, CN, 0, 0}, kNoScript, {OK, "", true, S, CNAMED, S, S, S}},
      {"driver fails", {A, 0, CN, 0, 0}, ERR, {ERR, "", true, S, CN, S, S, S}},
      {"executed with info", {XI, 1, CN, 0, 0}, kNoScript, {ERR, "24000", false, S, S, S, S, S}},
      {"cursor open", {CO, 1, COPEN, 0, 0}, kNoScript, {ERR, "24000", false, S, S, S, S, S}},
      {"need data", {ND, 1, CN, 0, 23}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
      {"marker", {A, 0, CN, M24, 0}, kNoScript, {ERR, "S1010", false, S, S, S, S, S}},
  };
  RunTable(name, "SQLSetCursorName", nullptr,
           [](SQLHSTMT h) { return SQLSetCursorName(h, (SQLCHAR *)"c1", SQL_NTS); });
}

}  // namespace

namespace {

class StmtRowStatusTest : public vuri_test::DriverFixture {};

// An ODBC 3 application on an ODBC 2 driver: the driver manager's own row
// status array has one entry at first and grows with every rowset size
// the application sets, so that it always holds a whole rowset.
TEST_F(StmtRowStatusTest, ArrayFollowsTheRowsetSize) {
  AddDataSource("DS2", "narrow2");
  AddDataSource("DS3", "narrow3");
  // Two worlds side by side, so that the same fields can be compared between an ODBC 2 and an ODBC
  // 3 driver.
  StmtWorld w2("DS2");
  StmtWorld w3("DS3");
  dm_hstmt_t *s = Rec(w2.Stmt());
  EXPECT_EQ(1, s->row_status_allocated);
  EXPECT_EQ(1u, s->row_status_rows);
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtOption(s, SQL_ROWSET_SIZE, 20));
  EXPECT_EQ(20u, s->rowset_size);
  // At least, not exactly: the array may have more room than the rowset needs, but never less.
  EXPECT_GE(s->row_status_rows, 20u);
  // The last argument is the rowset size, so this is a second way to grow the array, from 20 to 50
  // rows.
  ASSERT_EQ(SQL_SUCCESS, SQLSetScrollOptions(s, SQL_CONCUR_READ_ONLY, SQL_SCROLL_STATIC, 50));
  EXPECT_EQ(50u, s->rowset_size);
  EXPECT_GE(s->row_status_rows, 50u);
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtOption(s, SQL_BIND_TYPE, 64));
  EXPECT_EQ(64u, s->bind_type);

  // An ODBC 3 driver has none of its own.
  dm_hstmt_t *s3 = Rec(w3.Stmt());
  EXPECT_EQ(0, s3->row_status_allocated);
  EXPECT_EQ(nullptr, s3->row_status_ptr);
  // Its implicit descriptors carry the driver's handles and name their
  // statement.
  for (dm_hdesc_t *d : s3->imp_desc) {
    // An ASSERT, since the next lines read through the pointer.
    ASSERT_NE(nullptr, d);
    EXPECT_NE(nullptr, d->dhdesc);
    EXPECT_EQ(s3, d->hstmt);
  }
}

}  // namespace
