// Connecting reads the configuration without the process-wide lock: while
// one thread's connect waits inside a read of a configuration file (held
// there by the installer's load hook, as a slow disk or a huge odbc.ini
// would hold it), other threads allocate and free statements, query, and
// connect and disconnect other connections.  And the driver manager's
// reads neither take nor change the configuration mode that another
// thread set for its own next profile call.  The tests run under
// ThreadSanitizer too (their names hold "Thread"), each with a watchdog.
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include "inifile.h"
#include "odbcinst.h"
#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/fixture.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"
#include "support/watchdog.h"
#include "vuri_error.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::StmtWorld;
using vuri_test::Watchdog;

const char kQuery[] = "select a from t";
const char kRows[] = "col a INTEGER\nrow 1\nrow 2\nrow 3\n";

// A gate in the installer's file reads: the first read from disk made by
// a thread that armed it waits there until the test opens the gate.
struct ReadGate {
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, open = false;
};
ReadGate *g_gate = nullptr;
thread_local bool t_armed = false;

void GateHook(const char *) {
  if (!t_armed || g_gate == nullptr) return;
  t_armed = false;
  std::unique_lock<std::mutex> l(g_gate->m);
  g_gate->entered = true;
  g_gate->cv.notify_all();
  // Bounded: a driver manager that waits for this thread cannot hang the
  // test; it fails by its expectations instead.
  g_gate->cv.wait_for(l, std::chrono::seconds(60), [] { return g_gate->open; });
}

class ConnectConfigThreadTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    AddDataSource("DS", "narrow3");
    AddDataSource("Slow", "narrow3");
    vuri_test::WriteFile(dsndir() + "/slow.dsn", "[ODBC]\nDRIVER=vtd_narrow3\nDatabase=slow\n");
    drv_ = &Driver("narrow3");
    drv_->Reset();
    drv_->SetResult(kQuery, kRows);
    _duzavo_cfg_load_hook = GateHook;
  }
  void TearDown() override {
    _duzavo_cfg_load_hook = nullptr;
    _duzavo_inst_resetmode();
    DriverFixture::TearDown();
  }
  vuri_test::TestDriver *drv_ = nullptr;
};

int ReadAll(SQLHSTMT s) {
  if (SQLExecDirect(s, (SQLCHAR *)kQuery, SQL_NTS) != SQL_SUCCESS) return -1;
  int rows = 0;
  while (SQLFetch(s) == SQL_SUCCESS) rows++;
  return SQLCloseCursor(s) == SQL_SUCCESS ? rows : -1;
}

// What other threads do beside the held connect: calls that take the
// process-wide lock (allocating and freeing a statement, connecting and
// disconnecting another connection, a commit) and statement calls.  True
// when all of it went as it should.
bool CallsBeside(StmtWorld *busy, SQLHDBC other) {
  for (int i = 0; i < 5; i++) {
    SQLHSTMT s = SQL_NULL_HSTMT;
    if (SQLAllocHandle(SQL_HANDLE_STMT, busy->dbc(), &s) != SQL_SUCCESS) return false;
    bool ok = ReadAll(s) == 3;
    if (SQLFreeHandle(SQL_HANDLE_STMT, s) != SQL_SUCCESS || !ok) return false;
  }
  if (SQLEndTran(SQL_HANDLE_DBC, busy->dbc(), SQL_COMMIT) != SQL_SUCCESS) return false;
  if (SQLConnect(other, (SQLCHAR *)"DS", SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS)
    return false;
  return SQLDisconnect(other) == SQL_SUCCESS;
}

// Each way of connecting, held in its first read of a configuration file:
// the data source's keys, or the file data source that a FILEDSN merges.
TEST_F(ConnectConfigThreadTest, OtherConnectionsGoOnWhileAConnectReadsTheConfiguration) {
  Watchdog dog(300);
  struct Case {
    const char *name;
    SQLRETURN (*connect)(SQLHDBC);
  } cases[] = {
      {"SQLConnect",
       [](SQLHDBC d) { return SQLConnect(d, (SQLCHAR *)"Slow", SQL_NTS, nullptr, 0, nullptr, 0); }},
      {"SQLDriverConnect DSN",
       [](SQLHDBC d) {
         return SQLDriverConnect(d, nullptr, (SQLCHAR *)"DSN=Slow", SQL_NTS, nullptr, 0, nullptr,
                                 SQL_DRIVER_NOPROMPT);
       }},
      {"SQLDriverConnect FILEDSN",
       [](SQLHDBC d) {
         return SQLDriverConnect(d, nullptr, (SQLCHAR *)"FILEDSN=slow", SQL_NTS, nullptr, 0,
                                 nullptr, SQL_DRIVER_NOPROMPT);
       }},
      {"SQLBrowseConnect",
       [](SQLHDBC d) {
         SQLCHAR out[256];
         SQLSMALLINT len;
         SQLRETURN rc = SQLBrowseConnect(d, (SQLCHAR *)"DSN=Slow", SQL_NTS, out, sizeof out, &len);
         return rc == SQL_NEED_DATA ? (SQLRETURN)SQL_SUCCESS : rc;
       }},
  };
  StmtWorld busy("DS");
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC other = app.Dbc(env);
  SQLHDBC held = app.Dbc(env);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Files changed a moment ago are read from disk again, not reused.
    for (const std::string &f : {user_ini(), dsndir() + "/slow.dsn"})
      vuri_test::WriteFile(f, vuri_test::ReadFile(f));
    ReadGate gate;
    g_gate = &gate;
    std::atomic<SQLRETURN> rc{SQL_ERROR};
    std::thread connecting([&] {
      t_armed = true;
      rc = c.connect(held);
      t_armed = false;
    });
    bool entered;
    {
      std::unique_lock<std::mutex> l(gate.m);
      entered = gate.cv.wait_for(l, std::chrono::seconds(30), [&] { return gate.entered; });
    }
    EXPECT_TRUE(entered) << "the connect read no configuration file";
    std::atomic<bool> done{false}, ok{false};
    std::thread beside([&] {
      ok = CallsBeside(&busy, other);
      done = true;
    });
    for (int i = 0; i < 3000 && !done; i++) usleep(10000);
    EXPECT_TRUE(done.load()) << "other connections waited for a connect reading its configuration";
    {
      std::lock_guard<std::mutex> l(gate.m);
      gate.open = true;
    }
    gate.cv.notify_all();
    beside.join();
    connecting.join();
    g_gate = nullptr;
    EXPECT_TRUE(ok.load());
    EXPECT_EQ(rc.load(), SQL_SUCCESS) << vuri_test::GetDiagRec(SQL_HANDLE_DBC, held, 1).state;
    SQLDisconnect(held);
  }
}

// The driver manager reads its settings in both scopes whatever mode an
// application set, and leaves that mode for the application's next
// profile call, which a connect in another thread no longer takes.
TEST_F(ConnectConfigThreadTest, ConnectsInOtherThreadsLeaveTheModeOfAProfileCall) {
  Watchdog dog(120);
  _duzavo_cfg_load_hook = nullptr;
  vuri_test::WriteFile(sys_ini(), "[Probe]\nWhere = system\n");
  std::atomic<bool> stop{false};
  std::atomic<int> connects{0};
  std::thread connecting([&] {
    StmtWorld w("DS");
    SQLHDBC d = w.dbc();
    SQLDisconnect(d);
    while (!stop) {
      if (SQLConnect(d, (SQLCHAR *)"DS", SQL_NTS, nullptr, 0, nullptr, 0) == SQL_SUCCESS) connects++;
      SQLDisconnect(d);
    }
  });
  int wrong = 0;
  for (int i = 0; i < 2000 || connects < 20; i++) {
    char buf[32];
    ASSERT_TRUE(SQLSetConfigMode(ODBC_SYSTEM_DSN));
    SQLGetPrivateProfileString("Probe", "Where", "user", buf, sizeof buf, "odbc.ini");
    if (strcmp(buf, "system") != 0) wrong++;
    if (i > 200000) break;
  }
  stop = true;
  connecting.join();
  EXPECT_GE(connects.load(), 20);
  EXPECT_EQ(wrong, 0) << "reads in the system's scope went to the user's file";
}

}  // namespace
