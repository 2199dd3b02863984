// api_connect.cpp - connecting and disconnecting through the public API
// with the test drivers: what each kind of driver receives, reconnecting,
// freeing, the load failures, SQLNativeSql, and the per-driver mutex.
#include <string.h>

#include <atomic>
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
using vuri_test::GetDiagRec;
using vuri_test::NativeSql;
using vuri_test::TestDriver;

class ConnectTest : public vuri_test::DriverFixture {};

// Driver handles of every type the driver still holds.
int Live(TestDriver &d) { return d.LiveHandles(0); }
int Allocs(TestDriver &d) {
  return d.Count("SQLAllocHandle") + d.Count("SQLAllocEnv") + d.Count("SQLAllocConnect");
}

// Each kind of driver is reached through the entry of its own width,
// with the names converted and passed with SQL_NTS when the caller's
// width differs; a reconnect reuses the driver's connection handle, and
// the free gives every driver handle back.
TEST_F(ConnectTest, ConnectReconnectFreeByDriverKind) {
  struct Case {
    const char *variant;
    const char *entry;  // the connect entry the driver must receive
    bool wide;          // the driver takes wide text
  };
  const Case cases[] = {{"narrow3", "SQLConnect", false},
                        {"unicode3", "SQLConnectW", true},
                        {"narrow2", "SQLConnect", false},
                        {"aonly", "SQLConnectA", false}};
  for (const Case &c : cases) {
    for (char mode : {'A', 'W'}) {
      SCOPED_TRACE(std::string(c.variant) + " " + mode);
      std::string dsn = std::string("DS_") + c.variant;
      AddDataSource(dsn, c.variant);
      TestDriver &drv = Driver(c.variant);
      drv.Reset();
      {
        AppHandles app;
        SQLHDBC dbc = app.Dbc(app.Env());
        ASSERT_EQ(SQL_SUCCESS, Connect(dbc, mode, dsn, "scott", "tiger", (int)dsn.size()));
        DriverCall call = drv.Last("SQLConnect");
        EXPECT_EQ(c.entry, call.func);
        EXPECT_EQ(dsn, call.Text("ServerName"));
        EXPECT_EQ(c.wide, call.Wide("ServerName"));
        EXPECT_EQ("scott", call.Text("UserName"));
        bool converted = c.wide != (mode == 'W');
        EXPECT_EQ(converted ? SQL_NTS : (long long)dsn.size(), call.Num("NameLength1"));
        if (converted) {
          EXPECT_EQ(SQL_NTS, call.Num("NameLength3"));
        }
        int allocs = Allocs(drv);
        EXPECT_EQ(2, allocs);  // the driver's environment and connection

        EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
        EXPECT_EQ(1, drv.Count("SQLDisconnect"));
        ASSERT_EQ(SQL_SUCCESS, Connect(dbc, mode, dsn));
        EXPECT_EQ(2, drv.Count("SQLConnect"));
        EXPECT_EQ(allocs, Allocs(drv));
        EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
        EXPECT_EQ(SQL_SUCCESS, app.FreeDbc(dbc));
        EXPECT_EQ(0, Live(drv));
      }
    }
  }
}

// The driver's ODBC version: SQLSetEnvAttr gets the application's version
// on the driver's environment before the connection handle is made.
TEST_F(ConnectTest, ApplicationVersionReachesTheDriver) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  for (SQLINTEGER ver : {SQL_OV_ODBC2, SQL_OV_ODBC3}) {
    drv.Reset();
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env(ver));
    ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "DS"));
    std::vector<DriverCall> calls = drv.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ("SQLAllocHandle", calls[0].func);
    EXPECT_EQ("SQLSetEnvAttr", calls[1].func);
    EXPECT_EQ(SQL_ATTR_ODBC_VERSION, calls[1].Num("Attribute"));
    EXPECT_EQ(ver, calls[1].Num("Value"));
    EXPECT_EQ("SQLAllocHandle", calls[2].func);
  }
}

// Load and connect failures, each with the records the application reads.
TEST_F(ConnectTest, LoadAndConnectFailures) {
  AddDataSource("DS", "narrow3");
  AddDataSource("NODRV", "narrow3");
  // A data source whose section names no driver, one whose library is
  // missing.
  std::string ini = vuri_test::ReadFile(user_ini());
  vuri_test::WriteFile(user_ini(), ini +
                                       "[EMPTY]\nDescription = no driver\n\n"
                                       "[MISSING]\nDriver = /nonexistent/libnone.so\n\n");
  TestDriver &drv = Driver("narrow3");

  struct Case {
    const char *name;
    std::string dsn;
    int dsn_len;
    std::vector<std::pair<const char *, SQLRETURN>> script;
    std::vector<std::string> states;
  };
  const std::string long_name(33, 'x');
  const Case cases[] = {
      {"unknown data source", "NOSUCH", -1, {}, {"IM002"}},
      {"no Driver key", "EMPTY", -1, {}, {"IM002"}},
      {"33 characters with a length", long_name, 33, {}, {"S1090"}},
      {"33 characters with SQL_NTS", long_name, -1, {}, {"IM002"}},
      // No name: never the first section's name, nor any other data source.
      {"empty name with SQL_NTS", "", -1, {}, {"IM002"}},
      {"length 0", "DS", 0, {}, {"IM002"}},
      {"a name of blanks", "  ", -1, {}, {"IM002"}},
      {"a name with blanks around it", " DS ", -1, {}, {"IM002"}},
      {"library missing", "MISSING", -1, {}, {"00000", "IM003"}},
      {"environment refused", "DS", -1, {{"SQLAllocHandle", SQL_ERROR}}, {"IM004"}},
      {"connection refused",
       "DS",
       -1,
       {{"SQLAllocHandle", SQL_SUCCESS}, {"SQLAllocHandle", SQL_ERROR}},
       {"IM005"}},
  };
  for (char mode : {'A', 'W'}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + " mode " + mode);
      drv.Reset();
      for (auto &s : c.script) drv.ScriptRc(s.first, s.second);
      AppHandles app;
      SQLHDBC dbc = app.Dbc(app.Env());
      EXPECT_EQ(SQL_ERROR, Connect(dbc, mode, c.dsn, "u", "p", c.dsn_len));
      EXPECT_EQ(c.states, DiagStates(SQL_HANDLE_DBC, dbc));
      // Nothing of the driver is left behind by a failed load.
      EXPECT_EQ(0, Live(drv));
      if (c.states == std::vector<std::string>{"IM002"}) {
        EXPECT_EQ(0, drv.Count("SQLAllocHandle")) << "no driver is loaded for a missing name";
      }
    }
  }
}

// IM003 is preceded by the loader's own text, in a record of its own.
TEST_F(ConnectTest, LoaderTextBeforeIM003) {
  vuri_test::WriteFile(user_ini(), "[MISSING]\nDriver = /nonexistent/libnone.so\n");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_ERROR, Connect(dbc, 'W', "MISSING"));
  vuri_test::DiagRec first = GetDiagRec(SQL_HANDLE_DBC, dbc, 1);
  EXPECT_EQ("00000", first.state);
  EXPECT_NE(std::string::npos, first.message.find("/nonexistent/libnone.so")) << first.message;
  vuri_test::DiagRec second = GetDiagRec(SQL_HANDLE_DBC, dbc, 2);
  EXPECT_EQ("[Vuri][Driver Manager]Specified driver could not be loaded", second.message);
}

// A library whose entries are the driver manager's own (here libvuri.so
// itself named as the driver) has no entries: IM004, and no call into
// ourselves that would wait on our own lock.
TEST_F(ConnectTest, OwnExportsAreNoDriverEntries) {
  vuri_test::WriteFile(user_ini(), std::string("[SELF]\nDriver = ") + VURI_LIB_PATH + "\n");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  EXPECT_EQ(SQL_ERROR, Connect(dbc, 'A', "SELF"));
  EXPECT_EQ(std::vector<std::string>{"IM004"}, DiagStates(SQL_HANDLE_DBC, dbc));
}

// The driver's connect failing leaves the connection unconnected with the
// driver loaded: the next connect makes no new driver handles.
TEST_F(ConnectTest, FailedDriverConnectKeepsTheDriver) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  drv.ScriptRc("SQLConnect", SQL_ERROR);
  EXPECT_EQ(SQL_ERROR, Connect(dbc, 'A', "DS"));
  EXPECT_EQ(SQL_ERROR, SQLDisconnect(dbc));
  // The driver manager's record first; the driver keeps its own record of
  // the failed connect until its next call.
  EXPECT_EQ((std::vector<std::string>{"08003", "HY000"}), DiagStates(SQL_HANDLE_DBC, dbc));
  int allocs = Allocs(drv);
  EXPECT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "DS"));
  EXPECT_EQ(allocs, Allocs(drv));
}

// What was set before connecting reaches the driver: the login time-out
// and the stored driver options (newest first, texts in the driver's
// width with SQL_NTS) before its connect, the kept options after it; each
// once per connect, again at a reconnect.
TEST_F(ConnectTest, OptionsReplayedAroundTheConnect) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, (SQLPOINTER)7, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, 1500, (SQLPOINTER)42, 0));
  {
    std::wstring text = L"opt";
    ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(dbc, 1051, (SQLPOINTER)text.c_str(), SQL_NTS));
  }  // the application's buffer is gone before the connect
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)0, 0));
  drv.ClearLog();

  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "DS"));
    std::vector<std::string> seen;
    for (const DriverCall &c : drv.Calls()) {
      if (c.func == "SQLSetConnectAttr")
        seen.push_back(std::to_string(c.Num("Attribute")) + "=" +
                       (c.Num("Attribute") == 1051 ? c.Text("Value") : c.Raw("Value")) + "/" +
                       c.Raw("StringLength"));
      if (c.func == "SQLConnect") seen.push_back("connect");
    }
    EXPECT_EQ((std::vector<std::string>{"103=7/0", "1051=opt/-3", "1500=42/0", "connect",
                                        "102=0/0"}),
              seen)
        << drv.LogText();
    EXPECT_FALSE(drv.Last("SQLSetConnectAttr").Wide("Value"));
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
    drv.ClearLog();
  }
}

// A failing replay: the login time-out refused posts IM006 and the
// connect that follows reports it; a driver option refused is passed
// over; a kept option refused after the connect posts IM006 too.
TEST_F(ConnectTest, RefusedOptionsAtConnect) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  struct Case {
    const char *name;
    SQLINTEGER attr;
    SQLRETURN want;
    std::vector<std::string> states;
  };
  const Case cases[] = {
      {"login time-out", SQL_ATTR_LOGIN_TIMEOUT, SQL_SUCCESS_WITH_INFO, {"IM006"}},
      {"driver option", 1500, SQL_SUCCESS, {}},
      {"autocommit", SQL_ATTR_AUTOCOMMIT, SQL_SUCCESS_WITH_INFO, {"IM006"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    drv.Reset();
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, c.attr, (SQLPOINTER)0, 0));
    if (c.attr == SQL_ATTR_LOGIN_TIMEOUT) {
      ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, c.attr, (SQLPOINTER)5, 0));
    }
    drv.ScriptRc("SQLSetConnectAttr", SQL_ERROR);
    EXPECT_EQ(c.want, Connect(dbc, 'A', "DS"));
    std::vector<std::string> states = DiagStates(SQL_HANDLE_DBC, dbc);
    if (!c.states.empty()) {
      ASSERT_FALSE(states.empty());
      EXPECT_EQ(c.states[0], states[0]);
    }
    EXPECT_EQ(1, drv.Count("SQLConnect"));
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  }
}

// The connection's states: a second connect is 08002; a connected
// connection cannot be freed; after the disconnect it can.
TEST_F(ConnectTest, ConnectionInUseAndFreeWhileConnected) {
  AddDataSource("DS", "unicode3");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'W', "DS"));
  EXPECT_EQ(SQL_ERROR, Connect(dbc, 'W', "DS"));
  EXPECT_EQ(std::vector<std::string>{"08002"}, DiagStates(SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(SQL_ERROR, SQLFreeConnect(dbc));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, DiagStates(SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  EXPECT_EQ(SQL_SUCCESS, app.FreeDbc(dbc));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLDisconnect(dbc));
}

// Allocation: a NULL output pointer, an environment without a version,
// and an environment that cannot be freed while a connection remains but
// stays usable.
TEST_F(ConnectTest, AllocationAndEnvironmentFree) {
  SQLHENV env = SQL_NULL_HENV;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
  EXPECT_EQ(SQL_ERROR, SQLAllocConnect(env, nullptr));
  EXPECT_EQ(std::vector<std::string>{"HY009"}, DiagStates(SQL_HANDLE_ENV, env));
  // SQLAllocConnect gives a version-less environment version 2.
  SQLHDBC dbc = SQL_NULL_HDBC;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(env, &dbc));
  SQLINTEGER ver = 0;
  EXPECT_EQ(SQL_SUCCESS, SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, &ver, 0, nullptr));
  EXPECT_EQ(SQL_OV_ODBC2, ver);

  EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_ENV, env));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, DiagStates(SQL_HANDLE_ENV, env));
  SQLHDBC second = SQL_NULL_HDBC;
  EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env, &second));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, second));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(dbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env));
}

// SQLNativeSql in both widths on both kinds of driver: the text reaches
// the driver in its width and comes back in the caller's; the length is
// the driver's; only the given part of the input is read.
TEST_F(ConnectTest, NativeSqlAcrossWidths) {
  AddDataSource("N", "narrow3");
  AddDataSource("U", "unicode3");
  for (const char *dsn : {"N", "U"}) {
    for (char mode : {'A', 'W'}) {
      SCOPED_TRACE(std::string(dsn) + " " + mode);
      TestDriver &drv = Driver(dsn[0] == 'N' ? "narrow3" : "unicode3");
      AppHandles app;
      SQLHDBC dbc = app.Dbc(app.Env());
      ASSERT_EQ(SQL_SUCCESS, Connect(dbc, mode, dsn));
      std::string out;
      SQLINTEGER len = -1;
      EXPECT_EQ(SQL_SUCCESS, NativeSql(dbc, mode, "select 1 -- tail", 8, &out, 64, &len));
      EXPECT_EQ("select 1", out);
      EXPECT_EQ(8, len);
      EXPECT_EQ("select 1", drv.Last("SQLNativeSql").Text("InStatementText"));
      // A buffer too small: cut by the driver and by the copy alike.
      EXPECT_EQ(SQL_SUCCESS_WITH_INFO, NativeSql(dbc, mode, "select 22", SQL_NTS, &out, 5, &len));
      EXPECT_EQ("sele", out);
      EXPECT_EQ(9, len);
      // A negative output size is refused before the driver is called.
      int calls = drv.Count("SQLNativeSql");
      EXPECT_EQ(SQL_ERROR, NativeSql(dbc, mode, "x", SQL_NTS, nullptr, -1, &len));
      EXPECT_EQ("S1090", GetDiagRec(SQL_HANDLE_DBC, dbc, 1).state);
      EXPECT_EQ(calls, drv.Count("SQLNativeSql"));
    }
  }
}

TEST_F(ConnectTest, NativeSqlArgumentChecks) {
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  SQLCHAR out[16];
  SQLINTEGER len;
  EXPECT_EQ(SQL_ERROR, SQLNativeSql(dbc, nullptr, SQL_NTS, out, sizeof out, &len));
  EXPECT_EQ(std::vector<std::string>{"HY009"}, DiagStates(SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(SQL_ERROR, SQLNativeSql(dbc, (SQLCHAR *)"x", -7, out, sizeof out, &len));
  EXPECT_EQ(std::vector<std::string>{"S1090"}, DiagStates(SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(SQL_ERROR, SQLNativeSql(dbc, (SQLCHAR *)"x", SQL_NTS, out, sizeof out, &len));
  EXPECT_EQ(std::vector<std::string>{"08003"}, DiagStates(SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLNativeSql(nullptr, (SQLCHAR *)"x", SQL_NTS, out, 16, &len));
}

// ---------------------------------------------------------------------
// The per-driver mutex.  Two connections call the driver at once from two
// threads; the driver counts how many calls are inside it together.
// ---------------------------------------------------------------------

int MaxInsideTogether(ConnectTest *t, TestDriver &drv, const std::vector<std::string> &dsns,
                      bool two_envs) {
  AppHandles app;
  SQLHENV env1 = app.Env();
  SQLHENV env2 = two_envs ? app.Env() : env1;
  SQLHDBC dbc[2] = {app.Dbc(env1), app.Dbc(env2)};
  for (int i = 0; i < 2; i++) EXPECT_EQ(SQL_SUCCESS, Connect(dbc[i], 'A', dsns[i]));
  (void)t;
  drv.ResetConcurrency();
  drv.SetDelayUs(30000);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; i++) {
    threads.emplace_back([&, i] {
      ready++;
      while (ready.load() < 2) std::this_thread::yield();
      for (int k = 0; k < 3; k++) {
        std::string out;
        SQLINTEGER len;
        EXPECT_EQ(SQL_SUCCESS, NativeSql(dbc[i], 'A', "select 1", SQL_NTS, &out, 32, &len));
      }
    });
  }
  for (std::thread &th : threads) th.join();
  drv.SetDelayUs(0);
  return drv.MaxConcurrency();
}

TEST_F(ConnectTest, ThreadManagerSerialisesTheDriver) {
  AddDataSource("ON", "narrow3", "ThreadManager = ON\n");
  AddDataSource("ON2", "narrow3", "ThreadManager = 1\n");
  EXPECT_EQ(1, MaxInsideTogether(this, Driver("narrow3"), {"ON", "ON2"}, false));
}

// The mutex belongs to the library: two environments that use one driver
// that is not thread-safe still take turns.
TEST_F(ConnectTest, ThreadManagerSerialisesAcrossEnvironments) {
  AddDataSource("ON", "narrow3", "ThreadManager = on\n");
  EXPECT_EQ(1, MaxInsideTogether(this, Driver("narrow3"), {"ON", "ON"}, true));
}

TEST_F(ConnectTest, ThreadManagerYesLeavesTheDriverConcurrent) {
  AddDataSource("YES", "narrow3", "ThreadManager = yes\n");
  EXPECT_EQ(2, MaxInsideTogether(this, Driver("narrow3"), {"YES", "YES"}, false));
}

}  // namespace
