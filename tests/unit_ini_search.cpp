// Where the initialisation files and file data sources are found, and the
// small string helpers of the same module.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "inifile.h"
#include "misc.h"
#include "support/fixture.h"
#include "vuri_error.h"

namespace {

using vuri_test::FileExists;
using vuri_test::WriteFile;

// Checks the lookups against real files in the fixture's own directories. Each search test lays
// out files and environment variables, then calls Find, which sets the global scope wSystemDSN,
// runs the search on a fresh buffer and turns the result into a string. Because Find leaves the
// scope changed, TearDown puts the user scope back so that later tests don't inherit it. The
// string helper and error stack tests need no fixture and call the functions directly.
class SearchTest : public vuri_test::ConfigFixture {
 protected:
  void TearDown() override {
    wSystemDSN = DSN_SCOPE_USER;
    ConfigFixture::TearDown();
  }
  // A null result comes back as the text "NULL", so one string comparison covers both success and
  // failure. The buffer is filled with 'X', so a path only compares equal if the search wrote its
  // own terminator.
  std::string Find(unsigned short scope, int which, int create, int size = 1024) {
    wSystemDSN = scope;
    std::string buf(size, 'X');
    const char *got = _davovur_getinifile(&buf[0], size, which, create);
    return got ? std::string(got) : "NULL";
  }
};

// Each row is one combination of scope, file kind, create flag, variables and existing files. The
// rows also pin a difference between the kinds: a missing user odbc.ini gives NULL even when the
// system file exists, while a missing user odbcinst.ini falls back to the system file and then to
// the built-in default.
TEST_F(SearchTest, PrecedenceMatrix) {
  const std::string missing = root() + "/missing.ini";
  const std::string other = root() + "/other.ini";
  const std::string home_ini = home() + "/.odbc.ini";
  const std::string home_inst = home() + "/.odbcinst.ini";
  WriteFile(other, "");
  struct Case {
    const char *name;
    unsigned short scope;
    int which, create;
    const char *odbcini, *sysini;  // values; "" unsets, NULL keeps the fixture's
    bool home_file, sys_file;      // create $HOME/.odbc[inst].ini, SYS file
    std::string want;
  } cases[] = {
      {"ODBCINI readable", 0, 0, 0, other.c_str(), nullptr, true, false, other},
      {"ODBCINI missing: home file", 0, 0, 0, missing.c_str(), nullptr, true, false, home_ini},
      {"no user odbc.ini", 0, 0, 0, missing.c_str(), nullptr, false, true, "NULL"},
      {"ODBCINI missing, create", 0, 0, 1, missing.c_str(), nullptr, false, false, missing},
      {"no ODBCINI, create: home", 0, 0, 1, "", nullptr, false, false, home_ini},
      {"user odbcinst: system file", 0, 1, 0, missing.c_str(), nullptr, false, true, sys_inst()},
      {"user odbcinst: default", 0, 1, 0, missing.c_str(), "", false, false,
       SYSTEM_ODBCINST_INI},
      {"user odbcinst: home file", 0, 1, 0, missing.c_str(), nullptr, true, true, home_inst},
      {"system ignores ODBCINI and HOME", 1, 0, 0, other.c_str(), nullptr, true, true, sys_ini()},
      {"system default", 1, 0, 0, other.c_str(), "", true, false, SYSTEM_ODBC_INI},
      {"system missing: default", 1, 0, 0, nullptr, nullptr, false, false, SYSTEM_ODBC_INI},
      {"system missing, create", 1, 0, 1, nullptr, nullptr, false, false, sys_ini()},
  };
  for (const Case &c : cases) {
    const bool inst = c.which == ODBCINST_INI_FILE;
    // Rows must not see files left by earlier ones, whether written here or made by a search with
    // create set. The file behind "other" stays, since several rows need it readable.
    unlink(missing.c_str());
    unlink(home_ini.c_str());
    unlink(home_inst.c_str());
    unlink(sys_ini().c_str());
    unlink(sys_inst().c_str());
    const char *user_var = inst ? "ODBCINSTINI" : "ODBCINI";
    const char *sys_var = inst ? "SYSODBCINSTINI" : "SYSODBCINI";
    // NULL takes the fixture's path, "" unsets the variable and other text is used as it stands.
    // The temporary string behind c_str() lives until SetEnv returns, so this choice has to stay
    // inside the call.
    SetEnv(user_var, c.odbcini == nullptr ? (inst ? user_inst() : user_ini()).c_str()
                     : *c.odbcini ? c.odbcini : nullptr);
    SetEnv(sys_var, c.sysini == nullptr ? (inst ? sys_inst() : sys_ini()).c_str()
                    : *c.sysini ? c.sysini : nullptr);
    if (c.home_file) WriteFile(inst ? home_inst : home_ini, "");
    if (c.sys_file) WriteFile(inst ? sys_inst() : sys_ini(), "");
    EXPECT_EQ(Find(c.scope, c.which, c.create), c.want) << c.name;
  }
  // Created through the environment variable: the file exists afterwards.
  unlink(missing.c_str());
  SetEnv("ODBCINI", missing.c_str());
  EXPECT_EQ(Find(0, 0, 1), missing);
  EXPECT_TRUE(FileExists(missing));
}

TEST_F(SearchTest, BufferTooSmallOrNameTooLong) {
  WriteFile(user_ini(), "");
  EXPECT_EQ(Find(0, ODBC_INI_FILE, 0, 9), "NULL");
  EXPECT_EQ(Find(1, ODBCINST_INI_FILE, 0, 13), "NULL");
  EXPECT_EQ(Find(1, ODBCINST_INI_FILE, 0, 14), "NULL");  // the default needs 28
  // A path that does not fit is passed over, never cut into another name.
  EXPECT_EQ(Find(0, ODBC_INI_FILE, 1, (int)user_ini().size()), "NULL");
  // One byte more than the path's length is enough, for the terminator; the call above, one byte
  // shorter, fails.
  EXPECT_EQ(Find(0, ODBC_INI_FILE, 0, (int)user_ini().size() + 1), user_ini());
}

TEST_F(SearchTest, HomeFromThePasswordDatabaseWhenHomeIsUnset) {
  SetEnv("ODBCINI", nullptr);
  SetEnv("HOME", nullptr);
  std::string got = Find(0, ODBC_INI_FILE, 1);
  // This must stop the test on failure: "NULL" has 4 characters, so size() - 10 below would wrap
  // around and substr would throw.
  ASSERT_NE(got, "NULL");
  // The directory depends on the account running the test, so only the last 10 characters,
  // "/.odbc.ini", are compared.
  EXPECT_EQ(got.substr(got.size() - 10), "/.odbc.ini");
}

// A bare name goes under the data source directory, while a name with a slash keeps its own.
// ".dsn" is added unless the name already ends in it in either case, so "sales.txt" becomes
// "sales.txt.dsn".
TEST_F(SearchTest, FileDataSourcePaths) {
  struct {
    const char *name;
    std::string want;
  } cases[] = {
      {"sales", dsndir() + "/sales.dsn"},
      {"sales.DSN", dsndir() + "/sales.DSN"},
      {"sales.txt", dsndir() + "/sales.txt.dsn"},
      {"./x", "./x.dsn"},
      {"/abs/y.dsn", "/abs/y.dsn"},
  };
  char buf[1024];
  for (auto &c : cases) {
    _duzavo_getdsnfile(c.name, buf, sizeof(buf));
    EXPECT_EQ(std::string(buf), c.want) << c.name;
  }
  // Without FILEDSNPATH: odbcinst.ini's FileDSNPath, else the default.
  SetEnv("FILEDSNPATH", nullptr);
  _duzavo_getdsnfile("sales", buf, sizeof(buf));
  EXPECT_EQ(std::string(buf), std::string(DEFAULT_FILEDSN_PATH) + "/sales.dsn");
  WriteFile(user_inst(), "[ODBC]\nFileDSNPath=/srv/dsn\n");
  _duzavo_getdsnfile("sales", buf, sizeof(buf));
  EXPECT_STREQ(buf, "/srv/dsn/sales.dsn");
  // Too long: empty rather than cut.
  char small[12];
  // "/srv/dsn/sales.dsn" has 18 characters and needs 19 bytes, but the buffer has 12.
  _duzavo_getdsnfile("sales", small, sizeof(small));
  EXPECT_STREQ(small, "");
}

// Leading quotes of either kind are skipped and the text ends at the next quote, so 'a'b' gives a.
// When nothing is left the result is null. The caller owns the returned string and frees it.
TEST(StringHelpers, RemoveQuotes) {
  struct {
    const char *in, *out;
  } cases[] = {{"\"Driver\"", "Driver"}, {"'x'", "x"}, {"a\"b", "a"}, {"\"'\"", nullptr},
               {"", nullptr},             {"plain", "plain"}, {"'a'b'", "a"}};
  for (auto &c : cases) {
    char *got = _duzavo_remove_quotes(c.in);
    EXPECT_EQ(got ? std::string(got) : "NULL", c.out ? c.out : "NULL") << c.in;
    free(got);
  }
}

// The key rule: white space and quotes around a key do not count, nor
// does case; nothing left is no key.  The engine finds, replaces and
// deletes by it, whichever side holds the quotes.
TEST(StringHelpers, KeyRule) {
  struct {
    const char *a, *b;
    bool same;
  } cases[] = {{"PWD", "pwd", true},        {"\"PWD\"", "PWD", true},  {"PWD", "'PWD'", true},
               {"PWD'", "PWD", true},       {"PWD\f", "PWD", true},   {" \tPWD\v\r\n", "pwd", true},
               {"\"' PWD '\"", "PWD", true}, {"P WD", "PWD", false},  {"PWDX", "PWD", false},
               {"\"\"", "\"\"", false},       {"", "", false},         {"a'b", "a'b", true},
               {"a'b", "a", false}};
  for (auto &c : cases) {
    EXPECT_EQ(c.same, _duzavo_key_matches(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(c.same, _duzavo_key_matches(c.b, c.a)) << c.b << " / " << c.a;
  }
  // The length bounds the key: 8 covers "Password" and leaves out the '='.
  EXPECT_TRUE(_duzavo_key_is_password("Password=", 8));
  EXPECT_TRUE(_duzavo_key_is_password(" pwd ", 5));
  EXPECT_FALSE(_duzavo_key_is_password("PWD2", 4));
  EXPECT_FALSE(_duzavo_key_is_password("PASS", 4));

  cfg_t *cfg = static_cast<cfg_t *>(calloc(1, sizeof(cfg_t)));
  ASSERT_EQ(0, _duzavo_cfg_storeentry(cfg, "ODBC", nullptr, nullptr, nullptr, 1));
  ASSERT_EQ(0, _duzavo_cfg_storeentry(cfg, nullptr, "'Pwd'", "old", nullptr, 1));
  // The image is built by hand, without a file, so the test marks it valid itself before searching
  // it.
  cfg->flags = CFG_IMAGE_VALID;
  for (const char *asked : {"PWD", "\"PWD\"", "pwd\f"}) {
    ASSERT_EQ(0, _duzavo_cfg_find(cfg, "ODBC", asked)) << asked;
    EXPECT_STREQ("old", cfg->cur_value);
  }
  // A null value deletes the key. The entry is stored as 'Pwd' and deleted as "PWD", so the
  // deletion has to use the same matching as the search.
  ASSERT_EQ(0, _duzavo_cfg_write(cfg, "ODBC", "\"PWD\"", nullptr));
  EXPECT_NE(0, _duzavo_cfg_find(cfg, "ODBC", "PWD"));
  _duzavo_cfg_done(cfg);
}

TEST(StringHelpers, BoundedCopyAndAppend) {
  char buf[8];
  memset(buf, 'X', sizeof(buf));
  // The result is the full source length, 6, even though only three characters and the terminator
  // fit.
  EXPECT_EQ(_duzavo_strlcpy(buf, "abcdef", 4), 6u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'X');
  // Size 0 writes nothing, so "abc" is still there for the append below.
  EXPECT_EQ(_duzavo_strlcpy(buf, "abc", 0), 3u);
  EXPECT_EQ(_duzavo_strlcat(buf, "de", 6), 5u);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(_duzavo_strlcat(buf, "fg", 6), 7u);  // cut: result >= size
  EXPECT_STREQ(buf, "abcde");
  char full[4] = {'a', 'b', 'c', 'd'};  // no terminator within the size
  // With no terminator in the first 4 bytes, the length counts as 4; the result is 4 + 2 = 6 and
  // nothing is written.
  EXPECT_EQ(_duzavo_strlcat(full, "xy", 4), 6u);
  EXPECT_EQ(full[3], 'd');
}

TEST(StringHelpers, CheckForStringInAList) {
  // The written final \0 and the literal's own one form the empty string that ends the list.
  const char list[] = "alpha\0beta\0gamma\0";
  EXPECT_STREQ(_duzavo_check_for_string(list, "beta", 0), "beta");
  EXPECT_EQ(_duzavo_check_for_string(list, "amm", 0), nullptr);
  // With the last argument 1 a part of an entry matches, and the whole entry is returned.
  EXPECT_STREQ(_duzavo_check_for_string(list, "amm", 1), "gamma");
  EXPECT_EQ(_duzavo_check_for_string(list, "delta", 1), nullptr);
}

}  // namespace

namespace {

// numerrors is the index of the newest code, -1 when empty. Of ten pushes the first eight stay, at
// 0 to 7, and codes 9 and 10 are dropped. The stack is global, so the test clears it before and
// after.
TEST(ErrorStack, HoldsEightCodesAndDropsTheRest) {
  _duzavo_inst_clearerrors();
  EXPECT_EQ(numerrors.load(), -1);
  for (int code = 1; code <= 10; code++) _duzavo_inst_pusherror(code);
  EXPECT_EQ(numerrors.load(), 7);
  for (int i = 0; i < 8; i++) EXPECT_EQ(ierror[i].load(), i + 1);
  EXPECT_EQ(errormsg[7], nullptr);
  _duzavo_inst_clearerrors();
  EXPECT_EQ(numerrors.load(), -1);
}

}  // namespace
