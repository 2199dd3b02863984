// unit_pool.cpp - the pool's password keys are wiped before their memory
// is given back.
//
// The unit test binary is linked with -Wl,--wrap=free (tests/CMakeLists.txt),
// so every free() made by the static driver manager comes through
// __wrap_free below.  It looks at one watched block while that block is
// still allocated, and only then hands it to the real free: nothing ever
// reads freed memory.
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "support/conn_helpers.h"
#include "support/test_driver.h"
#include "vuri.h"

extern "C" void __real_free(void *p);

namespace {

std::atomic<void *> g_watched{nullptr};
size_t g_watched_len = 0;
std::atomic<int> g_freed{0};
std::atomic<int> g_wiped{0};

void Watch(void *p, size_t len) {
  g_watched_len = len;
  g_freed = 0;
  g_wiped = 0;
  g_watched = p;
}

}  // namespace

extern "C" void __wrap_free(void *p) {
  if (p != nullptr && g_watched.load() == p) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    bool zero = true;
    for (size_t i = 0; i < g_watched_len; i++) zero = zero && b[i] == 0;
    g_wiped = zero ? 1 : 0;
    g_freed = 1;
    g_watched = nullptr;
  }
  __real_free(p);
}

namespace {

using vuri_test::Connect;

class PoolKeyTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    AddDriver("vtd_narrow3", "narrow3", "CPTimeout = 60\nCPProbe = select probe\n");
    AddDataSource("pool", "narrow3");
    Driver("narrow3").Reset();
    Driver("narrow3").SetResult("select probe", "col X INTEGER\nrow 1");
    ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING,
                                         (SQLPOINTER)SQL_CP_ONE_PER_DRIVER, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env_));
    ASSERT_EQ(SQL_SUCCESS,
              SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
  }
  void TearDown() override {
    g_watched = nullptr;
    SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)SQL_CP_OFF, 0);
    DriverFixture::TearDown();
  }
  SQLHDBC Dbc() {
    SQLHDBC dbc = SQL_NULL_HDBC;
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc));
    return dbc;
  }
  void Free(SQLHDBC dbc) {
    SQLDisconnect(dbc);
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, dbc));
  }
  dm_henv_t *env() { return static_cast<dm_henv_t *>(env_); }
  SQLHENV env_ = SQL_NULL_HENV;
};

// The idle entry's password goes wiped when SQLFreeEnv drops the entry.
TEST_F(PoolKeyTest, DroppedEntryWipesItsPassword) {
  SQLHDBC a = Dbc();
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', "pool", "scott", "tiger"));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  Free(a);
  dm_hdbc_t *entry = env()->pdbc_pool;
  ASSERT_NE(nullptr, entry);
  ASSERT_NE(nullptr, entry->cp_pwd);
  EXPECT_STREQ("tiger", entry->cp_pwd);
  Watch(entry->cp_pwd, strlen("tiger"));
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env_));
  EXPECT_EQ(1, g_freed.load());
  EXPECT_EQ(1, g_wiped.load());
}

// A connection that takes an entry gives up the password copy it kept
// from an earlier connect, wiped.
TEST_F(PoolKeyTest, ReplacedPasswordCopyIsWiped) {
  SQLHDBC a = Dbc(), b = Dbc();
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', "pool", "scott", "tiger"));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  // b's failed connect keeps its keys, the password among them.
  Driver("narrow3").ScriptRc("SQLConnect", SQL_ERROR);
  ASSERT_EQ(SQL_ERROR, Connect(b, 'A', "pool", "scott", "secret"));
  dm_hdbc_t *rec = static_cast<dm_hdbc_t *>(b);
  ASSERT_NE(nullptr, rec->cp_pwd);
  EXPECT_STREQ("secret", rec->cp_pwd);
  Watch(rec->cp_pwd, strlen("secret"));
  ASSERT_EQ(SQL_SUCCESS, Connect(b, 'A', "pool", "scott", "tiger"));
  EXPECT_EQ(1, g_freed.load());
  EXPECT_EQ(1, g_wiped.load());
  EXPECT_STREQ("tiger", rec->cp_pwd);
  Free(a);
  Free(b);
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env_));
}

// Each connect keeps only its own keys: the connect string (a password
// among its items) left by a failed SQLDriverConnect goes, wiped, when
// SQLConnect keeps its data source, user and password, and the other way
// round.
TEST_F(PoolKeyTest, ConnectReleasesTheOtherConnectsKeys) {
  SQLHDBC b = Dbc();
  dm_hdbc_t *rec = static_cast<dm_hdbc_t *>(b);
  Driver("narrow3").ScriptRc("SQLDriverConnect", SQL_ERROR);
  const char str[] = "DSN=pool;UID=scott;PWD=secret";
  ASSERT_EQ(SQL_ERROR, SQLDriverConnect(b, nullptr, (SQLCHAR *)str, SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT));
  ASSERT_NE(nullptr, rec->cp_connstr);
  Watch(rec->cp_connstr, strlen(str));
  Driver("narrow3").ScriptRc("SQLConnect", SQL_ERROR);
  ASSERT_EQ(SQL_ERROR, Connect(b, 'A', "pool", "scott", "tiger"));
  EXPECT_EQ(1, g_freed.load());
  EXPECT_EQ(1, g_wiped.load());
  EXPECT_EQ(nullptr, rec->cp_connstr);
  EXPECT_STREQ("tiger", rec->cp_pwd);

  Watch(rec->cp_pwd, strlen("tiger"));
  ASSERT_EQ(SQL_SUCCESS, SQLDriverConnect(b, nullptr, (SQLCHAR *)str, SQL_NTS, nullptr, 0,
                                          nullptr, SQL_DRIVER_NOPROMPT));
  EXPECT_EQ(1, g_wiped.load());
  EXPECT_EQ(nullptr, rec->cp_dsn);
  EXPECT_EQ(nullptr, rec->cp_uid);
  EXPECT_EQ(nullptr, rec->cp_pwd);
  EXPECT_STREQ(str, rec->cp_connstr);
  Free(b);
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env_));
}

// An entry found dead keeps the keys it was matched by: the copies the
// connection still held from an earlier connect go, wiped.
TEST_F(PoolKeyTest, DeadEntryRefillWipesStaleCopy) {
  SQLHDBC a = Dbc(), b = Dbc();
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', "pool", "scott", "tiger"));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(a));
  Driver("narrow3").ScriptRc("SQLConnect", SQL_ERROR);
  ASSERT_EQ(SQL_ERROR, Connect(b, 'A', "pool", "scott", "secret"));
  dm_hdbc_t *rec = static_cast<dm_hdbc_t *>(b);
  ASSERT_NE(nullptr, rec->cp_pwd);
  Watch(rec->cp_pwd, strlen("secret"));
  Driver("narrow3").ScriptRc("SQLExecDirect", SQL_ERROR);  // the probe fails
  ASSERT_EQ(SQL_SUCCESS, Connect(b, 'A', "pool", "scott", "tiger"));
  EXPECT_EQ(0, g_freed.load());
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(b));
  EXPECT_EQ(1, g_freed.load());
  EXPECT_EQ(1, g_wiped.load());
  ASSERT_NE(nullptr, env()->pdbc_pool);
  EXPECT_STREQ("tiger", env()->pdbc_pool->cp_pwd);
  Free(a);
  Free(b);
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env_));
}

}  // namespace
