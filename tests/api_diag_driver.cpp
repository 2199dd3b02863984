// api_diag_driver.cpp - the driver's own diagnostic records after the
// driver manager's, through SQLGetDiagRec, SQLGetDiagField and SQLError,
// narrow and wide, from ODBC 3 and ODBC 2 drivers of either width.
//
// The records come from one failing connect: the login time-out that the
// driver refuses at load posts IM006 on the connection, and the driver's
// connect then fails with a record of its own ("[vtd] scripted SQL_ERROR
// from <entry>", SQLSTATE HY000).
#include <locale.h>

#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/conn_helpers.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::Narrow;

struct Rec {
  SQLRETURN rc = SQL_ERROR;
  std::string state, message;
  SQLINTEGER native = -1;
};

Rec DiagRec(char mode, SQLHDBC dbc, SQLSMALLINT n) {
  Rec r;
  SQLSMALLINT len = 0;
  if (mode == 'W') {
    SQLWCHAR state[6] = {0}, msg[512] = {0};
    r.rc = SQLGetDiagRecW(SQL_HANDLE_DBC, dbc, n, state, &r.native, msg, 512, &len);
    r.state = Narrow(state);
    r.message = Narrow(msg);
  } else {
    SQLCHAR state[6] = {0}, msg[512] = {0};
    r.rc = SQLGetDiagRec(SQL_HANDLE_DBC, dbc, n, state, &r.native, msg, sizeof msg, &len);
    r.state = (const char *)state;
    r.message = (const char *)msg;
  }
  return r;
}

Rec Error(char mode, SQLHENV env, SQLHDBC dbc) {
  Rec r;
  SQLSMALLINT len = 0;
  if (mode == 'W') {
    SQLWCHAR state[6] = {0}, msg[512] = {0};
    r.rc = SQLErrorW(env, dbc, SQL_NULL_HSTMT, state, &r.native, msg, 512, &len);
    r.state = Narrow(state);
    r.message = Narrow(msg);
  } else {
    SQLCHAR state[6] = {0}, msg[512] = {0};
    r.rc = SQLError(env, dbc, SQL_NULL_HSTMT, state, &r.native, msg, sizeof msg, &len);
    r.state = (const char *)state;
    r.message = (const char *)msg;
  }
  return r;
}

std::string FieldText(char mode, SQLHDBC dbc, SQLSMALLINT n, SQLSMALLINT field) {
  SQLSMALLINT len = 0;
  if (mode == 'W') {
    SQLWCHAR buf[512] = {0};
    EXPECT_EQ(SQL_SUCCESS, SQLGetDiagFieldW(SQL_HANDLE_DBC, dbc, n, field, buf, sizeof buf, &len));
    return Narrow(buf);
  }
  SQLCHAR buf[512] = {0};
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_DBC, dbc, n, field, buf, sizeof buf, &len));
  return (const char *)buf;
}

class DiagDriverTest : public vuri_test::DriverFixture {};

TEST_F(DiagDriverTest, DriverRecordsAfterTheDriverManagers) {
  struct Case {
    const char *variant;
    const char *entry;  // the driver's connect entry named in its message
  };
  const Case cases[] = {{"narrow3", "SQLConnect"},
                        {"unicode3", "SQLConnectW"},
                        {"narrow2", "SQLConnect"},
                        {"aonly", "SQLConnectA"}};
  const std::string im006 = "[Vuri][Driver Manager]Driver's SQLSetConnectOption failed";
  for (const Case &c : cases) {
    for (char mode : {'A', 'W'}) {
      SCOPED_TRACE(std::string(c.variant) + " " + mode);
      std::string dsn = std::string("DS_") + c.variant;
      AddDataSource(dsn, c.variant);
      vuri_test::TestDriver &drv = Driver(c.variant);
      const std::string driver_msg = std::string("[vtd] scripted SQL_ERROR from ") + c.entry;
      for (int reader = 0; reader < 2; reader++) {
        drv.Reset();
        AppHandles app;
        SQLHENV env = app.Env();
        SQLHDBC dbc = app.Dbc(env);
        ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, (SQLPOINTER)5, 0));
        drv.ScriptRc("SQLSetConnectAttr", SQL_ERROR);
        drv.ScriptRc("SQLSetConnectOption", SQL_ERROR);
        drv.ScriptRc("SQLConnect", SQL_ERROR);
        ASSERT_EQ(SQL_ERROR, vuri_test::Connect(dbc, mode, dsn));

        if (reader == 0) {
          // SQLGetDiagRec and SQLGetDiagField number and keep them.
          for (int pass = 0; pass < 2; pass++) {
            Rec r1 = DiagRec(mode, dbc, 1);
            EXPECT_EQ(SQL_SUCCESS, r1.rc);
            EXPECT_EQ("IM006", r1.state);
            EXPECT_EQ(im006, r1.message);
            Rec r2 = DiagRec(mode, dbc, 2);
            EXPECT_EQ(SQL_SUCCESS, r2.rc);
            EXPECT_EQ("HY000", r2.state);
            EXPECT_EQ(driver_msg, r2.message);
            EXPECT_EQ(SQL_NO_DATA, DiagRec(mode, dbc, 3).rc);
          }
          SQLINTEGER number = -1;
          EXPECT_EQ(SQL_SUCCESS,
                    SQLGetDiagField(SQL_HANDLE_DBC, dbc, 0, SQL_DIAG_NUMBER, &number, 0, nullptr));
          EXPECT_EQ(2, number);
          EXPECT_EQ("HY000", FieldText(mode, dbc, 2, SQL_DIAG_SQLSTATE));
          EXPECT_EQ(driver_msg, FieldText(mode, dbc, 2, SQL_DIAG_MESSAGE_TEXT));
          // SQLGetDiagField gives the driver manager's text without prefix.
          EXPECT_EQ("Driver's SQLSetConnectOption failed",
                    FieldText(mode, dbc, 1, SQL_DIAG_MESSAGE_TEXT));
        } else {
          // SQLError hands each out once: ours, then the driver's.
          Rec e1 = Error(mode, env, dbc);
          EXPECT_EQ("IM006", e1.state);
          EXPECT_EQ(im006, e1.message);
          Rec e2 = Error(mode, env, dbc);
          EXPECT_EQ(SQL_SUCCESS, e2.rc);
          EXPECT_EQ("HY000", e2.state);
          EXPECT_EQ(driver_msg, e2.message);
          EXPECT_EQ(SQL_NO_DATA, Error(mode, env, dbc).rc);
        }
      }
    }
  }
}

// A driver record of the other width: the length reported is the text's
// length in the caller's characters (a narrow caller's bytes in its
// locale), whether the caller's buffer is NULL, too small or large enough,
// never the driver's count in its own units (SQLGetDiagFieldW counts
// bytes, four a character).  A cut text gives SQL_SUCCESS_WITH_INFO.
TEST_F(DiagDriverTest, LengthsOfTheOtherWidthCountTheCallersCharacters) {
  const char *saved = setlocale(LC_CTYPE, nullptr);
  std::string old_locale = saved != nullptr ? saved : "C";
  if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  const std::string msg = "Z\xc3\xbcrich: no such table";  // 21 characters, 22 bytes in UTF-8
  const SQLSMALLINT narrow_len = 22, wide_len = 21;
  for (const char *variant : {"unicode3", "narrow3"}) {
    const char mode = std::string(variant) == "unicode3" ? 'A' : 'W';
    SCOPED_TRACE(std::string(variant) + " " + mode);
    std::string dsn = std::string("DL_") + variant;
    AddDataSource(dsn, variant);
    vuri_test::TestDriver &drv = Driver(variant);
    drv.Reset();
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    drv.PushDiag(nullptr, "42S02", 7, msg);
    drv.ScriptRc("SQLConnect", SQL_ERROR);
    ASSERT_EQ(SQL_ERROR, vuri_test::Connect(dbc, mode, dsn));
    const SQLSMALLINT want = mode == 'A' ? narrow_len : wide_len;
    for (SQLSMALLINT size : {0, 8, 200}) {
      SCOPED_TRACE(size);
      SQLCHAR a[256];
      SQLWCHAR w[256];
      SQLPOINTER buf = size == 0 ? nullptr : mode == 'A' ? (SQLPOINTER)a : (SQLPOINTER)w;
      const SQLRETURN cut_rc = size == 0 || size > want ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
      SQLSMALLINT len = -1;
      SQLRETURN rc = mode == 'A'
                         ? SQLGetDiagField(SQL_HANDLE_DBC, dbc, 1, SQL_DIAG_MESSAGE_TEXT, buf, size, &len)
                         : SQLGetDiagFieldW(SQL_HANDLE_DBC, dbc, 1, SQL_DIAG_MESSAGE_TEXT, buf, size, &len);
      EXPECT_EQ(cut_rc, rc) << "SQLGetDiagField";
      EXPECT_EQ(want, len) << "SQLGetDiagField";
      if (size == 200) {
        EXPECT_EQ(msg, mode == 'A' ? std::string((char *)a) : vuri_test::Utf8(w));
      }
      SQLCHAR state[6];
      SQLWCHAR wstate[6];
      SQLINTEGER native = 0;
      len = -1;
      rc = mode == 'A' ? SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, (SQLCHAR *)buf, size, &len)
                       : SQLGetDiagRecW(SQL_HANDLE_DBC, dbc, 1, wstate, &native, (SQLWCHAR *)buf, size, &len);
      EXPECT_EQ(cut_rc, rc) << "SQLGetDiagRec";
      EXPECT_EQ(want, len) << "SQLGetDiagRec";
      EXPECT_EQ(7, native);
    }
  }
  setlocale(LC_CTYPE, old_locale.c_str());
}

}  // namespace
