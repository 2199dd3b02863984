// unit_dlproc.cpp - the driver library list, entry look-up, the version
// rules, and the records that connecting builds: per-driver environments
// with their counts, the negotiated version and the Unicode flag.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "hdbc.h"
#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/fixture.h"
#include "support/instlib_check.h"
#include "support/test_driver.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::Connect;
using vuri_test::TestDriverPath;

/* Runs f with the process-wide lock held, as the driver manager's own
 * callers of these functions do. */
template <class F>
auto Locked(F f) -> decltype(f()) {
  DM_LOCK();
  auto r = f();
  DM_UNLOCK();
  return r;
}

dm_hdbc_t *Rec(SQLHDBC h) { return static_cast<dm_hdbc_t *>(h); }

TEST(DllList, OneNodePerPathCounted) {
  const std::string path = TestDriverPath("narrow2");
  void *h1 = Locked([&] { return _duzavo_dllopen(path.c_str()); });
  void *h2 = Locked([&] { return _duzavo_dllopen(path.c_str()); });
  ASSERT_NE(nullptr, h1);
  EXPECT_EQ(h1, h2);
  dm_dll_t *node = _duzavo_dll_find(path.c_str());
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(2, node->refcount);
  EXPECT_EQ(0, Locked([&] { return _duzavo_dllclose(h1); }));
  EXPECT_EQ(0, Locked([&] { return _duzavo_dllclose(h1); }));
  // Not unload-safe: the count is 0 and the library stays.
  EXPECT_EQ(0, node->refcount);
  EXPECT_EQ(h1, node->hdll);

  // Unload-safe: closed at 0, opened again in the same node.
  Locked([&] {
    _duzavo_safe_unload(_duzavo_dllopen(path.c_str()));
    return _duzavo_dllclose(h1);
  });
  EXPECT_EQ(nullptr, node->hdll);
  EXPECT_EQ(-1, Locked([&] { return _duzavo_dllclose(h1); }));
  void *h3 = Locked([&] { return _duzavo_dllopen(path.c_str()); });
  EXPECT_NE(nullptr, h3);
  EXPECT_EQ(node, _duzavo_dll_find(path.c_str()));
  EXPECT_EQ(1, node->refcount);
  // Nothing stays open for the tests after this one.
  EXPECT_EQ(0, Locked([&] { return _duzavo_dllclose(h3); }));
}

TEST(DllList, FailedOpenKeepsACountedNode) {
  const char *path = "/nonexistent/libvtd_none.so";
  EXPECT_EQ(nullptr, Locked([&] { return _duzavo_dllopen(path); }));
  dm_dll_t *node = _duzavo_dll_find(path);
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(1, node->refcount);
  EXPECT_EQ(nullptr, node->hdll);
  EXPECT_EQ(nullptr, Locked([&] { return _duzavo_dllopen(path); }));
  EXPECT_EQ(2, node->refcount);
}

TEST(EntryLookup, IndexRangeAndForms) {
  dm_hdbc_t none;  // never loaded a driver
  EXPECT_EQ(nullptr, _duzavo_getproc(&none, DM_FN_SQLConnect));
  EXPECT_EQ(nullptr, _duzavo_getproc(nullptr, DM_FN_SQLConnect));

  dm_drvenv_t de;
  de.hdll = Locked([] { return _duzavo_dllopen(TestDriverPath("narrow3").c_str()); });
  ASSERT_NE(nullptr, de.hdll);
  none.drvenv = &de;
  EXPECT_EQ(nullptr, _duzavo_getproc(&none, 0));
  EXPECT_EQ(nullptr, _duzavo_getproc(&none, DM_FN_COUNT));
  void *p = _duzavo_getproc(&none, DM_FN_SQLConnect);
  EXPECT_NE(nullptr, p);
  EXPECT_EQ(p, de.dllproc_tab[DM_FN_SQLConnect].load());
  // narrow3 exports no W names.
  EXPECT_EQ(nullptr, _duzavo_getproc(&none, DM_FN_SQLConnectW));
  none.drvenv = nullptr;

  EXPECT_EQ(DM_FN_SQLConnectW, _duzavo_fn_wide(DM_FN_SQLConnect));
  EXPECT_EQ(DM_FN_SQLConnectA, _duzavo_fn_ansi(DM_FN_SQLConnect));
  EXPECT_EQ(DM_FN_SQLGetDiagRecW, _duzavo_fn_wide(DM_FN_SQLGetDiagRec));
  EXPECT_EQ(DM_FN_SQLSetStmtOptionA, _duzavo_fn_ansi(DM_FN_SQLSetStmtOption));
  EXPECT_EQ(0, _duzavo_fn_wide(DM_FN_SQLExecute));
  EXPECT_EQ(0, _duzavo_fn_ansi(DM_FN_SQLGetTypeInfoW));
  EXPECT_EQ(0, Locked([&] { return _duzavo_dllclose(de.hdll); }));
}

// The two version rules, row by row.
TEST(VersionRule, BothForms) {
  struct Row {
    int app, drv, f3, f2;
    int rule, stmt;  // 1: F3
  };
  const Row rows[] = {
      {3, 3, 1, 1, 1, 1}, {3, 3, 1, 0, 1, 1}, {3, 3, 0, 1, 0, 0}, {3, 2, 1, 1, 0, 1},
      {3, 2, 1, 0, 0, 1}, {3, 2, 0, 1, 0, 0}, {2, 3, 1, 1, 0, 0}, {2, 3, 0, 1, 0, 0},
      {2, 3, 1, 0, 1, 1}, {2, 2, 1, 1, 0, 0}, {2, 2, 1, 0, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.app << r.drv << r.f3 << r.f2);
    dm_henv_t env;
    env.odbc_ver = r.app;
    dm_drvenv_t de;
    de.dodbc_ver = r.drv;
    dm_hdbc_t dbc;
    dbc.henv = &env;
    dbc.drvenv = &de;
    EXPECT_EQ(r.rule, _duzavo_version_rule(&dbc, r.f3, r.f2));
    EXPECT_EQ(r.stmt, _duzavo_version_rule_stmt(&dbc, r.f3, r.f2));
    // Without a driver the application's version stands in for it.
    dbc.drvenv = nullptr;
    EXPECT_EQ(r.app, _duzavo_driver_version(&dbc));
  }
}

TEST(DriverOptions, OneEntryPerOptionNewestFirst) {
  dm_hdbc_t dbc;
  const wchar_t wide[] = L"wide";
  char narrow[] = "narrow";
  ASSERT_EQ(0, _duzavo_drvopt_store(&dbc, 1500, 7, 'A'));
  ASSERT_EQ(0, _duzavo_drvopt_store(&dbc, 1051, (SQLULEN)narrow, 'A'));
  ASSERT_EQ(0, _duzavo_drvopt_store(&dbc, 1051, (SQLULEN)wide, 'W'));
  // The text is the record's own copy, not the caller's buffer.
  narrow[0] = 'X';
  ASSERT_NE(nullptr, dbc.drvopt);
  EXPECT_EQ(1051, dbc.drvopt->option);
  EXPECT_EQ('W', dbc.drvopt->width);
  EXPECT_NE((SQLULEN)wide, dbc.drvopt->value);
  EXPECT_STREQ(L"wide", (const wchar_t *)dbc.drvopt->value);
  ASSERT_NE(nullptr, dbc.drvopt->next);
  EXPECT_EQ(1500, dbc.drvopt->next->option);
  EXPECT_EQ(7u, dbc.drvopt->next->value);
  EXPECT_EQ(nullptr, dbc.drvopt->next->next);
  EXPECT_EQ(0, _duzavo_drvopt_free(&dbc));
  EXPECT_EQ(nullptr, dbc.drvopt);
}

class ConnRecordTest : public vuri_test::DriverFixture {};

// Per-driver environments: one per (application environment, library),
// shared and counted by its connections; the library node counts the
// per-driver environments that hold it.
TEST_F(ConnRecordTest, PerDriverEnvironmentCounts) {
  AddDataSource("A1", "narrow3");
  AddDataSource("A2", "narrow3");
  const std::string path = TestDriverPath("narrow3");
  AppHandles app;
  SQLHENV env1 = app.Env(), env2 = app.Env();
  SQLHDBC c1 = app.Dbc(env1), c2 = app.Dbc(env1), c3 = app.Dbc(env2);
  ASSERT_EQ(SQL_SUCCESS, Connect(c1, 'A', "A1"));
  ASSERT_EQ(SQL_SUCCESS, Connect(c2, 'A', "A2"));
  dm_drvenv_t *de = Rec(c1)->drvenv;
  ASSERT_NE(nullptr, de);
  EXPECT_EQ(de, Rec(c2)->drvenv);
  EXPECT_EQ(2, de->refcount);
  EXPECT_NE(Rec(c1)->dhdbc, Rec(c2)->dhdbc);
  dm_dll_t *node = _duzavo_dll_find(path.c_str());
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(1, node->refcount);

  ASSERT_EQ(SQL_SUCCESS, Connect(c3, 'A', "A1"));
  EXPECT_NE(de, Rec(c3)->drvenv);
  EXPECT_EQ(2, node->refcount);
  EXPECT_EQ(de->hdll, Rec(c3)->drvenv->hdll);

  // A disconnect keeps the driver handles; the free gives them back.
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(c1));
  EXPECT_EQ(de, Rec(c1)->drvenv);
  EXPECT_EQ(SQL_SUCCESS, app.FreeDbc(c1));
  EXPECT_EQ(1, de->refcount);
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(c3));
  EXPECT_EQ(SQL_SUCCESS, app.FreeDbc(c3));
  EXPECT_EQ(1, node->refcount);
  EXPECT_EQ(nullptr, static_cast<dm_henv_t *>(env2)->drvenv);
}

TEST_F(ConnRecordTest, VersionAndWidthOfTheDriver) {
  struct Case {
    const char *variant;
    SQLINTEGER app;
    SQLRETURN set_env_attr;  // scripted answer to SQLSetEnvAttr
    int version;
    int unicode;
  };
  const Case cases[] = {
      {"narrow3", SQL_OV_ODBC3, SQL_SUCCESS, 3, 0},
      {"narrow3", SQL_OV_ODBC2, SQL_SUCCESS, 3, 0},
      {"narrow3", SQL_OV_ODBC3, SQL_SUCCESS_WITH_INFO, 2, 0},
      {"unicode3", SQL_OV_ODBC3, SQL_SUCCESS, 3, 1},
      {"aonly", SQL_OV_ODBC3, SQL_SUCCESS, 3, 0},
      {"narrow2", SQL_OV_ODBC3, SQL_SUCCESS, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.variant << " " << c.app << " " << c.set_env_attr);
    AddDataSource(std::string("V_") + c.variant, c.variant);
    vuri_test::TestDriver &drv = Driver(c.variant);
    drv.Reset();
    drv.ScriptRc("SQLSetEnvAttr", c.set_env_attr);
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env(c.app));
    ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', std::string("V_") + c.variant));
    EXPECT_EQ(c.version, Rec(dbc)->drvenv->dodbc_ver);
    EXPECT_EQ(c.unicode, Rec(dbc)->drvenv->unicode_driver);
    EXPECT_EQ(1, Rec(dbc)->drvenv->thread_safe);
  }
}

// With UnloadSafe on, the library is closed with its last user and opened
// again by the next connection, in the same node.
TEST_F(ConnRecordTest, UnloadSafeLibraryClosedWithItsLastUser) {
  AddDataSource("SAFE", "narrow2", "UnloadSafe = On\n");
  const std::string path = TestDriverPath("narrow2");
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC dbc = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "SAFE"));
  dm_dll_t *node = _duzavo_dll_find(path.c_str());
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(1, node->safe_unload);
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  EXPECT_EQ(SQL_SUCCESS, app.FreeDbc(dbc));
  EXPECT_EQ(nullptr, node->hdll);
  SQLHDBC again = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS, Connect(again, 'A', "SAFE"));
  EXPECT_EQ(node, _duzavo_dll_find(path.c_str()));
  EXPECT_NE(nullptr, node->hdll);
}

// Switching a connection to another library gives up only the old
// driver's handles: the options the application set stay.
TEST_F(ConnRecordTest, SwitchingLibrariesKeepsTheApplicationsOptions) {
  AddDataSource("N3", "narrow3");
  AddDataSource("U3", "unicode3");
  vuri_test::TestDriver &wide = Driver("unicode3");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "N3"));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  void *old_lib = Rec(dbc)->drvenv->hdll;
  Rec(dbc)->packet_size = 4096;
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "U3"));
  EXPECT_NE(old_lib, Rec(dbc)->drvenv->hdll);
  EXPECT_EQ(1, Rec(dbc)->drvenv->unicode_driver);
  EXPECT_EQ(4096u, Rec(dbc)->packet_size);
  EXPECT_EQ(4096, wide.Last("SQLSetConnectAttrW").Num("Value")) << wide.LogText();
}

// A disconnect is refused while another thread is inside a statement of
// the connection; once that call is over the statement is dropped.
TEST_F(ConnRecordTest, DisconnectWaitsForBusyStatements) {
  AddDataSource("DS", "narrow3");
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "DS"));
  // A real statement when statements can be made, else a bare record.
  SQLHSTMT hstmt = SQL_NULL_HSTMT;
  dm_hstmt_t *stmt;
  if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &hstmt) == SQL_SUCCESS) {
    stmt = static_cast<dm_hstmt_t *>(hstmt);
  } else {
    stmt = Locked([&] { return dm_handle_new<dm_hstmt_t>(); });
    Locked([&] {
      stmt->type = SQL_HANDLE_STMT;
      stmt->hdbc = Rec(dbc);
      _duzavo_handle_register(stmt, SQL_HANDLE_STMT);
      Rec(dbc)->hstmt = stmt;
      Rec(dbc)->state = DBC_HAS_STMT;
      return 0;
    });
  }
  Locked([&] { return stmt->busy = 1; });
  EXPECT_EQ(SQL_ERROR, SQLDisconnect(dbc));
  EXPECT_EQ("S1010", vuri_test::GetDiagRec(SQL_HANDLE_DBC, dbc, 1).state);
  EXPECT_EQ(stmt, Rec(dbc)->hstmt);
  EXPECT_EQ(DBC_HAS_STMT, Rec(dbc)->state);
  Locked([&] { return stmt->busy = 0; });
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  EXPECT_EQ(nullptr, Rec(dbc)->hstmt);
  EXPECT_EQ(0, Locked([&] { return _duzavo_handle_type(stmt); }));
}

// A program that holds the driver manager itself, as velktest does, loads
// the private libodbcinst.so.2 from <bindir to libdir>/vuri below its own
// folder (the build tree has that shape too), and its drivers share the
// program's installer.
class ProgramInstallerTest : public vuri_test::ConfigFixture {};

TEST_F(ProgramInstallerTest, FreshDriversGetTheProgramsInstallerAsLibodbcinst) {
  EXPECT_EQ(nullptr, dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NOLOAD));
  void *lib = vuri_test::LoadADriverAndGetTheInstaller();
  EXPECT_EQ(vuri_test::RealPath(VURI_BUILD_DIR "/vuri/libodbcinst.so.2"),
            vuri_test::LibraryPath(lib));
  vuri_test::ExpectTheDriversInstallerIsTheApplications(lib, user_ini());
}

}  // namespace
