// api_sqlite_stmt.cpp - the road of a query through the real SQLite ODBC
// driver, end to end, for a narrow and a wide caller: CREATE TABLE,
// INSERT with bound parameters executed again with new values (bound
// once), integers, NULL and non-ASCII text (SQL_C_WCHAR from the wide
// caller), SQLRowCount, SELECT read back through SQLBindCol and through
// SQLGetData as SQL_C_CHAR and SQL_C_WCHAR, SQLDescribeColW, and a syntax
// error read through SQLGetDiagRecW.  The driver finds its "Database"
// through our installer.
#include <locale.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/sqlite_fixture.h"
#include "support/stmt_helpers.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::Connect;
using vuri_test::Utf8;
using vuri_test::WideZ;

class SqliteStmtTest : public vuri_test::SqliteFixture {};

// The rows inserted: an id, a text (NULL when null_name) and a count.
struct Person {
  SQLINTEGER id;
  const char *name;  // UTF-8
  SQLBIGINT count;
  bool null_count;
};
const Person kPeople[] = {
    {1, "Ana", 7, false},
    {2, "Gr\xC3\xBC\xC3\x9F" "e, \xE6\x97\xA5\xE6\x9C\xAC", 0, true},  // "Grüße, 日本"
    {3, "\xC3\x98ystein \xF0\x9F\x98\x80", -42, false},                 // a character beyond 16 bits
};

// Runs the statement text through the caller's width.
SQLRETURN Exec(SQLHSTMT h, char mode, const std::string &sql) {
  return vuri_test::CallText(vuri_test::TextCall::kExecDirect, h, mode, sql);
}

std::string DiagText(SQLSMALLINT type, SQLHANDLE h) {
  vuri_test::DiagRec r = vuri_test::GetDiagRec(type, h, 1);
  return r.state + " " + r.message;
}

TEST_F(SqliteStmtTest, RoundTripNarrowAndWide) {
  for (char mode : {'A', 'W'}) {
    SCOPED_TRACE(mode);
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    ASSERT_TRUE(SQL_SUCCEEDED(Connect(dbc, mode, "lite", "", ""))) << DiagText(SQL_HANDLE_DBC, dbc);
    SQLHSTMT h = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h));
    std::string table = std::string("people_") + mode;
    ASSERT_TRUE(SQL_SUCCEEDED(Exec(h, mode, "CREATE TABLE " + table + " (id INTEGER, name TEXT, n INTEGER)")))
        << DiagText(SQL_HANDLE_STMT, h);

    // Bind once, execute for every row with new values.
    ASSERT_TRUE(SQL_SUCCEEDED(
        vuri_test::CallText(vuri_test::TextCall::kPrepare, h, mode, "INSERT INTO " + table + " VALUES (?, ?, ?)")));
    SQLINTEGER id = 0;
    SQLBIGINT count = 0;
    SQLLEN id_ind = 0, name_ind = SQL_NTS, count_ind = 0;
    char narrow[64];
    SQLWCHAR wide[64];
    SQLSMALLINT ctype = mode == 'W' ? SQL_C_WCHAR : SQL_C_CHAR;
    SQLPOINTER name_buf = mode == 'W' ? (SQLPOINTER)wide : (SQLPOINTER)narrow;
    SQLLEN name_size = mode == 'W' ? sizeof wide : sizeof narrow;
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &id_ind));
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 2, SQL_PARAM_INPUT, ctype, mode == 'W' ? SQL_WVARCHAR : SQL_VARCHAR,
                                            60, 0, name_buf, name_size, &name_ind));
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(h, 3, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &count, 0, &count_ind));
    for (const Person &p : kPeople) {
      id = p.id;
      count = p.count;
      count_ind = p.null_count ? SQL_NULL_DATA : 0;
      if (mode == 'W') {
        std::vector<SQLWCHAR> w = WideZ(p.name);
        memcpy(wide, w.data(), w.size() * sizeof(SQLWCHAR));
        name_ind = (SQLLEN)((w.size() - 1) * sizeof(SQLWCHAR));  // a length, not SQL_NTS
      } else {
        snprintf(narrow, sizeof narrow, "%s", p.name);
        name_ind = SQL_NTS;
      }
      ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(h))) << DiagText(SQL_HANDLE_STMT, h);
      SQLLEN rows = -1;
      EXPECT_EQ(SQL_SUCCESS, SQLRowCount(h, &rows));
      EXPECT_EQ(1, rows);
    }
    EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_RESET_PARAMS));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));

    // Read back with bound columns in the caller's width.
    ASSERT_TRUE(SQL_SUCCEEDED(Exec(h, mode, "SELECT id, name, n FROM " + table + " ORDER BY id")))
        << DiagText(SQL_HANDLE_STMT, h);
    SQLSMALLINT cols = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(h, &cols));
    EXPECT_EQ(3, cols);
    SQLWCHAR colname[16];
    SQLSMALLINT namelen = 0, type = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeColW(h, 2, colname, 16, &namelen, &type, nullptr, nullptr, nullptr)));
    EXPECT_EQ("name", Utf8(colname));
    EXPECT_EQ(4, namelen);
    SQLINTEGER got_id = 0;
    SQLBIGINT got_count = 0;
    SQLLEN got_id_ind = 0, got_name_ind = 0, got_count_ind = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_SLONG, &got_id, 0, &got_id_ind));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 2, ctype, name_buf, name_size, &got_name_ind));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 3, SQL_C_SBIGINT, &got_count, 0, &got_count_ind));
    for (const Person &p : kPeople) {
      SCOPED_TRACE(p.id);
      ASSERT_TRUE(SQL_SUCCEEDED(SQLFetchScroll(h, SQL_FETCH_NEXT, 0))) << DiagText(SQL_HANDLE_STMT, h);
      EXPECT_EQ(p.id, got_id);
      EXPECT_EQ(p.name, mode == 'W' ? Utf8(wide) : std::string(narrow));
      EXPECT_EQ(p.null_count ? SQL_NULL_DATA : (SQLLEN)sizeof(SQLBIGINT), got_count_ind);
      if (!p.null_count) {
        EXPECT_EQ(p.count, got_count);
      }
    }
    EXPECT_EQ(SQL_NO_DATA, SQLFetchScroll(h, SQL_FETCH_NEXT, 0));
    EXPECT_EQ(SQL_SUCCESS, SQLCloseCursor(h));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_UNBIND));

    // Read back again with SQLGetData, once as narrow and once as wide
    // text (a column's data is handed out once per row).
    for (SQLSMALLINT get : {SQL_C_CHAR, SQL_C_WCHAR}) {
      SCOPED_TRACE(get);
      ASSERT_TRUE(SQL_SUCCEEDED(Exec(h, mode, "SELECT id, name, n FROM " + table + " ORDER BY id")));
      for (const Person &p : kPeople) {
        SCOPED_TRACE(p.id);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(h)));
        SQLINTEGER v = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetData(h, 1, SQL_C_SLONG, &v, 0, nullptr));
        EXPECT_EQ(p.id, v);
        char n[64];
        SQLWCHAR w[64];
        SQLLEN ind = 0;
        if (get == SQL_C_CHAR) {
          EXPECT_EQ(SQL_SUCCESS, SQLGetData(h, 2, SQL_C_CHAR, n, sizeof n, &ind));
          EXPECT_EQ(p.name, std::string(n));
          EXPECT_EQ((SQLLEN)strlen(p.name), ind);
        } else {
          EXPECT_EQ(SQL_SUCCESS, SQLGetData(h, 2, SQL_C_WCHAR, w, sizeof w, &ind));
          EXPECT_EQ(p.name, Utf8(w));
          EXPECT_EQ((SQLLEN)((WideZ(p.name).size() - 1) * sizeof(SQLWCHAR)), ind);
        }
        EXPECT_EQ(SQL_SUCCESS, SQLGetData(h, 3, SQL_C_CHAR, n, sizeof n, &ind));
        if (p.null_count) {
          EXPECT_EQ(SQL_NULL_DATA, ind);
        } else {
          EXPECT_EQ(std::to_string(p.count), std::string(n));
        }
      }
      EXPECT_EQ(SQL_NO_DATA, SQLFetch(h));
      if (get == SQL_C_CHAR) {
        EXPECT_EQ(SQL_SUCCESS, SQLCloseCursor(h));
      }
    }
    EXPECT_EQ(SQL_NO_DATA, SQLMoreResults(h));

    // A syntax error: the driver's record, read wide.
    EXPECT_EQ(SQL_ERROR, Exec(h, mode, "SELEC nothing"));
    SQLWCHAR state[6] = {0}, msg[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, h, 1, state, &native, msg, 512, &len)));
    EXPECT_EQ("HY000", Utf8(state));
    EXPECT_NE(std::string::npos, Utf8(msg).find("syntax error")) << Utf8(msg);
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
  }
}

}  // namespace
