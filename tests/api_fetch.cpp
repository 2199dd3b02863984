// api_fetch.cpp - fetching and scrolling through the public API with the
// test drivers: which driver function each fetch reaches (by application
// version and driver kind, with its arguments), the ODBC 2 emulation and
// its row status array, the road of a query that executed with a
// warning, more results, closing, positioned and bulk operations, and
// asynchronous calls that return SQL_STILL_EXECUTING several times.
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/result_fixture.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::DriverCall;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;

// Two rows, then a second result.
const char *kTwoRows = "col a INTEGER\ncol b VARCHAR 20\nrow 1 | one\nrow 2 | two\nnext\ncol c INTEGER\nrow 3\n";

class FetchTest : public vuri_test::ResultFixture {
 protected:
  StmtWorld &World(const std::string &variant, SQLINTEGER version = SQL_OV_ODBC3) {
    return ResultFixture::World(variant, kTwoRows, version);
  }
  // A statement of the world with kQuery executed; the log cleared.
  SQLHSTMT Executed(StmtWorld &w) {
    SQLHSTMT h = w.Stmt();
    EXPECT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    drv_->ClearLog();
    return h;
  }
};

// What a call must reach: the driver entry and some of its logged
// arguments ("ptr" stands for any non-NULL pointer).
struct Reach {
  const char *entry;  // "" when the driver must not be called
  std::vector<std::pair<const char *, const char *>> args;
};

void ExpectReached(TestDriver &drv, const Reach &r) {
  std::vector<DriverCall> calls = drv.Calls();
  if (*r.entry == 0) {
    for (const DriverCall &c : calls) ADD_FAILURE() << "driver called: " << c.line;
    return;
  }
  ASSERT_EQ(1u, calls.size()) << drv.LogText();
  const DriverCall &c = calls[0];
  EXPECT_EQ(r.entry, c.func) << c.line;
  for (auto &kv : r.args) {
    std::string got = c.Raw(kv.first);
    if (strcmp(kv.second, "ptr") == 0) {
      EXPECT_EQ("0x", got.substr(0, 2)) << kv.first << " in " << c.line;
    } else {
      EXPECT_EQ(kv.second, got) << kv.first << " in " << c.line;
    }
  }
}

// Application version x driver kind x fetch call -> the driver entry and
// its arguments, or the driver manager's refusal.
TEST_F(FetchTest, RoutingTable) {
  using Call = std::function<SQLRETURN(SQLHSTMT)>;
  Call fetch = [](SQLHSTMT h) { return SQLFetch(h); };
  auto scroll = [](SQLSMALLINT o, SQLLEN off) {
    return Call([o, off](SQLHSTMT h) { return SQLFetchScroll(h, o, off); });
  };
  Call close = [](SQLHSTMT h) { return SQLCloseCursor(h); };
  auto bulk = [](SQLSMALLINT op) { return Call([op](SQLHSTMT h) { return SQLBulkOperations(h, op); }); };
  struct Row {
    const char *what;
    const char *variant;
    SQLINTEGER app;
    Call call;
    SQLRETURN rc;
    const char *sqlstate;
    Reach reach;
  };
  const SQLINTEGER V2 = SQL_OV_ODBC2, V3 = SQL_OV_ODBC3;
  const std::vector<Row> rows = {
      {"fetch, ODBC 3 driver", "narrow3", V3, fetch, SQL_SUCCESS, "", {"SQLFetch", {}}},
      {"fetch, ODBC 2 application, ODBC 2 driver", "narrow2", V2, fetch, SQL_SUCCESS, "", {"SQLFetch", {}}},
      {"fetch, ODBC 3 application, ODBC 2 driver",
       "narrow2", V3, fetch, SQL_SUCCESS, "",
       {"SQLExtendedFetch",
        {{"FetchOrientation", "1"}, {"FetchOffset", "0"}, {"RowCountPtr", "ptr"}, {"RowStatusArray", "ptr"}}}},
      {"scroll absolute, ODBC 3 driver", "narrow3", V3, scroll(SQL_FETCH_ABSOLUTE, 2), SQL_SUCCESS, "",
       {"SQLFetchScroll", {{"FetchOrientation", "5"}, {"FetchOffset", "2"}}}},
      {"scroll absolute, ODBC 2 driver", "narrow2", V3, scroll(SQL_FETCH_ABSOLUTE, 10), SQL_NO_DATA, "",
       {"SQLExtendedFetch", {{"FetchOrientation", "5"}, {"FetchOffset", "10"}, {"RowCountPtr", "ptr"}}}},
      {"scroll next ignores the offset, ODBC 2 driver", "narrow2", V3, scroll(SQL_FETCH_NEXT, 7), SQL_SUCCESS, "",
       {"SQLExtendedFetch", {{"FetchOrientation", "1"}, {"FetchOffset", "0"}}}},
      {"scroll, ODBC 3 driver keeping SQLExtendedFetch", "narrow3x", V3, scroll(SQL_FETCH_FIRST, 0), SQL_SUCCESS,
       "", {"SQLFetchScroll", {{"FetchOrientation", "2"}}}},
      {"scroll, ODBC 2 application, ODBC 3 driver", "narrow3", V2, scroll(SQL_FETCH_NEXT, 0), SQL_SUCCESS, "",
       {"SQLFetchScroll", {}}},
      // The ODBC 2 application has no row status array to emulate with.
      {"scroll, ODBC 2 application, driver with SQLExtendedFetch", "narrow3x", V2, scroll(SQL_FETCH_NEXT, 0),
       SQL_ERROR, "HYC00", {"", {}}},
      {"scroll by bookmark with an offset, ODBC 2 driver", "narrow2", V3, scroll(SQL_FETCH_BOOKMARK, 5), SQL_ERROR,
       "HYC00", {"", {}}},
      {"scroll orientation 7", "narrow3", V3, scroll(7, 0), SQL_ERROR, "HY092", {"", {}}},
      {"scroll orientation 9", "narrow2", V3, scroll(9, 0), SQL_ERROR, "HY092", {"", {}}},
      {"extended fetch type 9", "narrow3x", V3, [](SQLHSTMT h) { return SQLExtendedFetch(h, 9, 0, nullptr, nullptr); },
       SQL_ERROR, "S1106", {"", {}}},
      {"extended fetch relative keeps its row", "narrow3x", V3,
       [](SQLHSTMT h) { return SQLExtendedFetch(h, SQL_FETCH_RELATIVE, 2, nullptr, nullptr); }, SQL_SUCCESS, "",
       {"SQLExtendedFetch", {{"FetchOrientation", "6"}, {"FetchOffset", "2"}, {"RowCountPtr", "ptr"}}}},
      {"close, ODBC 3", "narrow3", V3, close, SQL_SUCCESS, "", {"SQLCloseCursor", {}}},
      {"close, ODBC 2 application, ODBC 3 driver", "narrow3", V2, close, SQL_SUCCESS, "",
       {"SQLFreeStmt", {{"Option", "0"}}}},
      {"close, ODBC 2 driver", "narrow2", V3, close, SQL_SUCCESS, "", {"SQLFreeStmt", {{"Option", "0"}}}},
      {"bulk add, ODBC 3 driver", "narrow3", V3, bulk(SQL_ADD), SQL_SUCCESS, "",
       {"SQLBulkOperations", {{"Operation", "4"}}}},
      {"bulk add, ODBC 2 driver: SQLSetPos", "narrow2", V3, bulk(SQL_ADD), SQL_ERROR, "24000", {"", {}}},
      {"bulk update, ODBC 2 driver", "narrow2", V3, bulk(SQL_UPDATE_BY_BOOKMARK), SQL_ERROR, "HYC00", {"", {}}},
      {"bulk operation 3", "narrow3", V3, bulk(3), SQL_ERROR, "HY092", {"", {}}},
      {"bulk operation 8", "narrow3", V3, bulk(8), SQL_ERROR, "HY092", {"", {}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    StmtWorld &w = World(r.variant, r.app);
    SQLHSTMT h = Executed(w);
    EXPECT_EQ(r.rc, r.call(h));
    ExpectReached(*drv_, r.reach);
    std::vector<std::string> states = DiagStates(SQL_HANDLE_STMT, h);
    if (*r.sqlstate != 0) {
      ASSERT_FALSE(states.empty());
      EXPECT_EQ(r.sqlstate, states[0]);
    }
  }
}

// The ODBC 2 fallback of SQLBulkOperations with SQL_ADD is SQLSetPos with
// row 0 and SQL_LOCK_NO_CHANGE, under SQLSetPos's checks: after a fetch it
// reaches the driver.  The row of SQLSetPos keeps its full width.
TEST_F(FetchTest, SetPosArgumentsKeepTheirWidth) {
  StmtWorld &w = World("narrow2");
  SQLHSTMT h = Executed(w);
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
  drv_->ClearLog();
  EXPECT_EQ(SQL_SUCCESS, SQLBulkOperations(h, SQL_ADD));
  ExpectReached(*drv_, {"SQLSetPos", {{"RowNumber", "0"}, {"Operation", "4"}, {"LockType", "0"}}});

  drv_->ClearLog();
  EXPECT_EQ(SQL_ERROR, SQLSetPos(h, 70000, SQL_POSITION, SQL_LOCK_NO_CHANGE));
  ExpectReached(*drv_, {"SQLSetPos", {{"RowNumber", "70000"}}});
  EXPECT_EQ("HY107", DiagStates(SQL_HANDLE_STMT, h).at(0));

  drv_->ClearLog();
  EXPECT_EQ(SQL_ERROR, SQLSetPos(h, 1, 5, SQL_LOCK_NO_CHANGE));
  EXPECT_EQ(SQL_ERROR, SQLSetPos(h, 1, SQL_POSITION, 3));
  ExpectReached(*drv_, {"", {}});
  EXPECT_EQ("HY009", DiagStates(SQL_HANDLE_STMT, h).at(0));  // S1009 shows as HY009
}

// An ODBC 3 application's fetches on an ODBC 2 driver go through
// SQLExtendedFetch with the driver manager's row status array, which
// grows with the row array size: the driver writes one status for every
// row.
TEST_F(FetchTest, Odbc2RowStatusArrayFollowsTheRowset) {
  StmtWorld &w = World("narrow2");
  drv_->SetResult(kQuery, "col a INTEGER\nrow 1\nrow 2\nrow 3\nrow 4\nrow 5\nrow 6\nrow 7\n");
  for (SQLULEN rowset : {3u, 5u}) {
    SCOPED_TRACE(rowset);
    SQLHSTMT h = w.Stmt();
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)rowset, 0));
    std::vector<SQLINTEGER> vals(rowset, -1);
    std::vector<SQLLEN> ind(rowset, -7);
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_SLONG, vals.data(), 0, ind.data()));
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
    for (SQLULEN i = 0; i < rowset; i++) EXPECT_EQ((SQLINTEGER)i + 1, vals[i]);
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
    EXPECT_EQ((SQLINTEGER)rowset + 1, vals[0]);
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
  }
}

// After an execution that returned SQL_SUCCESS_WITH_INFO, each fetch
// function first asks whether there is a result set, so that the row it
// fetches can then be read with SQLGetData.
TEST_F(FetchTest, WarningExecutionThenFetchAndGetData) {
  struct Row {
    const char *variant;
    std::function<SQLRETURN(SQLHSTMT)> fetch;
  };
  const Row rows[] = {
      {"narrow3", [](SQLHSTMT h) { return SQLFetch(h); }},
      {"narrow3", [](SQLHSTMT h) { return SQLFetchScroll(h, SQL_FETCH_NEXT, 0); }},
      {"narrow2", [](SQLHSTMT h) { return SQLFetchScroll(h, SQL_FETCH_NEXT, 0); }},
      {"narrow3x", [](SQLHSTMT h) { return SQLExtendedFetch(h, SQL_FETCH_NEXT, 0, nullptr, nullptr); }},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.variant);
    StmtWorld &w = World(r.variant);
    SQLHSTMT h = w.Stmt();
    drv_->ScriptRc("SQLExecDirect", SQL_SUCCESS_WITH_INFO);
    ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    drv_->ClearLog();
    ASSERT_EQ(SQL_SUCCESS, r.fetch(h));
    EXPECT_EQ(1, drv_->Count("SQLNumResultCols"));
    char b[8] = "";
    SQLLEN ind = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLGetData(h, 2, SQL_C_CHAR, b, sizeof b, &ind));
    EXPECT_STREQ("one", b);
  }
}

// SQL_NO_DATA from SQLFetch leaves the cursor in place: a new execution
// needs it closed first.
TEST_F(FetchTest, EndOfDataThenCloseThenExecuteAgain) {
  StmtWorld &w = World("narrow3");
  SQLHSTMT h = Executed(w);
  EXPECT_EQ(SQL_SUCCESS, SQLFetch(h));
  EXPECT_EQ(SQL_SUCCESS, SQLFetch(h));
  EXPECT_EQ(SQL_NO_DATA, SQLFetch(h));
  drv_->ClearLog();
  EXPECT_EQ(SQL_ERROR, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
  EXPECT_EQ("24000", DiagStates(SQL_HANDLE_STMT, h).at(0));
  EXPECT_EQ(0, drv_->Count("SQLExecDirect"));
  EXPECT_EQ(SQL_SUCCESS, SQLCloseCursor(h));
  EXPECT_EQ(SQL_SUCCESS, SQLExecute(h));
  EXPECT_EQ(SQL_SUCCESS, SQLFetch(h));
}

// More results: from one result set to the next, and from a result
// without columns to one with them; at the end a new execution is taken.
TEST_F(FetchTest, MoreResultsRoad) {
  StmtWorld &w = World("narrow3");
  drv_->SetResult(kQuery, "rowcount 4\nnext\ncol a INTEGER\nrow 5\nnext\ncol b VARCHAR 5\nrow x\n");
  SQLHSTMT h = w.Stmt();
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
  SQLLEN count = 0;
  EXPECT_EQ(SQL_SUCCESS, SQLRowCount(h, &count));
  EXPECT_EQ(4, count);

  ASSERT_EQ(SQL_SUCCESS, SQLMoreResults(h));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
  SQLINTEGER v = 0;
  EXPECT_EQ(SQL_SUCCESS, SQLGetData(h, 1, SQL_C_SLONG, &v, 0, nullptr));
  EXPECT_EQ(5, v);
  EXPECT_EQ(SQL_NO_DATA, SQLFetch(h));

  ASSERT_EQ(SQL_SUCCESS, SQLMoreResults(h));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
  char b[8] = "";
  EXPECT_EQ(SQL_SUCCESS, SQLGetData(h, 1, SQL_C_CHAR, b, sizeof b, nullptr));
  EXPECT_STREQ("x", b);

  EXPECT_EQ(SQL_NO_DATA, SQLMoreResults(h));
  EXPECT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
}

// Asynchronous calls: the driver answers SQL_STILL_EXECUTING n times; the
// application calls again until the call completes.  Meanwhile any other
// marker-checking call is refused with S1010 without reaching the driver,
// and the completed call has done all its work.
TEST_F(FetchTest, StillExecutingSequences) {
  struct Row {
    const char *what;
    const char *variant;
    const char *driver_fn;
    bool fetch_first;  // a row must be current
    std::function<SQLRETURN(SQLHSTMT)> call;
    std::function<void(SQLHSTMT)> check;  // after completion
  };
  auto int_of_col1 = [](SQLHSTMT h) {
    SQLINTEGER v = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLGetData(h, 1, SQL_C_SLONG, &v, 0, nullptr));
    return v;
  };
  const Row rows[] = {
      {"SQLFetch", "narrow3", "SQLFetch", false, [](SQLHSTMT h) { return SQLFetch(h); },
       [&](SQLHSTMT h) { EXPECT_EQ(1, int_of_col1(h)); }},
      {"SQLFetchScroll emulated", "narrow2", "SQLExtendedFetch", false,
       [](SQLHSTMT h) { return SQLFetchScroll(h, SQL_FETCH_NEXT, 0); },
       [&](SQLHSTMT h) { EXPECT_EQ(1, int_of_col1(h)); }},
      {"SQLGetData", "narrow3", "SQLGetData", true,
       [](SQLHSTMT h) {
         static char b[8];
         return SQLGetData(h, 2, SQL_C_CHAR, b, sizeof b, nullptr);
       },
       nullptr},
      {"SQLNumResultCols", "narrow3", "SQLNumResultCols", false,
       [](SQLHSTMT h) {
         SQLSMALLINT n = -1;
         SQLRETURN rc = SQLNumResultCols(h, &n);
         EXPECT_EQ(rc == SQL_SUCCESS ? 2 : 0, n);
         return rc;
       },
       nullptr},
      {"SQLDescribeColW, narrow driver", "narrow3", "SQLDescribeCol", false,
       [](SQLHSTMT h) {
         static SQLWCHAR name[16];
         SQLSMALLINT len = 0;
         SQLRETURN rc = SQLDescribeColW(h, 2, name, 16, &len, nullptr, nullptr, nullptr, nullptr);
         if (rc == SQL_SUCCESS) {
           EXPECT_EQ(1, len);
           EXPECT_EQ((SQLWCHAR)'b', name[0]);
           EXPECT_EQ(0u, name[1]);
         }
         return rc;
       },
       nullptr},
      {"SQLMoreResults", "narrow3", "SQLMoreResults", true, [](SQLHSTMT h) { return SQLMoreResults(h); },
       [&](SQLHSTMT h) {
         ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
         EXPECT_EQ(3, int_of_col1(h));
       }},
  };
  for (const Row &r : rows) {
    for (int n : {1, 3}) {
      SCOPED_TRACE(std::string(r.what) + " x" + std::to_string(n));
      StmtWorld &w = World(r.variant);
      SQLHSTMT h = Executed(w);
      if (r.fetch_first) {
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
      }
      drv_->ScriptRc(r.driver_fn, SQL_STILL_EXECUTING, n);
      drv_->ClearLog();
      for (int i = 0; i < n; i++) {
        ASSERT_EQ(SQL_STILL_EXECUTING, r.call(h));
        SQLLEN count;
        EXPECT_EQ(SQL_ERROR, SQLRowCount(h, &count));
        EXPECT_EQ("S1010", DiagStates(SQL_HANDLE_STMT, h).at(0));
      }
      EXPECT_EQ(SQL_SUCCESS, r.call(h));
      EXPECT_EQ(n + 1, drv_->Count(r.driver_fn));
      EXPECT_EQ(0, drv_->Count("SQLRowCount"));
      SQLLEN count;
      EXPECT_EQ(SQL_SUCCESS, SQLRowCount(h, &count));  // the marker is gone
      if (r.check) r.check(h);
    }
  }
}

// SQLDescribeCol while another function's asynchronous call is pending is
// refused, and the pending call's converted text is still there when it
// completes.
TEST_F(FetchTest, DescribeColWaitsForAPendingExecDirectW) {
  StmtWorld &w = World("narrow3");
  SQLHSTMT h = w.Stmt();
  std::vector<SQLWCHAR> text = vuri_test::WideZ(kQuery);
  drv_->ScriptRc("SQLExecDirect", SQL_STILL_EXECUTING, 1);
  ASSERT_EQ(SQL_STILL_EXECUTING, SQLExecDirectW(h, text.data(), SQL_NTS));
  SQLCHAR name[16];
  EXPECT_EQ(SQL_ERROR, SQLDescribeCol(h, 1, name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("S1010", DiagStates(SQL_HANDLE_STMT, h).at(0));
  EXPECT_EQ(0, drv_->Count("SQLDescribeCol"));
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirectW(h, text.data(), SQL_NTS));
  EXPECT_EQ(kQuery, drv_->Last("SQLExecDirect").Text("StatementText"));
  EXPECT_EQ(SQL_SUCCESS, SQLDescribeCol(h, 1, name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ("a", (char *)name);
}

}  // namespace
