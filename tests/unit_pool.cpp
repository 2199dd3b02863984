// unit_pool.cpp - the pool's password keys, and every other copy of a
// password the driver manager makes, are wiped before their memory is
// given back.
//
// The unit test binary is linked with -Wl,--wrap=free (tests/CMakeLists.txt),
// so every free() made by the static driver manager comes through
// __wrap_free below.  It looks at one watched block, or searches every
// block while a scan is on, while the block is still allocated, and only
// then hands it to the real free: nothing ever reads freed memory.
#include <dlfcn.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "support/child.h"
#include "support/conn_helpers.h"
#include "support/test_driver.h"
#include "vuri.h"

extern "C" void __real_free(void *p);
extern "C" void *__real_malloc(size_t n);
extern "C" void *__real_calloc(size_t n, size_t size);
extern "C" void *__real_realloc(void *p, size_t n);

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

// The scan.  While it is on, every block this binary takes with malloc,
// calloc, realloc, strdup or strndup (all wrapped: tests/CMakeLists.txt,
// unit_diag_nomem.cpp) is first filled, over its whole usable size, with a
// byte no text here uses, so that nothing an earlier owner left in it is
// taken for a copy; realloc always moves, so that the block it leaves
// comes through free as well.  Every block given to free is searched over
// its usable size for the password, as narrow bytes (its UTF-8 too) and
// as 4-byte wide characters; what each block that held it began with is
// kept.
const char kSecret[] = "Pw7-Needle.q9";
std::atomic<bool> g_scan{false};
std::mutex g_found_mutex;
std::vector<std::string> g_found;
std::unordered_set<void *> g_taken;  // blocks taken and filled while scanning

void Fill(void *p, size_t from) {
  size_t size = malloc_usable_size(p);
  if (from < size) memset(static_cast<char *>(p) + from, 0xA5, size - from);
  std::lock_guard<std::mutex> lock(g_found_mutex);
  g_taken.insert(p);
}

// Only a block taken while scanning is searched: one that came from
// elsewhere (from inside the C library) was never filled.
void Search(void *p) {
  {
    std::lock_guard<std::mutex> lock(g_found_mutex);
    if (g_taken.erase(p) == 0) return;
  }
  const size_t size = malloc_usable_size(p);
  const size_t n = strlen(kSecret);
  SQLWCHAR wide[sizeof kSecret];
  for (size_t i = 0; i < sizeof kSecret; i++) wide[i] = (unsigned char)kSecret[i];
  const void *at = memmem(p, size, kSecret, n);
  if (at == nullptr) at = memmem(p, size, wide, n * sizeof(SQLWCHAR));
  if (at == nullptr) return;
  // The block's printable text up to the password's end (wide text shows
  // narrowed), and its size.
  const unsigned char *b = static_cast<const unsigned char *>(p);
  const size_t end = (size_t)(static_cast<const unsigned char *>(at) - b) + n * sizeof(SQLWCHAR);
  std::string shown;
  for (size_t i = end > 200 ? end - 200 : 0; i < size && i < end; i++) {
    if (b[i] >= 0x20 && b[i] < 0x7f) shown += (char)b[i];
    else if (b[i] != 0 && b[i] != 0xA5) shown += '.';
  }
  shown += " [" + std::to_string(size) + " bytes]";
  std::lock_guard<std::mutex> lock(g_found_mutex);
  g_found.push_back(shown);
}

}  // namespace

extern "C" void *__wrap_malloc(size_t n) {
  void *p = __real_malloc(n);
  if (p != nullptr && g_scan.load()) Fill(p, 0);
  return p;
}

extern "C" void *__wrap_calloc(size_t n, size_t size) {
  void *p = __real_calloc(n, size);
  if (p != nullptr && g_scan.load()) Fill(p, n * size);
  return p;
}

extern "C" void *__wrap_realloc(void *p, size_t n) {
  if (!g_scan.load() || p == nullptr) return __real_realloc(p, n);
  if (n == 0) {
    free(p);
    return nullptr;
  }
  void *q = malloc(n);
  if (q == nullptr) return nullptr;
  size_t old = malloc_usable_size(p);
  memcpy(q, p, old < n ? old : n);
  free(p);
  return q;
}

extern "C" char *__wrap_strndup(const char *s, size_t n) {
  size_t len = strnlen(s, n);
  char *p = static_cast<char *>(malloc(len + 1));
  if (p != nullptr) {
    memcpy(p, s, len);
    p[len] = '\0';
  }
  return p;
}

extern "C" void __wrap_free(void *p) {
  if (p != nullptr && g_scan.load()) Search(p);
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
  // A SQLDriverConnect with the string that the driver refuses: the
  // connection keeps the string as its pool key.
  dm_hdbc_t *FailDriverConnect(SQLHDBC dbc, const char *str) {
    Driver("narrow3").ScriptRc("SQLDriverConnect", SQL_ERROR);
    EXPECT_EQ(SQL_ERROR, SQLDriverConnect(dbc, nullptr, (SQLCHAR *)str, SQL_NTS, nullptr, 0,
                                          nullptr, SQL_DRIVER_NOPROMPT));
    dm_hdbc_t *rec = static_cast<dm_hdbc_t *>(dbc);
    EXPECT_STREQ(str, rec->cp_connstr);
    return rec;
  }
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
  const char str[] = "DSN=pool;UID=scott;PWD=secret";
  dm_hdbc_t *rec = FailDriverConnect(b, str);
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

// The copies a connection keeps that may hold a password besides the
// password key go wiped too: the connect string a failed SQLDriverConnect
// keeps as its pool key, when the connection is freed, and the probe
// statement of an idle entry, when SQLFreeEnv drops it.
TEST_F(PoolKeyTest, FreedConnectStringAndProbeAreWiped) {
  SQLHDBC b = Dbc();
  const char str[] = "DSN=pool;UID=scott;PWD=secret";
  dm_hdbc_t *rec = FailDriverConnect(b, str);
  ASSERT_NE(nullptr, rec->cp_connstr);
  Watch(rec->cp_connstr, strlen(str));
  Free(b);
  EXPECT_EQ(1, g_freed.load());
  EXPECT_EQ(1, g_wiped.load());

  SQLHDBC a = Dbc();
  ASSERT_EQ(SQL_SUCCESS, Connect(a, 'A', "pool", "scott", "tiger"));
  Free(a);
  dm_hdbc_t *entry = env()->pdbc_pool;
  ASSERT_NE(nullptr, entry);
  ASSERT_STREQ("select probe", entry->cp_probe);
  Watch(entry->cp_probe, strlen("select probe"));
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env_));
  EXPECT_EQ(1, g_freed.load());
  EXPECT_EQ(1, g_wiped.load());
}

// ---- No freed block holds a password ----

using vuri_test::Wide;

// What one road of an application does on its connection, with the
// password kSecret in its connect strings and arguments.
struct Road {
  const char *name;
  std::function<void(SQLHDBC dbc, char mode, const std::string &dsn)> run;
};

SQLRETURN DriverConnect(SQLHDBC dbc, char mode, const std::string &in, bool out,
                        SQLUSMALLINT completion = SQL_DRIVER_NOPROMPT) {
  if (mode == 'W') {
    std::wstring w = Wide(in);
    SQLWCHAR buf[1024];
    SQLSMALLINT len = 0;
    return SQLDriverConnectW(dbc, nullptr, (SQLWCHAR *)w.c_str(), SQL_NTS, out ? buf : nullptr,
                             out ? 1024 : 0, &len, completion);
  }
  SQLCHAR buf[1024];
  SQLSMALLINT len = 0;
  return SQLDriverConnect(dbc, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, out ? buf : nullptr,
                          out ? 1024 : 0, &len, completion);
}

SQLRETURN BrowseConnect(SQLHDBC dbc, char mode, const std::string &in) {
  SQLSMALLINT len = 0;
  if (mode == 'W') {
    std::wstring w = Wide(in);
    SQLWCHAR buf[1024];
    return SQLBrowseConnectW(dbc, (SQLWCHAR *)w.c_str(), SQL_NTS, buf, 1024, &len);
  }
  SQLCHAR buf[1024];
  return SQLBrowseConnect(dbc, (SQLCHAR *)in.c_str(), SQL_NTS, buf, 1024, &len);
}

class FreedBlockTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    const std::string probe = "select probe";
    AddDriver("vtd_narrow3", "narrow3", "CPTimeout = 60\nCPProbe = " + probe + "\n");
    AddDriver("vtd_unicode3", "unicode3", "CPTimeout = 60\n");
    AddDataSource("nar", "narrow3");
    AddDataSource("uni", "unicode3");
    vuri_test::WriteFile(dsndir() + "/nar.dsn", "[ODBC]\nDRIVER = vtd_narrow3\n");
    vuri_test::WriteFile(dsndir() + "/uni.dsn", "[ODBC]\nDRIVER = vtd_unicode3\n");
    for (const char *v : {"narrow3", "unicode3"}) Driver(v).Reset();
    Driver("narrow3").SetResult(probe, "col X INTEGER\nrow 1");
  }
  void TearDown() override {
    g_scan = false;
    SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)SQL_CP_OFF, 0);
    DriverFixture::TearDown();
  }
  // Runs a road from the application's first environment to the release
  // of its last handle with the scan on; what the freed blocks that held
  // the password began with.
  static std::vector<std::string> Scan(bool pooling, const std::function<void(SQLHDBC)> &road) {
    SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING,
                  (SQLPOINTER)(pooling ? SQL_CP_ONE_PER_DRIVER : SQL_CP_OFF), 0);
    {
      std::lock_guard<std::mutex> lock(g_found_mutex);
      g_found.clear();
      g_taken.clear();
    }
    g_scan = true;
    {
      vuri_test::AppHandles app;  // disconnects and frees all, the pool's entries too
      road(app.Dbc(app.Env()));
    }
    g_scan = false;
    SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)SQL_CP_OFF, 0);
    std::lock_guard<std::mutex> lock(g_found_mutex);
    return g_found;
  }
};

// Every road a password takes through the driver manager, narrow and
// wide callers on narrow and Unicode drivers, with pooling off and on:
// no block given back still holds it.
TEST_F(FreedBlockTest, NoFreedBlockHoldsThePassword) {
  const std::string pwd = kSecret;
  const std::string keys = ";UID=scott;PWD=" + pwd;
  const Road roads[] = {
      // Connected twice: with pooling on, the pool serves the second.
      {"SQLConnect",
       [&](SQLHDBC dbc, char mode, const std::string &dsn) {
         EXPECT_EQ(SQL_SUCCESS, vuri_test::Connect(dbc, mode, dsn, "scott", pwd));
         EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
         EXPECT_EQ(SQL_SUCCESS, vuri_test::Connect(dbc, mode, dsn, "scott", pwd));
       }},
      {"SQLDriverConnect, with an output buffer and without",
       [&](SQLHDBC dbc, char mode, const std::string &dsn) {
         EXPECT_EQ(SQL_SUCCESS, DriverConnect(dbc, mode, "DSN=" + dsn + keys, true));
         EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
         EXPECT_EQ(SQL_SUCCESS, DriverConnect(dbc, mode, "DSN=" + dsn + keys, false));
       }},
      {"SQLDriverConnect that the driver refuses",
       [&](SQLHDBC dbc, char mode, const std::string &dsn) {
         Driver(dsn == "nar" ? "narrow3" : "unicode3").ScriptRc("SQLDriverConnect", SQL_ERROR);
         EXPECT_EQ(SQL_ERROR, DriverConnect(dbc, mode, "DSN=" + dsn + keys, true));
       }},
      {"a file data source",
       [&](SQLHDBC dbc, char mode, const std::string &dsn) {
         EXPECT_EQ(SQL_SUCCESS, DriverConnect(dbc, mode, "FILEDSN=" + dsn + keys, true));
       }},
      {"SAVEFILE",
       [&](SQLHDBC dbc, char mode, const std::string &dsn) {
         EXPECT_EQ(SQL_SUCCESS,
                   DriverConnect(dbc, mode, "DSN=" + dsn + keys + ";SAVEFILE=saved", true));
       }},
      {"SQLBrowseConnect",
       [&](SQLHDBC dbc, char mode, const std::string &dsn) {
         EXPECT_EQ(SQL_NEED_DATA, BrowseConnect(dbc, mode, "DSN=" + dsn + ";PWD=" + pwd));
         EXPECT_EQ(SQL_SUCCESS, BrowseConnect(dbc, mode, "UID=scott;PWD=" + pwd));
       }},
  };
  for (const Road &road : roads) {
    for (bool pooling : {false, true}) {
      for (char mode : {'A', 'W'}) {
        for (const char *dsn : {"nar", "uni"}) {
          std::string what = std::string(road.name) + (pooling ? ", pooled, " : ", ") +
                             mode + ", " + dsn;
          std::vector<std::string> found =
              Scan(pooling, [&](SQLHDBC dbc) { road.run(dbc, mode, dsn); });
          EXPECT_EQ(std::vector<std::string>{}, found) << what;
        }
      }
    }
  }
}

// The dialog's answer holds the password the user typed.
TEST_F(FreedBlockTest, NoFreedBlockHoldsTheDialogsPassword) {
  const std::string answer = std::string("DSN=nar;UID=scott;PWD=") + kSecret;
  EXPECT_EQ(0, vuri_test::InChild([&] {
    // The stand-in dialog that confirms with the answer: the driver
    // manager takes the libdavovur.so.2 that the process has loaded.
    setenv("VURI_TEST_DIALOG_CONNSTR", answer.c_str(), 1);
    if (dlopen(VURI_BUILD_DIR "/tests/dialogs/confirm/libdavovur.so.2", RTLD_NOW | RTLD_GLOBAL) ==
        nullptr)
      return 3;
    int code = 0;
    for (char mode : {'A', 'W'}) {
      for (const std::string &found : Scan(false, [&](SQLHDBC dbc) {
             if (DriverConnect(dbc, mode, "UID=u", true, SQL_DRIVER_PROMPT) != SQL_SUCCESS)
               code = 2;
           })) {
        fprintf(stderr, "%c: a freed block held the password: %s\n", mode, found.c_str());
        code = 1;
      }
    }
    return code;
  }));
}

}  // namespace
