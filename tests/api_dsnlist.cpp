// api_dsnlist.cpp - SQLDataSources and SQLDrivers over fixture files: the
// passes, the merged and sorted list, the 512 cap, the directions and
// their checks, the buffers of both widths.
//
// The enumerations are process-wide.  CTest runs every case in a process
// of its own; the cases named "Fresh" depend on that, because they look at
// the first call of the process.
#include <string.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/fixture.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::DiagStates;
using vuri_test::Narrow;
using vuri_test::WriteFile;

typedef std::pair<std::string, std::string> Pair;
typedef std::vector<Pair> Pairs;

enum List { kDsn, kDrv };

// One call of the list's narrow or wide entry with buffers of 256 units.
SQLRETURN Call(List list, char mode, SQLHENV env, SQLUSMALLINT dir, Pair *out) {
  SQLSMALLINT l1 = -1, l2 = -1;
  SQLRETURN rc;
  if (mode == 'W') {
    SQLWCHAR n[256], v[256];
    rc = list == kDsn ? SQLDataSourcesW(env, dir, n, 256, &l1, v, 256, &l2)
                      : SQLDriversW(env, dir, n, 256, &l1, v, 256, &l2);
    if (SQL_SUCCEEDED(rc) && out) *out = Pair(Narrow(n), Narrow(v));
  } else {
    SQLCHAR n[256], v[256];
    rc = list == kDsn ? SQLDataSources(env, dir, n, 256, &l1, v, 256, &l2)
                      : SQLDrivers(env, dir, n, 256, &l1, v, 256, &l2);
    if (SQL_SUCCEEDED(rc) && out) *out = Pair((char *)n, (char *)v);
  }
  if (SQL_SUCCEEDED(rc) && out) {
    EXPECT_EQ((SQLSMALLINT)out->first.size(), l1);
    EXPECT_EQ((SQLSMALLINT)out->second.size(), l2);
  }
  return rc;
}

// The whole list: the first call with dir, then SQL_FETCH_NEXT until
// SQL_NO_DATA.
Pairs Walk(List list, char mode, SQLHENV env, SQLUSMALLINT dir) {
  Pairs all;
  Pair p;
  for (SQLRETURN rc = Call(list, mode, env, dir, &p); rc != SQL_NO_DATA;
       rc = Call(list, mode, env, SQL_FETCH_NEXT, &p)) {
    EXPECT_EQ(SQL_SUCCESS, rc);
    if (rc != SQL_SUCCESS || all.size() > 1000) break;
    all.push_back(p);
  }
  return all;
}

class DsnListTest : public vuri_test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    env_ = app_.Env();
  }
  // An odbc.ini whose "ODBC Data Sources" section holds the lines.
  static std::string Sources(const std::string &lines) { return "[ODBC Data Sources]\n" + lines + "\n"; }
  static std::string Drivers(const std::string &lines) { return "[ODBC Drivers]\n" + lines + "\n"; }
  AppHandles app_;
  SQLHENV env_ = SQL_NULL_HENV;
};

// The first call of the process with SQL_FETCH_NEXT reads the user's data
// sources only; the end gives SQL_NO_DATA, and the next SQL_FETCH_NEXT
// starts over on the same list without reading the files again.
TEST_F(DsnListTest, FreshNextListsUserOnlyAndWrapsWithoutRereading) {
  WriteFile(user_ini(), Sources("beta = B\nAlpha = A"));
  WriteFile(sys_ini(), Sources("gamma = G"));
  Pairs first = Walk(kDsn, 'A', env_, SQL_FETCH_NEXT);
  EXPECT_EQ((Pairs{{"Alpha", "A"}, {"beta", "B"}}), first);

  WriteFile(user_ini(), Sources("changed = C"));
  EXPECT_EQ(first, Walk(kDsn, 'W', env_, SQL_FETCH_NEXT));
  // SQL_FETCH_FIRST reads again.
  EXPECT_EQ((Pairs{{"changed", "C"}, {"gamma", "G"}}), Walk(kDsn, 'A', env_, SQL_FETCH_FIRST));
}

// SQL_FETCH_FIRST merges both scopes sorted without regard to case; a
// system name equal to a user name is listed once with the user's text,
// one that differs in case is listed too.  The scoped directions read one
// scope each.
TEST_F(DsnListTest, FirstMergesSortedScopesApart) {
  WriteFile(user_ini(), Sources("zeta = user z\nSales = user sales\nalpha = user a"));
  WriteFile(sys_ini(), Sources("SALES = system upper\nzeta = system z\nBeta = system b"));
  for (char mode : {'A', 'W'}) {
    SCOPED_TRACE(mode);
    Pairs all = Walk(kDsn, mode, env_, SQL_FETCH_FIRST);
    ASSERT_EQ(5u, all.size());
    EXPECT_EQ(Pair("alpha", "user a"), all[0]);
    EXPECT_EQ(Pair("Beta", "system b"), all[1]);
    // Sales and SALES sort equal; their order is open.
    Pairs mid(all.begin() + 2, all.begin() + 4);
    if (mid[0].first == "SALES") std::swap(mid[0], mid[1]);
    EXPECT_EQ((Pairs{{"Sales", "user sales"}, {"SALES", "system upper"}}), mid);
    EXPECT_EQ(Pair("zeta", "user z"), all[4]);

    EXPECT_EQ((Pairs{{"alpha", "user a"}, {"Sales", "user sales"}, {"zeta", "user z"}}),
              Walk(kDsn, mode, env_, SQL_FETCH_FIRST_USER));
    Pairs sys = Walk(kDsn, mode, env_, SQL_FETCH_FIRST_SYSTEM);
    ASSERT_EQ(3u, sys.size());
    EXPECT_EQ(Pair("Beta", "system b"), sys[0]);
  }
  // Two SQL_FETCH_FIRST calls give the same pair; one after two
  // SQL_FETCH_NEXT calls starts over.
  Pair p, q;
  ASSERT_EQ(SQL_SUCCESS, Call(kDsn, 'A', env_, SQL_FETCH_FIRST, &p));
  ASSERT_EQ(SQL_SUCCESS, Call(kDsn, 'A', env_, SQL_FETCH_FIRST, &q));
  EXPECT_EQ(p, q);
  ASSERT_EQ(SQL_SUCCESS, Call(kDsn, 'A', env_, SQL_FETCH_NEXT, &q));
  ASSERT_EQ(SQL_SUCCESS, Call(kDsn, 'A', env_, SQL_FETCH_NEXT, &q));
  ASSERT_EQ(SQL_SUCCESS, Call(kDsn, 'A', env_, SQL_FETCH_FIRST, &q));
  EXPECT_EQ(p, q);
  // The list is shared by every environment: a second one continues it.
  SQLHENV other = app_.Env();
  ASSERT_EQ(SQL_SUCCESS, Call(kDsn, 'A', other, SQL_FETCH_NEXT, &q));
  EXPECT_EQ("Beta", q.first);
}

// 600 data sources in the user's file: the first 512 of the file, sorted.
TEST_F(DsnListTest, SixHundredCappedAt512) {
  std::string lines;
  for (int i = 599; i >= 0; i--) lines += "k" + std::to_string(1000 + i).substr(1) + " = d\n";
  WriteFile(user_ini(), Sources(lines));
  WriteFile(sys_ini(), Sources("a0 = sys"));
  Pairs all = Walk(kDsn, 'A', env_, SQL_FETCH_FIRST);
  ASSERT_EQ(512u, all.size());
  // File order runs from k599 down: the listed ones are k088 to k599.
  EXPECT_EQ("k088", all.front().first);
  EXPECT_EQ("k599", all.back().first);
  for (size_t i = 1; i < all.size(); i++) EXPECT_LT(all[i - 1].first, all[i].first);
}

// Drivers: "Installed" in any case is listed with the value as stored,
// other values are not; SQLDrivers knows no scoped directions.
TEST_F(DsnListTest, DriversInstalledOnly) {
  WriteFile(user_inst(), Drivers("Zed = INSTALLED\nOld = Yes\nmine = installed"));
  WriteFile(sys_inst(), Drivers("sysdrv = Installed\nmine = Installed"));
  for (char mode : {'A', 'W'}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ((Pairs{{"mine", "installed"}, {"sysdrv", "Installed"}, {"Zed", "INSTALLED"}}),
              Walk(kDrv, mode, env_, SQL_FETCH_FIRST));
    for (SQLUSMALLINT dir : {SQL_FETCH_FIRST_USER, SQL_FETCH_FIRST_SYSTEM}) {
      EXPECT_EQ(SQL_ERROR, Call(kDrv, mode, env_, dir, nullptr));
      EXPECT_EQ(std::vector<std::string>{"S1103"}, DiagStates(SQL_HANDLE_ENV, env_));
    }
  }
}

// Without a user odbcinst.ini the user pass reads the system's file: the
// first SQL_FETCH_NEXT lists the system's drivers, SQL_FETCH_FIRST each
// of them once.
TEST_F(DsnListTest, FreshDriversFromSystemFileAlone) {
  WriteFile(sys_inst(), Drivers("one = Installed\ntwo = Installed"));
  Pairs want = {{"one", "Installed"}, {"two", "Installed"}};
  EXPECT_EQ(want, Walk(kDrv, 'A', env_, SQL_FETCH_NEXT));
  EXPECT_EQ(want, Walk(kDrv, 'W', env_, SQL_FETCH_FIRST));
}

// The checks, in order: a negative size before the direction.
TEST_F(DsnListTest, SizeAndDirectionChecks) {
  WriteFile(user_ini(), Sources("a = b"));
  struct Case {
    SQLUSMALLINT dir;
    SQLSMALLINT size1, size2;
    const char *state;
  };
  const Case cases[] = {
      {99, -1, 10, "S1090"},          {SQL_FETCH_FIRST, 10, -1, "S1090"},
      {SQL_FETCH_PRIOR, 10, 10, "S1103"}, {SQL_FETCH_LAST, 0, 0, "S1103"},
  };
  for (List list : {kDsn, kDrv}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(list) + " " + c.state + " " + std::to_string(c.dir));
      SQLCHAR n[16];
      SQLWCHAR w[16];
      SQLRETURN a = list == kDsn ? SQLDataSources(env_, c.dir, n, c.size1, nullptr, n, c.size2, nullptr)
                                 : SQLDrivers(env_, c.dir, n, c.size1, nullptr, n, c.size2, nullptr);
      EXPECT_EQ(SQL_ERROR, a);
      EXPECT_EQ(std::vector<std::string>{c.state}, DiagStates(SQL_HANDLE_ENV, env_));
      SQLRETURN b = list == kDsn ? SQLDataSourcesW(env_, c.dir, w, c.size1, nullptr, w, c.size2, nullptr)
                                 : SQLDriversW(env_, c.dir, w, c.size1, nullptr, w, c.size2, nullptr);
      EXPECT_EQ(SQL_ERROR, b);
      EXPECT_EQ(std::vector<std::string>{c.state}, DiagStates(SQL_HANDLE_ENV, env_));
    }
  }
  // A wide size whose byte size does not fit 16 bits.
  SQLWCHAR w[8];
  for (SQLSMALLINT big : {8192, 16383, 16384, 32767}) {
    EXPECT_EQ(SQL_ERROR, SQLDataSourcesW(env_, SQL_FETCH_FIRST, w, big, nullptr, w, 8, nullptr));
    EXPECT_EQ(std::vector<std::string>{"S1090"}, DiagStates(SQL_HANDLE_ENV, env_));
  }
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLDataSources(nullptr, SQL_FETCH_FIRST, nullptr, 0, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLDriversW(nullptr, SQL_FETCH_FIRST, nullptr, 0, nullptr, nullptr, 0, nullptr));
  // A good call clears the records of the one before.
  EXPECT_EQ(SQL_SUCCESS, SQLDataSources(env_, SQL_FETCH_FIRST, nullptr, 0, nullptr, nullptr, 0, nullptr));
  EXPECT_TRUE(DiagStates(SQL_HANDLE_ENV, env_).empty());
}

// Buffers of every size: nothing is written past the size given, the
// text is always terminated, NULL or empty buffers get nothing and the
// length 0, and the cursor advances all the same.
TEST_F(DsnListTest, BuffersBoundedAndTerminated) {
  WriteFile(user_ini(), Sources("Inventory = Stock of the warehouse\nZ = z"));
  const unsigned char kCanary = 0xA5;
  struct Case {
    SQLSMALLINT size;   // name buffer, units of the caller
    bool null_buffer;
    const char *text;   // what the buffer holds afterwards
    SQLSMALLINT len_a;  // length output, narrow caller
    SQLSMALLINT len_w;  // length output, wide caller
  };
  const Case cases[] = {
      {0, false, "", 0, 0},            {16, true, "", 0, 9},
      {1, false, "", 0, 9},            {5, false, "Inve", 4, 9},
      {9, false, "Inventor", 8, 9},    {10, false, "Inventory", 9, 9},
      {64, false, "Inventory", 9, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    // Narrow caller.
    std::vector<unsigned char> n(c.size + 8, kCanary), d(8 + 8, kCanary);
    SQLSMALLINT l1 = -1, l2 = -1;
    ASSERT_EQ(SQL_SUCCESS, SQLDataSources(env_, SQL_FETCH_FIRST, c.null_buffer ? nullptr : n.data(), c.size, &l1,
                                          d.data(), 8, &l2));
    EXPECT_EQ(c.len_a, l1);
    if (!c.null_buffer && c.size > 0) {
      EXPECT_STREQ(c.text, (char *)n.data());
    }
    if (c.null_buffer || c.size == 0) {
      EXPECT_EQ(kCanary, n[0]);
    }
    for (size_t i = c.size; i < n.size(); i++) ASSERT_EQ(kCanary, n[i]) << "byte " << i;
    EXPECT_STREQ("Stock o", (char *)d.data());
    EXPECT_EQ(7, l2);
    for (size_t i = 8; i < d.size(); i++) ASSERT_EQ(kCanary, d[i]);

    // Wide caller.
    const SQLWCHAR kWCanary = 0xA5A5A5A5u;
    std::vector<SQLWCHAR> w(c.size + 4, kWCanary), wd(8 + 4, kWCanary);
    l1 = l2 = -1;
    ASSERT_EQ(SQL_SUCCESS, SQLDataSourcesW(env_, SQL_FETCH_FIRST, c.null_buffer ? nullptr : w.data(), c.size, &l1,
                                           wd.data(), 8, &l2));
    EXPECT_EQ(c.len_w, l1);
    if (!c.null_buffer && c.size > 0) {
      EXPECT_EQ(c.text, Narrow(w.data()));
    }
    if (c.null_buffer || c.size == 0) {
      EXPECT_EQ(kWCanary, w[0]);
    }
    for (size_t i = c.size; i < w.size(); i++) ASSERT_EQ(kWCanary, w[i]) << "char " << i;
    EXPECT_EQ("Stock o", Narrow(wd.data()));
    EXPECT_EQ(22, l2);  // the whole description, in characters
    for (size_t i = 8; i < wd.size(); i++) ASSERT_EQ(kWCanary, wd[i]);
  }
  // A call without any buffer still moves the cursor.
  ASSERT_EQ(SQL_SUCCESS, SQLDataSources(env_, SQL_FETCH_FIRST, nullptr, 0, nullptr, nullptr, 0, nullptr));
  Pair p;
  ASSERT_EQ(SQL_SUCCESS, Call(kDsn, 'A', env_, SQL_FETCH_NEXT, &p));
  EXPECT_EQ("Z", p.first);
  EXPECT_EQ(SQL_NO_DATA, Call(kDsn, 'A', env_, SQL_FETCH_NEXT, &p));
}

// Names outside ASCII: the narrow caller gets the file's bytes, the wide
// caller their UTF-8 reading, with lengths in its own units.
TEST_F(DsnListTest, Utf8NamesForWideCallers) {
  WriteFile(user_ini(), Sources("K\xc3\xa4se = \xe2\x82\xac uro"));
  SQLWCHAR n[8], v[8];
  SQLSMALLINT l1 = 0, l2 = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLDataSourcesW(env_, SQL_FETCH_FIRST, n, 8, &l1, v, 8, &l2));
  EXPECT_EQ((std::vector<SQLWCHAR>{'K', 0xE4, 's', 'e', 0}), std::vector<SQLWCHAR>(n, n + 5));
  EXPECT_EQ(4, l1);
  EXPECT_EQ(0x20AC, v[0]);
  EXPECT_EQ(5, l2);
  SQLCHAR a[16];
  ASSERT_EQ(SQL_SUCCESS, SQLDataSources(env_, SQL_FETCH_FIRST, a, 16, &l1, nullptr, 0, nullptr));
  EXPECT_STREQ("K\xc3\xa4se", (char *)a);
  EXPECT_EQ(5, l1);
  // Bytes that are not UTF-8 (a Latin-1 description): one U+FFFD each
  // ill-formed part, nothing after them lost, the length what was given.
  WriteFile(user_ini(), Sources("K\xe4se = caf\xe9 au lait"));
  ASSERT_EQ(SQL_SUCCESS, SQLDataSourcesW(env_, SQL_FETCH_FIRST, n, 8, &l1, v, 8, &l2));
  EXPECT_EQ((std::vector<SQLWCHAR>{'K', 0xFFFD, 's', 'e', 0}), std::vector<SQLWCHAR>(n, n + 5));
  EXPECT_EQ(4, l1);
  EXPECT_EQ((std::vector<SQLWCHAR>{'c', 'a', 'f', 0xFFFD, ' ', 'a', 'u', 0}),
            std::vector<SQLWCHAR>(v, v + 8));
  EXPECT_EQ(12, l2);
}

// Threads on their own environments share the one list: each call sees
// a whole pair of the list (or the end), never one half built by a
// rebuild running in another thread.
TEST_F(DsnListTest, ThreadsShareTheListAndSeeWholePairs) {
  std::map<std::string, std::string> want;
  std::string lines;
  for (int i = 0; i < 40; i++) {
    std::string n = "src" + std::to_string(i);
    want[n] = "description of " + n;
    lines += n + " = " + want[n] + "\n";
  }
  WriteFile(user_ini(), Sources(lines));
  std::vector<SQLHENV> envs;
  for (int t = 0; t < 4; t++) envs.push_back(app_.Env());
  std::vector<int> bad(envs.size(), 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < envs.size(); t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; i++) {
        Pair p;
        char mode = (i + t) % 2 ? 'W' : 'A';
        SQLUSMALLINT dir = i % 25 == 0 ? SQL_FETCH_FIRST : SQL_FETCH_NEXT;
        SQLRETURN rc = Call(kDsn, mode, envs[t], dir, &p);
        if (rc == SQL_NO_DATA) continue;
        if (rc != SQL_SUCCESS || want.count(p.first) == 0 || want.at(p.first) != p.second) bad[t]++;
      }
    });
  }
  for (std::thread &th : threads) th.join();
  for (int b : bad) EXPECT_EQ(0, b);
}

}  // namespace
