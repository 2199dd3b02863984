// Connect strings: the parser, the serialiser, the merge of a file data
// source and the saving of a completed string as a file data source.
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sql.h>

#include "connstr.h"
#include "inifile.h"
#include "support/fixture.h"

namespace {

using vuri_test::ReadFile;
using vuri_test::WriteFile;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The key entries of the image's "ODBC" section, in order.
Pairs Keys(cfg_t *cfg) {
  Pairs out;
  if (_duzavo_cfg_find(cfg, "ODBC", nullptr) != 0) return out;
  while (_duzavo_cfg_nextentry(cfg) == 0) {
    unsigned kind = cfg->flags & CFG_KIND_MASK;
    if (kind == CFG_KIND_SECTION) break;
    if (kind == CFG_KIND_KEY) out.emplace_back(cfg->cur_key, cfg->cur_value);
  }
  return out;
}

struct Image {
  cfg_t *cfg = nullptr;
  ~Image() { _duzavo_cfg_done(cfg); }
};

// ---- Parsing ----

struct ParseCase {
  const char *input;
  Pairs keys;
};

TEST(ConnStrParse, ItemsKeysAndValuesFollowTheSyntax) {
  const ParseCase cases[] = {
      {"DSN=a;UID=b;PWD={x;y}", {{"DSN", "a"}, {"UID", "b"}, {"PWD", "{x;y}"}}},
      {"word", {{"DSN", "word"}}},
      {"word;other;UID=u", {{"DSN", "word"}, {"UID", "u"}}},
      {";UID=u", {{"DSN", ""}, {"UID", "u"}}},
      {"DSN=a;DSN=b", {{"DSN", "a"}, {"DSN", "b"}}},
      {" DSN = a ;UID= ", {{" DSN ", " a "}, {"UID", " "}}},
      {"A=1=2", {{"A", "1=2"}}},
      {"X={unclosed;Y=2", {{"X", "{unclosed;Y=2"}}},
      {"X={a}b;Y=2", {{"X", "{a}b"}, {"Y", "2"}}},
      {"X={a;b}{c;d};Y=2", {{"X", "{a;b}{c;d}"}, {"Y", "2"}}},
      {"X={{a;b}};Y=2", {{"X", "{{a;b}}"}, {"Y", "2"}}},
      {"A=1;;B=2;", {{"A", "1"}, {"B", "2"}}},
      {"{a;b}=c", {{"{a;b}", "c"}}},
      {"=v", {{"", "v"}}},
      {"", {}},
      {";", {{"DSN", ""}}},
  };
  for (const ParseCase &c : cases) {
    Image im;
    ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, c.input, SQL_NTS, 0), 0) << c.input;
    EXPECT_EQ(Keys(im.cfg), c.keys) << c.input;
    EXPECT_TRUE(im.cfg->flags & CFG_IMAGE_VALID);
  }
}

TEST(ConnStrParse, RepeatedKeyIsFoundFirstCaseInsensitively) {
  Image im;
  ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, "dsn=first;DSN=second", SQL_NTS, 0), 0);
  ASSERT_EQ(_duzavo_cfg_find(im.cfg, "ODBC", "DSN"), 0);
  EXPECT_STREQ(im.cfg->cur_value, "first");
}

TEST(ConnStrParse, NullGivesAValidImageWithoutKeys) {
  Image im;
  ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, nullptr, SQL_NTS, 0), 0);
  EXPECT_TRUE(im.cfg->flags & CFG_IMAGE_VALID);
  EXPECT_TRUE(Keys(im.cfg).empty());
  Image wide;
  ASSERT_EQ(_duzavo_cfg_init_str(&wide.cfg, nullptr, 5, 1), 0);
  EXPECT_TRUE(Keys(wide.cfg).empty());
}

TEST(ConnStrParse, NarrowLengthIsHonoured) {
  // Only the first 7 bytes are the string; what follows is not read.
  char text[] = {'D', 'S', 'N', '=', 'a', 'b', 'c', 'X', 'Y'};
  Image im;
  ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, text, 7, 0), 0);
  EXPECT_EQ(Keys(im.cfg), (Pairs{{"DSN", "abc"}}));
  Image empty;
  ASSERT_EQ(_duzavo_cfg_init_str(&empty.cfg, text, 0, 0), 0);
  EXPECT_TRUE(Keys(empty.cfg).empty());
  // A terminator inside the length ends the string.
  Image early;
  ASSERT_EQ(_duzavo_cfg_init_str(&early.cfg, "DSN=a\0UID=b", 11, 0), 0);
  EXPECT_EQ(Keys(early.cfg), (Pairs{{"DSN", "a"}}));
  Image bad;
  EXPECT_EQ(_duzavo_cfg_init_str(&bad.cfg, "DSN=a", -7, 0), -1);
  EXPECT_EQ(bad.cfg, nullptr);
}

TEST(ConnStrParse, WideTextIsParsedAsUtf8) {
  const SQLWCHAR *w = L"DSN=\u00dcn\u00ef;UID=\u4e16;PWD={a;\U0001F600}";
  Image im;
  ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, w, SQL_NTS, 1), 0);
  EXPECT_EQ(Keys(im.cfg), (Pairs{{"DSN", "\xc3\x9cn\xc3\xaf"},
                                 {"UID", "\xe4\xb8\x96"},
                                 {"PWD", "{a;\xf0\x9f\x98\x80}"}}));
  Image cut;
  ASSERT_EQ(_duzavo_cfg_init_str(&cut.cfg, w, 7, 1), 0);
  EXPECT_EQ(Keys(cut.cfg), (Pairs{{"DSN", "\xc3\x9cn\xc3\xaf"}}));
}

TEST(ConnStrParse, ReparseReplacesTheContents) {
  Image im;
  ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, "DSN=a;UID=b", SQL_NTS, 0), 0);
  ASSERT_EQ(_duzavo_cfg_write(im.cfg, "ODBC", "PWD", "x"), 0);
  ASSERT_EQ(_duzavo_cfg_parse_str(im.cfg, "DRIVER=d", SQL_NTS, 0), 0);
  EXPECT_EQ(Keys(im.cfg), (Pairs{{"DRIVER", "d"}}));
}

// ---- Serialising ----

TEST(ConnStrToString, RoundTripsAndProtectsValues) {
  const char *round_trips[] = {
      "DSN=a;UID=b;PWD={x;y}", " DSN = a ;UID= ", "A=1=2", "X={unclosed;Y=2",
      "{a;b}=c", "DSN=", "X={{a;b}};Y=2",
  };
  for (const char *s : round_trips) {
    Image im;
    ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, s, SQL_NTS, 0), 0);
    char buf[256];
    ASSERT_EQ(_duzavo_cfg_to_string(im.cfg, "odbc", buf, sizeof(buf)), 0) << s;
    Image again;
    ASSERT_EQ(_duzavo_cfg_init_str(&again.cfg, buf, SQL_NTS, 0), 0);
    EXPECT_EQ(Keys(again.cfg), Keys(im.cfg)) << s << " -> " << buf;
  }

  // Values set later get braces when they would divide the string or
  // swallow what follows (an unclosed '{' at the end swallows nothing, as
  // above); a value that cannot be protected fails.
  struct {
    const char *value;
    int rc;
    const char *text;
  } const values[] = {
      {"plain", 0, "DSN=a;V=plain;Z=1"},
      {"a;PWD=evil", 0, "DSN=a;V={a;PWD=evil};Z=1"},
      {"{open", 0, "DSN=a;V={{open};Z=1"},
      {"{a;b}", 0, "DSN=a;V={a;b};Z=1"},
      {"a};b", -1, nullptr},
  };
  for (const auto &v : values) {
    Image im;
    ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, "DSN=a", SQL_NTS, 0), 0);
    ASSERT_EQ(_duzavo_cfg_write(im.cfg, "ODBC", "V", v.value), 0);
    ASSERT_EQ(_duzavo_cfg_write(im.cfg, "ODBC", "Z", "1"), 0);
    char buf[64];
    EXPECT_EQ(_duzavo_cfg_to_string(im.cfg, "ODBC", buf, sizeof(buf)), v.rc) << v.value;
    if (v.text != nullptr) {
      EXPECT_STREQ(buf, v.text);
    }
  }
}

TEST(ConnStrToString, FailsOnShortBufferDividingKeyAndInvalidImage) {
  Image im;
  ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, "DSN=abc;UID=x", SQL_NTS, 0), 0);
  char buf[32];
  EXPECT_EQ(_duzavo_cfg_to_string(im.cfg, "ODBC", buf, 13), -1);
  EXPECT_LT(strlen(buf), 13u);
  EXPECT_EQ(_duzavo_cfg_to_string(im.cfg, "ODBC", buf, 14), 0);
  EXPECT_STREQ(buf, "DSN=abc;UID=x");
  EXPECT_EQ(_duzavo_cfg_to_string(im.cfg, "OTHER", buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "");

  ASSERT_EQ(_duzavo_cfg_write(im.cfg, "ODBC", "K;PWD", "v"), 0);
  EXPECT_EQ(_duzavo_cfg_to_string(im.cfg, "ODBC", buf, sizeof(buf)), -1);

  cfg_t blank = {};
  EXPECT_EQ(_duzavo_cfg_to_string(&blank, "ODBC", buf, sizeof(buf)), -1);
}

// ---- Merging a file data source ----

class ConnStrFileTest : public vuri_test::ConfigFixture {
 protected:
  void Dsn(const std::string &name, const std::string &text) {
    WriteFile(dsndir() + "/" + name + ".dsn", text);
  }
  // Merges the file f into the string; returns the merged text or
  // "(fail)", and leaves the image in im.
  std::string Merge(const char *str, Image *im, size_t size = 8192) {
    EXPECT_EQ(_duzavo_cfg_init_str(&im->cfg, str, SQL_NTS, 0), 0);
    std::string buf(size, '\0');
    if (_duzavo_cfg_merge_filedsn(im->cfg, "f", &buf[0], size, 0) != 0) return "(fail)";
    return buf.c_str();
  }
};

TEST_F(ConnStrFileTest, MergeChoosesWhoseValuesWin) {
  struct {
    const char *file;
    const char *str;
    const char *merged;
  } const cases[] = {
      // Another driver in the file: the file's values win, the string's
      // DRIVER stays, at the front.
      {"[ODBC]\nDRIVER=FileDrv\nUID=fu\nDATABASE=fdb\n",
       "FILEDSN=f;DRIVER=StrDrv;UID=su", "DRIVER=StrDrv;UID=fu;DATABASE=fdb"},
      // The same driver (any case): the string's values win.
      {"[ODBC]\nDRIVER=Drv\nUID=fu\nPORT=1\n", "FILEDSN=f;DRIVER=drv;UID=su",
       "DRIVER=drv;UID=su;PORT=1"},
      // No driver in the file: the string's values win.
      {"[ODBC]\nUID=fu\nPORT=1\n", "UID=su;FILEDSN=f;DRIVER=d", "DRIVER=d;UID=su;PORT=1"},
      // No driver in the string: the file's, at the front.
      {"[ODBC]\nUID=fu\nDRIVER=FileDrv\n", "FILEDSN=f;UID=su", "DRIVER=FileDrv;UID=fu"},
      // No driver anywhere.
      {"[ODBC]\nUID=fu\n", "FILEDSN=f", "DRIVER=;UID=fu"},
      {"[ODBC]\n", "FILEDSN=f", "DRIVER=;"},
      // DSN goes, from the string and from the file.
      {"[ODBC]\nDSN=filedsn\nUID=fu\n", "DSN=x;FILEDSN=f;DSN=y", "DRIVER=;UID=fu"},
      // A file value holding ';' stays one value.
      {"[ODBC]\nDRIVER=d\nOPT=a;PWD=evil\n", "FILEDSN=f", "DRIVER=d;OPT={a;PWD=evil}"},
      // A value that only the end of a string can carry (its '{' is never
      // closed, and it holds a '}') stays at the end, where the input had
      // it, whatever keys the file adds.
      {"[ODBC]\nDRIVER=d\nPORT=1\n", "FILEDSN=f;UID=u;PWD=a}b{c", "DRIVER=d;UID=u;PORT=1;PWD=a}b{c"},
      {"[ODBC]\nUID=fu\n", "FILEDSN=f;PWD=a}b{c", "DRIVER=;UID=fu;PWD=a}b{c"},
  };
  for (const auto &c : cases) {
    Dsn("f", c.file);
    Image im;
    EXPECT_EQ(Merge(c.str, &im), c.merged) << c.file << " + " << c.str;
  }
}

TEST_F(ConnStrFileTest, MergedImageHoldsDriverWithoutDsnAndFiledsn) {
  Dsn("f", "[ODBC]\nDRIVER=FileDrv\nUID=fu\nOPT=a;PWD=evil\n");
  Image im;
  ASSERT_EQ(Merge("DSN=x;FILEDSN=f;UID=su", &im), "DRIVER=FileDrv;UID=fu;OPT={a;PWD=evil}");
  EXPECT_EQ(Keys(im.cfg), (Pairs{{"UID", "fu"}, {"OPT", "a;PWD=evil"}, {"DRIVER", "FileDrv"}}));
  // Parsing the merged string again divides nothing.
  Image again;
  ASSERT_EQ(_duzavo_cfg_init_str(&again.cfg, "DRIVER=FileDrv;UID=fu;OPT={a;PWD=evil}",
                                 SQL_NTS, 0), 0);
  EXPECT_NE(_duzavo_cfg_find(again.cfg, "ODBC", "PWD"), 0);
}

TEST_F(ConnStrFileTest, MergeFailures) {
  Image missing;
  EXPECT_EQ(Merge("FILEDSN=f", &missing), "(fail)");

  Dsn("f", "[ODBC]\nDRIVER=d\nUID=" + std::string(100, 'u') + "\n");
  Image small;
  EXPECT_EQ(Merge("FILEDSN=f", &small, 64), "(fail)");

  // A value that fills the file data source read buffer.
  Dsn("f", "[ODBC]\nDRIVER=d\nUID=" + std::string(1023, 'u') + "\n");
  Image longvalue;
  EXPECT_EQ(Merge("FILEDSN=f", &longvalue), "(fail)");

  // A file value that cannot be written back as one value.
  Dsn("f", "[ODBC]\nDRIVER=d\nOPT=a};PWD=x\n");
  Image unprotectable;
  EXPECT_EQ(Merge("FILEDSN=f", &unprotectable), "(fail)");
  // Two values that would both have to come last.
  Dsn("f", "[ODBC]\nDRIVER=d\nOPT=x}y{z\n");
  Image two_last;
  EXPECT_EQ(Merge("FILEDSN=f;PWD=a}b{c", &two_last), "(fail)");
}

TEST_F(ConnStrFileTest, WideMergeWritesWideText) {
  Dsn("f", "[ODBC]\nDRIVER=d\nUID=\xc3\xbc\n");
  Image im;
  ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, L"FILEDSN=f", SQL_NTS, 1), 0);
  SQLWCHAR buf[2048];
  ASSERT_EQ(_duzavo_cfg_merge_filedsn(im.cfg, "f", (char *)buf, sizeof(buf), 1), 0);
  EXPECT_EQ(std::wstring(buf), L"DRIVER=d;UID=\u00fc");
  // 14 characters and the terminator need 60 bytes.
  Image tight;
  ASSERT_EQ(_duzavo_cfg_init_str(&tight.cfg, L"FILEDSN=f", SQL_NTS, 1), 0);
  EXPECT_EQ(_duzavo_cfg_merge_filedsn(tight.cfg, "f", (char *)buf, 59, 1), -1);
}

// A file data source need not be UTF-8.  A wide caller's merged string
// holds every key all the same, with U+FFFD for each ill-formed part, as
// SQLReadFileDSNW reads the file; it is not cut at the first such byte.
TEST_F(ConnStrFileTest, WideMergeOfAFileThatIsNotUtf8KeepsEveryKey) {
  Dsn("f", "[ODBC]\nDRIVER = S\xFF\xFEX\nDatabase = /tmp/caf\xE9.db\nUID=me\n");
  Image im;
  ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, L"FILEDSN=f;PWD=secret", SQL_NTS, 1), 0);
  SQLWCHAR buf[2048];
  ASSERT_EQ(_duzavo_cfg_merge_filedsn(im.cfg, "f", (char *)buf, sizeof(buf), 1), 0);
  EXPECT_EQ(std::wstring(buf), L"DRIVER=S\xFFFD\xFFFDX;PWD=secret;Database=/tmp/caf\xFFFD.db;UID=me");
}

// ---- Saving ----

TEST_F(ConnStrFileTest, SaveNeverWritesPasswordsOrSteeringKeys) {
  Dsn("s", "[ODBC]\nDSN=old\nPWD=oldsecret\nKEEP=1\n\"PWD\"=oldq1\n'pwd'=oldq2\n"
           "Password=oldq3\nUID=olduser\n");
  ASSERT_EQ(_duzavo_cfg_savefile("s",
                                 "DSN=x;DRIVER=d;UID=u;PWD=p1;pwd=p2; PWD =p3;\"Pwd\"=p4;"
                                 "PWD\f=p5;PWD\v=p6;'PWD'=p7;PWD'=p8;Password=p9;"
                                 "SAVEFILE=s;FILEDSN=f;OPT={a;b}",
                                 0, "other"),
            0);
  std::string text = ReadFile(dsndir() + "/s.dsn");
  for (const char *secret : {"oldsecret", "oldq1", "oldq2", "oldq3", "p1", "p2", "p3", "p4", "p5",
                             "p6", "p7", "p8", "p9", "old\n", "SAVEFILE", "FILEDSN"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
  char keys[256];
  ASSERT_TRUE(SQLReadFileDSN("s", "ODBC", nullptr, keys, sizeof(keys), nullptr));
  EXPECT_STREQ(keys, "KEEP;UID;DRIVER;OPT;");
  char value[64];
  ASSERT_TRUE(SQLReadFileDSN("s", "ODBC", "UID", value, sizeof(value), nullptr));
  EXPECT_STREQ(value, "u");
  ASSERT_TRUE(SQLReadFileDSN("s", "ODBC", "OPT", value, sizeof(value), nullptr));
  EXPECT_STREQ(value, "{a;b}");
}

// What any reading of the completed string takes for part of a password
// is not saved either: an item this module reads inside a password value
// that the standard's "}}" escape (or a plain split at ';') makes longer,
// or a value that holds a password by a plain split.
TEST_F(ConnStrFileTest, SaveLeavesOutItemsInsideAnyReadingOfAPassword) {
  struct {
    const char *completed;
    const char *keys;
  } const cases[] = {
      {"UID=u;PWD={a}};X=b};OPT=1", "UID;OPT;"},
      {"UID=u;X={a;PWD=b};OPT=1", "UID;OPT;"},
      {"PWD=;UID=u", "UID;"},
      {"UID=u;PWD=a}b{c", "UID;"},
  };
  int n = 0;
  for (const auto &c : cases) {
    std::string name = "p" + std::to_string(n++);
    ASSERT_EQ(_duzavo_cfg_savefile(name.c_str(), c.completed, 0, nullptr), 0) << c.completed;
    char keys[256];
    ASSERT_TRUE(SQLReadFileDSN(name.c_str(), "ODBC", nullptr, keys, sizeof(keys), nullptr));
    EXPECT_STREQ(c.keys, keys) << c.completed;
  }
}

TEST_F(ConnStrFileTest, SaveWideThenMergeGivesTheStringBack) {
  ASSERT_EQ(_duzavo_cfg_savefile("w", L"DRIVER=d;UID=\u00fc;PWD=secret", 1, nullptr), 0);
  EXPECT_EQ(ReadFile(dsndir() + "/w.dsn").find("secret"), std::string::npos);
  Image im;
  ASSERT_EQ(_duzavo_cfg_init_str(&im.cfg, "FILEDSN=w", SQL_NTS, 0), 0);
  char buf[256];
  ASSERT_EQ(_duzavo_cfg_merge_filedsn(im.cfg, "w", buf, sizeof(buf), 0), 0);
  EXPECT_STREQ(buf, "DRIVER=d;UID=\xc3\xbc");
}

TEST_F(ConnStrFileTest, SaveFailsWhenTheFileCannotBeWritten) {
  EXPECT_EQ(_duzavo_cfg_savefile((root() + "/no/such/folder/x.dsn").c_str(),
                                 "DRIVER=d;UID=u", 0, nullptr),
            -1);
  EXPECT_EQ(_duzavo_cfg_savefile("", "DRIVER=d", 0, nullptr), -1);
  EXPECT_EQ(_duzavo_cfg_savefile(nullptr, "DRIVER=d", 0, nullptr), -1);
}

// ---- A driver's own login dialog ----

TEST_F(ConnStrFileTest, DriversWithoutLoginDialogAreFoundOut) {
  const std::string lib = VURI_TEST_DRIVER_DIR "/libvtd_narrow3.so";
  WriteFile(user_inst(), "[vtd]\nDriver = " + lib + "\nSetup = " + root() + "/none.so\n"
                         "[Default]\nDriver = " + lib + "\n");
  WriteFile(user_ini(), "[ODBC Data Sources]\nd = vtd\n");
  EXPECT_EQ(0, _duzavo_CheckDriverLoginDlg("vtd", nullptr));
  EXPECT_EQ(0, _duzavo_CheckDriverLoginDlg(nullptr, "d"));
  EXPECT_EQ(0, _duzavo_CheckDriverLoginDlg(nullptr, nullptr));
  EXPECT_EQ(0, _duzavo_CheckDriverLoginDlg(lib.c_str(), nullptr));
}

}  // namespace
