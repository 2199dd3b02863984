// api_connopt.cpp - connection options and attributes through the public
// API: one table of option x connection state x driver variant giving the
// SQLSTATE, or what the driver received, or what the application reads
// back; then the cases a table row cannot show (copies made before
// connecting, buffers, statement states).
#include <string.h>

#include <string>
#include <thread>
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
using vuri_test::TestDriver;

// The calls the rows make.
enum Api { kSetOpt, kGetOpt, kSetAttr, kGetAttr };
// The connection's state at the call: never connected, connected, or
// disconnected with its driver still loaded.
enum When { kBefore, kConnected, kDisconnected };

struct Row {
  const char *label;
  When when;
  const char *variant;  // the data source's driver
  SQLINTEGER app;       // the application's ODBC version
  Api api;
  char mode;            // 'A' (plain entry) or 'W'
  SQLINTEGER number;
  const char *text;     // a text value, or nullptr for num
  SQLLEN num;           // an integer value; for getters the buffer length
  SQLRETURN rc;
  const char *state;    // the driver manager's SQLSTATE, "" for none
  // The connection option and attribute calls the driver received for
  // this number ("entry(value)", in order), during the call and, for set
  // calls made while not connected, during the connect that follows.
  const char *driver;
  // For getters: the value read back, and "/length" for attributes.
  const char *read;
};

const SQLINTEGER V2 = SQL_OV_ODBC2, V3 = SQL_OV_ODBC3;

// clang-format off
const Row kRows[] = {
  // Kept before connecting and handed over after the connect (when not
  // the initial value); 101 to 103 read back the kept value.
  {"autocommit kept", kBefore, "narrow3", V3, kSetOpt, 'A', SQL_AUTOCOMMIT, nullptr, 0, SQL_SUCCESS, "", "SQLSetConnectAttr(0)", nullptr},
  {"autocommit odbc2", kBefore, "narrow2", V3, kSetOpt, 'A', SQL_AUTOCOMMIT, nullptr, 0, SQL_SUCCESS, "", "SQLSetConnectOption(0)", nullptr},
  {"autocommit initial", kBefore, "narrow3", V3, kSetOpt, 'A', SQL_AUTOCOMMIT, nullptr, 1, SQL_SUCCESS, "", "", nullptr},
  {"access mode", kBefore, "unicode3", V3, kSetAttr, 'W', SQL_ATTR_ACCESS_MODE, nullptr, 1, SQL_SUCCESS, "", "SQLSetConnectAttrW(1)", nullptr},
  {"login timeout", kBefore, "narrow2", V2, kSetAttr, 'A', SQL_ATTR_LOGIN_TIMEOUT, nullptr, 30, SQL_SUCCESS, "", "SQLSetConnectOption(30)", nullptr},
  {"isolation", kBefore, "narrow3", V3, kSetOpt, 'W', SQL_TXN_ISOLATION, nullptr, 8, SQL_SUCCESS, "", "SQLSetConnectAttr(8)", nullptr},
  {"packet size", kBefore, "narrow3", V3, kSetOpt, 'A', SQL_PACKET_SIZE, nullptr, 4096, SQL_SUCCESS, "", "SQLSetConnectAttr(4096)", nullptr},
  {"odbc cursors never sent", kBefore, "narrow3", V3, kSetOpt, 'A', SQL_ODBC_CURSORS, nullptr, 0, SQL_SUCCESS, "", "", nullptr},
  {"catalog wide to narrow", kBefore, "narrow2", V3, kSetOpt, 'W', SQL_CURRENT_QUALIFIER, "cat", 0, SQL_SUCCESS, "", "SQLSetConnectOption(\"cat\")", nullptr},
  {"catalog narrow to wide", kBefore, "unicode3", V3, kSetAttr, 'A', SQL_ATTR_CURRENT_CATALOG, "cat", SQL_NTS, SQL_SUCCESS, "", "SQLSetConnectAttrW(W\"cat\")", nullptr},
  {"catalog counted", kBefore, "narrow3", V3, kSetAttr, 'A', SQL_ATTR_CURRENT_CATALOG, "catalog", 3, SQL_SUCCESS, "", "SQLSetConnectAttr(\"cat\")", nullptr},
  // Driver options: stored and replayed at load, text converted.
  {"driver option wide", kBefore, "narrow2", V3, kSetOpt, 'W', 1051, "opt", 0, SQL_SUCCESS, "", "SQLSetConnectOption(\"opt\")", nullptr},
  {"driver option integer", kBefore, "narrow3", V3, kSetAttr, 'A', 5000, nullptr, 7, SQL_SUCCESS, "", "SQLSetConnectAttr(7)", nullptr},
  {"dtc pointer unconverted", kBefore, "narrow2", V3, kSetOpt, 'W', SQL_ATTR_ENLIST_IN_DTC, "obj", 0, SQL_SUCCESS, "", "SQLSetConnectOption(\"obj\")", nullptr},
  // Async enable and connection time-out are kept for the driver too.
  {"async before", kBefore, "narrow2", V3, kSetOpt, 'A', SQL_ATTR_ASYNC_ENABLE, nullptr, 1, SQL_SUCCESS, "", "SQLSetConnectOption(1)", nullptr},
  {"timeout before", kBefore, "narrow3", V3, kSetAttr, 'A', SQL_ATTR_CONNECTION_TIMEOUT, nullptr, 9, SQL_SUCCESS, "", "SQLSetConnectAttr(9)", nullptr},
  // Refused before connecting.
  {"translate dll", kBefore, "narrow3", V3, kSetOpt, 'A', SQL_TRANSLATE_DLL, "x.so", 0, SQL_ERROR, "08003", "", nullptr},
  {"translate option", kBefore, "narrow3", V3, kSetAttr, 'A', SQL_ATTR_TRANSLATE_OPTION, nullptr, 1, SQL_ERROR, "08003", "", nullptr},
  {"auto ipd attr", kBefore, "narrow3", V3, kSetAttr, 'A', SQL_ATTR_AUTO_IPD, nullptr, 1, SQL_ERROR, "HY092", "", nullptr},
  {"attr beyond 16 bits", kBefore, "narrow3", V3, kSetAttr, 'A', 65536 + SQL_AUTOCOMMIT, nullptr, 0, SQL_ERROR, "HY092", "", nullptr},
  {"negative attr", kBefore, "narrow3", V3, kSetAttr, 'A', -1, nullptr, 0, SQL_ERROR, "HY092", "", nullptr},
  // Reading before connecting: 101 to 105 only.
  {"read autocommit", kBefore, "narrow3", V3, kGetOpt, 'A', SQL_AUTOCOMMIT, nullptr, 0, SQL_SUCCESS, "", "", "1"},
  {"read timeout attr", kBefore, "narrow3", V3, kGetAttr, 'W', SQL_ATTR_LOGIN_TIMEOUT, nullptr, 4, SQL_SUCCESS, "", "", "0/0"},
  {"read trace", kBefore, "narrow3", V3, kGetAttr, 'A', SQL_ATTR_TRACE, nullptr, 4, SQL_SUCCESS, "", "", "0/0"},
  {"read isolation", kBefore, "narrow3", V3, kGetOpt, 'A', SQL_TXN_ISOLATION, nullptr, 0, SQL_ERROR, "08003", "", nullptr},
  {"read async", kBefore, "narrow3", V3, kGetAttr, 'A', SQL_ATTR_ASYNC_ENABLE, nullptr, 4, SQL_ERROR, "08003", "", nullptr},
  {"read attr beyond 16 bits", kBefore, "narrow3", V3, kGetAttr, 'A', 65536 + SQL_AUTOCOMMIT, nullptr, 4, SQL_ERROR, "HY092", "", nullptr},

  // Connected: passed on, by the version rules.
  {"set odbc3 attr", kConnected, "narrow3", V3, kSetOpt, 'A', SQL_AUTOCOMMIT, nullptr, 0, SQL_SUCCESS, "", "SQLSetConnectAttr(0)", nullptr},
  {"set odbc2 option", kConnected, "narrow2", V3, kSetAttr, 'A', SQL_ATTR_AUTOCOMMIT, nullptr, 0, SQL_SUCCESS, "", "SQLSetConnectOption(0)", nullptr},
  {"odbc2 app both forms", kConnected, "narrow3x", V2, kSetOpt, 'A', SQL_AUTOCOMMIT, nullptr, 0, SQL_SUCCESS, "", "SQLSetConnectOption(0)", nullptr},
  {"odbc3 app both forms", kConnected, "narrow3x", V3, kSetAttr, 'A', SQL_ATTR_AUTOCOMMIT, nullptr, 0, SQL_SUCCESS, "", "SQLSetConnectAttr(0)", nullptr},
  {"cursors in use", kConnected, "narrow3", V3, kSetOpt, 'A', SQL_ODBC_CURSORS, nullptr, 0, SQL_ERROR, "08002", "", nullptr},
  {"cursors attr in use", kConnected, "narrow3", V3, kSetAttr, 'A', SQL_ATTR_ODBC_CURSORS, nullptr, 0, SQL_ERROR, "08002", "", nullptr},
  {"trace attr not passed", kConnected, "narrow3", V3, kSetAttr, 'A', SQL_ATTR_TRACE, nullptr, 0, SQL_SUCCESS, "", "", nullptr},
  {"async option odbc3", kConnected, "narrow3", V3, kSetOpt, 'A', SQL_ATTR_ASYNC_ENABLE, nullptr, 1, SQL_ERROR, "IM001", "", nullptr},
  {"async option odbc2", kConnected, "narrow2", V3, kSetOpt, 'A', SQL_ATTR_ASYNC_ENABLE, nullptr, 1, SQL_SUCCESS, "", "SQLSetConnectOption(1)", nullptr},
  {"async attr odbc3", kConnected, "narrow3", V3, kSetAttr, 'A', SQL_ATTR_ASYNC_ENABLE, nullptr, 1, SQL_SUCCESS, "", "SQLSetConnectAttr(1)", nullptr},
  {"catalog to odbc2", kConnected, "narrow2", V3, kSetAttr, 'W', SQL_ATTR_CURRENT_CATALOG, "cat", SQL_NTS, SQL_SUCCESS, "", "SQLSetConnectOption(\"cat\")", nullptr},
  {"catalog to odbc3", kConnected, "narrow3", V3, kSetAttr, 'W', SQL_ATTR_CURRENT_CATALOG, "catalog", 3, SQL_SUCCESS, "", "SQLSetConnectAttr(\"cat\")", nullptr},
  {"catalog widened", kConnected, "unicode3", V3, kSetOpt, 'A', SQL_CURRENT_QUALIFIER, "cat", 0, SQL_SUCCESS, "", "SQLSetConnectAttrW(W\"cat\")", nullptr},
  {"driver option text", kConnected, "unicode3", V3, kSetOpt, 'A', 1254, "opt", 0, SQL_SUCCESS, "", "SQLSetConnectAttrW(W\"opt\")", nullptr},
  {"dtc option unconverted", kConnected, "narrow3", V3, kSetOpt, 'W', SQL_ATTR_ENLIST_IN_DTC, "obj", 0, SQL_SUCCESS, "", "SQLSetConnectAttr(\"obj\")", nullptr},
  {"auto ipd option", kConnected, "narrow3", V3, kSetOpt, 'A', SQL_ATTR_AUTO_IPD, nullptr, 1, SQL_ERROR, "IM001", "", nullptr},
  {"big attr to driver", kConnected, "narrow3", V3, kSetAttr, 'A', 70000, nullptr, 5, SQL_SUCCESS, "", "SQLSetConnectAttr(5)", nullptr},
  {"read catalog wide", kConnected, "narrow3", V3, kGetAttr, 'W', SQL_ATTR_CURRENT_CATALOG, nullptr, 40, SQL_SUCCESS, "", "SQLGetConnectAttr", "vtd/12"},
  {"read catalog cut", kConnected, "narrow3", V3, kGetAttr, 'W', SQL_ATTR_CURRENT_CATALOG, nullptr, 12, SQL_SUCCESS_WITH_INFO, "01004", "SQLGetConnectAttr", "vt/12"},
  {"read catalog narrowed", kConnected, "unicode3", V3, kGetAttr, 'A', SQL_ATTR_CURRENT_CATALOG, nullptr, 10, SQL_SUCCESS, "", "SQLGetConnectAttrW", "vtd/3"},
  {"read catalog odbc2", kConnected, "narrow2", V3, kGetOpt, 'W', SQL_CURRENT_QUALIFIER, nullptr, 0, SQL_SUCCESS, "", "SQLGetConnectOption", "vtd"},
  {"read catalog odbc2 cut", kConnected, "narrow2", V3, kGetAttr, 'A', SQL_ATTR_CURRENT_CATALOG, nullptr, 3, SQL_SUCCESS_WITH_INFO, "01004", "SQLGetConnectOption", "vt/3"},
  {"read cursors passed", kConnected, "narrow3", V3, kGetAttr, 'A', SQL_ATTR_ODBC_CURSORS, nullptr, 4, SQL_SUCCESS, "", "SQLGetConnectAttr", "2/0"},
  {"read isolation", kConnected, "narrow2", V3, kGetOpt, 'A', SQL_TXN_ISOLATION, nullptr, 0, SQL_SUCCESS, "", "SQLGetConnectOption", "2"},
  {"read dead option odbc3", kConnected, "narrow3", V3, kGetOpt, 'A', SQL_ATTR_CONNECTION_DEAD, nullptr, 0, SQL_ERROR, "IM001", "", nullptr},

  // Disconnected, the driver still loaded: options are kept for the next
  // connect, which hands them over.
  {"driver option kept", kDisconnected, "narrow2", V3, kSetOpt, 'A', 1051, "again", 0, SQL_SUCCESS, "", "SQLSetConnectOption(\"again\")", nullptr},
  {"timeout kept", kDisconnected, "narrow2", V3, kSetOpt, 'A', SQL_ATTR_CONNECTION_TIMEOUT, nullptr, 4, SQL_SUCCESS, "", "SQLSetConnectOption(4)", nullptr},
  {"odbc3 attr passed", kDisconnected, "narrow3", V3, kSetAttr, 'A', 1051, "now", SQL_NTS, SQL_SUCCESS, "", "SQLSetConnectAttr(\"now\")", nullptr},
};
// clang-format on

class ConnOptTest : public vuri_test::DriverFixture {
 protected:
  // The driver's option and attribute calls for the number, as the rows
  // write them.
  static std::string DriverSaw(TestDriver &drv, SQLINTEGER number) {
    std::string out;
    for (const DriverCall &c : drv.Calls()) {
      std::string base = c.Base();
      bool set = base == "SQLSetConnectAttr" || base == "SQLSetConnectOption";
      bool get = base == "SQLGetConnectAttr" || base == "SQLGetConnectOption";
      if (!set && !get) continue;
      long long n = c.Has("Attribute") ? c.Num("Attribute") : c.Num("Option");
      if (n != number) continue;
      if (!out.empty()) out += " ";
      out += c.func;
      if (set) out += "(" + c.Raw("Value") + ")";
    }
    return out;
  }
};

// Texts of the rows in the caller's width; an integer value otherwise.
struct Value {
  std::string narrow;
  std::vector<SQLWCHAR> wide;
  SQLPOINTER For(const Row &r) {
    if (r.text == nullptr) return (SQLPOINTER)(SQLULEN)r.num;
    narrow = r.text;
    wide.assign(narrow.begin(), narrow.end());
    wide.push_back(0);
    // A pointer the driver manager must pass as it is, not a text.
    if (r.number == SQL_ATTR_ENLIST_IN_DTC) return (SQLPOINTER)narrow.c_str();
    return r.mode == 'W' ? (SQLPOINTER)wide.data() : (SQLPOINTER)narrow.c_str();
  }
  // The attribute length: the row's num counts characters for texts.
  SQLINTEGER Length(const Row &r) const {
    if (r.text == nullptr || (SQLINTEGER)r.num < 0) return r.text ? SQL_NTS : 0;
    return (SQLINTEGER)r.num * (r.mode == 'W' ? 4 : 1);
  }
};

SQLRETURN Call(SQLHDBC dbc, const Row &r, Value *v, std::string *read) {
  const bool w = r.mode == 'W';
  SQLPOINTER value = v->For(r);
  union {
    SQLUINTEGER u;
    SQLULEN ul;
    char a[64];
    SQLWCHAR w[64];
  } buf;
  memset(&buf, 0, sizeof buf);
  SQLINTEGER len = -7;
  SQLRETURN rc = SQL_ERROR;
  switch (r.api) {
    case kSetOpt:
      return w ? SQLSetConnectOptionW(dbc, (SQLUSMALLINT)r.number, (SQLULEN)value)
               : SQLSetConnectOption(dbc, (SQLUSMALLINT)r.number, (SQLULEN)value);
    case kSetAttr:
      return w ? SQLSetConnectAttrW(dbc, r.number, value, v->Length(r))
               : SQLSetConnectAttr(dbc, r.number, value, v->Length(r));
    case kGetOpt:
      rc = w ? SQLGetConnectOptionW(dbc, (SQLUSMALLINT)r.number, &buf)
             : SQLGetConnectOption(dbc, (SQLUSMALLINT)r.number, &buf);
      break;
    case kGetAttr:
      rc = w ? SQLGetConnectAttrW(dbc, r.number, &buf, (SQLINTEGER)r.num, &len)
             : SQLGetConnectAttr(dbc, r.number, &buf, (SQLINTEGER)r.num, &len);
      break;
  }
  if (SQL_SUCCEEDED(rc)) {
    bool text = r.number == SQL_ATTR_CURRENT_CATALOG;
    if (!text)
      *read = std::to_string(buf.u);
    else if (w)
      *read = vuri_test::Narrow(std::wstring(buf.w, buf.w + std::char_traits<SQLWCHAR>::length(buf.w)));
    else
      *read = buf.a;
    if (r.api == kGetAttr) *read += "/" + std::to_string(len);
  }
  return rc;
}

TEST_F(ConnOptTest, OptionTable) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.label);
    std::string dsn = std::string("DS_") + r.variant;
    AddDataSource(dsn, r.variant);
    TestDriver &drv = Driver(r.variant);
    drv.Reset();
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env(r.app));
    if (r.when != kBefore) {
      ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', dsn));
    }
    if (r.when == kDisconnected) {
      ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
      ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', dsn));  // nothing stored yet
      ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
    }
    drv.ClearLog();

    Value v;
    std::string read;
    SQLRETURN rc = Call(dbc, r, &v, &read);
    EXPECT_EQ(r.rc, rc);
    std::vector<std::string> states = DiagStates(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(r.state, states.empty() ? std::string() : states[0]);
    if (r.read != nullptr) {
      EXPECT_EQ(r.read, read);
    }

    // What was set while not connected reaches the driver at the connect.
    bool set = r.api == kSetOpt || r.api == kSetAttr;
    if (set && r.when != kConnected) {
      // The application's buffer is gone (but an object pointer is the
      // application's to keep).
      if (r.number != SQL_ATTR_ENLIST_IN_DTC) v = Value();
      ASSERT_TRUE(SQL_SUCCEEDED(Connect(dbc, 'A', dsn)));
    }
    EXPECT_EQ(r.driver, DriverSaw(drv, r.number));
  }
}

// A stored text option is the driver manager's own copy: the application
// may reuse its buffer before connecting.
TEST_F(ConnOptTest, TextsSetBeforeConnectingAreCopied) {
  AddDataSource("ds", "narrow2");
  TestDriver &drv = Driver("narrow2");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  char text[16] = "first";
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc, 1051, (SQLULEN)text));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc, SQL_CURRENT_QUALIFIER, (SQLULEN)text));
  strcpy(text, "later");
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "ds"));
  EXPECT_EQ("\"first\"", drv.Last("SQLSetConnectOption").Raw("Value"));
  bool saw_1051 = false;
  for (const DriverCall &c : drv.Calls("SQLSetConnectOption")) {
    if (c.Num("Option") == 1051) {
      EXPECT_EQ("first", c.Text("Value"));
      saw_1051 = true;
    }
  }
  EXPECT_TRUE(saw_1051);
}

// An option set twice before connecting reaches the driver once, with the
// second value; an option set while connected is also kept.
TEST_F(ConnOptTest, OptionsReachTheDriverOnce) {
  AddDataSource("ds", "narrow3");
  TestDriver &drv = Driver("narrow3");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc, 5001, 1));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc, 5001, 2));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, 0));
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "ds"));
  int n5001 = 0, nauto = 0;
  for (const DriverCall &c : drv.Calls("SQLSetConnectAttr")) {
    if (c.Num("Attribute") == 5001) {
      n5001++;
      EXPECT_EQ(2, c.Num("Value"));
    }
    if (c.Num("Attribute") == SQL_AUTOCOMMIT) nauto++;
  }
  EXPECT_EQ(1, n5001);
  EXPECT_EQ(1, nauto);

  // Read back from the driver while connected; kept across the disconnect.
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  SQLUINTEGER mode = 99;
  ASSERT_EQ(SQL_SUCCESS, SQLGetConnectOption(dbc, SQL_ACCESS_MODE, &mode));
  EXPECT_EQ(SQL_MODE_READ_ONLY, mode);
}

// A value the driver accepted is kept, whichever entry set it and in
// whichever state, so that the next connect hands the driver what the
// application set last rather than an older value: set before the first
// connect, set again while connected or while disconnected with the
// driver loaded, then disconnect and connect again.
TEST_F(ConnOptTest, ReconnectReplaysTheValueSetLast) {
  struct Case {
    const char *variant;
    Api api;       // kSetOpt or kSetAttr
    char mode;
    When when;     // kConnected or kDisconnected: when the second value is set
    SQLINTEGER number;
    SQLULEN first, second;
    const char *replay;  // what the reconnect sends for the number
  };
  // clang-format off
  const Case cases[] = {
      {"narrow3", kSetAttr, 'A', kConnected, SQL_ATTR_AUTOCOMMIT, 0, 1, ""},
      {"narrow3", kSetAttr, 'W', kDisconnected, SQL_ATTR_AUTOCOMMIT, 0, 1, ""},
      {"unicode3", kSetAttr, 'W', kConnected, SQL_ATTR_ACCESS_MODE, 1, 0, ""},
      {"narrow3", kSetOpt, 'A', kConnected, SQL_ACCESS_MODE, 1, 0, ""},
      {"narrow2", kSetAttr, 'A', kConnected, SQL_ATTR_AUTOCOMMIT, 0, 1, ""},
      {"narrow3", kSetAttr, 'A', kConnected, SQL_ATTR_AUTOCOMMIT, 1, 0, "SQLSetConnectAttr(0)"},
      {"narrow3", kSetAttr, 'A', kConnected, SQL_ATTR_TXN_ISOLATION, 8, 2, "SQLSetConnectAttr(2)"},
      {"narrow3", kSetAttr, 'A', kDisconnected, SQL_ATTR_TXN_ISOLATION, 8, 2, "SQLSetConnectAttr(2)"},
      {"narrow3", kSetAttr, 'A', kConnected, SQL_ATTR_QUIET_MODE, 0, 5, "SQLSetConnectAttr(5)"},
      {"narrow3", kSetAttr, 'A', kConnected, SQL_ATTR_PACKET_SIZE, 512, 0, ""},
  };
  // clang-format on
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.variant << " " << c.mode << " " << c.number << " "
                                    << c.first << "->" << c.second
                                    << (c.when == kConnected ? " connected" : " disconnected"));
    std::string dsn = std::string("DS_") + c.variant;
    AddDataSource(dsn, c.variant);
    TestDriver &drv = Driver(c.variant);
    drv.Reset();
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    auto set = [&](SQLULEN value) {
      if (c.api == kSetOpt)
        return c.mode == 'W' ? SQLSetConnectOptionW(dbc, (SQLUSMALLINT)c.number, value)
                             : SQLSetConnectOption(dbc, (SQLUSMALLINT)c.number, value);
      return c.mode == 'W' ? SQLSetConnectAttrW(dbc, c.number, (SQLPOINTER)value, 0)
                           : SQLSetConnectAttr(dbc, c.number, (SQLPOINTER)value, 0);
    };
    ASSERT_EQ(SQL_SUCCESS, set(c.first));
    ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', dsn));
    if (c.when == kDisconnected) {
      ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
    }
    ASSERT_EQ(SQL_SUCCESS, set(c.second));
    if (c.when == kConnected) {
      ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
    }
    drv.ClearLog();
    ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', dsn));
    EXPECT_EQ(c.replay, DriverSaw(drv, c.number));
    // Read back while connected the driver answers; the driver manager's
    // own answer after the disconnect is the same value.
    if (c.number == SQL_ATTR_AUTOCOMMIT || c.number == SQL_ATTR_ACCESS_MODE) {
      ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
      SQLUINTEGER v = 99;
      EXPECT_EQ(SQL_SUCCESS, SQLGetConnectOption(dbc, (SQLUSMALLINT)c.number, &v));
      EXPECT_EQ(c.second, v);
    }
  }

  // The current catalog likewise, set with its length while connected.
  AddDataSource("DS_cat", "narrow3");
  TestDriver &drv = Driver("narrow3");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, (SQLPOINTER) "old", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "DS_cat"));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, (SQLPOINTER) "newer", 3));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  drv.ClearLog();
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "DS_cat"));
  EXPECT_EQ("SQLSetConnectAttr(\"new\")", DriverSaw(drv, SQL_ATTR_CURRENT_CATALOG));
}

// The driver's failure comes back unchanged, with its records, and a
// failed set keeps nothing.
TEST_F(ConnOptTest, DriverErrorsComeBackAndKeepNothing) {
  AddDataSource("ds", "narrow3");
  TestDriver &drv = Driver("narrow3");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "ds"));
  drv.PushDiag(nullptr, "HY024", 7, "bad value");
  drv.ScriptRc("SQLSetConnectAttr", SQL_ERROR);
  EXPECT_EQ(SQL_ERROR, SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, 0));
  EXPECT_EQ((std::vector<std::string>{"HY024"}), DiagStates(SQL_HANDLE_DBC, dbc));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  SQLUINTEGER on = 99;
  ASSERT_EQ(SQL_SUCCESS, SQLGetConnectOption(dbc, SQL_AUTOCOMMIT, &on));
  EXPECT_EQ(SQL_AUTOCOMMIT_ON, on);
}

// A statement that waits for data or runs asynchronously keeps the
// connection's options as they are: S1010, nothing reaches the driver and
// nothing is kept.  Reading is still allowed.
TEST_F(ConnOptTest, WaitingStatementRefusesSettingOptions) {
  AddDataSource("ds", "narrow3");
  TestDriver &drv = Driver("narrow3");
  for (SQLRETURN pending : {SQL_NEED_DATA, SQL_STILL_EXECUTING}) {
    SCOPED_TRACE(pending);
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "ds"));
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt));
    drv.ScriptRc("SQLExecDirect", pending);
    ASSERT_EQ(pending, SQLExecDirect(stmt, (SQLCHAR *)"update t set a = ?", SQL_NTS));
    drv.ClearLog();
    EXPECT_EQ(SQL_ERROR, SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, 0));
    EXPECT_EQ((std::vector<std::string>{"S1010"}), DiagStates(SQL_HANDLE_DBC, dbc));
    EXPECT_EQ(SQL_ERROR, SQLSetConnectAttr(dbc, SQL_ATTR_TRACEFILE, (SQLPOINTER) "x", SQL_NTS));
    EXPECT_EQ(0, drv.Count("SQLSetConnectAttr"));
    SQLUINTEGER on = 99;
    EXPECT_EQ(SQL_SUCCESS, SQLGetConnectOption(dbc, SQL_AUTOCOMMIT, &on));
    EXPECT_EQ(SQL_AUTOCOMMIT_ON, on);
    // The waiting call is ended, so that everything can be freed: a
    // refused free would leave the environment behind for later tests.
    // A cancelled asynchronous call ends when it is called again.
    EXPECT_EQ(SQL_SUCCESS, SQLCancel(stmt));
    if (pending == SQL_STILL_EXECUTING) {
      EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR *)"update t set a = ?", SQL_NTS)));
    }
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, stmt));
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
    EXPECT_EQ(SQL_SUCCESS, app.FreeDbc(dbc));
  }
}

// Connections used by threads of their own: the bodies run without the
// process-wide lock, each on its own connection and driver handle.
TEST_F(ConnOptTest, ThreadsSetOptionsOnTheirOwnConnections) {
  AddDataSource("ds", "narrow3");
  Driver("narrow3");
  AppHandles app;
  SQLHENV env = app.Env();
  std::vector<SQLHDBC> dbcs;
  for (int t = 0; t < 4; t++) {
    dbcs.push_back(app.Dbc(env));
    ASSERT_EQ(SQL_SUCCESS, Connect(dbcs.back(), 'A', "ds"));
  }
  std::vector<std::thread> threads;
  for (SQLHDBC dbc : dbcs) {
    threads.emplace_back([dbc] {
      for (int i = 0; i < 200; i++) {
        SQLULEN want = (SQLULEN)(i & 1);
        EXPECT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, want));
        SQLUINTEGER got = 99;
        EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &got, 0, nullptr));
        EXPECT_EQ(want, got);
        SQLWCHAR cat[16];
        SQLINTEGER len = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttrW(dbc, SQL_ATTR_CURRENT_CATALOG, cat, sizeof cat, &len));
        EXPECT_EQ(12, len);
      }
    });
  }
  for (std::thread &t : threads) t.join();
}

}  // namespace
