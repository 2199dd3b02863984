// api_stmtattr.cpp - SQLSetStmtAttr and SQLGetStmtAttr through the public
// API: one table of attribute x driver kind x value giving what the driver
// received or what the driver manager keeps and reads back; then what a
// row cannot show: buffer widths, the fetch attributes an ODBC 2 driver
// never sees at work in SQLFetchScroll, the descriptor handles, and the
// state check.
#include <string.h>

#include <string>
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

// A pointer value that needs all 64 bits: it must reach the driver, and
// come back from the driver manager, whole.
const SQLULEN kFar = 0x7654321012345678ULL;

class StmtAttrTest : public vuri_test::DriverFixture {
 protected:
  // A connected statement on a data source of its own for the variant.
  SQLHSTMT Open(AppHandles *app, const std::string &variant, SQLINTEGER version = SQL_OV_ODBC3,
                SQLHDBC *pdbc = nullptr) {
    AddDataSource(variant, variant);
    Driver(variant).Reset();
    SQLHDBC dbc = app->Dbc(app->Env(version));
    EXPECT_EQ(SQL_SUCCESS, Connect(dbc, 'A', variant));
    if (pdbc != nullptr) *pdbc = dbc;
    SQLHSTMT s = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s));
    Driver(variant).ClearLog();
    return s;
  }
};

// The statement attribute and option calls the driver received, as
// "entry(attribute=value)" for setters and "entry(attribute)" for getters.
std::string DriverSaw(TestDriver &drv) {
  std::string out;
  for (const DriverCall &c : drv.Calls()) {
    std::string base = c.Base();
    bool attr = base == "SQLSetStmtAttr" || base == "SQLGetStmtAttr";
    bool option = base == "SQLSetStmtOption" || base == "SQLGetStmtOption";
    if (!attr && !option) continue;
    if (!out.empty()) out += " ";
    out += c.func + "(" + c.Raw(attr ? "Attribute" : "Option");
    if (base.compare(0, 6, "SQLSet") == 0) out += "=" + c.Raw(attr ? "Value" : "Param");
    out += ")";
  }
  return out;
}

std::string Expand(const char *text) {
  std::string s = text;
  size_t at = s.find("FAR");
  if (at != std::string::npos) s.replace(at, 3, std::to_string(kFar));
  return s;
}

std::string FirstState(SQLHSTMT s) {
  std::vector<std::string> states = DiagStates(SQL_HANDLE_STMT, s);
  return states.empty() ? std::string() : states[0];
}

const SQLINTEGER V2 = SQL_OV_ODBC2, V3 = SQL_OV_ODBC3;
const SQLULEN NONE = ~(SQLULEN)0;  // no set call, or nothing to read back

struct Row {
  const char *label;
  const char *variant;
  SQLINTEGER app;
  char mode;           // 'A' plain entries, 'W' wide entries
  SQLINTEGER attr;
  SQLULEN set;         // the value set first, or NONE
  SQLRETURN set_rc;
  const char *set_state;
  bool get;            // then read back with SQLGetStmtAttr (buffer length 0)
  SQLRETURN get_rc;
  const char *get_state;
  SQLULEN read;        // the value read, or NONE
  // The driver's attribute and option calls of both ("FAR" is kFar).
  const char *driver;
};

// clang-format off
const Row kRows[] = {
  // ODBC 3 drivers: the attribute functions of the driver's width; the
  // caller's width plays no part.
  {"timeout v3", "narrow3", V3, 'A', SQL_ATTR_QUERY_TIMEOUT, 30, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 30, "SQLSetStmtAttr(0=30) SQLGetStmtAttr(0)"},
  {"wide caller narrow driver", "narrow3", V3, 'W', SQL_ATTR_MAX_ROWS, 7, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 7, "SQLSetStmtAttr(1=7) SQLGetStmtAttr(1)"},
  {"narrow caller wide driver", "unicode3", V3, 'A', SQL_ATTR_MAX_ROWS, 7, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 7, "SQLSetStmtAttrW(1=7) SQLGetStmtAttrW(1)"},
  {"A entries only", "aonly", V3, 'A', SQL_ATTR_KEYSET_SIZE, 9, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 9, "SQLSetStmtAttrA(8=9) SQLGetStmtAttrA(8)"},
  {"bind type v3", "narrow3", V3, 'A', SQL_ATTR_ROW_BIND_TYPE, 64, SQL_SUCCESS, "", false, 0, "", NONE, "SQLSetStmtAttr(5=64)"},
  {"pointer whole v3", "narrow3", V3, 'A', SQL_ATTR_FETCH_BOOKMARK_PTR, kFar, SQL_SUCCESS, "", true, SQL_SUCCESS, "", kFar, "SQLSetStmtAttr(16=FAR) SQLGetStmtAttr(16)"},
  {"row array v3", "narrow3", V3, 'A', SQL_ATTR_ROW_ARRAY_SIZE, 10, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 10, "SQLSetStmtAttr(27=10) SQLGetStmtAttr(27)"},
  {"paramset v3", "narrow3", V2, 'A', SQL_ATTR_PARAMSET_SIZE, 4, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 4, "SQLSetStmtAttr(22=4) SQLGetStmtAttr(22)"},
  {"metadata id v3", "narrow3", V3, 'A', SQL_ATTR_METADATA_ID, NONE, 0, "", true, SQL_SUCCESS, "", 0, "SQLGetStmtAttr(10014)"},
  // Set through the option function whatever the version; read through
  // the attribute function.
  {"get bookmark v3", "narrow3", V3, 'A', SQL_GET_BOOKMARK, 1, SQL_ERROR, "IM001", false, 0, "", NONE, ""},
  {"get bookmark v3x", "narrow3x", V3, 'A', SQL_GET_BOOKMARK, 1, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 1, "SQLSetStmtOption(13=1) SQLGetStmtAttr(13)"},
  // A driver-specific number: the attribute functions of an ODBC 3
  // driver, even one that also has the option functions.
  {"driver attr v3", "narrow3", V3, 'A', 1200, 5, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 5, "SQLSetStmtAttr(1200=5) SQLGetStmtAttr(1200)"},
  {"driver attr v3x", "narrow3x", V3, 'W', 1200, 5, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 5, "SQLSetStmtAttr(1200=5) SQLGetStmtAttr(1200)"},
  {"driver attr wide v3", "unicode3", V3, 'A', 1200, 5, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 5, "SQLSetStmtAttrW(1200=5) SQLGetStmtAttrW(1200)"},
  {"imp row desc set", "narrow3x", V3, 'A', SQL_ATTR_IMP_ROW_DESC, 0, SQL_ERROR, "HY017", false, 0, "", NONE, "SQLSetStmtOption(10012=0)"},
  {"attr beyond 16 bits", "narrow3x", V3, 'A', 70000, 1, SQL_SUCCESS, "", false, 0, "", NONE, "SQLSetStmtAttr(70000=1)"},

  // ODBC 2 drivers: the statement options pass to the option functions.
  {"timeout v2", "narrow2", V3, 'A', SQL_ATTR_QUERY_TIMEOUT, 30, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 30, "SQLSetStmtOption(0=30) SQLGetStmtOption(0)"},
  {"concurrency v2", "narrow2", V2, 'W', SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK, SQL_SUCCESS, "", true, SQL_SUCCESS, "", SQL_CONCUR_LOCK, "SQLSetStmtOption(7=2) SQLGetStmtOption(7)"},
  {"bind type v2", "narrow2", V3, 'A', SQL_ATTR_ROW_BIND_TYPE, 16, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 16, "SQLSetStmtOption(5=16) SQLGetStmtOption(5)"},
  // ODBC 3 attributes an ODBC 2 driver would need SQLSetStmtAttr for.
  {"scrollable v2", "narrow2", V3, 'A', SQL_ATTR_CURSOR_SCROLLABLE, 1, SQL_ERROR, "IM001", true, SQL_ERROR, "IM001", NONE, ""},
  {"param bind type v2", "narrow2", V3, 'A', SQL_ATTR_PARAM_BIND_TYPE, 8, SQL_ERROR, "IM001", false, 0, "", NONE, ""},
  {"get bookmark read v2", "narrow2", V3, 'A', SQL_GET_BOOKMARK, NONE, 0, "", true, SQL_ERROR, "IM001", NONE, ""},
  // Kept for the fetch and parameter emulations, never sent.
  {"fetch bookmark v2", "narrow2", V3, 'A', SQL_ATTR_FETCH_BOOKMARK_PTR, kFar, SQL_SUCCESS, "", true, SQL_SUCCESS, "", kFar, ""},
  {"params processed v2", "narrow2", V3, 'W', SQL_ATTR_PARAMS_PROCESSED_PTR, kFar, SQL_SUCCESS, "", true, SQL_SUCCESS, "", kFar, ""},
  {"rows fetched v2", "narrow2", V2, 'A', SQL_ATTR_ROWS_FETCHED_PTR, kFar, SQL_SUCCESS, "", true, SQL_SUCCESS, "", kFar, ""},
  {"paramset v2", "narrow2", V3, 'A', SQL_ATTR_PARAMSET_SIZE, 6, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 6, ""},
  {"row status own v2", "narrow2", V3, 'A', SQL_ATTR_ROW_STATUS_PTR, NONE, 0, "", true, SQL_SUCCESS, "", 0, ""},
  {"row status app v2", "narrow2", V3, 'A', SQL_ATTR_ROW_STATUS_PTR, kFar, SQL_SUCCESS, "", true, SQL_SUCCESS, "", kFar, ""},
  {"metadata id v2", "narrow2", V3, 'A', SQL_ATTR_METADATA_ID, NONE, 0, "", true, SQL_SUCCESS, "", 0, ""},
  {"metadata id set v2", "narrow2", V3, 'A', SQL_ATTR_METADATA_ID, 1, SQL_ERROR, "IM001", false, 0, "", NONE, ""},
  // The row array size is kept, and sent as SQL_ROWSET_SIZE.
  {"row array v2", "narrow2", V3, 'A', SQL_ATTR_ROW_ARRAY_SIZE, 10, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 10, "SQLSetStmtOption(9=10)"},
  {"row array zero v2", "narrow2", V3, 'A', SQL_ATTR_ROW_ARRAY_SIZE, 0, SQL_ERROR, "HY024", true, SQL_SUCCESS, "", 1, ""},
  {"rowset size v2", "narrow2", V3, 'A', SQL_ROWSET_SIZE, 3, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 3, "SQLSetStmtOption(9=3) SQLGetStmtOption(9)"},
  // ... and the option functions of an ODBC 2 driver, which has no
  // attribute functions; a number beyond 16 bits is no option.
  {"driver attr v2", "narrow2", V3, 'A', 1200, 5, SQL_SUCCESS, "", true, SQL_SUCCESS, "", 5, "SQLSetStmtOption(1200=5) SQLGetStmtOption(1200)"},
  {"attr beyond 16 bits v2", "narrow2", V3, 'A', 70000, 1, SQL_ERROR, "HY092", false, 0, "", NONE, ""},
};
// clang-format on

TEST_F(StmtAttrTest, AttributeTable) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.label);
    AppHandles app;
    SQLHSTMT s = Open(&app, r.variant, r.app);
    TestDriver &drv = Driver(r.variant);
    const bool w = r.mode == 'W';
    if (r.set != NONE) {
      SQLPOINTER v = (SQLPOINTER)r.set;
      SQLRETURN rc = w ? SQLSetStmtAttrW(s, r.attr, v, 0) : SQLSetStmtAttr(s, r.attr, v, 0);
      EXPECT_EQ(r.set_rc, rc);
      EXPECT_EQ(r.set_state, FirstState(s));
    }
    if (r.get) {
      SQLULEN got = 0xABABABABABABABABULL;
      SQLRETURN rc = w ? SQLGetStmtAttrW(s, r.attr, &got, 0, nullptr)
                       : SQLGetStmtAttr(s, r.attr, &got, 0, nullptr);
      EXPECT_EQ(r.get_rc, rc);
      EXPECT_EQ(r.get_state, FirstState(s));
      if (r.read != NONE) {
        EXPECT_EQ(r.read, got);
      }
    }
    EXPECT_EQ(Expand(r.driver), DriverSaw(drv));
  }
}

// A size the driver changes (SQL_SUCCESS_WITH_INFO) is asked back and
// kept; the code of the set call is what the application gets.
TEST_F(StmtAttrTest, ChangedSizeIsAskedBack) {
  for (const char *variant : {"narrow3", "narrow2"}) {
    SCOPED_TRACE(variant);
    AppHandles app;
    SQLHSTMT s = Open(&app, variant);
    TestDriver &drv = Driver(variant);
    drv.ScriptRc(variant[6] == '3' ? "SQLSetStmtAttr" : "SQLSetStmtOption", SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)4, 0));
    std::string want = variant[6] == '3' ? "SQLSetStmtAttr(27=4) SQLGetStmtAttr(27)"
                                         : "SQLSetStmtOption(9=4) SQLGetStmtOption(9)";
    EXPECT_EQ(want, DriverSaw(drv));
    SQLSMALLINT rc_field = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_STMT, s, 0, SQL_DIAG_RETURNCODE, &rc_field, 0, nullptr));
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, rc_field);
  }
}

// Fixed-size values are written in the width the buffer length names, and
// a buffer too small for the value is refused with nothing written.
TEST_F(StmtAttrTest, BufferLengthsHonoured) {
  struct Case {
    const char *variant;
    SQLINTEGER attr;
    SQLINTEGER buflen;
    SQLRETURN rc;
    size_t written;  // bytes changed in the buffer
  };
  const Case cases[] = {
      {"narrow2", SQL_ATTR_ROW_ARRAY_SIZE, 0, SQL_SUCCESS, sizeof(SQLULEN)},
      {"narrow2", SQL_ATTR_ROW_ARRAY_SIZE, SQL_IS_UINTEGER, SQL_SUCCESS, 4},
      {"narrow2", SQL_ATTR_ROW_ARRAY_SIZE, 4, SQL_SUCCESS, 4},
      {"narrow2", SQL_ATTR_PARAMSET_SIZE, SQL_IS_USMALLINT, SQL_SUCCESS, 2},
      {"narrow2", SQL_ATTR_ROW_ARRAY_SIZE, 3, SQL_ERROR, 0},
      {"narrow2", SQL_ATTR_QUERY_TIMEOUT, SQL_IS_INTEGER, SQL_SUCCESS, 4},
      {"narrow2", SQL_ATTR_QUERY_TIMEOUT, 0, SQL_SUCCESS, sizeof(SQLULEN)},
      {"narrow2", SQL_ATTR_ROWS_FETCHED_PTR, SQL_IS_POINTER, SQL_SUCCESS, sizeof(SQLPOINTER)},
      {"narrow2", SQL_ATTR_ROWS_FETCHED_PTR, SQL_IS_INTEGER, SQL_ERROR, 0},
      {"narrow3", SQL_ATTR_APP_ROW_DESC, SQL_IS_INTEGER, SQL_ERROR, 0},
      {"narrow3", SQL_ATTR_APP_ROW_DESC, SQL_IS_POINTER, SQL_SUCCESS, sizeof(SQLHDESC)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + std::to_string(c.attr) + " " + std::to_string(c.buflen));
    AppHandles app;
    SQLHSTMT s = Open(&app, c.variant);
    // Values none of whose bytes is the fill.
    SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)0x0102, 0);
    SQLSetStmtAttr(s, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)0x0102, 0);
    SQLSetStmtAttr(s, SQL_ATTR_QUERY_TIMEOUT, (SQLPOINTER)0x01020304, 0);
    SQLSetStmtAttr(s, SQL_ATTR_ROWS_FETCHED_PTR, (SQLPOINTER)kFar, 0);
    unsigned char buf[16];
    memset(buf, 0xEE, sizeof buf);
    SQLINTEGER len = 0;
    EXPECT_EQ(c.rc, SQLGetStmtAttr(s, c.attr, buf, c.buflen, &len));
    if (c.rc == SQL_ERROR) {
      EXPECT_EQ("S1090", FirstState(s));
    }
    size_t changed = 0;
    for (size_t i = 0; i < sizeof buf; i++)
      if (buf[i] != 0xEE) changed = i + 1;
    EXPECT_EQ(c.written, changed);
    // An ODBC 2 driver answers in 32 bits: a full SQLULEN is widened.
    if (c.attr == SQL_ATTR_QUERY_TIMEOUT && c.written == sizeof(SQLULEN)) {
      SQLULEN v;
      memcpy(&v, buf, sizeof v);
      EXPECT_EQ(0x01020304u, v);
    }
  }
}

// A buffer given to the driver's SQLGetStmtAttr is the caller's own, with
// the caller's length, whatever the widths: no attribute is converted.
TEST_F(StmtAttrTest, BuffersPassUnconverted) {
  for (const char *variant : {"narrow3x", "unicode3"}) {
    for (char mode : {'A', 'W'}) {
      SCOPED_TRACE(std::string(variant) + " " + mode);
      AppHandles app;
      SQLHSTMT s = Open(&app, variant);
      TestDriver &drv = Driver(variant);
      SQLWCHAR buf[32];
      SQLINTEGER len = -1;
      SQLRETURN rc = mode == 'W' ? SQLGetStmtAttrW(s, SQL_ATTR_CURSOR_SENSITIVITY, buf, sizeof buf, &len)
                                 : SQLGetStmtAttrA(s, SQL_ATTR_CURSOR_SENSITIVITY, buf, sizeof buf, &len);
      EXPECT_EQ(SQL_SUCCESS, rc);
      DriverCall c = drv.Last("SQLGetStmtAttr");
      EXPECT_EQ((long long)sizeof buf, c.Num("BufferLength"));
      EXPECT_EQ((long long)(uintptr_t)buf, c.Num("Value"));
      EXPECT_EQ((long long)(uintptr_t)&len, c.Num("StringLength"));
      EXPECT_EQ((SQLINTEGER)sizeof(SQLULEN), len);
    }
  }
}

// On an ODBC 2 driver for an ODBC 3 application, the row array size, the
// row status array and the rows-fetched pointer are the driver manager's:
// SQLFetchScroll hands them to the driver's SQLExtendedFetch, whose rowset
// the array size set.  The driver manager's own status array grows with
// the rowset; the application's takes its place when set.
TEST_F(StmtAttrTest, FetchAttributesKeptForOdbc2Drivers) {
  AppHandles app;
  SQLHSTMT s = Open(&app, "narrow2");
  TestDriver &drv = Driver("narrow2");
  std::string rows = "col a INTEGER\n";
  for (int i = 1; i <= 40; i++) rows += "row " + std::to_string(i) + "\n";
  drv.SetResult("select a from t", rows);

  SQLULEN fetched = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)2, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)30, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(s, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
  SQLPOINTER status = (SQLPOINTER)1;
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(s, SQL_ATTR_ROW_STATUS_PTR, &status, 0, nullptr));
  EXPECT_EQ(nullptr, status);
  SQLINTEGER a[30];
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(s, 1, SQL_C_SLONG, a, sizeof a[0], nullptr));
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(s, (SQLCHAR *)"select a from t", SQL_NTS));
  // The driver writes 30 row statuses into the driver manager's own array.
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(s, SQL_FETCH_NEXT, 0));
  EXPECT_EQ(30u, fetched);
  EXPECT_EQ(30, a[29]);
  DriverCall xf = drv.Last("SQLExtendedFetch");
  EXPECT_EQ((long long)(uintptr_t)&fetched, xf.Num("RowCountPtr"));

  // The application's own status array from now on.
  SQLUSMALLINT mine[30];
  memset(mine, 0xFF, sizeof mine);
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(s, SQL_ATTR_ROW_STATUS_PTR, mine, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(s, SQL_ATTR_ROW_STATUS_PTR, &status, 0, nullptr));
  EXPECT_EQ((SQLPOINTER)mine, status);
  ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(s, SQL_FETCH_NEXT, 0));
  EXPECT_EQ(10u, fetched);
  EXPECT_EQ(SQL_ROW_SUCCESS, mine[9]);
  EXPECT_EQ(SQL_ROW_NOROW, mine[10]);
  EXPECT_EQ(40, a[9]);
}

// The row bind type and the rowset size kept from the attribute calls are
// what the widening of wide columns bound on a narrow driver uses: a
// row-wise array of two rows comes back wide in both rows, from an ODBC 3
// driver's SQLFetch and from an ODBC 2 driver's SQLExtendedFetch behind
// SQLFetchScroll.
TEST_F(StmtAttrTest, KeptSizesServeTheWidening) {
  struct RowBuf {
    SQLWCHAR name[8];
    SQLLEN ind;
  };
  for (const char *variant : {"narrow3", "narrow2"}) {
    SCOPED_TRACE(variant);
    AppHandles app;
    SQLHSTMT s = Open(&app, variant);
    Driver(variant).SetResult("select name from t", "col name VARCHAR 10\nrow ann\nrow bob\n");
    RowBuf rows[2];
    memset(rows, 0, sizeof rows);
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(s, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)sizeof(RowBuf), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)2, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(s, 1, SQL_C_WCHAR, rows[0].name, sizeof rows[0].name, &rows[0].ind));
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(s, (SQLCHAR *)"select name from t", SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(s, SQL_FETCH_NEXT, 0));
    EXPECT_EQ("ann", vuri_test::Utf8(rows[0].name));
    EXPECT_EQ("bob", vuri_test::Utf8(rows[1].name));
    EXPECT_EQ((SQLLEN)(3 * sizeof(SQLWCHAR)), rows[1].ind);
  }
}

// A statement's descriptors are the driver manager's handles.  The
// application descriptors go back to the implicit ones with NULL or with
// the implicit handle itself; a handle of another kind is HY024, an
// implicit descriptor of another statement HY017.
TEST_F(StmtAttrTest, DescriptorHandles) {
  AppHandles app;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT s = Open(&app, "narrow3", V3, &dbc);
  TestDriver &drv = Driver("narrow3");
  SQLHDESC d[4] = {};
  for (int i = 0; i < 4; i++) {
    SQLINTEGER len = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(s, SQL_ATTR_APP_ROW_DESC + i, &d[i], 0, &len));
    EXPECT_EQ(SQL_IS_POINTER, len);
    ASSERT_NE(nullptr, d[i]);
    EXPECT_EQ('?', drv.HandleName(d[i])[0]) << "a driver handle came back";
    for (int j = 0; j < i; j++) EXPECT_NE(d[j], d[i]);
  }
  EXPECT_EQ("", DriverSaw(drv));  // no driver call

  EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, nullptr, 0));
  EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttr(s, SQL_ATTR_APP_PARAM_DESC, d[1], 0));
  std::vector<DriverCall> calls = drv.Calls("SQLSetStmtAttr");
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("0", calls[0].Raw("Value"));
  EXPECT_EQ('X', calls[1].Raw("Value")[0]);  // the driver's own handle of the APD
  SQLHDESC again = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(s, SQL_ATTR_APP_PARAM_DESC, &again, 0, nullptr));
  EXPECT_EQ(d[1], again);

  SQLHSTMT other = SQL_NULL_HSTMT;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other));
  SQLHDESC other_apd = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(other, SQL_ATTR_APP_PARAM_DESC, &other_apd, 0, nullptr));
  drv.ClearLog();
  EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(s, SQL_ATTR_APP_PARAM_DESC, other_apd, 0));
  EXPECT_EQ("HY017", FirstState(s));
  EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, d[2], 0));  // its own IRD
  EXPECT_EQ("HY017", FirstState(s));
  EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(s, SQL_ATTR_APP_PARAM_DESC, other, 0));
  EXPECT_EQ("HY024", FirstState(s));
  EXPECT_EQ("", DriverSaw(drv));

  // The driver refuses: SQL_ERROR whatever its code, the slot unchanged.
  drv.ScriptRc("SQLSetStmtAttr", SQL_NO_DATA);
  EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, d[0], 0));
  // A freed statement's descriptors are no descriptors any more.
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, other));
  EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(s, SQL_ATTR_APP_PARAM_DESC, other_apd, 0));
  EXPECT_EQ("HY024", FirstState(s));
}

// An explicit descriptor of the statement's own connection takes the
// application descriptor's place; one of another connection is HY017.
TEST_F(StmtAttrTest, ExplicitDescriptors) {
  AppHandles app;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT s = Open(&app, "narrow3", V3, &dbc);
  SQLHDESC mine = SQL_NULL_HDESC;
  if (SQLAllocHandle(SQL_HANDLE_DESC, dbc, &mine) != SQL_SUCCESS)
    GTEST_SKIP() << "explicit descriptors are not built yet";
  SQLHDBC dbc2 = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc2, 'A', "narrow3"));
  SQLHDESC theirs = SQL_NULL_HDESC;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, dbc2, &theirs));

  EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(s, SQL_ATTR_APP_PARAM_DESC, theirs, 0));
  EXPECT_EQ("HY017", FirstState(s));
  EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, mine, 0));
  SQLHDESC got = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, &got, 0, nullptr));
  EXPECT_EQ(mine, got);
  // Freed, it gives way to the implicit descriptor.
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, mine));
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, &got, 0, nullptr));
  EXPECT_NE(mine, got);
  EXPECT_NE(nullptr, got);
}

// Data at execution refuses setting (HY010) but not reading; an ODBC 2
// driver's application descriptors need SQLSetStmtAttr.
TEST_F(StmtAttrTest, StateAndDescriptorRefusals) {
  AppHandles app;
  SQLHSTMT s = Open(&app, "narrow3");
  TestDriver &drv = Driver("narrow3");
  drv.ScriptRc("SQLExecDirect", SQL_NEED_DATA);
  ASSERT_EQ(SQL_NEED_DATA, SQLExecDirect(s, (SQLCHAR *)"insert into t values (?)", SQL_NTS));
  drv.ClearLog();
  EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(s, SQL_ATTR_QUERY_TIMEOUT, (SQLPOINTER)5, 0));
  EXPECT_EQ("HY010", FirstState(s));
  SQLULEN v = 99;
  EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(s, SQL_ATTR_QUERY_TIMEOUT, &v, 0, nullptr));
  EXPECT_EQ(0u, v);
  EXPECT_EQ("SQLGetStmtAttr(0)", DriverSaw(drv));
  SQLCancel(s);

  AppHandles app2;
  SQLHSTMT s2 = Open(&app2, "narrow2");
  SQLHDESC ard = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(s2, SQL_ATTR_APP_ROW_DESC, &ard, 0, nullptr));
  EXPECT_NE(nullptr, ard);
  EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(s2, SQL_ATTR_APP_ROW_DESC, ard, 0));
  EXPECT_EQ("IM001", FirstState(s2));
}

}  // namespace
