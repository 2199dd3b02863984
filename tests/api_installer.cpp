// The installer API as applications and drivers call it: the one-call
// configuration mode, user and system scope, defaults, lists, the error
// stack, file data sources and data source names.
#include <dlfcn.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "odbcinst.h"
#include "support/fixture.h"
#include "support/instlib_check.h"
#include "support/stmt_helpers.h"

// The installer's error stack, read the way drivers read it.
extern "C" short numerrors;
extern "C" int ierror[8];

namespace {

using vuri_test::FileExists;
using vuri_test::ReadFile;
using vuri_test::WriteFile;

std::vector<int> Errors() {
  std::vector<int> codes;
  for (int i = 0; i <= numerrors && i < 8; i++) codes.push_back(ierror[i]);
  return codes;
}

UWORD Mode() {
  UWORD mode = 99;
  EXPECT_TRUE(SQLGetConfigMode(&mode));
  return mode;
}

class InstallerTest : public vuri_test::ConfigFixture {
 protected:
  void TearDown() override {
    SQLSetConfigMode(ODBC_BOTH_DSN);
    ConfigFixture::TearDown();
  }
  // One profile read in the given mode, with the buffer's old contents
  // "old"; the codes it pushed are kept in errors.
  std::string Read(UWORD mode, const char *section, const char *key, const char *def,
                   int *result, const char *file = "odbc.ini", int size = 64) {
    EXPECT_TRUE(SQLSetConfigMode(mode));
    std::vector<char> buf(size + 1, '\0');
    strcpy(buf.data(), "old");
    *result = SQLGetPrivateProfileString(section, key, def, buf.data(), size, file);
    errors = Errors();
    EXPECT_EQ(Mode(), ODBC_BOTH_DSN) << "the mode lasts one call";
    return std::string(buf.data());
  }
  std::vector<int> errors;
};

// ---- Reading ----

TEST_F(InstallerTest, ScopesAndDefaultsOfProfileReads) {
  struct {
    const char *name;
    bool user_file, user_key, sys_key;
    UWORD mode;
    const char *file;
    const char *def;
    int result;
    const char *value;
    std::vector<int> codes;
  } cases[] = {
      {"both: the user's value first", true, true, true, ODBC_BOTH_DSN, "odbc.ini", "", 4, "user", {}},
      {"both: system when the user lacks it", true, false, true, ODBC_BOTH_DSN, "odbc.ini", "", 3, "sys", {}},
      {"both: a default keeps the system file unread", true, false, true, ODBC_BOTH_DSN, "odbc.ini", "d", 1,
       "d", {}},
      {"both: no user file", false, false, true, ODBC_BOTH_DSN, "odbc.ini", "", 3, "sys", {}},
      {"both: nowhere", true, false, false, ODBC_BOTH_DSN, "odbc.ini", "", 0, "", {}},
      {"user only", true, false, true, ODBC_USER_DSN, "odbc.ini", "", 0, "", {}},
      {"user: no file, named", false, false, true, ODBC_USER_DSN, "odbc.ini", "", 0, "",
       {ODBC_ERROR_INVALID_PATH}},
      {"both: a path is read in both scopes", false, false, false, ODBC_BOTH_DSN,
       "/nonexistent/x.ini", "", 0, "", {ODBC_ERROR_INVALID_PATH}},
      {"user: no file leaves the buffer", false, false, true, ODBC_USER_DSN, nullptr, "", 0, "old", {}},
      {"system only", true, true, true, ODBC_SYSTEM_DSN, nullptr, "", 3, "sys", {}},
      {"one space reads as empty", true, false, false, ODBC_USER_DSN, "odbc.ini", " ", 0, "", {}},
  };
  for (auto &c : cases) {
    unlink(user_ini().c_str());
    if (c.user_file) WriteFile(user_ini(), c.user_key ? "[dsn]\nkey=user\n" : "[dsn]\n");
    WriteFile(sys_ini(), c.sys_key ? "[dsn]\nkey=sys\n" : "[dsn]\n");
    int result = -1;
    EXPECT_EQ(Read(c.mode, "dsn", "key", c.def, &result, c.file), c.value) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(errors, c.codes) << c.name;
  }
}

TEST_F(InstallerTest, MissingFilesBuffersAndExactFits) {
  int result;
  // A plain path that does not exist: the default as given, and the code.
  std::string none = root() + "/none.ini";
  EXPECT_EQ(Read(ODBC_USER_DSN, "s", "k", " ", &result, none.c_str()), " ");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(errors, std::vector<int>{ODBC_ERROR_INVALID_PATH});
  // A value of exactly size-1 bytes comes whole and is reported.
  WriteFile(user_ini(), "[s]\nk=abcd\nlong=abcdefgh\n");
  EXPECT_EQ(Read(ODBC_USER_DSN, "s", "k", "", &result, "odbc.ini", 5), "abcd");
  EXPECT_EQ(result, 4);
  EXPECT_EQ(errors, std::vector<int>{ODBC_ERROR_INVALID_BUFF_LEN});
  EXPECT_EQ(Read(ODBC_USER_DSN, "s", "long", "", &result, "odbc.ini", 5), "abcd");
  EXPECT_EQ(errors, std::vector<int>{ODBC_ERROR_INVALID_BUFF_LEN});
  // Values come raw, quotes kept.
  WriteFile(user_ini(), "[s]\nk = \"a;b\"\n");
  EXPECT_EQ(Read(ODBC_USER_DSN, "s", "k", "", &result), "\"a;b\"");
}

TEST_F(InstallerTest, ModeIsResetAfterEveryCallAndErrorsAreReported) {
  WriteFile(user_ini(), "");
  WriteFile(sys_ini(), "");
  char buf[16];
  struct {
    const char *name;
    std::function<long()> call;
    long result;
    std::vector<int> codes;
  } cases[] = {
      {"read", [&] { return (long)SQLGetPrivateProfileString("s", "k", "", buf, 16, "odbc.ini"); },
       0, {}},
      {"NULL buffer", [&] { return (long)SQLGetPrivateProfileString("s", "k", "", nullptr, 16, nullptr); },
       0, {ODBC_ERROR_INVALID_BUFF_LEN}},
      {"size 0", [&] { return (long)SQLGetPrivateProfileString("s", "k", "", buf, 0, nullptr); },
       0, {ODBC_ERROR_INVALID_BUFF_LEN}},
      {"NULL default", [&] { return (long)SQLGetPrivateProfileString("s", "k", nullptr, buf, 16, nullptr); },
       0, {ODBC_ERROR_GENERAL_ERR}},
      {"write", [&] { return (long)SQLWritePrivateProfileString("s", "k", "v", "odbc.ini"); },
       1, {}},
      {"write without section", [&] { return (long)SQLWritePrivateProfileString("", "k", "v", "odbc.ini"); },
       0, {ODBC_ERROR_INVALID_REQUEST_TYPE}},
      {"write a line end", [&] { return (long)SQLWritePrivateProfileString("s", "k", "v\n[x]", "odbc.ini"); },
       0, {ODBC_ERROR_INVALID_KEYWORD_VALUE}},
      {"write an '=' into a key", [&] { return (long)SQLWritePrivateProfileString("s", "a=b", "v", "odbc.ini"); },
       0, {ODBC_ERROR_INVALID_KEYWORD_VALUE}},
  };
  for (UWORD mode : {ODBC_USER_DSN, ODBC_SYSTEM_DSN}) {
    for (auto &c : cases) {
      ASSERT_TRUE(SQLSetConfigMode(mode));
      EXPECT_EQ(c.call(), c.result) << c.name << " mode " << mode;
      std::vector<int> codes = Errors();
      EXPECT_EQ(Mode(), ODBC_BOTH_DSN) << c.name;
      EXPECT_EQ(codes, c.codes) << c.name << " mode " << mode;
    }
  }
  // Injected text never reached a file.
  EXPECT_EQ(ReadFile(user_ini()), "[s]\nk = v\n");
  EXPECT_EQ(ReadFile(sys_ini()), "[s]\nk = v\n");
}

TEST_F(InstallerTest, ConfigModeCalls) {
  ASSERT_TRUE(SQLSetConfigMode(ODBC_SYSTEM_DSN));
  EXPECT_FALSE(SQLSetConfigMode(3));
  EXPECT_EQ(Errors(), std::vector<int>{ODBC_ERROR_INVALID_PARAM_SEQUENCE});
  EXPECT_EQ(Mode(), ODBC_SYSTEM_DSN);
  EXPECT_FALSE(SQLGetConfigMode(nullptr));
  EXPECT_EQ(Errors(), std::vector<int>{ODBC_ERROR_OUT_OF_MEM});
}

// ---- Lists ----

TEST_F(InstallerTest, ListsOfSectionsAndKeysNarrowAndWide) {
  WriteFile(user_ini(), "[A]\nk1=1\nk2=2\n[BC]\n");
  char buf[16];
  memset(buf, 'X', sizeof(buf));
  EXPECT_EQ(SQLGetPrivateProfileString(nullptr, nullptr, "", buf, 10, "odbc.ini"), 5);
  EXPECT_EQ(std::string(buf, 6), std::string("A\0BC\0\0", 6));
  EXPECT_EQ(SQLGetPrivateProfileString("a", "", "", buf, 10, "odbc.ini"), 6);
  EXPECT_EQ(std::string(buf, 7), std::string("k1\0k2\0\0", 7));
  EXPECT_TRUE(Errors().empty());
  // Cut lists still end in two zero bytes and report the cut.
  memset(buf, 'X', sizeof(buf));
  EXPECT_EQ(SQLGetPrivateProfileString("", nullptr, "", buf, 5, "odbc.ini"), 4);
  EXPECT_EQ(std::string(buf, 6), std::string("A\0B\0\0X", 6));
  EXPECT_EQ(Errors(), std::vector<int>{ODBC_ERROR_INVALID_BUFF_LEN});

  // Wide: names and terminators, the result counting characters plus one.
  SQLWCHAR w[16];
  for (SQLWCHAR &c : w) c = 'X';
  EXPECT_EQ(SQLGetPrivateProfileStringW(nullptr, nullptr, L"", w, 10, L"odbc.ini"), 4);
  EXPECT_EQ(std::wstring(w, 6), std::wstring(L"A\0BC\0\0", 6));
  for (SQLWCHAR &c : w) c = 'X';
  EXPECT_EQ(SQLGetPrivateProfileStringW(L"A", nullptr, L"", w, 4, L"odbc.ini"), 3);
  EXPECT_EQ(std::wstring(w, 5), std::wstring(L"k1\0\0X", 5));
  EXPECT_EQ(Errors(), std::vector<int>{ODBC_ERROR_INVALID_BUFF_LEN});
}

// ---- Writing ----

TEST_F(InstallerTest, WritesGoToTheScopeOfTheMode) {
  ASSERT_TRUE(SQLSetConfigMode(ODBC_USER_DSN));
  ASSERT_TRUE(SQLWritePrivateProfileString("u", "PWD", "secret", nullptr));
  ASSERT_TRUE(SQLSetConfigMode(ODBC_SYSTEM_DSN));
  ASSERT_TRUE(SQLWritePrivateProfileString("s", "k", "v", nullptr));
  ASSERT_TRUE(SQLWritePrivateProfileString("b", "k", "v", nullptr));  // BOTH: the user's
  EXPECT_EQ(ReadFile(user_ini()), "[u]\nPWD = secret\n\n[b]\nk = v\n");
  EXPECT_EQ(ReadFile(sys_ini()), "[s]\nk = v\n");
  struct stat st;
  ASSERT_EQ(stat(user_ini().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the user's file may hold passwords";
  // Deleting a key, then a section whatever value is given.
  ASSERT_TRUE(SQLWritePrivateProfileString("u", "PWD", nullptr, "odbc.ini"));
  ASSERT_TRUE(SQLWritePrivateProfileString("b", nullptr, "ignored", "odbc.ini"));
  EXPECT_EQ(ReadFile(user_ini()), "[u]\n");
}

TEST_F(InstallerTest, BothModeFallsBackToTheSystemWhenTheUserFileCannotBeWritten) {
  SetEnv("ODBCINI", (root() + "/nofolder/x.ini").c_str());
  SetEnv("HOME", (root() + "/nofolder").c_str());
  ASSERT_TRUE(SQLWritePrivateProfileString("s", "k", "v", "odbc.ini"));
  EXPECT_TRUE(Errors().empty()) << "the failed user attempt leaves no code";
  EXPECT_EQ(ReadFile(sys_ini()), "[s]\nk = v\n");
}

TEST_F(InstallerTest, WideTextIsStoredAsUtf8) {
  ASSERT_TRUE(SQLWritePrivateProfileStringW(L"dsn", L"Description", L"caf\xE9 \x20AC", L"odbc.ini"));
  EXPECT_EQ(ReadFile(user_ini()), "[dsn]\nDescription = caf\xC3\xA9 \xE2\x82\xAC\n");
  SQLWCHAR w[32];
  EXPECT_EQ(SQLGetPrivateProfileStringW(L"dsn", L"Description", L"", w, 32, L"odbc.ini"), 6);
  EXPECT_EQ(std::wstring(w), L"caf\xE9 \x20AC");
  // Cut to the wide buffer, terminated, and reported.
  SQLWCHAR small[5] = {'X', 'X', 'X', 'X', 'X'};
  EXPECT_EQ(SQLGetPrivateProfileStringW(L"dsn", L"Description", L"", small, 4, L"odbc.ini"), 6);
  EXPECT_EQ(std::wstring(small), L"caf");
  EXPECT_EQ(small[4], 'X');
  EXPECT_EQ(Errors(), std::vector<int>{ODBC_ERROR_INVALID_BUFF_LEN});
}

// A file may hold bytes that are not UTF-8 (a file written in Latin-1,
// say).  The wide reads give all of the value all the same: each
// ill-formed part becomes one U+FFFD, so the text delivered and its
// length agree, with the copy-out rules kept (whole characters, a cut
// reported, the buffer terminated).
TEST_F(InstallerTest, WideReadsOfTextThatIsNotUtf8) {
  const wchar_t R = 0xFFFD;
  const struct {
    const char *bytes;
    std::wstring want;
  } cases[] = {
      {"caf\xE9", {L'c', L'a', L'f', R}},                        // Latin-1
      {"\xFF\xFE bytes", {R, R, L' ', L'b', L'y', L't', L'e', L's'}},  // no lead bytes
      {"\xE2\x82" "A", {R, L'A'}},                                // a sequence cut short
      {"\xF0\x9F\x98" "x", {R, L'x'}},
      {"a\xC0\x80" "b", {L'a', R, R, L'b'}},                      // an overlong zero
      {"\xED\xA0\x80", {R, R, R}},                               // a surrogate
      {"\xF4\x90\x80\x80", {R, R, R, R}},                         // above U+10FFFF
      {"\x80z", {R, L'z'}},                                       // a stray continuation
      {"caf\xC3\xA9 \xE2\x82\xAC", L"caf\xE9 \x20AC"},             // UTF-8 as it is
  };
  struct Read {
    const char *name;
    std::function<int(SQLWCHAR *buf, int size, BOOL *ok)> call;  // the length reported
  };
  const std::vector<Read> reads = {
      {"SQLGetPrivateProfileStringW",
       [](SQLWCHAR *buf, int size, BOOL *ok) {
         *ok = TRUE;
         return SQLGetPrivateProfileStringW(L"dsn", L"Description", L"", buf, size, L"odbc.ini");
       }},
      {"SQLGetKeywordValueW",
       [](SQLWCHAR *buf, int size, BOOL *ok) {
         int len = -1;
         *ok = SQLGetKeywordValueW(L"dsn", L"Description", buf, size, &len);
         return len;
       }},
      {"SQLReadFileDSNW",
       [](SQLWCHAR *buf, int size, BOOL *ok) {
         WORD len = 0xFFFF;
         *ok = SQLReadFileDSNW(L"latin", L"dsn", L"Description", buf, (WORD)size, &len);
         return (int)len;
       }},
  };
  for (const auto &c : cases) {
    std::string line = std::string("[dsn]\nDescription = ") + c.bytes + "\n";
    WriteFile(user_ini(), line);
    WriteFile(dsndir() + "/latin.dsn", line);
    for (const Read &r : reads) {
      SCOPED_TRACE(std::string(r.name) + " of " + c.bytes);
      std::vector<SQLWCHAR> buf(34, 'X');
      BOOL ok = FALSE;
      int len = r.call(buf.data(), 32, &ok);
      EXPECT_TRUE(ok);
      EXPECT_EQ(std::wstring(buf.data()), c.want);
      EXPECT_EQ(len, (int)c.want.size()) << "the length counts what was delivered";
      EXPECT_EQ(buf[32], 'X');
      // Cut to a buffer one character short: whole characters, terminated.
      std::vector<SQLWCHAR> small(c.want.size() + 1, 'X');
      len = r.call(small.data(), (int)c.want.size(), &ok);
      EXPECT_EQ(std::wstring(small.data()), c.want.substr(0, c.want.size() - 1));
      EXPECT_EQ(small[c.want.size()], 'X');
      EXPECT_NE(Errors(), std::vector<int>{}) << "the cut is reported";
    }
  }
  // Names in a list likewise: the section list and a key list.
  WriteFile(user_ini(), "[caf\xE9]\n[b]\nk\xFF=1\n");
  SQLWCHAR w[16];
  EXPECT_EQ(SQLGetPrivateProfileStringW(nullptr, nullptr, L"", w, 16, L"odbc.ini"), 6);
  EXPECT_EQ(std::wstring(w, 8), std::wstring({L'c', L'a', L'f', R, 0, L'b', 0, 0}));
  EXPECT_EQ(SQLGetPrivateProfileStringW(L"b", nullptr, L"", w, 16, L"odbc.ini"), 3);
  EXPECT_EQ(std::wstring(w, 4), std::wstring({L'k', R, 0, 0}));
}

TEST_F(InstallerTest, KeywordValues) {
  ASSERT_TRUE(SQLSetKeywordValue("dsn", "Server", "db1"));
  char buf[32];
  int len = 0;
  EXPECT_TRUE(SQLGetKeywordValue("dsn", "Server", buf, sizeof(buf), &len));
  EXPECT_STREQ(buf, "db1");
  EXPECT_EQ(len, 3);
  EXPECT_FALSE(SQLGetKeywordValue("dsn", "Port", buf, sizeof(buf), nullptr));
  ASSERT_TRUE(SQLSetKeywordValueW(L"dsn", L"Port", L"5432"));
  SQLWCHAR w[32];
  EXPECT_TRUE(SQLGetKeywordValueW(L"dsn", L"Port", w, 32, &len));
  EXPECT_EQ(std::wstring(w), L"5432");
  EXPECT_EQ(len, 4);
}

// ---- What is written reads back ----

// Every write function, then the read that belongs to it.  A value or key
// is either stored so that it reads back exactly, or refused (FALSE,
// ODBC_ERROR_INVALID_KEYWORD_VALUE) with the file as it was: a value the
// reader would give back otherwise (a comment mark at its start or after
// a blank, blanks at its ends, a line end), a key that no read could ask
// for (empty, blanks or quotes around it, one that would make another
// line).
struct Writer {
  const char *name;
  std::function<BOOL(const std::string &key, const std::string &value)> write;
  std::function<bool(const std::string &key, std::string *value)> read;  // false: not found
};

std::wstring WideOf(const std::string &utf8) {
  std::vector<SQLWCHAR> w = vuri_test::WideZ(utf8);
  return std::wstring(w.begin(), w.end() - 1);
}

std::vector<Writer> Writers() {
  auto read_ini = [](const std::string &key, std::string *value) {
    // The user's file alone: in both scopes an empty value reads as none.
    char buf[256];
    SQLSetConfigMode(ODBC_USER_DSN);
    int n = SQLGetPrivateProfileString("sec", key.c_str(), "\x01", buf, sizeof buf, "odbc.ini");
    *value = std::string(buf, (size_t)(n > 0 ? n : 0));
    return *value != "\x01";
  };
  auto read_dsn = [](const std::string &key, std::string *value) {
    char keys[512] = "", buf[256] = "";
    SQLReadFileDSN("rb", "ODBC", nullptr, keys, sizeof keys, nullptr);
    std::string list = std::string(";") + keys;
    if (list.find(";" + key + ";") == std::string::npos) return false;
    SQLReadFileDSN("rb", "ODBC", key.c_str(), buf, sizeof buf, nullptr);
    *value = buf;
    return true;
  };
  return {
      {"SQLWritePrivateProfileString",
       [](const std::string &k, const std::string &v) {
         return SQLWritePrivateProfileString("sec", k.c_str(), v.c_str(), "odbc.ini");
       },
       read_ini},
      {"SQLWritePrivateProfileStringW",
       [](const std::string &k, const std::string &v) {
         return SQLWritePrivateProfileStringW(L"sec", WideOf(k).c_str(), WideOf(v).c_str(),
                                              L"odbc.ini");
       },
       read_ini},
      {"SQLSetKeywordValue",
       [](const std::string &k, const std::string &v) {
         return SQLSetKeywordValue("sec", k.c_str(), v.c_str());
       },
       read_ini},
      {"SQLWriteFileDSN",
       [](const std::string &k, const std::string &v) {
         return SQLWriteFileDSN("rb", "ODBC", k.c_str(), v.c_str());
       },
       read_dsn},
      {"SQLWriteFileDSNW",
       [](const std::string &k, const std::string &v) {
         return SQLWriteFileDSNW(L"rb", L"ODBC", WideOf(k).c_str(), WideOf(v).c_str());
       },
       read_dsn},
  };
}

TEST_F(InstallerTest, ValuesWrittenReadBackOrAreRefused) {
  // clang-format off
  const struct {
    const char *value;
    bool stored;
  } values[] = {
      {"plain", true}, {"", true}, {"a;b", true}, {"a#b", true}, {"a = b", true},
      {"{a;b}", true}, {"x\"y", true}, {"\"a ;b", true}, {"a\vb", true}, {"x\v", true},
      {"a\tb c", true}, {"caf\xC3\xA9", true}, {"'q;' x", true}, {"'q'x ;", false},
      {";secret", false}, {"#x", false}, {"a ;b", false}, {"a #b", false}, {"a\t;b", false},
      {"\"a\" ;b", false}, {" lead", false}, {"\tlead", false}, {"\flead", false},
      {"trail ", false}, {"trail\t", false}, {"trail\f", false}, {"a\nb", false},
      {"a\rb", false}, {"a\x1a" "b", false},
  };
  // clang-format on
  for (const Writer &w : Writers()) {
    for (const auto &v : values) {
      SCOPED_TRACE(std::string(w.name) + " value [" + v.value + "]");
      ASSERT_TRUE(w.write("Key", "before"));
      BOOL ok = w.write("Key", v.value);
      std::vector<int> errors = Errors();
      std::string back;
      ASSERT_TRUE(w.read("Key", &back));
      if (v.stored) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(v.value, back);
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(errors, std::vector<int>{ODBC_ERROR_INVALID_KEYWORD_VALUE});
        EXPECT_EQ("before", back);
      }
    }
  }
  // A line's comment stays with a new value, unless the value would take
  // it in (an unclosed quote protects the rest of its line).
  WriteFile(user_ini(), "[sec]\nKey = old ;note\n");
  ASSERT_TRUE(SQLWritePrivateProfileString("sec", "Key", "new", "odbc.ini"));
  EXPECT_EQ("[sec]\nKey = new\t;note\n", ReadFile(user_ini()));
  ASSERT_TRUE(SQLWritePrivateProfileString("sec", "Key", "x\"y", "odbc.ini"));
  EXPECT_EQ("[sec]\nKey = x\"y\n", ReadFile(user_ini()));
}

TEST_F(InstallerTest, KeysWrittenCanBeReadBackOrAreRefused) {
  const struct {
    const char *key;
    bool stored;
  } keys[] = {
      {"Key", true},    {"Two words", true}, {"a'b", true},  {"K;x", true},   {"", false},
      {" Key", false},  {"Key ", false},     {"Key\t", false}, {"\"Key\"", false}, {"'Key'", false},
      {"Key'", false},  {"\"\"", false},     {"K=x", false}, {"[K", false},   {";K", false},
      {"#K", false},    {"K\nL", false},
  };
  for (const Writer &w : Writers()) {
    for (const auto &k : keys) {
      SCOPED_TRACE(std::string(w.name) + " key [" + k.key + "]");
      // Twice: a key that is stored is replaced, never written again.
      const std::string file = std::string(w.name).find("FileDSN") != std::string::npos
                                   ? dsndir() + "/rb.dsn"
                                   : user_ini();
      const std::string before = ReadFile(file);
      BOOL first = w.write(k.key, "v1");
      BOOL second = w.write(k.key, "v2");
      std::vector<int> errors = Errors();
      std::string back;
      if (k.stored) {
        EXPECT_TRUE(first && second);
        ASSERT_TRUE(w.read(k.key, &back));
        EXPECT_EQ("v2", back);
      } else {
        EXPECT_FALSE(first || second);
        EXPECT_EQ(errors, std::vector<int>{ODBC_ERROR_INVALID_KEYWORD_VALUE});
        EXPECT_EQ(before, ReadFile(file));
      }
    }
  }
  // A key deleted by another spelling of it is gone: a delete finds by
  // the key rule, also with quotes or blanks around the name asked for.
  ASSERT_TRUE(SQLWriteFileDSN("rb", "ODBC", "Gone", "v"));
  ASSERT_TRUE(SQLWriteFileDSN("rb", "ODBC", "\"gone\" ", nullptr));
  char list[512];
  ASSERT_TRUE(SQLReadFileDSN("rb", "ODBC", nullptr, list, sizeof list, nullptr));
  EXPECT_EQ(std::string::npos, std::string(list).find("Gone")) << list;
}

// Section names likewise: the reader takes blanks after '[' and white
// space before ']' off a header's name, so a name with them would be
// written, read back as another and never found again (each write adding
// one more header).  Each write function, twice, then a read.
TEST_F(InstallerTest, SectionNamesWrittenCanBeFoundOrAreRefused) {
  const struct {
    const char *section;
    bool stored;
  } names[] = {
      {"sec", true},      {"Two words", true}, {"\vlead", true}, {"a[b", true},
      {" lead", false},   {"\tlead", false},   {"\flead", false}, {"trail ", false},
      {"trail\t", false}, {"trail\v", false},  {" both ", false}, {" ", false},
      {"a]b", false},     {"a\nb", false},
  };
  using Write = std::function<BOOL(const char *section, const char *value)>;
  using Read = std::function<std::string(const char *section)>;
  const std::string dsn_file = dsndir() + "/sn.dsn";
  const struct {
    const char *name;
    std::string file;
    Write write;
    Read read;
  } writers[] = {
      {"SQLWritePrivateProfileString", user_ini(),
       [](const char *s, const char *v) {
         return SQLWritePrivateProfileString(s, "Key", v, "odbc.ini");
       },
       [](const char *s) {
         char buf[64];
         SQLSetConfigMode(ODBC_USER_DSN);
         int n = SQLGetPrivateProfileString(s, "Key", "", buf, sizeof buf, "odbc.ini");
         return std::string(buf, (size_t)(n > 0 ? n : 0));
       }},
      {"SQLWritePrivateProfileStringW", user_ini(),
       [](const char *s, const char *v) {
         return SQLWritePrivateProfileStringW(WideOf(s).c_str(), L"Key", WideOf(v).c_str(),
                                              L"odbc.ini");
       },
       nullptr},
      {"SQLSetKeywordValue", user_ini(),
       [](const char *s, const char *v) { return SQLSetKeywordValue(s, "Key", v); }, nullptr},
      {"SQLWriteFileDSN", dsn_file,
       [](const char *s, const char *v) { return SQLWriteFileDSN("sn", s, "Key", v); },
       [](const char *s) {
         char buf[64] = "";
         SQLReadFileDSN("sn", s, "Key", buf, sizeof buf, nullptr);
         return std::string(buf);
       }},
      {"SQLWriteFileDSNW", dsn_file,
       [](const char *s, const char *v) {
         return SQLWriteFileDSNW(L"sn", WideOf(s).c_str(), L"Key", WideOf(v).c_str());
       },
       nullptr},
  };
  for (const auto &w : writers) {
    const Read &read = w.read ? w.read : writers[w.file == dsn_file ? 3 : 0].read;
    for (const auto &n : names) {
      SCOPED_TRACE(std::string(w.name) + " section [" + n.section + "]");
      WriteFile(w.file, "[other]\nKey = 0\n");
      BOOL first = w.write(n.section, "v1");
      BOOL second = w.write(n.section, "v2");
      std::vector<int> errors = Errors();
      std::string file = ReadFile(w.file);
      if (n.stored) {
        EXPECT_TRUE(first && second);
        EXPECT_EQ("v2", read(n.section));
        size_t headers = 0;
        for (size_t at = file.find("\n["); at != std::string::npos; at = file.find("\n[", at + 1))
          headers++;
        EXPECT_EQ(1u, headers) << "one header added: " << file;
      } else {
        EXPECT_FALSE(first || second);
        EXPECT_EQ(errors, std::vector<int>{ODBC_ERROR_INVALID_KEYWORD_VALUE});
        EXPECT_EQ("[other]\nKey = 0\n", file);
      }
    }
  }
}

// ---- File data sources ----

TEST_F(InstallerTest, FileDataSources) {
  ASSERT_TRUE(SQLWriteFileDSN("sales", "ODBC", "DRIVER", "SQLite"));
  ASSERT_TRUE(SQLWriteFileDSN("sales", "ODBC", "UID", "me"));
  EXPECT_EQ(ReadFile(dsndir() + "/sales.dsn"), "[ODBC]\nDRIVER = SQLite\nUID    = me\n");
  char buf[64];
  WORD len = 0;
  EXPECT_TRUE(SQLReadFileDSN("sales", "ODBC", nullptr, buf, sizeof(buf), &len));
  EXPECT_STREQ(buf, "DRIVER;UID;");
  EXPECT_EQ(len, 11);
  EXPECT_TRUE(SQLReadFileDSN("sales.dsn", "ODBC", "uid", buf, sizeof(buf), &len));
  EXPECT_STREQ(buf, "me");
  EXPECT_TRUE(SQLReadFileDSN("sales", "ODBC", "missing", buf, sizeof(buf), &len));
  EXPECT_STREQ(buf, "");
  EXPECT_TRUE(Errors().empty());
  // Truncation: FALSE and the code.
  EXPECT_FALSE(SQLReadFileDSN("sales", "ODBC", "DRIVER", buf, 4, &len));
  EXPECT_STREQ(buf, "SQL");
  EXPECT_EQ(Errors().back(), ODBC_ERROR_OUTPUT_STRING_TRUNCATED);
  // A name that contains odbc.ini is a file data source like any other.
  ASSERT_TRUE(SQLWriteFileDSN("odbc.ini", "ODBC", "DSN", "x"));
  EXPECT_TRUE(FileExists(dsndir() + "/odbc.ini.dsn"));
  EXPECT_FALSE(FileExists(user_ini()));

  SQLWCHAR w[8];
  EXPECT_TRUE(SQLReadFileDSNW(L"sales", L"ODBC", L"DRIVER", w, 8, &len));
  EXPECT_EQ(std::wstring(w), L"SQLite");
  EXPECT_EQ(len, 6);
  EXPECT_FALSE(SQLReadFileDSNW(L"sales", L"ODBC", L"DRIVER", w, 3, &len));
  EXPECT_EQ(Errors().back(), ODBC_ERROR_OUTPUT_STRING_TRUNCATED);
  ASSERT_TRUE(SQLWriteFileDSNW(L"sales", L"ODBC", L"UID", nullptr));
  EXPECT_EQ(ReadFile(dsndir() + "/sales.dsn"), "[ODBC]\nDRIVER = SQLite\n");
}

TEST_F(InstallerTest, FileDataSourceErrors) {
  char buf[16];
  WORD len = 7;
  struct {
    const char *name;
    std::function<BOOL()> call;
    int code;
  } cases[] = {
      {"NULL buffer", [&] { return SQLReadFileDSN("x", "ODBC", "k", nullptr, 16, &len); },
       ODBC_ERROR_INVALID_BUFF_LEN},
      {"size 0", [&] { return SQLReadFileDSN("x", "ODBC", "k", buf, 0, &len); },
       ODBC_ERROR_INVALID_BUFF_LEN},
      {"key without section", [&] { return SQLReadFileDSN("x", nullptr, "k", buf, 16, &len); },
       ODBC_ERROR_INVALID_REQUEST_TYPE},
      {"NULL name", [&] { return SQLReadFileDSN(nullptr, "ODBC", "k", buf, 16, &len); },
       ODBC_ERROR_INVALID_PATH},
      {"missing file", [&] { return SQLReadFileDSN("absent", "ODBC", "k", buf, 16, &len); },
       ODBC_ERROR_INVALID_PATH},
      {"write NULL name", [&] { return SQLWriteFileDSN(nullptr, "ODBC", "k", "v"); },
       ODBC_ERROR_INVALID_PATH},
      {"write without section", [&] { return SQLWriteFileDSN("x", nullptr, "k", "v"); },
       ODBC_ERROR_INVALID_REQUEST_TYPE},
  };
  for (auto &c : cases) {
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(Errors(), std::vector<int>{c.code}) << c.name;
  }
  len = 7;
  EXPECT_FALSE(SQLReadFileDSN("absent", "ODBC", nullptr, buf, 16, &len));
  EXPECT_EQ(len, 0) << "a missing file gives the empty string";
  EXPECT_STREQ(buf, "");
}

// ---- Data source names ----

TEST_F(InstallerTest, ValidDataSourceNames) {
  EXPECT_TRUE(SQLValidDSN(std::string(31, 'a').c_str()));
  EXPECT_FALSE(SQLValidDSN(std::string(32, 'a').c_str()));
  EXPECT_EQ(Errors(), std::vector<int>{ODBC_ERROR_GENERAL_ERR});
  EXPECT_FALSE(SQLValidDSN(""));
  EXPECT_FALSE(SQLValidDSN(nullptr));
  EXPECT_EQ(Errors(), std::vector<int>{ODBC_ERROR_GENERAL_ERR});
  for (char bad : std::string("[]{}(),;?*=!@\\")) {
    std::string name = std::string("ab") + bad + "c";
    std::wstring wname(name.begin(), name.end());
    EXPECT_FALSE(SQLValidDSN(name.c_str())) << name;
    EXPECT_TRUE(Errors().empty()) << name;
    EXPECT_FALSE(SQLValidDSNW(wname.c_str())) << name;
    EXPECT_FALSE(ValidDSN(name.c_str())) << name;
    EXPECT_FALSE(ValidDSNW(wname.c_str())) << name;
  }
  EXPECT_TRUE(ValidDSN("a name with blanks"));
  EXPECT_TRUE(SQLValidDSNW(L"caf\xE9"));
  EXPECT_FALSE(SQLValidDSNW(std::wstring(32, L'a').c_str()));
}

// ---- Process-wide state ----

TEST_F(InstallerTest, ConcurrentReadersAllSeeTheirValue) {
  WriteFile(user_ini(), "[dsn]\nDriver=mine\n");
  std::vector<std::thread> threads;
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([t, &good] {
      char buf[32];
      for (int i = 0; i < 200; i++) {
        // Both modes give the same answer; they race on the mode only.
        SQLSetConfigMode(i % 2 ? ODBC_USER_DSN : ODBC_BOTH_DSN);
        if (SQLGetPrivateProfileString("dsn", "Driver", "", buf, sizeof(buf), "odbc.ini") == 4 &&
            strcmp(buf, "mine") == 0)
          good[t]++;
      }
    });
  }
  for (auto &th : threads) th.join();
  for (int t = 0; t < 4; t++) EXPECT_EQ(good[t], 200);
}

// A driver loads the installer by the name libodbcinst.so.2 and gets the
// driver manager's private library beside libvuri.so, which shares the
// application's installer.  Loaded by another road before the driver
// manager has bound it, the library fails every call; the driver manager
// then binds that same library.
TEST_F(InstallerTest, FreshDriversGetTheApplicationsInstallerAsLibodbcinst) {
  const std::string path = VURI_BUILD_DIR "/vuri/libodbcinst.so.2";
  EXPECT_EQ(nullptr, dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NOLOAD));
  void *early = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, early) << dlerror();
  auto get_string = reinterpret_cast<int (*)(LPCSTR, LPCSTR, LPCSTR, LPSTR, int, LPCSTR)>(
      dlsym(early, "SQLGetPrivateProfileString"));
  auto get_mode = reinterpret_cast<BOOL (*)(UWORD *)>(dlsym(early, "SQLGetConfigMode"));
  ASSERT_TRUE(get_string && get_mode);
  WriteFile(user_ini(), "[s]\nk=v\n");
  char buf[8] = "old";
  UWORD mode = 99;
  EXPECT_EQ(0, get_string("s", "k", "", buf, sizeof(buf), "odbc.ini"));
  EXPECT_STREQ("old", buf);
  EXPECT_FALSE(get_mode(&mode));
  EXPECT_EQ(99, mode);

  void *lib = vuri_test::LoadADriverAndGetTheInstaller();
  EXPECT_EQ(early, lib);
  EXPECT_EQ(vuri_test::RealPath(path), vuri_test::LibraryPath(lib));
  vuri_test::ExpectTheDriversInstallerIsTheApplications(lib, user_ini());
  dlclose(early);
}

TEST(InstallerExports, BothLibrariesExportTheInstallerApi) {
  const char *names[] = {
      "SQLGetPrivateProfileString", "SQLGetPrivateProfileStringW", "GetPrivateProfileString",
      "SQLWritePrivateProfileString", "SQLWritePrivateProfileStringW",
      "WritePrivateProfileString", "SQLGetKeywordValue", "SQLGetKeywordValueW",
      "SQLSetKeywordValue", "SQLSetKeywordValueW", "SQLGetConfigMode", "SQLSetConfigMode",
      "SQLReadFileDSN", "SQLReadFileDSNW", "SQLWriteFileDSN", "SQLWriteFileDSNW",
      "SQLValidDSN", "SQLValidDSNW", "ValidDSN", "ValidDSNW", "configMode", "wSystemDSN",
      "ierror", "errormsg", "numerrors", "_duzavo_check_for_string", "wcsncasecmp"};
  for (const char *lib : {VURI_LIB_PATH, VURI_REDUDEDA_LIB_PATH}) {
    void *h = dlopen(lib, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char *name : names) EXPECT_NE(dlsym(h, name), nullptr) << lib << " " << name;
    // Internals stay hidden.
    EXPECT_EQ(dlsym(h, "_duzavo_cfg_init"), nullptr) << lib;
    dlclose(h);
  }
  // The private libodbcinst.so.2 has every installer function; the
  // process-wide variables are the driver manager's alone (a driver that
  // links them binds to the application's); wcsncasecmp is the C
  // library's.
  void *h = dlopen(VURI_BUILD_DIR "/vuri/libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  const std::vector<std::string> variables = {"configMode", "wSystemDSN", "ierror",
                                              "errormsg", "numerrors"};
  for (const char *name : names) {
    if (strcmp(name, "wcsncasecmp") == 0) continue;
    bool variable = std::find(variables.begin(), variables.end(), name) != variables.end();
    EXPECT_EQ(!variable, dlsym(h, name) != nullptr) << name;
  }
  EXPECT_EQ(dlsym(h, "_duzavo_cfg_init"), nullptr);
  dlclose(h);
}

}  // namespace
