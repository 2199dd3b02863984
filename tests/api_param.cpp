// api_param.cpp - parameter binding and the ODBC 2 statement calls through
// the public API: argument errors in their order, which driver function
// each binding reaches, the older binding forms, bindings the driver
// refused, SQLParamOptions, SQLSetScrollOptions and its emulation on
// ODBC 3 drivers.
#include <string.h>

#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::DriverCall;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;

// Tests run against a test driver that logs the calls it receives. A test registers a data source
// for a driver variant, opens a StmtWorld on it and calls the public ODBC functions on its
// statement. It then compares the return code and SQLSTATEs with the driver's log, which shows the
// function reached and the arguments after translation. Return codes and SQLGetInfo answers can be
// scripted beforehand to force failures, warnings or capabilities. Where calls are counted, the
// log is cleared after setup, so that connecting and earlier steps do not add to the count.
class ParamTest : public vuri_test::DriverFixture {};

// The first rows each break several rules at once, and the one SQLSTATE returned tells which check
// ran first. Each following row repairs the argument just reported, which exposes the next check.
TEST_F(ParamTest, BindArgumentErrorsInOrder) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  SQLINTEGER v = 0;
  SQLLEN ind = 0;
  struct Case {
    const char *what;
    SQLUSMALLINT pnum;
    SQLSMALLINT io;
    SQLSMALLINT ctype;
    void *value;
    SQLLEN *ind;
    SQLRETURN rc;
    const char *state;
  };
  // Row one has number 0, parameter type 3, C type 3 and no buffers, yet reports only S1093. With
  // number 1 the missing buffers show (HY009), with &v the parameter type (S1105), and with
  // SQL_PARAM_INPUT the C type (S1003). The rows for 1024 and 1025 mark both sides of the upper
  // limit on the parameter number.
  const Case cases[] = {
      {"number 0 before everything", 0, 3, 3, nullptr, nullptr, SQL_ERROR, "S1093"},
      {"no buffers before the type", 1, 3, 3, nullptr, nullptr, SQL_ERROR, "HY009"},
      {"parameter type before the C type", 1, 3, 3, &v, nullptr, SQL_ERROR, "S1105"},
      {"C type 3", 1, SQL_PARAM_INPUT, 3, &v, nullptr, SQL_ERROR, "S1003"},
      {"C type 6", 1, SQL_PARAM_INPUT, 6, &v, nullptr, SQL_ERROR, "S1003"},
      {"number 1025 after the others", 1025, SQL_PARAM_INPUT, SQL_C_SLONG, &v, nullptr, SQL_ERROR,
       "S1093"},
      {"SQL_C_DEFAULT", 1, SQL_PARAM_INPUT, SQL_C_DEFAULT, &v, nullptr, SQL_SUCCESS, ""},
      {"output without buffers", 2, SQL_PARAM_OUTPUT, SQL_C_SLONG, nullptr, nullptr, SQL_SUCCESS, ""},
      {"number 1024", 1024, SQL_PARAM_INPUT, SQL_C_SLONG, &v, &ind, SQL_SUCCESS, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    drv.ClearLog();
    EXPECT_EQ(c.rc, SQLBindParameter(h, c.pnum, c.io, c.ctype, SQL_INTEGER, 0, 0, c.value, 0, c.ind));
    std::vector<std::string> states = DiagStates(SQL_HANDLE_STMT, h);
    if (*c.state != 0) {
      EXPECT_EQ(std::vector<std::string>{c.state}, states);
      // A refused argument must be caught before the driver sees it. Both entry points are summed
      // because a binding may travel through either one.
      EXPECT_EQ(0, drv.Count("SQLBindParam") + drv.Count("SQLBindParameter"));
    }
  }
  // Growing the records to parameter 1024 and resetting them, then
  // dropping the statement, frees them once.
  EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_RESET_PARAMS));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_DROP));
}

// Which driver function a binding reaches and with what.
TEST_F(ParamTest, BindRouting) {
  struct Case {
    const char *variant;
    SQLINTEGER app;
    SQLSMALLINT io;
    const char *entry;
    SQLSMALLINT ctype;      // the application's
    SQLSMALLINT drv_ctype;  // the driver's
  };
  // The date rows show that the driver's ODBC version decides the code it gets: an ODBC 3 driver
  // receives SQL_C_TYPE_DATE for the application's SQL_C_DATE, and the ODBC 2 driver the reverse,
  // both under an ODBC 3 application.
  const Case cases[] = {
      {"narrow3", SQL_OV_ODBC3, SQL_PARAM_INPUT, "SQLBindParameter", SQL_C_SLONG, SQL_C_SLONG},
      {"narrow3", SQL_OV_ODBC3, SQL_PARAM_OUTPUT, "SQLBindParameter", SQL_C_SLONG, SQL_C_SLONG},
      {"narrow3", SQL_OV_ODBC3, SQL_PARAM_INPUT, "SQLBindParameter", SQL_C_DATE, SQL_C_TYPE_DATE},
      // SQLBindParam only where the driver has no SQLBindParameter.
      {"bindparam", SQL_OV_ODBC3, SQL_PARAM_INPUT, "SQLBindParam", SQL_C_DATE, SQL_C_TYPE_DATE},
      {"bindparam", SQL_OV_ODBC2, SQL_PARAM_INPUT, "SQLBindParam", SQL_C_SLONG, SQL_C_SLONG},
      {"narrow3", SQL_OV_ODBC2, SQL_PARAM_INPUT, "SQLBindParameter", SQL_C_SLONG, SQL_C_SLONG},
      {"narrow2", SQL_OV_ODBC3, SQL_PARAM_INPUT, "SQLBindParameter", SQL_C_TYPE_DATE, SQL_C_DATE},
      {"unicode3", SQL_OV_ODBC3, SQL_PARAM_INPUT_OUTPUT, "SQLBindParameter", SQL_C_WCHAR, SQL_C_WCHAR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.entry);
    std::string dsn = std::string("DS_") + c.variant;
    AddDataSource(dsn, c.variant);
    TestDriver &drv = Driver(c.variant);
    StmtWorld w(dsn, c.app);
    SQLHSTMT h = w.Stmt();
    char buf[32] = {0};
    SQLLEN ind = 0;
    // Cleared after the connection and the statement exist, so the single call required below
    // proves that binding makes no extra driver call.
    drv.ClearLog();
    // Number 3, size 9 and digits 2 all differ, so arguments passed on in the wrong order would
    // show up in the log.
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 3, c.io, c.ctype, SQL_VARCHAR, 9, 2, buf, 32, &ind));
    std::vector<DriverCall> calls = drv.Calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(c.entry, calls[0].func);
    EXPECT_EQ(3, calls[0].Num("ParameterNumber"));
    EXPECT_EQ(c.drv_ctype, calls[0].Num("ValueType"));
    EXPECT_EQ(SQL_VARCHAR, calls[0].Num("ParameterType"));
    EXPECT_EQ(9, calls[0].Num("ColumnSize"));
    EXPECT_EQ(2, calls[0].Num("DecimalDigits"));
    // SQLBindParam has no parameter direction among its arguments, so this check applies only
    // where SQLBindParameter was reached.
    if (calls[0].Has("InputOutputType")) {
      EXPECT_EQ(c.io, calls[0].Num("InputOutputType"));
    }
  }
}

// SQLBindParam and SQLSetParam are SQLBindParameter with fixed arguments;
// an SQL_C_WCHAR input-output parameter on a narrow driver gets the whole
// buffer length (its output is widened within the buffer).
TEST_F(ParamTest, OlderFormsAndWholeBuffer) {
  AddDataSource("DS", "narrow2");
  TestDriver &drv = Driver("narrow2");
  StmtWorld w("DS", SQL_OV_ODBC2);
  SQLHSTMT h = w.Stmt();
  char buf[64];
  SQLLEN ind = 12;
  // SQLSetParam takes neither a direction nor a buffer length; the driver must see input-output
  // and SQL_SETPARAM_VALUE_MAX in their place. All three bindings here arrive as SQLBindParameter,
  // so the last call has to be read before the next binding is made.
  ASSERT_EQ(SQL_SUCCESS, SQLSetParam(h, 1, SQL_C_CHAR, SQL_VARCHAR, 10, 0, buf, &ind));
  DriverCall set = drv.Last("SQLBindParameter");
  EXPECT_EQ(SQL_PARAM_INPUT_OUTPUT, set.Num("InputOutputType"));
  EXPECT_EQ(SQL_SETPARAM_VALUE_MAX, set.Num("BufferLength"));
  ASSERT_EQ(SQL_SUCCESS, SQLBindParam(h, 2, SQL_C_CHAR, SQL_VARCHAR, 10, 0, buf, &ind));
  DriverCall bind = drv.Last("SQLBindParameter");
  EXPECT_EQ(SQL_PARAM_INPUT, bind.Num("InputOutputType"));
  // The length is a fixed 256, taken neither from the column size 10 nor from the 64 bytes of buf,
  // because SQLBindParam is never told the buffer's size.
  EXPECT_EQ(256, bind.Num("BufferLength"));
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 3, SQL_PARAM_INPUT_OUTPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10,
                                          0, buf, 40, &ind));
  DriverCall wide = drv.Last("SQLBindParameter");
  EXPECT_EQ(SQL_C_CHAR, wide.Num("ValueType"));
  // The C type changes to SQL_C_CHAR, but the 40 bytes are not divided by the size of a wide
  // character.
  EXPECT_EQ(40, wide.Num("BufferLength"));
}

// A binding the driver refused leaves no record: the next execution does
// not narrow that buffer.
TEST_F(ParamTest, RefusedBindingIsNotKept) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  SQLWCHAR text[8] = {'w', 'i', 'd', 'e', 0};
  SQLLEN ind = 16;
  drv.ScriptRc("SQLBindParameter", SQL_ERROR);
  EXPECT_EQ(SQL_ERROR, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 4, 0, text,
                                        sizeof text, &ind));
  // The statement has no parameter marker, yet a record left over from the refused binding could
  // still cause text and ind to be converted before execution.
  EXPECT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)"insert into t values (1)", SQL_NTS));
  // Narrowing in place would shorten the length and pack the bytes of 'w' and 'i' together at the
  // start of the buffer, so the length and the first two elements reveal it.
  EXPECT_EQ(16, ind);
  EXPECT_EQ((SQLWCHAR)'w', text[0]);
  EXPECT_EQ((SQLWCHAR)'i', text[1]);
}

TEST_F(ParamTest, ParamOptionsRouting) {
  AddDataSource("DS3", "narrow3");
  AddDataSource("DS2", "narrow2");
  TestDriver &d3 = Driver("narrow3");
  TestDriver &d2 = Driver("narrow2");
  StmtWorld w3("DS3");
  StmtWorld w2("DS2", SQL_OV_ODBC2);
  SQLHSTMT h3 = w3.Stmt(), h2 = w2.Stmt();
  SQLULEN processed = 0;
  // A row count of 0 is refused with S1107.
  EXPECT_EQ(SQL_ERROR, SQLParamOptions(h3, 0, &processed));
  EXPECT_EQ(std::vector<std::string>{"S1107"}, DiagStates(SQL_HANDLE_STMT, h3));

  d3.ClearLog();
  EXPECT_EQ(SQL_SUCCESS, SQLParamOptions(h3, 5, &processed));
  // An ODBC 3 driver gets the one call as two attributes, the paramset size first and then the
  // address of the processed count.
  std::vector<DriverCall> sets = d3.Calls("SQLSetStmtAttr");
  ASSERT_EQ(2u, sets.size());
  EXPECT_EQ(SQL_ATTR_PARAMSET_SIZE, sets[0].Num("Attribute"));
  EXPECT_EQ(5, sets[0].Num("Value"));
  EXPECT_EQ(SQL_ATTR_PARAMS_PROCESSED_PTR, sets[1].Num("Attribute"));
  EXPECT_EQ(0, sets[1].Num("StringLength"));

  d2.ClearLog();
  EXPECT_EQ(SQL_SUCCESS, SQLParamOptions(h2, 4, &processed));
  DriverCall old = d2.Last("SQLParamOptions");
  EXPECT_EQ(4, old.Num("crow"));

  // The ODBC 3 attributes reach an ODBC 2 driver as SQLParamOptions with
  // both values kept.
  StmtWorld w2v3("DS2");
  SQLHSTMT h23 = w2v3.Stmt();
  d2.ClearLog();
  // SQLParamOptions carries the count and the pointer together, so setting either attribute sends
  // both. The pointer comes first here, while the paramset size still has its default of 1, hence
  // crow 1 and then 6.
  EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h23, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0));
  EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h23, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)6, 0));
  std::vector<DriverCall> opts = d2.Calls("SQLParamOptions");
  ASSERT_EQ(2u, opts.size());
  EXPECT_EQ(1, opts[0].Num("crow"));
  EXPECT_EQ(6, opts[1].Num("crow"));
  EXPECT_EQ(opts[0].Raw("pirow"), opts[1].Raw("pirow"));
  // Equality alone would also pass if both calls had logged the same text that is no pointer, so
  // the form of the value is checked too.
  EXPECT_EQ("0x", opts[1].Raw("pirow").substr(0, 2));
}

TEST_F(ParamTest, ScrollOptionsChecksAndEmulation) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  struct Bad {
    SQLUSMALLINT concurrency;
    SQLLEN keyset;
    SQLUSMALLINT rowset;
    const char *state;
  };
  // In order: a rowset of 0; a positive keyset (5) smaller than the rowset (10); a keyset of -4,
  // one below SQL_SCROLL_STATIC, the lowest named value; then concurrencies 5 and 0, just outside
  // the range from SQL_CONCUR_READ_ONLY (1) to SQL_CONCUR_VALUES (4).
  const Bad bad[] = {{SQL_CONCUR_READ_ONLY, 0, 0, "S1107"},
                     {SQL_CONCUR_READ_ONLY, 5, 10, "S1107"},
                     {SQL_CONCUR_READ_ONLY, -4, 1, "S1107"},
                     {5, 0, 1, "S1108"},
                     {0, SQL_SCROLL_STATIC, 1, "S1108"}};
  for (const Bad &b : bad) {
    EXPECT_EQ(SQL_ERROR, SQLSetScrollOptions(h, b.concurrency, b.keyset, b.rowset));
    EXPECT_EQ(std::vector<std::string>{b.state}, DiagStates(SQL_HANDLE_STMT, h));
  }

  // The cursor type's attributes lack the concurrency: S1C00.
  drv.SetInfoInt(SQL_DYNAMIC_CURSOR_ATTRIBUTES2, SQL_CA2_READ_ONLY_CONCURRENCY, 4);
  // SQL_SCROLL_DYNAMIC selects the dynamic cursor's attributes, which were just set to offer
  // read-only concurrency and nothing else, so SQL_CONCUR_LOCK has no matching bit.
  EXPECT_EQ(SQL_ERROR, SQLSetScrollOptions(h, SQL_CONCUR_LOCK, SQL_SCROLL_DYNAMIC, 1));
  EXPECT_EQ(std::vector<std::string>{"S1C00"}, DiagStates(SQL_HANDLE_STMT, h));

  // Supported: four attributes in order; a warning on the way does not
  // stop the sequence.
  drv.SetInfoInt(SQL_KEYSET_CURSOR_ATTRIBUTES2, SQL_CA2_OPT_ROWVER_CONCURRENCY, 4);
  drv.ClearLog();
  drv.ScriptRc("SQLGetInfo", SQL_SUCCESS_WITH_INFO);
  drv.ScriptRc("SQLSetStmtAttr", SQL_SUCCESS_WITH_INFO);
  // A positive keyset asks for a keyset-driven cursor of that size; 20 is valid because it is not
  // below the rowset of 10. The warning must survive into the final return code.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLSetScrollOptions(h, SQL_CONCUR_ROWVER, 20, 10));
  DriverCall info = drv.Last("SQLGetInfo");
  EXPECT_EQ(SQL_KEYSET_CURSOR_ATTRIBUTES2, info.Num("InfoType"));
  std::vector<DriverCall> sets = drv.Calls("SQLSetStmtAttr");
  ASSERT_EQ(4u, sets.size());
  const SQLINTEGER attrs[] = {SQL_ATTR_CURSOR_TYPE, SQL_ATTR_CONCURRENCY, SQL_ATTR_KEYSET_SIZE,
                              SQL_ROWSET_SIZE};
  // The keyset argument 20 yields two of these values: the cursor type SQL_CURSOR_KEYSET_DRIVEN
  // and the keyset size itself.
  const long long values[] = {SQL_CURSOR_KEYSET_DRIVEN, SQL_CONCUR_ROWVER, 20, 10};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(attrs[i], sets[i].Num("Attribute"));
    EXPECT_EQ(values[i], sets[i].Num("Value"));
    EXPECT_EQ(0, sets[i].Num("StringLength"));
  }
  // Forward only: no keyset size.
  drv.SetInfoInt(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, SQL_CA2_READ_ONLY_CONCURRENCY, 4);
  drv.ClearLog();
  // Plain success also shows that the warnings scripted for the previous call do not carry over.
  EXPECT_EQ(SQL_SUCCESS, SQLSetScrollOptions(h, SQL_CONCUR_READ_ONLY, SQL_SCROLL_FORWARD_ONLY, 3));
  EXPECT_EQ(3u, drv.Calls("SQLSetStmtAttr").size());
  // A failing attribute ends the sequence with its code.
  drv.ScriptRc("SQLSetStmtAttr", SQL_ERROR);
  EXPECT_EQ(SQL_ERROR, SQLSetScrollOptions(h, SQL_CONCUR_READ_ONLY, SQL_SCROLL_FORWARD_ONLY, 3));
}

TEST_F(ParamTest, ScrollOptionsOnOdbc2Driver) {
  AddDataSource("DS", "narrow2");
  TestDriver &drv = Driver("narrow2");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  drv.ClearLog();
  // An ODBC 2 driver has SQLSetScrollOptions itself, so nothing is emulated:
  // SQL_SCROLL_KEYSET_DRIVEN arrives as the keyset argument, not turned into a cursor type.
  EXPECT_EQ(SQL_SUCCESS, SQLSetScrollOptions(h, SQL_CONCUR_VALUES, SQL_SCROLL_KEYSET_DRIVEN, 6));
  DriverCall c = drv.Last("SQLSetScrollOptions");
  EXPECT_EQ(SQL_CONCUR_VALUES, c.Num("fConcurrency"));
  EXPECT_EQ(SQL_SCROLL_KEYSET_DRIVEN, c.Num("crowKeyset"));
  EXPECT_EQ(6, c.Num("crowRowset"));
}

}  // namespace
