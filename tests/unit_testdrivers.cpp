// unit_testdrivers.cpp - the test drivers themselves: which names each
// variant exports, and their control API driven through their own entries
// (no driver manager in between).
#include <dlfcn.h>

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_driver.h"

namespace vuri_test {
namespace {

// ---------------------------------------------------------------------
// Exports: the names decide how the driver manager treats a driver.

struct ExportCase {
  // Passed to TestDriverPath to find the library.
  const char *variant;
  const char *name;
  // False rows matter as much as true ones, because an absent name is what tells the driver
  // manager which kind of driver it has.
  bool present;
};

// The variants differ in a few telling names: narrow2 has SQLAllocEnv and SQLError but no
// SQLAllocHandle, narrow3x has SQLTransact beside SQLEndTran, and aonly has SQLConnectA but no
// SQLConnect. For narrow3dm no absent name is listed, since a look-up through its handle also
// reaches the library it is linked with.
const ExportCase kExports[] = {
    {"narrow3", "SQLAllocHandle", true},      {"narrow3", "SQLSetEnvAttr", true},
    {"narrow3", "SQLConnect", true},          {"narrow3", "SQLConnectW", false},
    {"narrow3", "SQLConnectA", false},        {"narrow3", "SQLFetchScroll", true},
    {"narrow3", "SQLGetDiagRec", true},       {"narrow3", "SQLGetFunctions", true},
    {"narrow3", "SQLAllocEnv", false},        {"narrow3", "SQLError", false},
    {"narrow3", "SQLExtendedFetch", false},   {"narrow3", "SQLTransact", false},
    {"narrow3", "SQLDataSources", false},     {"narrow3", "SQLSetParam", false},
    {"unicode3", "SQLConnectW", true},        {"unicode3", "SQLConnect", true},
    {"unicode3", "SQLDescribeColW", true},    {"unicode3", "SQLGetInfoW", true},
    {"unicode3", "SQLGetDiagRecW", true},     {"unicode3", "SQLExecute", true},
    {"unicode3", "SQLConnectA", false},       {"unicode3", "SQLErrorW", false},
    {"narrow2", "SQLAllocEnv", true},         {"narrow2", "SQLAllocConnect", true},
    {"narrow2", "SQLAllocStmt", true},        {"narrow2", "SQLError", true},
    {"narrow2", "SQLTransact", true},         {"narrow2", "SQLExtendedFetch", true},
    {"narrow2", "SQLSetStmtOption", true},    {"narrow2", "SQLSetConnectOption", true},
    {"narrow2", "SQLColAttributes", true},    {"narrow2", "SQLFreeConnect", true},
    {"narrow2", "SQLAllocHandle", false},     {"narrow2", "SQLSetEnvAttr", false},
    {"narrow2", "SQLFetchScroll", false},     {"narrow2", "SQLGetDiagRec", false},
    {"narrow2", "SQLEndTran", false},         {"narrow2", "SQLColAttribute", false},
    {"narrow2", "SQLFreeHandle", false},      {"narrow2", "SQLConnectW", false},
    {"narrow3x", "SQLEndTran", true},         {"narrow3x", "SQLTransact", true},
    {"narrow3x", "SQLGetDiagRec", true},      {"narrow3x", "SQLError", true},
    {"narrow3x", "SQLExtendedFetch", true},   {"narrow3x", "SQLFetchScroll", true},
    {"aonly", "SQLConnectA", true},           {"aonly", "SQLExecDirectA", true},
    {"aonly", "SQLGetTypeInfoA", true},       {"aonly", "SQLExecute", true},
    {"aonly", "SQLAllocHandle", true},        {"aonly", "SQLConnect", false},
    {"aonly", "SQLConnectW", false},          {"aonly", "SQLGetTypeInfo", false},
    {"unicode3_nodescribew", "SQLDescribeColW", false},
    {"unicode3_nodescribew", "SQLDescribeCol", true},
    {"unicode3_nodescribew", "SQLConnectW", true},
    {"nogetfunctions", "SQLGetFunctions", false},
    {"nogetfunctions", "SQLConnect", true},
    {"narrow3dm", "SQLConnect", true},
};

// The check covers the names in the table, so a new export or a removed one needs a row of its own
// there.
TEST(TestDriverExports, EachVariantExportsExactlyItsNames) {
  for (const ExportCase &e : kExports) {
    // RTLD_NOW resolves all function references at once, so a driver with an unresolved one fails
    // here and not in a later call. RTLD_LOCAL keeps its ODBC names from being used to resolve
    // those of libraries loaded later.
    void *lib = dlopen(TestDriverPath(e.variant).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib) << e.variant << ": " << dlerror();
    EXPECT_EQ(e.present, dlsym(lib, e.name) != nullptr) << e.variant << " " << e.name;
    // The driver's internals never leak out, whatever the variant.
    EXPECT_EQ(nullptr, dlsym(lib, "_ZN3vtd1SEv")) << e.variant;
    // One close for each row's dlopen, since the loader counts the references.
    dlclose(lib);
  }
}

TEST(TestDriverExports, EveryVariantKnowsItsNameAndHasTheControlApi) {
  // A new variant has to be added to this list by hand.
  for (const char *v : {"narrow3", "unicode3", "narrow2", "narrow3x", "aonly", "unicode3_nodescribew",
                        "nogetfunctions", "narrow3dm"}) {
    TestDriver d(v);
    ASSERT_TRUE(d.loaded()) << v;
    // The control API has no ODBC prototype to take a type from, so the function type is spelled
    // out here.
    auto variant = d.Fn<int (*)(char *, int)>("vtd_variant");
    ASSERT_NE(nullptr, variant);
    char buf[64];
    variant(buf, sizeof buf);
    EXPECT_STREQ(v, buf);
  }
}

// ---------------------------------------------------------------------
// Driving a driver through its own entries.

#define VTD_FN(name) decltype(&::name) name = d.Fn<decltype(&::name)>(#name)

// The narrow ODBC 3 entries of a loaded variant, and a connected
// statement on it.
struct Narrow3 {
  explicit Narrow3(TestDriver &d) : d(d) {}
  // Must stay the first member. The entries below are initialised in order of declaration, and
  // their initialisers look themselves up through d.
  TestDriver &d;
  // Each line declares a function pointer member with the name of the entry and looks that name up
  // in the driver. The type comes from the global ODBC prototype, and the :: in the macro is
  // needed because the member hides the function. Calls such as o.SQLFetch(...) thus go straight
  // into this driver and not to a driver manager.
  VTD_FN(SQLAllocHandle);
  VTD_FN(SQLFreeHandle);
  VTD_FN(SQLSetEnvAttr);
  VTD_FN(SQLDriverConnect);
  VTD_FN(SQLDisconnect);
  VTD_FN(SQLExecDirect);
  VTD_FN(SQLPrepare);
  VTD_FN(SQLExecute);
  VTD_FN(SQLNumResultCols);
  VTD_FN(SQLDescribeCol);
  VTD_FN(SQLFetch);
  VTD_FN(SQLFetchScroll);
  VTD_FN(SQLGetData);
  VTD_FN(SQLBindCol);
  VTD_FN(SQLBindParameter);
  VTD_FN(SQLParamData);
  VTD_FN(SQLPutData);
  VTD_FN(SQLMoreResults);
  VTD_FN(SQLRowCount);
  VTD_FN(SQLSetStmtAttr);
  VTD_FN(SQLGetStmtAttr);
  VTD_FN(SQLGetDiagRec);
  VTD_FN(SQLGetInfo);
  VTD_FN(SQLGetFunctions);
  VTD_FN(SQLCancel);
  VTD_FN(SQLCloseCursor);
  VTD_FN(SQLTables);

  // Filled by Connect in this order. The struct has no destructor and frees none of them; a test
  // that wants them gone frees them itself.
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLHSTMT stmt = nullptr;

  // Environment, version, connection, statement: ODBC wants the version set before a connection
  // handle is allocated. The function returns void because ASSERT needs that, and a failure ends
  // Connect but not the calling test.
  void Connect() {
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
    ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc));
    // No driver manager reads this string; the driver itself parses it, and its DSN comes back
    // later as SQL_DATA_SOURCE_NAME.
    ASSERT_EQ(SQL_SUCCESS, SQLDriverConnect(dbc, nullptr, (SQLCHAR *)"DSN=vtd;UID=me", SQL_NTS, nullptr, 0,
                                            nullptr, SQL_DRIVER_NOPROMPT));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt));
  }
  // Returns the SQLSTATE of record rec, counted from 1, or "none" if there is no such record, in
  // which case msg is left untouched. That makes "none" usable as an expected value.
  std::string State(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT rec = 1, std::string *msg = nullptr) {
    // Five characters of SQLSTATE and the terminator.
    SQLCHAR state[6] = "", text[256] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, rec, state, &native, text, sizeof text, &len))) return "none";
    if (msg != nullptr) *msg = (char *)text;
    return (char *)state;
  }
};

// narrow3dm lacks SQLConnectW, but a look-up through its handle finds the
// driver manager's own one in libvuri.so, which it is linked with.
TEST(TestDriverExports, LinkedDriverFindsTheDriverManagersOwnWideConnect) {
  void *lib = dlopen(TestDriverPath("narrow3dm").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  // dlsym on a library handle also searches the libraries it depends on, so a non-null result does
  // not prove that the driver exports the name.
  void *connectw = dlsym(lib, "SQLConnectW");
  ASSERT_NE(nullptr, connectw);
  Dl_info info;
  // dladdr tells which loaded object an address belongs to. This is how a driver's own function is
  // told from one found in a dependency; note that it returns 0 on failure.
  ASSERT_NE(0, dladdr(connectw, &info));
  EXPECT_NE(std::string::npos, std::string(info.dli_fname).find("libvuri.so")) << info.dli_fname;
  dlclose(lib);

  // Its SQLGetFunctions counts only what the driver itself exports.
  TestDriver d("narrow3dm");
  Narrow3 o(d);
  o.Connect();
  SQLUSMALLINT yes = 0;
  // The variable already holds 0, so the FETCHSCROLL question below is the one that shows an
  // answer is really written.
  o.SQLGetFunctions(o.dbc, SQL_API_SQLERROR, &yes);
  EXPECT_EQ(SQL_FALSE, yes);
  o.SQLGetFunctions(o.dbc, SQL_API_SQLFETCHSCROLL, &yes);
  EXPECT_EQ(SQL_TRUE, yes);
}

// The script language of SetResult: a "col" line gives name, type, size and notnull, and a "row"
// line gives the values, separated by |. A bare NULL is the null value, and text stands in quotes.
const char kPeople[] =
    "col id INTEGER notnull\n"
    "col name VARCHAR 20\n"
    "row 1 | \"Ann\"\n"
    "row 2 | NULL\n";

// Runs a query from execution to the last row and then reads the same calls back from the driver's
// log, so both the results and the logging are checked on one sequence.
TEST(TestDriver, RunsAScriptedQueryAndLogsEveryCall) {
  TestDriver d("narrow3");
  Narrow3 o(d);
  o.Connect();
  d.SetResult("select * from people", kPeople);

  ASSERT_EQ(SQL_SUCCESS, o.SQLExecDirect(o.stmt, (SQLCHAR *)"select * from people", SQL_NTS));
  SQLSMALLINT cols = 0;
  EXPECT_EQ(SQL_SUCCESS, o.SQLNumResultCols(o.stmt, &cols));
  EXPECT_EQ(2, cols);
  SQLCHAR name[8];
  SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  EXPECT_EQ(SQL_SUCCESS, o.SQLDescribeCol(o.stmt, 2, name, sizeof name, &len, &type, &size, &digits, &nullable));
  EXPECT_STREQ("name", (char *)name);
  EXPECT_EQ(SQL_VARCHAR, type);
  // The 20 is the size given in the script's col line, and the column is nullable because that
  // line has no notnull.
  EXPECT_EQ(20u, size);
  EXPECT_EQ(SQL_NULLABLE, nullable);

  ASSERT_EQ(SQL_SUCCESS, o.SQLFetch(o.stmt));
  SQLINTEGER id = 0;
  SQLLEN ind = 0;
  // Length 0 is fine for a fixed-size C type; the driver goes by SQL_C_LONG.
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetData(o.stmt, 1, SQL_C_LONG, &id, 0, &ind));
  EXPECT_EQ(1, id);
  char text[16];
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetData(o.stmt, 2, SQL_C_CHAR, text, sizeof text, &ind));
  EXPECT_STREQ("Ann", text);
  EXPECT_EQ(3, ind);
  // The value was handed out whole by the call before, so a second read of the same column has
  // nothing left. Fetching the next row makes the column readable again.
  EXPECT_EQ(SQL_NO_DATA, o.SQLGetData(o.stmt, 2, SQL_C_CHAR, text, sizeof text, &ind));
  ASSERT_EQ(SQL_SUCCESS, o.SQLFetch(o.stmt));
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetData(o.stmt, 2, SQL_C_CHAR, text, sizeof text, &ind));
  // A null value is reported with SQL_SUCCESS and shows in the indicator alone, so text must not
  // be read here.
  EXPECT_EQ(SQL_NULL_DATA, ind);
  EXPECT_EQ(SQL_NO_DATA, o.SQLFetch(o.stmt));
  SQLLEN rows = 0;
  EXPECT_EQ(SQL_SUCCESS, o.SQLRowCount(o.stmt, &rows));
  // A result made of rows, without a rowcount line, has the count -1 for unknown.
  EXPECT_EQ(-1, rows);

  DriverCall exec = d.Last("SQLExecDirect");
  EXPECT_EQ("SQLExecDirect", exec.func);
  // The log holds short names instead of addresses, and HandleName turns a handle into its name.
  EXPECT_EQ(d.HandleName(o.stmt), exec.Raw("StatementHandle"));
  EXPECT_EQ("select * from people", exec.Text("StatementText"));
  EXPECT_FALSE(exec.Wide("StatementText"));
  EXPECT_EQ(SQL_NTS, exec.Num("TextLength"));
  EXPECT_TRUE(exec.returned);
  EXPECT_EQ(SQL_SUCCESS, exec.rc);
  // Index 1 is the second SQLGetData: the read of "Ann" into the 16-byte buffer.
  DriverCall get = d.Calls("SQLGetData")[1];
  EXPECT_EQ(SQL_C_CHAR, get.Num("TargetType"));
  EXPECT_EQ(16, get.Num("BufferLength"));
  // The star marks the value written through the output pointer. Connect allocates the statement
  // last, so the last SQLAllocHandle shows the first statement, S1.
  EXPECT_EQ("S1", d.Last("SQLAllocHandle").Raw("*OutputHandle"));
  EXPECT_EQ(SQL_NO_DATA, d.Calls("SQLFetch").back().rc);
  EXPECT_EQ(SQL_OV_ODBC3, (SQLULEN)d.Last("SQLSetEnvAttr").Num("Value"));
}

// Reads one row column by column, each in the C type that shows a rule of its own: text in pieces,
// binary, an integer that does not fit, a double, and wide text.
TEST(TestDriver, GetDataReturnsLongValuesInPiecesInEveryCType) {
  TestDriver d("unicode3");
  Narrow3 o(d);
  o.Connect();
  d.SetResult("*",
              "col t VARCHAR 40\ncol b VARBINARY 8\ncol big BIGINT\ncol x DOUBLE\ncol w WVARCHAR 10\n"
              "row \"abcdefghij\" | 0A0B0C | 9000000000 | 2.5 | \"\xC3\xA9t\xC3\xA9\"\n");
  ASSERT_EQ(SQL_SUCCESS, o.SQLExecDirect(o.stmt, (SQLCHAR *)"anything", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, o.SQLFetch(o.stmt));

  // Room for four characters and the terminator, so the ten characters come as "abcd", "efgh" and
  // "ij". The indicator tells what was left before each read: 10, then 6. The first two reads warn
  // with 01004, and the third succeeds because the rest fits.
  char piece[5];
  SQLLEN ind = 0;
  std::string whole;
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, o.SQLGetData(o.stmt, 1, SQL_C_CHAR, piece, sizeof piece, &ind));
  EXPECT_EQ(10, ind);
  EXPECT_EQ("01004", o.State(SQL_HANDLE_STMT, o.stmt));
  whole += piece;
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, o.SQLGetData(o.stmt, 1, SQL_C_CHAR, piece, sizeof piece, &ind));
  EXPECT_EQ(6, ind);
  whole += piece;
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetData(o.stmt, 1, SQL_C_CHAR, piece, sizeof piece, &ind));
  whole += piece;
  EXPECT_EQ("abcdefghij", whole);
  // The end of the value is reported by one more call, not by the call that delivers the last
  // piece.
  EXPECT_EQ(SQL_NO_DATA, o.SQLGetData(o.stmt, 1, SQL_C_CHAR, piece, sizeof piece, &ind));

  unsigned char bytes[8];
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetData(o.stmt, 2, SQL_C_BINARY, bytes, sizeof bytes, &ind));
  EXPECT_EQ(3, ind);
  EXPECT_EQ(0x0C, bytes[2]);
  SQLINTEGER small = 0;
  // 9000000000 is above 2147483647, the largest 32-bit value, so the driver must fail and not cut
  // it. The failed read does not use the value up: the SQL_C_SBIGINT read after it still gets the
  // number.
  EXPECT_EQ(SQL_ERROR, o.SQLGetData(o.stmt, 3, SQL_C_LONG, &small, 0, &ind));
  EXPECT_EQ("22003", o.State(SQL_HANDLE_STMT, o.stmt));
  SQLBIGINT big = 0;
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetData(o.stmt, 3, SQL_C_SBIGINT, &big, 0, &ind));
  EXPECT_EQ(9000000000LL, big);
  EXPECT_EQ(SQL_NO_DATA, o.SQLGetData(o.stmt, 3, SQL_C_SBIGINT, &big, 0, &ind));
  double x = 0;
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetData(o.stmt, 4, SQL_C_DOUBLE, &x, 0, &ind));
  EXPECT_DOUBLE_EQ(2.5, x);
  SQLWCHAR w[3];
  // The buffer length is in bytes, here three characters, so two fit beside the terminator. The
  // value has three characters though it is five bytes of UTF-8 in the script, and the indicator
  // reports all three in bytes.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, o.SQLGetData(o.stmt, 5, SQL_C_WCHAR, w, sizeof w, &ind));
  EXPECT_EQ(3 * (SQLLEN)sizeof(SQLWCHAR), ind);
  EXPECT_EQ(0xE9, (int)w[0]);
  EXPECT_EQ('t', (int)w[1]);
  EXPECT_EQ(0, (int)w[2]);
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetData(o.stmt, 5, SQL_C_WCHAR, w, sizeof w, &ind));
  EXPECT_EQ(0xE9, (int)w[0]);
}

// Fetches the same three rows first in sets of two into separate arrays, then in one set of three
// into an array of structs.
TEST(TestDriver, FillsBoundArraysRowWiseAndColumnWise) {
  TestDriver d("narrow3");
  Narrow3 o(d);
  o.Connect();
  d.SetResult("*", "col n INTEGER\ncol s CHAR 4\nrow 1 | \"a\"\nrow 2 | \"bb\"\nrow 3 | NULL\n");

  // Column-wise: one array per column.
  SQLINTEGER nums[2];
  char strs[2][5];
  SQLLEN nind[2], sind[2];
  SQLUSMALLINT status[2];
  SQLULEN fetched = 0;
  // Integer attributes travel inside the pointer argument, hence the cast; the 2 is not an
  // address.
  ASSERT_EQ(SQL_SUCCESS, o.SQLSetStmtAttr(o.stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)2, 0));
  ASSERT_EQ(SQL_SUCCESS, o.SQLSetStmtAttr(o.stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0));
  ASSERT_EQ(SQL_SUCCESS, o.SQLSetStmtAttr(o.stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
  ASSERT_EQ(SQL_SUCCESS, o.SQLExecDirect(o.stmt, (SQLCHAR *)"q", SQL_NTS));
  o.SQLBindCol(o.stmt, 1, SQL_C_LONG, nums, 0, nind);
  // The buffer length, 5, is also the distance from one row's text to the next in column-wise
  // binding, so it must be the size of one element and not of the whole array.
  o.SQLBindCol(o.stmt, 2, SQL_C_CHAR, strs, sizeof strs[0], sind);
  ASSERT_EQ(SQL_SUCCESS, o.SQLFetchScroll(o.stmt, SQL_FETCH_NEXT, 0));
  EXPECT_EQ(2u, fetched);
  EXPECT_EQ(2, nums[1]);
  EXPECT_STREQ("bb", strs[1]);
  EXPECT_EQ(SQL_ROW_SUCCESS, status[1]);
  // One row is left for a set of two: the call still succeeds, the fetched count says 1, and the
  // second status entry becomes SQL_ROW_NOROW. The end of the data comes with the call after that.
  ASSERT_EQ(SQL_SUCCESS, o.SQLFetchScroll(o.stmt, SQL_FETCH_NEXT, 0));
  EXPECT_EQ(1u, fetched);
  EXPECT_EQ(3, nums[0]);
  EXPECT_EQ(SQL_NULL_DATA, sind[0]);
  EXPECT_EQ(SQL_ROW_NOROW, status[1]);
  EXPECT_EQ(SQL_NO_DATA, o.SQLFetchScroll(o.stmt, SQL_FETCH_NEXT, 0));

  // Row-wise: one struct per row, SQL_ATTR_ROW_BIND_TYPE its size.
  struct Row {
    // Value and indicator of a column sit together here, so both move on by the size of the whole
    // struct, padding included.
    SQLINTEGER n;
    SQLLEN nind;
    char s[5];
    SQLLEN sind;
  } rows[3];
  // The cursor is closed before the rowset size and the binding type change, so the new shape
  // holds from the first fetch of the next execution.
  ASSERT_EQ(SQL_SUCCESS, o.SQLCloseCursor(o.stmt));
  ASSERT_EQ(SQL_SUCCESS, o.SQLSetStmtAttr(o.stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)3, 0));
  // The status array has two entries and the rowset is about to have three rows. If it stayed set,
  // the driver would write past its end.
  ASSERT_EQ(SQL_SUCCESS, o.SQLSetStmtAttr(o.stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0));
  // The driver adds this size once per row to each bound address: the text of row 3 goes to
  // rows[0].s plus 2 * sizeof(Row).
  ASSERT_EQ(SQL_SUCCESS, o.SQLSetStmtAttr(o.stmt, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)sizeof(Row), 0));
  o.SQLBindCol(o.stmt, 1, SQL_C_LONG, &rows[0].n, 0, &rows[0].nind);
  o.SQLBindCol(o.stmt, 2, SQL_C_CHAR, rows[0].s, sizeof rows[0].s, &rows[0].sind);
  ASSERT_EQ(SQL_SUCCESS, o.SQLExecDirect(o.stmt, (SQLCHAR *)"q", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, o.SQLFetchScroll(o.stmt, SQL_FETCH_NEXT, 0));
  // The fetched pointer set in the column-wise part is still in force.
  EXPECT_EQ(3u, fetched);
  EXPECT_EQ(2, rows[1].n);
  EXPECT_STREQ("bb", rows[1].s);
  EXPECT_EQ(2, rows[1].sind);
  EXPECT_EQ(SQL_NULL_DATA, rows[2].sind);
  ASSERT_EQ(SQL_SUCCESS, o.SQLFetchScroll(o.stmt, SQL_FETCH_LAST, 0));
  // With three rows in all, a set that starts at row 2 holds rows 2 and 3, so the count is 2 and
  // rows[0] is row 2.
  EXPECT_EQ(SQL_SUCCESS, o.SQLFetchScroll(o.stmt, SQL_FETCH_ABSOLUTE, 2));
  EXPECT_EQ(2u, fetched);
  EXPECT_EQ(2, rows[0].n);
}

TEST(TestDriver, ServesSeveralResultsAndRowCounts) {
  TestDriver d("narrow3");
  Narrow3 o(d);
  o.Connect();
  // "next" separates the results: a count of 4, then one row, then a count of 0. A result of count
  // 0 is still a result that SQLMoreResults stops at.
  d.SetResult("batch", "rowcount 4\nnext\ncol a INTEGER\nrow 7\nnext\nrowcount 0\n");
  ASSERT_EQ(SQL_SUCCESS, o.SQLExecDirect(o.stmt, (SQLCHAR *)"batch", SQL_NTS));
  // Starts at -1 so that the expected 0 can only come from the driver.
  SQLSMALLINT cols = -1;
  SQLLEN rows = 0;
  o.SQLNumResultCols(o.stmt, &cols);
  o.SQLRowCount(o.stmt, &rows);
  EXPECT_EQ(0, cols);
  EXPECT_EQ(4, rows);
  // The current result is a row count, with no cursor to fetch from.
  EXPECT_EQ(SQL_ERROR, o.SQLFetch(o.stmt));
  EXPECT_EQ("24000", o.State(SQL_HANDLE_STMT, o.stmt));
  ASSERT_EQ(SQL_SUCCESS, o.SQLMoreResults(o.stmt));
  o.SQLNumResultCols(o.stmt, &cols);
  EXPECT_EQ(1, cols);
  EXPECT_EQ(SQL_SUCCESS, o.SQLFetch(o.stmt));
  // Moves on although the single row was the last thing read and its end was never asked for.
  ASSERT_EQ(SQL_SUCCESS, o.SQLMoreResults(o.stmt));
  EXPECT_EQ(SQL_NO_DATA, o.SQLMoreResults(o.stmt));
  // The statement is free again for the next execution.
  EXPECT_EQ(SQL_SUCCESS, o.SQLExecDirect(o.stmt, (SQLCHAR *)"batch", SQL_NTS));
  // And a text without a script has no result set.
  ASSERT_EQ(SQL_SUCCESS, o.SQLExecDirect(o.stmt, (SQLCHAR *)"update x", SQL_NTS));
  // The value was 1 from the batch's second result, so the 0 below shows it was written again.
  o.SQLNumResultCols(o.stmt, &cols);
  EXPECT_EQ(0, cols);
}

// Shows how scripted codes and pushed records combine: a code can be repeated, replace the work or
// be added to it, and a record goes either to the next failing call or to a given handle.
TEST(TestDriver, ScriptedReturnCodesAndDiagnostics) {
  TestDriver d("narrow3");
  Narrow3 o(d);
  o.Connect();
  ASSERT_EQ(SQL_SUCCESS, o.SQLPrepare(o.stmt, (SQLCHAR *)"select 1", SQL_NTS));

  // SQL_STILL_EXECUTING twice, then the real execution.
  d.ScriptRc("SQLExecute", SQL_STILL_EXECUTING, 2);
  // Both scripted codes must be used up before the driver does the real work, so the third call is
  // the first to execute.
  EXPECT_EQ(SQL_STILL_EXECUTING, o.SQLExecute(o.stmt));
  EXPECT_EQ(SQL_STILL_EXECUTING, o.SQLExecute(o.stmt));
  EXPECT_EQ(SQL_SUCCESS, o.SQLExecute(o.stmt));

  // An error with a record pushed for the next failing call.
  d.PushDiag(nullptr, "42S02", 208, "no such table");
  d.ScriptRc("SQLExecDirect", SQL_ERROR);
  // With a null handle the pushed record waits for a failing call, and this one takes it. It then
  // has that record alone, without the default one.
  EXPECT_EQ(SQL_ERROR, o.SQLExecDirect(o.stmt, (SQLCHAR *)"select 2", SQL_NTS));
  std::string msg;
  EXPECT_EQ("42S02", o.State(SQL_HANDLE_STMT, o.stmt, 1, &msg));
  EXPECT_EQ("no such table", msg);
  EXPECT_EQ("none", o.State(SQL_HANDLE_STMT, o.stmt, 2));

  // A warning without a record gets the default one; the work is done.
  d.SetResult("select 3", "col a INTEGER\nrow 3\n");
  d.ScriptRc("SQLExecDirectW", SQL_SUCCESS_WITH_INFO);  // another entry: no effect here
  d.ScriptRc("SQLExecDirect", SQL_SUCCESS_WITH_INFO);
  // The return code is not checked, since "select 1" has no scripted result here and there may be
  // no cursor to close.
  o.SQLCloseCursor(o.stmt);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, o.SQLExecDirect(o.stmt, (SQLCHAR *)"select 3", SQL_NTS));
  EXPECT_EQ("01000", o.State(SQL_HANDLE_STMT, o.stmt, 1, &msg));
  EXPECT_EQ("[vtd] scripted SQL_SUCCESS_WITH_INFO from SQLExecDirect", msg);
  // Proves that a scripted warning does not replace the work: the row of "select 3" is there.
  EXPECT_EQ(SQL_SUCCESS, o.SQLFetch(o.stmt));

  // A record pushed on a handle stays until the next call on it.
  d.PushDiag(o.dbc, "08S01", 1, "link down");
  EXPECT_EQ("08S01", o.State(SQL_HANDLE_DBC, o.dbc));
  // Reading the connection's record does not make it appear on the statement; records belong to
  // one handle.
  EXPECT_EQ("none", o.State(SQL_HANDLE_STMT, o.stmt));

  // Invalid handles are refused, logged and never touched.
  int bogus = 0;
  // Two kinds of wrong handle: an address that was never a handle, and a live handle of another
  // type.
  EXPECT_EQ(SQL_INVALID_HANDLE, o.SQLExecute(&bogus));
  EXPECT_EQ(SQL_INVALID_HANDLE, o.SQLExecute(o.dbc));
  EXPECT_EQ(SQL_INVALID_HANDLE, d.Last("SQLExecute").rc);
  // The name starts with a question mark when the driver does not know the handle as a statement,
  // so a refused call can be spotted in the log.
  EXPECT_EQ('?', d.Last("SQLExecute").Raw("StatementHandle")[0]);
}

TEST(TestDriver, LogsParametersAtExecutionAndTakesDataAtExecution) {
  TestDriver d("narrow3");
  Narrow3 o(d);
  o.Connect();
  // The out line gives the value the driver writes to parameter 3 once the statement has run.
  d.SetResult("call p(?, ?, ?)", "out 3 \"done\"\n");
  char name[] = "Bob";
  SQLLEN name_ind = SQL_NTS;
  // The 42 must not show up in the log. With SQL_DATA_AT_EXEC in the indicator the buffer is not
  // read, and its address serves as a token.
  SQLINTEGER num = 42;
  SQLLEN dae = SQL_DATA_AT_EXEC;
  char out[8] = "";
  SQLLEN out_ind = 0;
  ASSERT_EQ(SQL_SUCCESS, o.SQLBindParameter(o.stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, name,
                                            sizeof name, &name_ind));
  ASSERT_EQ(SQL_SUCCESS, o.SQLBindParameter(o.stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &num, 0,
                                            &dae));
  ASSERT_EQ(SQL_SUCCESS, o.SQLBindParameter(o.stmt, 3, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, out,
                                            sizeof out, &out_ind));
  ASSERT_EQ(SQL_NEED_DATA, o.SQLExecDirect(o.stmt, (SQLCHAR *)"call p(?, ?, ?)", SQL_NTS));
  SQLPOINTER token = nullptr;
  // Names the parameter that is waiting by returning the address it was bound with, which is how
  // an application with several of them tells which one to send.
  ASSERT_EQ(SQL_NEED_DATA, o.SQLParamData(o.stmt, &token));
  EXPECT_EQ((SQLPOINTER)&num, token);
  SQLINTEGER sent = 7;
  EXPECT_EQ(SQL_SUCCESS, o.SQLPutData(o.stmt, &sent, 0));
  // This second call says that the data is complete. No other parameter waits, so the statement
  // runs now, and the output buffer is filled by the time it returns.
  ASSERT_EQ(SQL_SUCCESS, o.SQLParamData(o.stmt, &token));
  EXPECT_STREQ("done", out);
  EXPECT_EQ(4, out_ind);

  // The driver logs each parameter value under the made-up function name @PARAM. This happens at
  // execution, so the line for parameter 2 has the 7 that was sent later.
  std::vector<DriverCall> params = d.Calls("@PARAM");
  ASSERT_EQ(3u, params.size());
  EXPECT_EQ("Bob", params[0].Text("Value"));
  EXPECT_EQ(SQL_C_CHAR, params[0].Num("ValueType"));
  EXPECT_EQ("7", params[1].Raw("Value"));
  EXPECT_EQ("OUTPUT", params[2].Raw("Value"));
  EXPECT_EQ("7", d.Last("SQLPutData").Raw("Data"));

  // Arrays of parameters: one @PARAM line a row; NULLs as NULL.
  d.ClearLog();
  SQLINTEGER vals[3] = {10, 20, 30};
  // One indicator per row. SQL_NULL_DATA in the middle makes row 2 a null although vals has 20
  // there.
  SQLLEN inds[3] = {4, SQL_NULL_DATA, 4};
  SQLULEN done = 0;
  o.SQLSetStmtAttr(o.stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)3, 0);
  o.SQLSetStmtAttr(o.stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &done, 0);
  o.SQLBindParameter(o.stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, vals, 0, inds);
  // Replaces the data-at-execution binding from above, with which the execution would stop and ask
  // for data again.
  o.SQLBindParameter(o.stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, vals, 0, inds);
  ASSERT_EQ(SQL_SUCCESS, o.SQLExecDirect(o.stmt, (SQLCHAR *)"insert ?", SQL_NTS));
  EXPECT_EQ(3u, done);
  std::vector<DriverCall> rows;
  for (DriverCall &c : d.Calls("@PARAM")) {
    // Other parameters are bound as well and may have lines of their own, so counting rows means
    // looking at parameter 1 alone. The calls are copied because the list they come from ends with
    // the loop.
    if (c.Num("ParameterNumber") == 1) rows.push_back(c);
  }
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("10", rows[0].Raw("Value"));
  EXPECT_EQ("NULL", rows[1].Raw("Value"));
  EXPECT_EQ("30", rows[2].Raw("Value"));
}

// Uses the gate to stop a call inside the driver at a known point, so that calls from two threads
// overlap without relying on timing.
TEST(TestDriver, GateHoldsACallUntilReleasedOrCancelled) {
  TestDriver d("narrow3");
  Narrow3 o(d);
  o.Connect();

  // Armed before the thread starts; otherwise the call could pass before there is a gate.
  d.GateArm("SQLExecDirect");
  SQLRETURN rc = SQL_SUCCESS;
  std::thread t([&] { rc = o.SQLExecDirect(o.stmt, (SQLCHAR *)"slow", SQL_NTS); });
  // Only after this is the call known to be inside the driver, which makes the active count and
  // the open log entry below certain.
  ASSERT_TRUE(d.GateWaitEntered());
  EXPECT_EQ(1, d.ActiveCalls());
  EXPECT_FALSE(d.Last("SQLExecDirect").returned);
  // A cancel from another thread ends the held call with HY008.
  EXPECT_EQ(SQL_SUCCESS, o.SQLCancel(o.stmt));
  // The thread writes rc, so the join must come before rc is read.
  t.join();
  EXPECT_EQ(SQL_ERROR, rc);
  EXPECT_EQ("HY008", o.State(SQL_HANDLE_STMT, o.stmt));

  d.GateArm("SQLExecDirect");
  std::thread t2([&] { rc = o.SQLExecDirect(o.stmt, (SQLCHAR *)"slow", SQL_NTS); });
  ASSERT_TRUE(d.GateWaitEntered());
  // Other calls go on while one is held.
  SQLCHAR ver[8];
  // Would hang if the driver kept a lock while a call waits at the gate. The gate is armed for
  // SQLExecDirect, so this function passes.
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetInfo(o.dbc, SQL_DRIVER_ODBC_VER, ver, sizeof ver, nullptr));
  d.GateRelease();
  t2.join();
  // A released call does its work and returns normally, in contrast to the cancelled one above.
  EXPECT_EQ(SQL_SUCCESS, rc);
  // With no call waiting, the wait gives up after its limit and returns false.
  EXPECT_FALSE(d.GateWaitEntered(10));
}

TEST(TestDriver, CountsThreadsInsideTheDriver) {
  TestDriver d("narrow3");
  Narrow3 o(d);
  o.Connect();
  // Connect made several calls, but one after another, so there was at most one thread inside at a
  // time.
  EXPECT_EQ(1, d.MaxConcurrency());
  // Keeps each call inside for 50 ms, long enough for the second thread to enter before the first
  // leaves.
  d.SetDelayUs(50000);
  auto ask = [&] {
    SQLCHAR name[32];
    o.SQLGetInfo(o.dbc, SQL_DBMS_NAME, name, sizeof name, nullptr);
  };
  std::thread a(ask), b(ask);
  a.join();
  b.join();
  EXPECT_EQ(2, d.MaxConcurrency());
  d.ResetConcurrency();
  EXPECT_EQ(0, d.MaxConcurrency());
}

TEST(TestDriver, AnswersInformationFunctionsAndDescriptors) {
  TestDriver d("narrow3");
  Narrow3 o(d);
  // Taken before Connect as the base line for the check at the end. The count is compared with
  // this value and not with 0.
  int live = d.LiveHandles();
  o.Connect();
  SQLCHAR text[32];
  SQLSMALLINT len = 0;
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetInfo(o.dbc, SQL_DRIVER_ODBC_VER, text, sizeof text, &len));
  EXPECT_STREQ("03.52", (char *)text);
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetInfo(o.dbc, SQL_DRIVER_NAME, text, sizeof text, &len));
  EXPECT_STREQ("libvtd_narrow3.so", (char *)text);
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetInfo(o.dbc, SQL_DATA_SOURCE_NAME, text, sizeof text, &len));
  EXPECT_STREQ("vtd", (char *)text);
  SQLUSMALLINT behaviour = 99;
  // The last argument is the size of the answer in bytes, and it comes back as the length: 2, the
  // size of an SQLUSMALLINT.
  d.SetInfoInt(SQL_CURSOR_COMMIT_BEHAVIOR, SQL_CB_CLOSE, 2);
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetInfo(o.dbc, SQL_CURSOR_COMMIT_BEHAVIOR, &behaviour, sizeof behaviour, &len));
  EXPECT_EQ(SQL_CB_CLOSE, behaviour);
  EXPECT_EQ(2, len);
  // Three bytes hold two characters and the terminator, so the name is cut to "VT" and the call
  // warns.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, o.SQLGetInfo(o.dbc, SQL_DBMS_NAME, text, 3, &len));
  EXPECT_STREQ("VT", (char *)text);
  EXPECT_EQ(SQL_ERROR, o.SQLGetInfo(o.dbc, 9999, text, sizeof text, &len));

  // SQLGetFunctions answers from the exports, or as scripted.
  SQLUSMALLINT yes = 0, bits[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE];
  o.SQLGetFunctions(o.dbc, SQL_API_SQLFETCHSCROLL, &yes);
  EXPECT_EQ(SQL_TRUE, yes);
  o.SQLGetFunctions(o.dbc, SQL_API_SQLEXTENDEDFETCH, &yes);
  EXPECT_EQ(SQL_FALSE, yes);
  // With this function code the driver fills a whole bitmap instead of one value, so the argument
  // must be an array of SQL_API_ODBC3_ALL_FUNCTIONS_SIZE elements. SQL_FUNC_EXISTS picks out the
  // bit.
  o.SQLGetFunctions(o.dbc, SQL_API_ODBC3_ALL_FUNCTIONS, bits);
  EXPECT_TRUE(SQL_FUNC_EXISTS(bits, SQL_API_SQLGETDIAGREC));
  EXPECT_FALSE(SQL_FUNC_EXISTS(bits, SQL_API_SQLERROR));
  // Overrides the answer and not the export: SQLFetchScroll is still there, but the driver now
  // denies having it.
  d.SetFunction(SQL_API_SQLFETCHSCROLL, false);
  o.SQLGetFunctions(o.dbc, SQL_API_SQLFETCHSCROLL, &yes);
  EXPECT_EQ(SQL_FALSE, yes);

  // The statement's descriptors are driver handles of their own.
  SQLHDESC ard = nullptr;
  EXPECT_EQ(SQL_SUCCESS, o.SQLGetStmtAttr(o.stmt, SQL_ATTR_APP_ROW_DESC, &ard, 0, nullptr));
  EXPECT_EQ('X', d.HandleName(ard)[0]);
  // A descriptor that came with the statement lives and dies with it and cannot be freed by
  // itself; ODBC has HY017 for that.
  EXPECT_EQ(SQL_ERROR, o.SQLFreeHandle(SQL_HANDLE_DESC, ard));
  EXPECT_EQ("HY017", o.State(SQL_HANDLE_DESC, ard));

  // Catalog calls log their arguments and open the scripted result.
  d.SetResult("@SQLTables", "col TABLE_NAME VARCHAR 128\nrow \"t1\"\n");
  // Catalog calls have no statement text, so their result is scripted under "@" and the function
  // name. The table name is the third name argument, which is why its length is logged as
  // NameLength3.
  EXPECT_EQ(SQL_SUCCESS, o.SQLTables(o.stmt, nullptr, 0, nullptr, 0, (SQLCHAR *)"t%", 2, nullptr, 0));
  EXPECT_EQ("t%", d.Last("SQLTables").Text("TableName"));
  EXPECT_EQ(2, d.Last("SQLTables").Num("NameLength3"));
  EXPECT_EQ(SQL_SUCCESS, o.SQLFetch(o.stmt));
  EXPECT_EQ(SQL_NO_DATA, o.SQLFetch(o.stmt));

  // Freeing the connection's handles leaves nothing behind.
  EXPECT_EQ(SQL_SUCCESS, o.SQLDisconnect(o.dbc));
  // The statement was not freed by the test. SQLDisconnect drops the statements of a connection,
  // and the handle count at the end shows that it did.
  EXPECT_EQ(SQL_SUCCESS, o.SQLFreeHandle(SQL_HANDLE_DBC, o.dbc));
  EXPECT_EQ(SQL_SUCCESS, o.SQLFreeHandle(SQL_HANDLE_ENV, o.env));
  EXPECT_EQ(live, d.LiveHandles());
}

// The wide entries of the Unicode variant: wide text in and out, logged
// as wide, lengths in characters (and in bytes for SQLGetInfoW).
TEST(TestDriver, UnicodeVariantTakesAndGivesWideText) {
  TestDriver d("unicode3");
  // The narrow entries are enough for connecting, and this variant exports them too. The wide ones
  // under test are looked up separately.
  Narrow3 o(d);
  o.Connect();
  VTD_FN(SQLExecDirectW);
  VTD_FN(SQLDescribeColW);
  VTD_FN(SQLGetInfoW);
  VTD_FN(SQLGetDiagRecW);
  d.SetResult("select \xE2\x82\xAC", "col pr\xC3\xA8s INTEGER\n");
  // Scripts are kept in UTF-8 and this text is wide, so the result is found only if the driver
  // converts it: the bytes E2 82 AC are the character U+20AC.
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirectW(o.stmt, (SQLWCHAR *)L"select \u20ac", SQL_NTS));
  // The look-up goes by the name without its W and finds the wide call, while func keeps the exact
  // name that was called.
  DriverCall exec = d.Last("SQLExecDirect");
  EXPECT_EQ("SQLExecDirectW", exec.func);
  EXPECT_TRUE(exec.Wide("StatementText"));
  EXPECT_EQ("select \xE2\x82\xAC", exec.Text("StatementText"));

  SQLWCHAR name[8];
  SQLSMALLINT len = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLDescribeColW(o.stmt, 1, name, 8, &len, nullptr, nullptr, nullptr, nullptr));
  // Four characters, although the name takes five bytes in the script.
  EXPECT_EQ(4, len);
  EXPECT_EQ(std::wstring(L"pr\u00e8s"), std::wstring(name));

  SQLWCHAR ver[8];
  // SQLGetInfoW counts in bytes both ways, whereas SQLDescribeColW above was given the number of
  // characters.
  ASSERT_EQ(SQL_SUCCESS, SQLGetInfoW(o.dbc, SQL_DRIVER_ODBC_VER, ver, sizeof ver, &len));
  EXPECT_EQ(5 * (SQLSMALLINT)sizeof(SQLWCHAR), len);
  EXPECT_EQ(std::wstring(L"03.52"), std::wstring(ver));

  d.ScriptRc("SQLExecDirect", SQL_ERROR);
  // The code was scripted under the plain name and applies to the wide entry as well.
  SQLExecDirectW(o.stmt, (SQLWCHAR *)L"x", SQL_NTS);
  SQLWCHAR state[6], msg[64];
  ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_STMT, o.stmt, 1, state, nullptr, msg, 64, &len));
  EXPECT_EQ(std::wstring(L"HY000"), std::wstring(state));
}

// The ODBC 2 variant through its ODBC 2 entries.
TEST(TestDriver, Odbc2VariantWorksThroughTheOldCalls) {
  TestDriver d("narrow2");
  VTD_FN(SQLAllocEnv);
  VTD_FN(SQLAllocConnect);
  VTD_FN(SQLConnect);
  VTD_FN(SQLAllocStmt);
  VTD_FN(SQLExecDirect);
  VTD_FN(SQLSetStmtOption);
  VTD_FN(SQLExtendedFetch);
  VTD_FN(SQLBindCol);
  VTD_FN(SQLError);
  VTD_FN(SQLTransact);
  VTD_FN(SQLGetInfo);
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&env));
  ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(env, &dbc));
  ASSERT_EQ(SQL_SUCCESS, SQLConnect(dbc, (SQLCHAR *)"old", SQL_NTS, (SQLCHAR *)"u", 1, (SQLCHAR *)"secret", 6));
  // The log keeps this argument as readable text, which lets a test see what reached the driver.
  EXPECT_EQ("secret", d.Last("SQLConnect").Text("Authentication"));
  ASSERT_EQ(SQL_SUCCESS, SQLAllocStmt(dbc, &stmt));
  SQLCHAR ver[8];
  ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(dbc, SQL_DRIVER_ODBC_VER, ver, sizeof ver, nullptr));
  EXPECT_STREQ("02.50", (char *)ver);

  d.SetResult("*", "col n INTEGER\nrow 1\nrow 2\nrow 3\n");
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtOption(stmt, SQL_ROWSET_SIZE, 2));
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(stmt, (SQLCHAR *)"select n", SQL_NTS));
  SQLINTEGER n[2];
  SQLULEN fetched = 0;
  SQLUSMALLINT status[2];
  SQLBindCol(stmt, 1, SQL_C_LONG, n, 0, nullptr);
  // In ODBC 2 the fetched count and the status array are arguments of each call, not statement
  // attributes, so they have to be passed every time.
  ASSERT_EQ(SQL_SUCCESS, SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &fetched, status));
  EXPECT_EQ(2u, fetched);
  EXPECT_EQ(2, n[1]);
  ASSERT_EQ(SQL_SUCCESS, SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &fetched, status));
  EXPECT_EQ(1u, fetched);
  EXPECT_EQ(SQL_ROW_NOROW, status[1]);

  // SQLError hands each record out once, oldest first.
  d.PushDiag(stmt, "01000", 1, "first");
  d.PushDiag(stmt, "01000", 2, "second");
  SQLCHAR state[6], msg[32];
  SQLINTEGER native = 0;
  SQLSMALLINT len;
  // The statement is the only handle given, and it is therefore the one whose records are read.
  ASSERT_EQ(SQL_SUCCESS, SQLError(nullptr, nullptr, stmt, state, &native, msg, sizeof msg, &len));
  EXPECT_STREQ("first", (char *)msg);
  ASSERT_EQ(SQL_SUCCESS, SQLError(nullptr, nullptr, stmt, state, &native, msg, sizeof msg, &len));
  EXPECT_EQ(2, native);
  // Each successful call removed the record it returned, so the third finds nothing. SQLGetDiagRec
  // differs in this: it takes a record number and leaves the record in place.
  EXPECT_EQ(SQL_NO_DATA, SQLError(nullptr, nullptr, stmt, state, &native, msg, sizeof msg, &len));
  EXPECT_EQ(SQL_SUCCESS, SQLTransact(nullptr, dbc, SQL_COMMIT));
  EXPECT_EQ(SQL_COMMIT, d.Last("SQLTransact").Num("CompletionType"));
}

// Each script is wrong in one way: too many values, an unknown type, bad hex digits, an unknown
// word. The first message also shows that lines are counted from 1. A script with nothing but a
// comment is valid.
TEST(TestDriver, RejectsABadResultScript) {
  TestDriver d("narrow3");
  std::string error;
  EXPECT_FALSE(d.TrySetResult("q", "col a INTEGER\nrow 1 | 2\n", &error));
  EXPECT_EQ("line 2: row has 2 values for 1 columns", error);
  EXPECT_FALSE(d.TrySetResult("q", "col a NOSUCHTYPE\n", &error));
  EXPECT_FALSE(d.TrySetResult("q", "col b VARBINARY\nrow 0xZZ\n", &error));
  EXPECT_FALSE(d.TrySetResult("q", "frobnicate\n", &error));
  EXPECT_TRUE(d.TrySetResult("q", "# nothing but a comment\n", &error));
}

class DriverFixtureTest : public DriverFixture {};

TEST_F(DriverFixtureTest, WritesDriverAndDataSourceSections) {
  // The third argument is added as it stands to the data source's section.
  AddDataSource("first", "narrow3", "ThreadManager = on\n");
  AddDataSource("second", "narrow3");
  AddDriver("{braced}", "unicode3");
  std::string inst = ReadFile(user_inst());
  std::string ini = ReadFile(user_ini());
  EXPECT_NE(std::string::npos, inst.find("[vtd_narrow3]\nDriver = " + TestDriverPath("narrow3") + "\n"));
  // Two data sources share the driver, so its section must be written once: the first and the last
  // place found are then the same.
  EXPECT_EQ(inst.find("[vtd_narrow3]"), inst.rfind("[vtd_narrow3]"));
  EXPECT_NE(std::string::npos, inst.find("[{braced}]\nDriver = " + TestDriverPath("unicode3")));
  EXPECT_NE(std::string::npos, ini.find("[ODBC Data Sources]\nfirst = vtd_narrow3\nsecond = vtd_narrow3\n"));
  EXPECT_NE(std::string::npos, ini.find("[first]\nDriver = vtd_narrow3\nThreadManager = on\n"));
  EXPECT_TRUE(Driver("narrow3").loaded());
  // Driver hands out one object per variant, so results scripted through one reference are seen
  // through the next.
  EXPECT_EQ(&Driver("narrow3"), &Driver("narrow3"));
}

// Feeds the parser three hand-written lines: a wide text with escaped quotes and an equals sign
// inside, a call with an output value, and a call that has not returned.
TEST(DriverLog, ParsesQuotedTextsAndOutputs) {
  std::vector<DriverCall> calls = ParseDriverLog(
      "SQLExecDirectW StatementHandle=S1 StatementText=W\"say \\\"hi\\\" = x\" TextLength=-3 => SQL_ERROR\n"
      "SQLAllocHandle HandleType=3 InputHandle=D1 OutputHandle=0x1 *OutputHandle=S2 => SQL_SUCCESS\n"
      "SQLFetch StatementHandle=S1\n");
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ("SQLExecDirect", calls[0].Base());
  EXPECT_TRUE(calls[0].Wide("StatementText"));
  // The quotes are unescaped, and the equals sign inside the text is not taken for the start of
  // another argument.
  EXPECT_EQ("say \"hi\" = x", calls[0].Text("StatementText"));
  EXPECT_EQ(-3, calls[0].Num("TextLength"));
  EXPECT_EQ(SQL_ERROR, calls[0].rc);
  // The starred name is a separate key: OutputHandle holds the pointer 0x1, *OutputHandle what was
  // stored there.
  EXPECT_EQ("S2", calls[1].Raw("*OutputHandle"));
  // Without the arrow and a return code the call counts as still inside the driver, which is what
  // the gate test looks for.
  EXPECT_FALSE(calls[2].returned);
}

}  // namespace
}  // namespace vuri_test
