// api_info.cpp - SQLGetInfo and SQLGetFunctions through the public API
// against the test drivers: the driver manager's own answers, the driver
// handles, width conversion in bytes, the ODBC 2 mappings and the answer
// computed from a driver's exports.
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/test_driver.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::Connect;
using vuri_test::DiagStates;
using vuri_test::DriverCall;
using vuri_test::Narrow;
using vuri_test::TestDriver;

typedef std::vector<std::string> States;

const unsigned char kCanary = 0xA5;

// One SQLGetInfo (mode 'A') or SQLGetInfoW call into a buffer of size
// bytes followed by canary bytes; the text comes back narrowed.  size -1
// passes a NULL buffer (and the size 64).
struct InfoResult {
  SQLRETURN rc;
  std::string text;
  SQLSMALLINT len;
};

InfoResult GetInfoText(SQLHDBC dbc, char mode, SQLUSMALLINT type, int size) {
  std::vector<unsigned char> buf((size > 0 ? size : 0) + 16, kCanary);
  InfoResult r;
  r.len = -7;
  SQLPOINTER p = size < 0 ? nullptr : buf.data();
  SQLSMALLINT sz = size < 0 ? 64 : (SQLSMALLINT)size;
  r.rc = mode == 'W' ? SQLGetInfoW(dbc, type, p, sz, &r.len) : SQLGetInfo(dbc, type, p, sz, &r.len);
  for (size_t i = size > 0 ? size : 0; i < buf.size(); i++) {
    EXPECT_EQ(kCanary, buf[i]) << "byte " << i << " past the buffer";
  }
  if (size > 0 && SQL_SUCCEEDED(r.rc)) {
    if (mode == 'W') {
      std::vector<SQLWCHAR> w(size / 4 + 1, 0);
      memcpy(w.data(), buf.data(), (size / 4) * 4);
      r.text = Narrow(std::wstring(w.begin(), std::find(w.begin(), w.end(), 0)));
    } else {
      r.text = std::string((const char *)buf.data(), strnlen((const char *)buf.data(), size));
    }
  }
  return r;
}

class InfoTest : public vuri_test::DriverFixture {
 protected:
  // A connection to a data source of the variant, connected narrow.
  SQLHDBC Connected(const std::string &variant) {
    std::string dsn = "DS_" + variant;
    if (added_.insert(dsn).second) AddDataSource(dsn, variant);
    Driver(variant).Reset();
    SQLHDBC dbc = app_.Dbc(app_.Env());
    EXPECT_TRUE(SQL_SUCCEEDED(Connect(dbc, 'A', dsn)));
    Driver(variant).ClearLog();
    return dbc;
  }
  void Done(SQLHDBC dbc) {
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
    EXPECT_EQ(SQL_SUCCESS, app_.FreeDbc(dbc));
  }
  AppHandles app_;
  std::set<std::string> added_;
};

// The driver manager's own texts, in any state, in both widths and sizes
// around the text's length.  Sizes and lengths count bytes.
TEST_F(InfoTest, VersionAnswersInAnyState) {
  struct Case {
    SQLUSMALLINT type;
    char mode;
    int size;  // -1: NULL buffer
    const char *text;
    SQLSMALLINT len;
    SQLRETURN rc;
  };
  const Case cases[] = {
      {SQL_ODBC_VER, 'A', 11, "03.52.0000", 10, SQL_SUCCESS},
      {SQL_ODBC_VER, 'A', 10, "03.52.000", 9, SQL_SUCCESS_WITH_INFO},
      {SQL_ODBC_VER, 'A', 6, "03.52", 5, SQL_SUCCESS_WITH_INFO},
      {SQL_ODBC_VER, 'A', 1, "", 0, SQL_SUCCESS_WITH_INFO},
      {SQL_ODBC_VER, 'A', 0, "", 0, SQL_SUCCESS},
      {SQL_ODBC_VER, 'W', 44, "03.52.0000", 40, SQL_SUCCESS},
      {SQL_ODBC_VER, 'W', 43, "03.52.000", 36, SQL_SUCCESS_WITH_INFO},
      {SQL_ODBC_VER, 'W', 40, "03.52.000", 36, SQL_SUCCESS_WITH_INFO},
      {SQL_ODBC_VER, 'W', 3, "", 0, SQL_SUCCESS},
      {SQL_DM_VER, 'A', -1, "", 0, SQL_SUCCESS},
      {SQL_DM_VER, 'W', -1, "", 0, SQL_SUCCESS},
  };
  SQLHDBC connected = Connected("narrow3");
  SQLHDBC idle = app_.Dbc(app_.Env());
  for (SQLHDBC dbc : {idle, connected}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.type) + c.mode + std::to_string(c.size));
      InfoResult r = GetInfoText(dbc, c.mode, c.type, c.size);
      EXPECT_EQ(c.rc, r.rc);
      EXPECT_EQ(c.text, r.text);
      EXPECT_EQ(c.len, r.len);
      EXPECT_EQ(c.rc == SQL_SUCCESS ? States{} : States{"01004"}, DiagStates(SQL_HANDLE_DBC, dbc));
    }
    // SQL_DM_VER: 03.52, then the build number as two groups of four.
    for (char mode : {'A', 'W'}) {
      InfoResult r = GetInfoText(dbc, mode, SQL_DM_VER, 80);
      ASSERT_EQ(SQL_SUCCESS, r.rc);
      ASSERT_EQ(15u, r.text.size()) << r.text;
      EXPECT_EQ("03.52.", r.text.substr(0, 6));
      EXPECT_EQ('.', r.text[10]);
      EXPECT_EQ(mode == 'W' ? 60 : 15, r.len);
    }
  }
  EXPECT_EQ(0, Driver("narrow3").Count("SQLGetInfo"));
  // Everything else needs a connection; a negative size fails first.
  EXPECT_EQ(SQL_ERROR, GetInfoText(idle, 'A', SQL_DBMS_NAME, 64).rc);
  EXPECT_EQ(States{"08003"}, DiagStates(SQL_HANDLE_DBC, idle));
  for (SQLHDBC dbc : {idle, connected}) {
    SQLCHAR buf[8];
    EXPECT_EQ(SQL_ERROR, SQLGetInfo(dbc, SQL_DM_VER, buf, -1, nullptr));
    EXPECT_EQ(States{"S1090"}, DiagStates(SQL_HANDLE_DBC, dbc));
  }
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetInfo(nullptr, SQL_ODBC_VER, nullptr, 0, nullptr));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetInfoW(app_.Env(), SQL_ODBC_VER, nullptr, 0, nullptr));
}

// Answers from the drivers: (variant, caller width, size, type) -> text,
// length in bytes, code and SQLSTATEs, and the entry and size the driver
// got.
TEST_F(InfoTest, DriverAnswersAcrossWidths) {
  struct Case {
    const char *variant;
    char mode;
    int size;
    const char *script;  // SQL_DBMS_NAME as the driver answers it; NULL: "VTD"
    const char *text;
    SQLSMALLINT len;
    SQLRETURN rc;
    States states;
    const char *entry;  // what the driver received
    int driver_size;    // -1: the caller's NULL buffer reached the driver
  };
  const Case cases[] = {
      // A driver of the other width has room for the whole of a short
      // answer: at least 256 characters, in its own units.
      {"narrow3", 'A', 64, nullptr, "VTD", 3, SQL_SUCCESS, {}, "SQLGetInfo", 64},
      {"narrow3", 'W', 64, nullptr, "VTD", 12, SQL_SUCCESS, {}, "SQLGetInfo", 256},
      {"unicode3", 'A', 64, nullptr, "VTD", 3, SQL_SUCCESS, {}, "SQLGetInfoW", 1024},
      {"unicode3", 'W', 64, nullptr, "VTD", 12, SQL_SUCCESS, {}, "SQLGetInfoW", 64},
      {"aonly", 'A', 64, nullptr, "VTD", 3, SQL_SUCCESS, {}, "SQLGetInfoA", 64},
      {"aonly", 'W', 64, nullptr, "VTD", 12, SQL_SUCCESS, {}, "SQLGetInfoA", 256},
      {"narrow2", 'W', 64, nullptr, "VTD", 12, SQL_SUCCESS, {}, "SQLGetInfo", 256},
      // The caller's buffer cuts the answer: cut at a whole character, the
      // whole answer's length, and the cut reported.
      {"unicode3", 'A', 10, "ABCDEFGHIJKL", "ABCDEFGHI", 12, SQL_SUCCESS_WITH_INFO, {"01004"}, "SQLGetInfoW", 1024},
      {"narrow3", 'W', 40, "ABCDEFGHIJKL", "ABCDEFGHI", 48, SQL_SUCCESS_WITH_INFO, {"01004"}, "SQLGetInfo", 256},
      // A narrow size above 8191 bytes is handed on as the largest
      // four-fold size that fits 16 bits.
      {"unicode3", 'A', 9000, nullptr, "VTD", 3, SQL_SUCCESS, {}, "SQLGetInfoW", 32764},
      // No buffer: the answer's length in the caller's units.
      {"unicode3", 'A', -1, nullptr, "", 3, SQL_SUCCESS, {}, "SQLGetInfoW", 1024},
      {"narrow3", 'W', -1, nullptr, "", 12, SQL_SUCCESS, {}, "SQLGetInfo", 256},
      {"narrow3", 'A', -1, nullptr, "", 3, SQL_SUCCESS, {}, "SQLGetInfo", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.mode + " " + std::to_string(c.size));
    SQLHDBC dbc = Connected(c.variant);
    TestDriver &drv = Driver(c.variant);
    if (c.script) drv.SetInfoText(SQL_DBMS_NAME, c.script);
    InfoResult r = GetInfoText(dbc, c.mode, SQL_DBMS_NAME, c.size);
    EXPECT_EQ(c.rc, r.rc);
    EXPECT_EQ(c.text, r.text);
    EXPECT_EQ(c.len, r.len);
    EXPECT_EQ(c.states, DiagStates(SQL_HANDLE_DBC, dbc));
    DriverCall call = drv.Last("SQLGetInfo");
    EXPECT_EQ(c.entry, call.func);
    EXPECT_EQ(SQL_DBMS_NAME, call.Num("InfoType"));
    if (c.driver_size >= 0) {
      EXPECT_EQ(c.driver_size, call.Num("BufferLength"));
      EXPECT_NE("NULL", call.Raw("InfoValue"));
    } else {
      EXPECT_EQ("NULL", call.Raw("InfoValue"));
    }
    Done(dbc);
  }
}

// Numeric answers pass unchanged whatever the widths; SQL_OJ_CAPABILITIES
// reaches an ODBC 2 driver as 65003.
TEST_F(InfoTest, NumericAnswersAndOdbc2Mapping) {
  for (const char *variant : {"unicode3", "narrow2", "narrow3"}) {
    SCOPED_TRACE(variant);
    SQLHDBC dbc = Connected(variant);
    for (char mode : {'A', 'W'}) {
      SQLUSMALLINT v = 0;
      SQLSMALLINT len = 0;
      SQLRETURN rc = mode == 'W' ? SQLGetInfoW(dbc, SQL_TXN_CAPABLE, &v, sizeof v, &len)
                                 : SQLGetInfo(dbc, SQL_TXN_CAPABLE, &v, sizeof v, &len);
      EXPECT_EQ(SQL_SUCCESS, rc);
      EXPECT_EQ(SQL_TC_ALL, v);
      EXPECT_EQ(2, len);
      SQLUINTEGER oj = 0;
      EXPECT_EQ(SQL_SUCCESS, SQLGetInfo(dbc, SQL_OJ_CAPABILITIES, &oj, sizeof oj, nullptr));
      EXPECT_EQ((SQLUINTEGER)(SQL_OJ_LEFT | SQL_OJ_NESTED), oj);
      EXPECT_EQ(std::string(variant) == "narrow2" ? 65003 : SQL_OJ_CAPABILITIES,
                Driver(variant).Last("SQLGetInfo").Num("InfoType"));
    }
  }
}

// A driver that fails SQL_DRIVER_ODBC_VER: "01.00", measured against the
// caller's own buffer, and the driver's error is not returned.
TEST_F(InfoTest, DriverOdbcVerFallback) {
  struct Case {
    const char *variant;
    char mode;
    int size;
    const char *text;
    SQLSMALLINT len;
    SQLRETURN rc;
  };
  const Case cases[] = {
      {"narrow3", 'A', 64, "01.00", 5, SQL_SUCCESS},
      {"narrow3", 'A', 3, "01", 2, SQL_SUCCESS_WITH_INFO},
      {"unicode3", 'A', 6, "01.00", 5, SQL_SUCCESS},
      {"narrow3", 'W', 64, "01.00", 20, SQL_SUCCESS},
      {"unicode3", 'W', 24, "01.00", 20, SQL_SUCCESS},
      {"unicode3", 'W', 12, "01", 20, SQL_SUCCESS_WITH_INFO},
      {"narrow3", 'A', -1, "", 0, SQL_SUCCESS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.mode + " " + std::to_string(c.size));
    SQLHDBC dbc = Connected(c.variant);
    Driver(c.variant).ScriptRc("SQLGetInfo", SQL_ERROR);
    InfoResult r = GetInfoText(dbc, c.mode, SQL_DRIVER_ODBC_VER, c.size);
    EXPECT_EQ(c.rc, r.rc);
    EXPECT_EQ(c.text, r.text);
    EXPECT_EQ(c.len, r.len);
    EXPECT_EQ(1, Driver(c.variant).Count("SQLGetInfo"));
    if (c.rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ("01004", DiagStates(SQL_HANDLE_DBC, dbc).at(0));
    }
    Done(dbc);
  }
}

// The driver's handles come from the driver manager at their full size;
// the driver is not asked.  A statement or descriptor handle that is not
// one of the connection's is refused.
TEST_F(InfoTest, DriverHandles) {
  SQLHDBC dbc = Connected("narrow3");
  TestDriver &drv = Driver("narrow3");
  for (char mode : {'A', 'W'}) {
    struct Case {
      SQLUSMALLINT type;
      std::string want;
    };
    for (const Case &c : {Case{SQL_DRIVER_HDBC, "D"}, Case{SQL_DRIVER_HENV, "E"}}) {
      SQLHANDLE h = nullptr;
      SQLSMALLINT len = 0;
      SQLRETURN rc = mode == 'W' ? SQLGetInfoW(dbc, c.type, &h, sizeof h, &len)
                                 : SQLGetInfo(dbc, c.type, &h, sizeof h, &len);
      EXPECT_EQ(SQL_SUCCESS, rc);
      EXPECT_EQ(c.want, drv.HandleName(h).substr(0, 1));
      EXPECT_EQ((SQLSMALLINT)sizeof(SQLHANDLE), len);
    }
    SQLHANDLE lib = nullptr;
    EXPECT_EQ(SQL_SUCCESS, SQLGetInfo(dbc, SQL_DRIVER_HLIB, &lib, sizeof lib, nullptr));
    EXPECT_EQ(drv.library(), lib);
    // A NULL buffer gets nothing but the length.
    SQLSMALLINT len = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLGetInfo(dbc, SQL_DRIVER_HDBC, nullptr, 0, &len));
    EXPECT_EQ((SQLSMALLINT)sizeof(SQLHANDLE), len);
  }
  // A statement of this connection gives its driver statement; one of
  // another connection does not.
  SQLHSTMT own = SQL_NULL_HSTMT, other = SQL_NULL_HSTMT;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &own));
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, Connected("narrow3"), &other));
  for (char mode : {'A', 'W'}) {
    SQLHANDLE h = own;
    SQLSMALLINT len = 0;
    SQLRETURN rc = mode == 'W' ? SQLGetInfoW(dbc, SQL_DRIVER_HSTMT, &h, sizeof h, &len)
                               : SQLGetInfo(dbc, SQL_DRIVER_HSTMT, &h, sizeof h, &len);
    EXPECT_EQ(SQL_SUCCESS, rc);
    EXPECT_EQ("S", drv.HandleName(h).substr(0, 1));
    EXPECT_NE((SQLHANDLE)own, h);
    EXPECT_EQ((SQLSMALLINT)sizeof(SQLHANDLE), len);
    h = other;
    EXPECT_EQ(SQL_ERROR, SQLGetInfo(dbc, SQL_DRIVER_HSTMT, &h, sizeof h, nullptr));
    EXPECT_EQ(States{"HY009"}, DiagStates(SQL_HANDLE_DBC, dbc));
    EXPECT_EQ((SQLHANDLE)other, h);
  }
  for (SQLUSMALLINT type : {SQL_DRIVER_HSTMT, SQL_DRIVER_HDESC}) {
    SQLHANDLE foreign = app_.Env();
    EXPECT_EQ(SQL_ERROR, SQLGetInfo(dbc, type, &foreign, sizeof foreign, nullptr));
    EXPECT_EQ(States{"HY009"}, DiagStates(SQL_HANDLE_DBC, dbc));  // S1009 reads as HY009
    EXPECT_EQ(SQL_ERROR, SQLGetInfoW(dbc, type, nullptr, 0, nullptr));
    EXPECT_EQ(States{"HY009"}, DiagStates(SQL_HANDLE_DBC, dbc));
  }
  EXPECT_EQ(0, drv.Count("SQLGetInfo"));
}

// ---------------------------------------------------------------------
// SQLGetFunctions.

bool Bit(const SQLUSMALLINT *bitmap, int n) { return (bitmap[n >> 4] >> (n & 15)) & 1; }

SQLUSMALLINT One(SQLHDBC dbc, SQLUSMALLINT id, SQLRETURN want = SQL_SUCCESS) {
  SQLUSMALLINT v = 77;
  EXPECT_EQ(want, SQLGetFunctions(dbc, id, &v)) << id;
  return v;
}

class FunctionsTest : public InfoTest {};

// What the driver manager answers itself, on every kind of driver, and
// the refusal while not connected.
TEST_F(FunctionsTest, OwnAnswers) {
  for (const char *variant : {"narrow3", "unicode3", "narrow2", "nogetfunctions"}) {
    SCOPED_TRACE(variant);
    SQLHDBC dbc = Connected(variant);
    for (SQLUSMALLINT id : {SQL_API_SQLDATASOURCES, SQL_API_SQLDRIVERS, SQL_API_SQLGETENVATTR,
                            SQL_API_SQLSETENVATTR}) {
      EXPECT_EQ(SQL_TRUE, One(dbc, id));
    }
    EXPECT_EQ(SQL_SUCCESS, SQLGetFunctions(dbc, SQL_API_SQLTABLES, nullptr));
    EXPECT_EQ(0, Driver(variant).Count("SQLGetFunctions"));
  }
  SQLHDBC idle = app_.Dbc(app_.Env());
  SQLUSMALLINT v = 5;
  EXPECT_EQ(SQL_ERROR, SQLGetFunctions(idle, SQL_API_SQLDATASOURCES, &v));
  EXPECT_EQ(States{"S1010"}, DiagStates(SQL_HANDLE_DBC, idle));
  EXPECT_EQ(5, v);
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetFunctions(nullptr, SQL_API_SQLTABLES, &v));
}

// An ODBC 2 driver: the emulated ODBC 3 calls are supported without
// asking, the other ODBC 3 calls are not, SQLBindParam is asked as
// SQLBindParameter, and the ODBC 3 bitmap is made from the driver's
// ODBC 2 list with the emulated set.
TEST_F(FunctionsTest, Odbc2Driver) {
  SQLHDBC dbc = Connected("narrow2");
  TestDriver &drv = Driver("narrow2");
  for (SQLUSMALLINT id : {SQL_API_SQLFETCHSCROLL, SQL_API_SQLALLOCHANDLE, SQL_API_SQLGETDIAGREC,
                          SQL_API_SQLCOLATTRIBUTE, SQL_API_SQLSETSTMTATTR}) {
    EXPECT_EQ(SQL_TRUE, One(dbc, id)) << id;
  }
  for (SQLUSMALLINT id : {SQL_API_SQLCLOSECURSOR, SQL_API_SQLCOPYDESC, SQL_API_SQLGETDESCFIELD, 1000}) {
    EXPECT_EQ(SQL_FALSE, One(dbc, id)) << id;
  }
  EXPECT_EQ(0, drv.Count("SQLGetFunctions"));

  EXPECT_EQ(SQL_TRUE, One(dbc, SQL_API_SQLBINDPARAM));
  EXPECT_EQ(SQL_API_SQLBINDPARAMETER, drv.Last("SQLGetFunctions").Num("FunctionId"));
  EXPECT_EQ(SQL_TRUE, One(dbc, SQL_API_SQLEXTENDEDFETCH));
  EXPECT_EQ(SQL_API_SQLEXTENDEDFETCH, drv.Last("SQLGetFunctions").Num("FunctionId"));

  SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE + 4];
  memset(bitmap, 0xA5, sizeof bitmap);
  ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(dbc, SQL_API_ODBC3_ALL_FUNCTIONS, bitmap));
  EXPECT_EQ(SQL_API_ALL_FUNCTIONS, drv.Last("SQLGetFunctions").Num("FunctionId"));
  for (int n : {SQL_API_SQLEXTENDEDFETCH, SQL_API_SQLERROR, SQL_API_SQLTABLES, SQL_API_SQLFETCHSCROLL,
                SQL_API_SQLENDTRAN, SQL_API_SQLBINDPARAM}) {
    EXPECT_TRUE(Bit(bitmap, n)) << n;
  }
  for (int n : {SQL_API_SQLCLOSECURSOR, SQL_API_SQLCOPYDESC, SQL_API_SQLDATASOURCES, 999}) {
    EXPECT_FALSE(Bit(bitmap, n)) << n;
  }
  for (int i = SQL_API_ODBC3_ALL_FUNCTIONS_SIZE; i < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE + 4; i++) {
    EXPECT_EQ(0xA5A5, bitmap[i]);
  }
  // SQL_API_ALL_FUNCTIONS goes to the driver as it is.
  SQLUSMALLINT flags[100];
  ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(dbc, SQL_API_ALL_FUNCTIONS, flags));
  EXPECT_EQ(SQL_TRUE, flags[SQL_API_SQLEXTENDEDFETCH]);
}

// An ODBC 3 driver with SQLGetFunctions is asked, with the identifier as
// given, and its answer returned.
TEST_F(FunctionsTest, Odbc3DriverAsked) {
  SQLHDBC dbc = Connected("narrow3");
  TestDriver &drv = Driver("narrow3");
  EXPECT_EQ(SQL_TRUE, One(dbc, SQL_API_SQLTABLES));
  drv.SetFunction(SQL_API_SQLTABLES, false);
  EXPECT_EQ(SQL_FALSE, One(dbc, SQL_API_SQLTABLES));
  EXPECT_EQ(SQL_FALSE, One(dbc, SQL_API_SQLEXTENDEDFETCH));
  EXPECT_EQ(SQL_API_SQLEXTENDEDFETCH, drv.Last("SQLGetFunctions").Num("FunctionId"));
  SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE];
  ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(dbc, SQL_API_ODBC3_ALL_FUNCTIONS, bitmap));
  EXPECT_EQ(SQL_API_ODBC3_ALL_FUNCTIONS, drv.Last("SQLGetFunctions").Num("FunctionId"));
  EXPECT_TRUE(Bit(bitmap, SQL_API_SQLFETCHSCROLL));
}

// Drivers without SQLGetFunctions: the answer is worked out from what
// they export in the width the calls use, into exactly 100 flags or 250
// words.
TEST_F(FunctionsTest, ComputedFromExports) {
  struct Case {
    const char *variant;
    int id;
    bool supported;
  };
  const Case cases[] = {
      {"nogetfunctions", SQL_API_SQLTABLES, true},
      {"nogetfunctions", SQL_API_SQLSETPARAM, true},  // asked as SQLBindParameter
      {"nogetfunctions", SQL_API_SQLGETFUNCTIONS, false},
      {"nogetfunctions", SQL_API_SQLEXTENDEDFETCH, false},
      {"nogetfunctions", SQL_API_SQLFETCHSCROLL, true},
      {"nogetfunctions", 4000, false},
      // A Unicode driver is called through the W entry of a text function:
      // SQLColumnsW alone counts, a plain SQLTables alone does not.
      {"unicode3_partial", SQL_API_SQLCOLUMNS, true},
      {"unicode3_partial", SQL_API_SQLTABLES, false},
      {"unicode3_partial", SQL_API_SQLFETCH, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + std::to_string(c.id));
    SQLHDBC dbc = Connected(c.variant);
    EXPECT_EQ(c.supported ? SQL_TRUE : SQL_FALSE, One(dbc, (SQLUSMALLINT)c.id));

    SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE + 4];
    memset(bitmap, 0xA5, sizeof bitmap);
    ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(dbc, SQL_API_ODBC3_ALL_FUNCTIONS, bitmap));
    if (c.id < 4000 && c.id != SQL_API_SQLSETPARAM) {
      EXPECT_EQ(c.supported, Bit(bitmap, c.id));
    }
    EXPECT_EQ(0xA5A5, bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE]);

    SQLUSMALLINT flags[104];
    memset(flags, 0xA5, sizeof flags);
    ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(dbc, SQL_API_ALL_FUNCTIONS, flags));
    if (c.id < 100 && c.id != SQL_API_SQLSETPARAM) {
      EXPECT_EQ(c.supported ? SQL_TRUE : SQL_FALSE, flags[c.id]);
    }
    // The driver manager's own functions are not in the computed lists.
    EXPECT_EQ(SQL_FALSE, flags[SQL_API_SQLDATASOURCES]);
    EXPECT_FALSE(Bit(bitmap, SQL_API_SQLDATASOURCES));
    EXPECT_EQ(0xA5A5, flags[100]);
    Done(dbc);
  }
}

}  // namespace
