// api_pool.cpp - connection pooling through the public API with the test
// drivers: reuse by data source, user and password or by connect string,
// what does not match, expiry, the dead check and the probe, the retry
// wait, the options a reused connection gets, SQLFreeEnv closing the
// pool, the two pooling values, and threads sharing one pool.
#include <unistd.h>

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
using vuri_test::TestDriver;

class PoolTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    Pooling(SQL_CP_ONE_PER_DRIVER);
  }
  void TearDown() override {
    Pooling(SQL_CP_OFF);
    DriverFixture::TearDown();
  }
  static void Pooling(SQLULEN value) {
    ASSERT_EQ(SQL_SUCCESS,
              SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)value, 0));
  }
  // Data sources dsn_ and dsn2_ on a driver section with the pool keys.
  TestDriver &Source(const std::string &variant, const std::string &driver_keys) {
    AddDriver("vtd_" + variant, variant, driver_keys);
    dsn_ = "pool_" + variant;
    dsn2_ = "pool2_" + variant;
    AddDataSource(dsn_, variant);
    AddDataSource(dsn2_, variant);
    TestDriver &d = Driver(variant);
    d.Reset();
    for (int type = 0; type <= SQL_HANDLE_DESC; type++) live_base_[type] = d.LiveHandles(type);
    return d;
  }
  // Driver handles of a type (0: all) live now that were not when
  // Source() ran: the count is the driver library's, for the process.
  int Live(TestDriver &d, int type) { return d.LiveHandles(type) - live_base_[type]; }
  std::string dsn_, dsn2_;
  int live_base_[SQL_HANDLE_DESC + 1] = {};
};

// Driver connection handles the driver was asked for.
int DbcAllocs(TestDriver &d) {
  int n = d.Count("SQLAllocConnect");
  for (const DriverCall &c : d.Calls("SQLAllocHandle"))
    if (c.Num("HandleType") == SQL_HANDLE_DBC) n++;
  return n;
}

// Driver connection handles the driver was asked to free.
int DbcFrees(TestDriver &d) {
  int n = d.Count("SQLFreeConnect");
  for (const DriverCall &c : d.Calls("SQLFreeHandle"))
    if (c.Num("HandleType") == SQL_HANDLE_DBC) n++;
  return n;
}

SQLRETURN DriverConnect(SQLHDBC dbc, const std::string &in, std::string *out = nullptr) {
  SQLCHAR buf[256] = {0};
  SQLSMALLINT len = -1;
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, buf, sizeof buf,
                                  &len, SQL_DRIVER_NOPROMPT);
  if (out != nullptr) *out = (const char *)buf;
  return rc;
}

// A disconnected connection goes into the pool without a driver
// disconnect; the next connect with the same keys, by another connection
// handle and from either width, takes it without a driver connect.
TEST_F(PoolTest, MatchingConnectReusesDriverConnection) {
  TestDriver &d = Source("narrow3", "CPTimeout = 60\n");
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC a = app.Dbc(env), b = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_, "scott", "tiger"));
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  EXPECT_EQ(0, d.Count("SQLDisconnect"));

  for (char mode : {'A', 'W'}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(SQL_SUCCESS, Connect(b, mode, dsn_.c_str(), "scott", "tiger"));
    EXPECT_EQ(1, d.Count("SQLConnect"));
    EXPECT_EQ(1, DbcAllocs(d));
    // The reused connection works: a statement reaches the driver.
    SQLHSTMT st = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, b, &st));
    EXPECT_EQ(SQL_SUCCESS, SQLExecDirect(st, (SQLCHAR *)"create x", SQL_NTS));
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(b));  // drops the statement too
  }
  EXPECT_EQ(0, d.Count("SQLDisconnect"));
  // A connection that never connected is refused as before.
  EXPECT_EQ(SQL_ERROR, SQLDisconnect(a));
  EXPECT_EQ(std::vector<std::string>{"08003"}, DiagStates(SQL_HANDLE_DBC, a));
}

// Each key must match byte for byte, absent against absent: any
// difference makes a driver connect of its own.
TEST_F(PoolTest, OtherKeysDoNotMatch) {
  struct Case {
    const char *name;
    const char *dsn, *uid, *pwd;  // NULL: not given
  };
  Source("narrow3", "CPTimeout = 60\n");
  const Case cases[] = {{"password", dsn_.c_str(), "scott", "Tiger"},
                        {"user", dsn_.c_str(), "Scott", "tiger"},
                        {"NULL user against an empty one", dsn_.c_str(), nullptr, "tiger"},
                        {"data source", dsn2_.c_str(), "scott", "tiger"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestDriver &d = Source("narrow3", "CPTimeout = 60\n");
    AppHandles app;
    SQLHENV env = app.Env();
    SQLHDBC c1 = app.Dbc(env), c2 = app.Dbc(env);
    const char *first_uid = c.uid != nullptr ? "scott" : "";
    ASSERT_EQ(SQL_SUCCESS, Connect(c1, 'A', dsn_.c_str(), first_uid, "tiger"));
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(c1));
    ASSERT_EQ(SQL_SUCCESS,
              SQLConnect(c2, (SQLCHAR *)c.dsn, SQL_NTS, (SQLCHAR *)c.uid, SQL_NTS,
                         (SQLCHAR *)c.pwd, SQL_NTS));
    EXPECT_EQ(2, d.Count("SQLConnect"));
    EXPECT_EQ(2, DbcAllocs(d));
    // The unmatched entry is still there: the first keys find it.
    ASSERT_EQ(SQL_SUCCESS, Connect(c1, 'A', dsn_.c_str(), first_uid, "tiger"));
    EXPECT_EQ(2, d.Count("SQLConnect"));
  }
}

// SQLDriverConnect pools by the connect string as the caller passed it;
// a reused connection returns that string.
TEST_F(PoolTest, DriverConnectPoolsByConnectString) {
  TestDriver &d = Source("narrow3", "CPTimeout = 60\n");
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC a = app.Dbc(env), b = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS, DriverConnect(a, "DSN=" + dsn_ + ";UID=u;PWD=p"));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  std::string out;
  ASSERT_EQ(SQL_SUCCESS, DriverConnect(b, "DSN=" + dsn_ + ";UID=u;PWD=p", &out));
  EXPECT_EQ("DSN=" + dsn_ + ";UID=u;PWD=p", out);
  EXPECT_EQ(1, d.Count("SQLDriverConnect"));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(b));
  // Another spelling of the same string, or SQLConnect with its parts,
  // is another key.
  ASSERT_EQ(SQL_SUCCESS, DriverConnect(b, "DSN=" + dsn_ + ";UID=u;PWD=p;"));
  EXPECT_EQ(2, d.Count("SQLDriverConnect"));
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_, "u", "p"));
  EXPECT_EQ(1, d.Count("SQLConnect"));
}

// A connect body keys the connection on its own arguments only: after a
// failed connect of the other kind on the same handle, the entry that
// the good connect puts into the pool is found again by a connect with
// the same arguments, and holds no key of the failed one.
TEST_F(PoolTest, KeysFollowTheLastConnect) {
  for (bool string_last : {true, false}) {
    SCOPED_TRACE(string_last ? "SQLConnect fails, SQLDriverConnect pools"
                             : "SQLDriverConnect fails, SQLConnect pools");
    TestDriver &d = Source("narrow3", "CPTimeout = 60\n");
    const std::string str = "DSN=" + dsn_ + ";UID=u;PWD=p";
    AppHandles app;
    SQLHENV env = app.Env();
    SQLHDBC a = app.Dbc(env), b = app.Dbc(env);
    d.ScriptRc(string_last ? "SQLConnect" : "SQLDriverConnect", SQL_ERROR);
    if (string_last) {
      ASSERT_EQ(SQL_ERROR, Connect(a, 'A', dsn_, "scott", "tiger"));
      ASSERT_EQ(SQL_SUCCESS, DriverConnect(a, str));
    } else {
      ASSERT_EQ(SQL_ERROR, DriverConnect(a, str));
      ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_, "scott", "tiger"));
    }
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
    if (string_last) {
      ASSERT_EQ(SQL_SUCCESS, DriverConnect(b, str));
    } else {
      ASSERT_EQ(SQL_SUCCESS, Connect(b, 'A', dsn_, "scott", "tiger"));
    }
    EXPECT_EQ(1, DbcAllocs(d)) << "the pooled entry was not found again";
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(b));
  }
}

// A time-out of 0 keeps the driver's disconnect; past its CPTimeout an
// idle entry is disconnected and freed by the next lookup.
TEST_F(PoolTest, TimeOut) {
  {
    TestDriver &d = Source("narrow3x", "");
    AppHandles app;
    SQLHDBC a = app.Dbc(app.Env());
    ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
    EXPECT_EQ(1, d.Count("SQLDisconnect"));
  }
  TestDriver &d = Source("narrow3", "CPTimeout = 1\n");
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC a = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  int handles = d.LiveHandles(SQL_HANDLE_DBC);
  sleep(2);
  // Another data source's lookup drops it all the same.
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn2_.c_str()));
  EXPECT_EQ(1, d.Count("SQLDisconnect"));
  EXPECT_EQ(2, d.Count("SQLConnect"));
  EXPECT_EQ(handles, d.LiveHandles(SQL_HANDLE_DBC));  // one freed, one made
}

// A Unicode driver is asked SQL_ATTR_CONNECTION_DEAD through its W entry;
// a narrow one that cannot answer runs the probe statement, whose failure
// makes the entry dead: the requester connects the driver itself, and
// the dead driver connection is closed when the entry is refilled.
TEST_F(PoolTest, DeadCheckAndProbe) {
  {
    TestDriver &d = Source("unicode3", "CPTimeout = 60\nCPProbe = select probe\n");
    AppHandles app;
    SQLHDBC a = app.Dbc(app.Env());
    ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
    ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
    DriverCall dead = d.Last("SQLGetConnectAttrW");
    EXPECT_EQ(SQL_ATTR_CONNECTION_DEAD, dead.Num("Attribute"));
    EXPECT_EQ(0, d.Count("SQLExecDirect"));
    EXPECT_EQ(1, d.Count("SQLConnect"));
  }
  TestDriver &d = Source("narrow3", "CPTimeout = 60\nCPProbe = select probe\n");
  d.SetResult("select probe", "col X INTEGER\nrow 1\nrow 2");
  AppHandles app;
  SQLHDBC a = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  // Rows: usable.  The probe fetched to the end and dropped its statement.
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
  EXPECT_EQ("select probe", d.Last("SQLExecDirect").Text("StatementText"));
  EXPECT_EQ(3, d.Count("SQLFetch") + d.Count("SQLFetchScroll"));
  EXPECT_EQ(0, Live(d, SQL_HANDLE_STMT));
  EXPECT_EQ(1, d.Count("SQLConnect"));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));

  d.ScriptRc("SQLExecDirect", SQL_ERROR);
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
  EXPECT_EQ(2, d.Count("SQLConnect"));
  EXPECT_EQ(0, d.Count("SQLDisconnect"));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  EXPECT_EQ(1, d.Count("SQLDisconnect"));  // the dead one, replaced
  EXPECT_EQ(1, Live(d, SQL_HANDLE_DBC));
  // The refilled entry serves the same keys again.
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
  EXPECT_EQ(2, d.Count("SQLConnect"));
}

// A connect that fails after a dead entry was found sets the retry wait:
// connects that match within it get 08004 without a driver call.
TEST_F(PoolTest, RetryWaitRefusesWithoutDriverCall) {
  TestDriver &d = Source("narrow3", "CPTimeout = 60\nCPProbe = select probe\n");
  vuri_test::WriteFile(sys_inst(), "[ODBC Connection Pooling]\nRetry Wait = 30\n");
  {
    AppHandles app;
    SQLHENV env = app.Env();
    SQLHDBC a = app.Dbc(env), b = app.Dbc(env);
    ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_, "u", "p"));
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));

    d.ScriptRc("SQLExecDirect", SQL_ERROR);
    d.ScriptRc("SQLConnect", SQL_ERROR);
    EXPECT_EQ(SQL_ERROR, Connect(a, 'A', dsn_, "u", "p"));
    EXPECT_EQ(2, d.Count("SQLConnect"));
    int handles = d.LiveHandles(SQL_HANDLE_DBC);
    d.ClearLog();
    // A refused connection leaves the entry as it was: the driver
    // handles it holds are neither lost nor replaced.
    for (SQLHDBC h : {a, b}) {
      EXPECT_EQ(SQL_ERROR, Connect(h, 'A', dsn_.c_str(), "u", "p"));
      EXPECT_EQ(std::vector<std::string>{"08004"}, DiagStates(SQL_HANDLE_DBC, h));
    }
    EXPECT_EQ(0, d.Count("SQLConnect"));
    EXPECT_EQ(0, d.Count("SQLExecDirect"));
    EXPECT_EQ(handles, d.LiveHandles(SQL_HANDLE_DBC));
    // Other keys are not held back.
    EXPECT_EQ(SQL_SUCCESS, Connect(b, 'A', dsn_.c_str(), "u", "other"));
    EXPECT_EQ(1, d.Count("SQLConnect"));
    // The wait stays with its entry: a's next connection pools as any.
    ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_.c_str(), "u", "q"));
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
    ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_.c_str(), "u", "q"));
    EXPECT_EQ(2, d.Count("SQLConnect"));
  }
  // Every driver handle went back with the environment.
  EXPECT_EQ(0, Live(d, 0));
}

// Strict matching needs the packet size too; a reused connection gets
// the requester's options that differ before it is handed over.
TEST_F(PoolTest, OptionsMatchAndReset) {
  for (SQLULEN match : {SQL_CP_STRICT_MATCH, SQL_CP_RELAXED_MATCH}) {
    SCOPED_TRACE(match);
    TestDriver &d = Source("narrow3", "CPTimeout = 60\n");
    AppHandles app;
    SQLHENV env = app.Env();
    ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(env, SQL_ATTR_CP_MATCH, (SQLPOINTER)match, 0));
    SQLHDBC a = app.Dbc(env), b = app.Dbc(env);
    ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
    ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(b, SQL_ATTR_PACKET_SIZE, (SQLPOINTER)4096, 0));
    ASSERT_EQ(SQL_SUCCESS,
              SQLSetConnectAttr(b, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0));
    d.ClearLog();
    ASSERT_EQ(SQL_SUCCESS, Connect(b, 'A', dsn_.c_str()));
    bool reused = match == SQL_CP_RELAXED_MATCH;
    EXPECT_EQ(reused ? 0 : 1, d.Count("SQLConnect"));
    std::vector<DriverCall> sets = d.Calls("SQLSetConnectAttr");
    bool autocommit_off = false;
    for (const DriverCall &c : sets)
      if (c.Num("Attribute") == SQL_AUTOCOMMIT && c.Num("Value") == 0) autocommit_off = true;
    EXPECT_TRUE(autocommit_off);
    if (reused) {
      // Only the option that differs; the packet size is not sent.
      ASSERT_EQ(1u, sets.size());
      SQLULEN ac = 1;
      EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttr(b, SQL_ATTR_AUTOCOMMIT, &ac, 0, nullptr));
      EXPECT_EQ((SQLULEN)SQL_AUTOCOMMIT_OFF, ac);
    }
  }
}

// An entry made with a current catalog serves only a requester that sets
// one, and gets the requester's catalog before it is handed over.
TEST_F(PoolTest, CurrentCatalogMatchAndReset) {
  TestDriver &d = Source("narrow3", "CPTimeout = 60\n");
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC a = app.Dbc(env), b = app.Dbc(env), c = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(a, SQL_ATTR_CURRENT_CATALOG, (SQLPOINTER) "db1", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  ASSERT_EQ(SQL_SUCCESS, Connect(b, 'A', dsn_));
  EXPECT_EQ(2, d.Count("SQLConnect"));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(c, SQL_ATTR_CURRENT_CATALOG, (SQLPOINTER) "db2", SQL_NTS));
  d.ClearLog();
  ASSERT_EQ(SQL_SUCCESS, Connect(c, 'A', dsn_));
  EXPECT_EQ(0, d.Count("SQLConnect"));
  DriverCall set = d.Last("SQLSetConnectAttr");
  EXPECT_EQ(SQL_ATTR_CURRENT_CATALOG, set.Num("Attribute"));
  EXPECT_EQ("db2", set.Text("Value"));
}

// SQLFreeEnv disconnects and frees the idle pooled connections and the
// driver's environment with them; both pooling values pool.
TEST_F(PoolTest, FreeEnvClosesPoolForEitherValue) {
  for (SQLULEN value : {SQL_CP_ONE_PER_DRIVER, SQL_CP_ONE_PER_HENV}) {
    SCOPED_TRACE(value);
    Pooling(value);
    TestDriver &d = Source("narrow3", "CPTimeout = 60\n");
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC a = SQL_NULL_HDBC;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env));
    ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env, &a));
    ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
    ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
    EXPECT_EQ(1, d.Count("SQLConnect"));
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, a));
    EXPECT_EQ(1, Live(d, SQL_HANDLE_DBC));
    EXPECT_EQ(0, d.Count("SQLDisconnect"));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env));
    EXPECT_EQ(1, d.Count("SQLDisconnect"));
    EXPECT_EQ(0, Live(d, 0));
  }
}

// A driver that refuses the disconnect of a pooled connection is still
// asked to free the connection handle, and the environment goes.  (The
// driver keeps what it refused: a variant no other test here counts.)
TEST_F(PoolTest, FreeEnvAfterRefusedDisconnect) {
  TestDriver &d = Source("narrow3dm", "CPTimeout = 60\n");
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC a = SQL_NULL_HDBC;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env));
  ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env, &a));
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, a));
  d.ScriptRc("SQLDisconnect", SQL_ERROR);
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env));
  EXPECT_EQ(1, d.Count("SQLDisconnect"));
  EXPECT_EQ(1, DbcFrees(d));
}

// An explicit descriptor stays with its connection across a return to
// the pool; the driver's descriptor goes back to the driver, whose
// connection serves others.
TEST_F(PoolTest, ExplicitDescriptorStaysWithItsConnection) {
  TestDriver &d = Source("narrow3", "CPTimeout = 60\n");
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC a = app.Dbc(env), b = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', dsn_));
  SQLHDESC desc = SQL_NULL_HDESC;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, a, &desc));
  int descs = d.LiveHandles(SQL_HANDLE_DESC);
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  EXPECT_EQ(descs - 1, d.LiveHandles(SQL_HANDLE_DESC));
  ASSERT_EQ(SQL_SUCCESS, Connect(b, 'A', dsn_));
  EXPECT_EQ(1, d.Count("SQLConnect"));
  d.ClearLog();
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, desc));
  EXPECT_EQ(0, d.Count("SQLFreeHandle"));
}

// Two threads connect and disconnect on one environment's pool: every
// call succeeds and no more driver connections are made than threads.
TEST_F(PoolTest, ThreadsShareOnePool) {
  TestDriver &d = Source("narrow3", "CPTimeout = 60\nCPProbe = select probe\n");
  d.SetResult("select probe", "col X INTEGER\nrow 1");
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC dbcs[2] = {app.Dbc(env), app.Dbc(env)};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (SQLHDBC dbc : dbcs) {
    threads.emplace_back([this, dbc, &failures] {
      for (int i = 0; i < 50; i++) {
        if (Connect(dbc, 'A', dsn_.c_str(), "u", "p") != SQL_SUCCESS) failures++;
        SQLHSTMT st = SQL_NULL_HSTMT;
        if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st) != SQL_SUCCESS) failures++;
        if (SQLDisconnect(dbc) != SQL_SUCCESS) failures++;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_LE(d.Count("SQLConnect"), 2);
  EXPECT_EQ(0, d.Count("SQLDisconnect"));
  EXPECT_EQ(0, Live(d, SQL_HANDLE_STMT));
}

}  // namespace
