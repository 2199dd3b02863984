// unit_catalog.cpp - the catalog functions' state check and transition
// over every statement state, and the conversion slots while an
// asynchronous call is pending, read from the statement record itself.
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"
#include "vuri.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;

typedef std::vector<std::string> States;

class CatalogStateTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    AddDataSource("vtd", "narrow3");
    Driver("narrow3").Reset();
    world_.reset(new StmtWorld("vtd"));
    hstmt_ = world_->Stmt();
    stmt_ = static_cast<dm_hstmt_t *>(hstmt_);
  }
  void TearDown() override {
    world_.reset();
    DriverFixture::TearDown();
  }
  SQLRETURN Tables(char mode, SQLSMALLINT len = SQL_NTS) {
    if (mode == 'W') {
      std::vector<SQLWCHAR> t = vuri_test::WideZ("t");
      return SQLTablesW(hstmt_, t.data(), len, t.data(), SQL_NTS, t.data(), SQL_NTS, t.data(), SQL_NTS);
    }
    return SQLTables(hstmt_, (SQLCHAR *)"t", len, nullptr, 0, nullptr, 0, nullptr, 0);
  }
  SQLRETURN Columns(char mode) {
    std::vector<SQLWCHAR> t = vuri_test::WideZ("col");
    if (mode == 'W') return SQLColumnsW(hstmt_, t.data(), SQL_NTS, t.data(), 2, t.data(), 1, t.data(), 0);
    return SQLColumns(hstmt_, (SQLCHAR *)"col", SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
  }
  std::unique_ptr<StmtWorld> world_;
  SQLHSTMT hstmt_ = SQL_NULL_HSTMT;
  dm_hstmt_t *stmt_ = nullptr;
};

// State x driver result -> the statement afterwards.  A pending marker of
// the function itself lets the call through in any state; another
// function's marker refuses it.
TEST_F(CatalogStateTest, StateByResult) {
  const int kTables = DM_FN_SQLTables, kOther = DM_FN_SQLColumns;
  struct Case {
    int state, prepared, marker;
    SQLRETURN driver;  // scripted result; SQL_SUCCESS: the driver's own
    const char *refused;
    SQLRETURN rc;
    int state_after, prepared_after, marker_after;
  };
  const Case cases[] = {
      {STMT_ALLOCATED, 0, 0, SQL_SUCCESS, nullptr, SQL_SUCCESS, STMT_CURSOR_OPEN, 0, 0},
      {STMT_PREPARED, 1, 0, SQL_SUCCESS, nullptr, SQL_SUCCESS, STMT_CURSOR_OPEN, 1, 0},
      {STMT_EXECUTED_INFO, 1, 0, SQL_SUCCESS_WITH_INFO, nullptr, SQL_SUCCESS_WITH_INFO, STMT_CURSOR_OPEN, 1, 0},
      {STMT_EXECUTED, 0, 0, SQL_SUCCESS, nullptr, SQL_SUCCESS, STMT_CURSOR_OPEN, 0, 0},
      {STMT_PREPARED, 1, 0, SQL_ERROR, nullptr, SQL_ERROR, STMT_ALLOCATED, 0, 0},
      {STMT_EXECUTED, 1, 0, SQL_ERROR, nullptr, SQL_ERROR, STMT_ALLOCATED, 0, 0},
      {STMT_PREPARED, 1, 0, SQL_STILL_EXECUTING, nullptr, SQL_STILL_EXECUTING, STMT_PREPARED, 1, kTables},
      {STMT_EXECUTED, 0, 0, SQL_NO_DATA, nullptr, SQL_NO_DATA, STMT_EXECUTED, 0, 0},
      // An open cursor: the driver decides, the state stays, and
      // SQL_STILL_EXECUTING sets no marker.
      {STMT_CURSOR_OPEN, 1, 0, SQL_SUCCESS, nullptr, SQL_SUCCESS, STMT_CURSOR_OPEN, 1, 0},
      {STMT_CURSOR_OPEN, 1, 0, SQL_ERROR, nullptr, SQL_ERROR, STMT_CURSOR_OPEN, 1, 0},
      {STMT_CURSOR_OPEN, 0, 0, SQL_STILL_EXECUTING, nullptr, SQL_STILL_EXECUTING, STMT_CURSOR_OPEN, 0, 0},
      // Refused before the driver.
      {STMT_FETCHED, 1, 0, SQL_SUCCESS, "24000", SQL_ERROR, STMT_FETCHED, 1, 0},
      {STMT_XFETCHED, 0, 0, SQL_SUCCESS, "24000", SQL_ERROR, STMT_XFETCHED, 0, 0},
      {STMT_NEED_DATA, 1, 0, SQL_SUCCESS, "S1010", SQL_ERROR, STMT_NEED_DATA, 1, 0},
      {STMT_PUT_REQUIRED, 0, 0, SQL_SUCCESS, "S1010", SQL_ERROR, STMT_PUT_REQUIRED, 0, 0},
      {STMT_PUT_STARTED, 0, 0, SQL_SUCCESS, "S1010", SQL_ERROR, STMT_PUT_STARTED, 0, 0},
      {STMT_ALLOCATED, 0, kOther, SQL_SUCCESS, "S1010", SQL_ERROR, STMT_ALLOCATED, 0, kOther},
      // Completing its own call: the state is not looked at.
      {STMT_ALLOCATED, 0, kTables, SQL_STILL_EXECUTING, nullptr, SQL_STILL_EXECUTING, STMT_ALLOCATED, 0, kTables},
      {STMT_ALLOCATED, 0, kTables, SQL_SUCCESS, nullptr, SQL_SUCCESS, STMT_CURSOR_OPEN, 0, 0},
      {STMT_PREPARED, 1, kTables, SQL_ERROR, nullptr, SQL_ERROR, STMT_ALLOCATED, 0, 0},
      {STMT_FETCHED, 1, kTables, SQL_SUCCESS, nullptr, SQL_SUCCESS, STMT_FETCHED, 1, 0},
      // Any other code still ends the pending call: nothing may leave the
      // statement refusing every other function.
      {STMT_EXECUTED, 0, kTables, SQL_NO_DATA, nullptr, SQL_NO_DATA, STMT_EXECUTED, 0, 0},
  };
  TestDriver &drv = Driver("narrow3");
  for (const Case &c : cases) {
    for (char mode : {'A', 'W'}) {
      SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.prepared) + "/" + std::to_string(c.marker) +
                   " rc " + std::to_string(c.driver) + " " + mode);
      stmt_->state = c.state;
      stmt_->prepared = c.prepared;
      stmt_->asyn_on = c.marker;
      drv.ClearLog();
      if (c.driver != SQL_SUCCESS) drv.ScriptRc("SQLTables", c.driver);
      EXPECT_EQ(c.rc, Tables(mode));
      EXPECT_EQ(c.refused ? 0 : 1, drv.Count("SQLTables"));
      if (c.refused) {
        EXPECT_EQ(States{c.refused}, DiagStates(SQL_HANDLE_STMT, hstmt_));
      }
      EXPECT_EQ(c.state_after, stmt_->state);
      EXPECT_EQ(c.prepared_after, stmt_->prepared);
      EXPECT_EQ(c.marker_after, stmt_->asyn_on);
      // Back to a closed statement, the driver's cursor closed too.
      stmt_->state = STMT_CURSOR_OPEN;
      stmt_->asyn_on = 0;
      ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(hstmt_, SQL_CLOSE));
      drv.Reset();
    }
  }
}

// The converted names of a pending call stay in their slots, in the same
// buffers, whatever other catalog call is refused meanwhile (one with a
// bad length included), and go once the call completes.
TEST_F(CatalogStateTest, SlotsKeptWhileAsynchronousCallPending) {
  TestDriver &drv = Driver("narrow3");
  drv.ScriptRc("SQLColumns", SQL_STILL_EXECUTING, 2);
  ASSERT_EQ(SQL_STILL_EXECUTING, Columns('W'));
  ASSERT_EQ(DM_FN_SQLColumns, stmt_->asyn_on);
  std::vector<void *> held;
  for (int i = 0; i < 4; i++) {
    ASSERT_NE(nullptr, stmt_->vars[i].buffer) << i;
    held.push_back(stmt_->vars[i].buffer);
  }
  EXPECT_STREQ("col", (const char *)held[0]);
  EXPECT_STREQ("co", (const char *)held[1]);

  for (SQLSMALLINT len : {SQL_NULL_DATA, SQL_NTS}) {
    EXPECT_EQ(SQL_ERROR, Tables('W', len));
    EXPECT_EQ(SQL_ERROR, SQLGetTypeInfo(hstmt_, SQL_ALL_TYPES));
    for (int i = 0; i < 4; i++) EXPECT_EQ(held[i], stmt_->vars[i].buffer) << i;
  }
  ASSERT_EQ(SQL_STILL_EXECUTING, Columns('W'));
  for (int i = 0; i < 4; i++) EXPECT_EQ(held[i], stmt_->vars[i].buffer) << i;
  ASSERT_EQ(SQL_SUCCESS, Columns('W'));
  EXPECT_EQ(0, stmt_->asyn_on);
  for (int i = 0; i < 4; i++) EXPECT_EQ(nullptr, stmt_->vars[i].buffer) << i;
  EXPECT_EQ(0, stmt_->vars_inserted);

  // Without a pending call a refused call leaves no slot in use either.
  ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(hstmt_, SQL_CLOSE));
  EXPECT_EQ(SQL_ERROR, Tables('W', -2));
  EXPECT_EQ(nullptr, stmt_->vars[0].buffer);
}

}  // namespace
