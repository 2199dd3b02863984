// api_secrets.cpp - passwords never reach a trace or a saved file: random
// passwords under random spellings of their key, through SQLConnect,
// SQLDriverConnect with SAVEFILE and then FILEDSN of the saved file, and
// SQLBrowseConnect, from narrow and wide callers of narrow and Unicode
// drivers, with tracing on.  Every connect must succeed, and no piece of
// any password may appear in the trace file or in any file data source
// (name or contents).
//
// A password is made of "words" (Q and seven letters or digits, unique in
// the run) with random separators from the characters that connect
// strings, initialisation files and the trace treat specially.  Whatever
// the driver manager shows or saves of a connect string can only cut a
// password at such a separator, so a leak always shows a whole word; the
// files are scanned for words once, at the end.  The seed is fixed.
#include <dirent.h>
#include <string.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::DiagStates;
using vuri_test::ReadFile;
using vuri_test::WideZ;

const int kRounds = 1000;

// The separators: what divides connect strings, protects values, ends or
// comments initialisation-file lines, every white space, and non-ASCII.
const char *const kSeparators[] = {";",  "{",  "}",  "]",  "[",  "=",  "\"", "'",
                                   " ",  "\t", "\n", "\v", "\f", "\r", "#",  ",",
                                   "\xc3\xa9", "\xe4\xb8\xad", "}}", "{}"};

// Spellings of a password key that the driver manager or a driver takes
// for one.
const char *const kKeys[] = {"PWD",   "pwd",  "Pwd",   "\"PWD\"",  "'PWD'",     "PWD'",    " PWD",
                             "PWD\t", "PWD\f", "\vPWD", "Password", "PASSWORD", "'password'"};

class SecretsTest : public vuri_test::DriverFixture {
 protected:
  std::mt19937 rng_{20240613u};

  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  std::string Word() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string w = "Q";
    for (int i = 0; i < 7; i++) w += kChars[Pick(sizeof kChars - 1)];
    return w;
  }

  // A password of one to four words and up to three separators around
  // and between them; its words are added to words_.
  std::string Password(int round) {
    std::string pw;
    size_t words = 1 + Pick(4);
    for (size_t i = 0; i < words; i++) {
      for (size_t k = Pick(4); k > 0; k--) pw += kSeparators[Pick(sizeof kSeparators / sizeof *kSeparators)];
      std::string w;
      do {
        w = Word();
      } while (words_.count(w) != 0);
      words_[w] = round;
      pw += w;
    }
    if (Pick(2) == 0) pw += kSeparators[Pick(sizeof kSeparators / sizeof *kSeparators)];
    return pw;
  }

  // The value as an application writes it into a connect string: as it
  // is when nothing in it divides the string, in braces when it holds no
  // '}', else in braces with every '}' doubled (the standard's escape).
  // A value whose only trouble is an unclosed '{' goes as it is when it is
  // the string's last item.
  std::string Encode(const std::string &pw, bool last) {
    bool semi = pw.find(';') != std::string::npos;
    bool open = pw.find('{') != std::string::npos;
    bool close = pw.find('}') != std::string::npos;
    if (!semi && (!open || last)) return pw;
    if (!close) return "{" + pw + "}";
    std::string out = "{";
    for (char c : pw) out += c == '}' ? std::string("}}") : std::string(1, c);
    return out + "}";
  }

  // How the test drivers read a key: white space dropped, upper case.
  static bool DriverTakesForPwd(const std::string &key) {
    std::string k;
    for (char c : key)
      if (!isspace((unsigned char)c)) k += (char)toupper((unsigned char)c);
    return k == "PWD";
  }

  SQLRETURN DriverConnect(SQLHDBC dbc, bool wide, const std::string &in) {
    if (wide) {
      std::vector<SQLWCHAR> w = WideZ(in);
      SQLWCHAR out[2048];
      SQLSMALLINT len = 0;
      return SQLDriverConnectW(dbc, nullptr, w.data(), SQL_NTS, out, 2048, &len, SQL_DRIVER_NOPROMPT);
    }
    SQLCHAR out[4096];
    SQLSMALLINT len = 0;
    return SQLDriverConnect(dbc, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, out, sizeof out, &len,
                            SQL_DRIVER_NOPROMPT);
  }

  SQLRETURN Browse(SQLHDBC dbc, bool wide, const std::string &in) {
    if (wide) {
      std::vector<SQLWCHAR> w = WideZ(in);
      SQLWCHAR out[2048];
      SQLSMALLINT len = 0;
      return SQLBrowseConnectW(dbc, w.data(), SQL_NTS, out, 2048, &len);
    }
    SQLCHAR out[4096];
    SQLSMALLINT len = 0;
    return SQLBrowseConnect(dbc, (SQLCHAR *)in.c_str(), SQL_NTS, out, sizeof out, &len);
  }

  SQLRETURN ConnectWith(SQLHDBC dbc, bool wide, const std::string &dsn, const std::string &pw) {
    if (wide) {
      std::vector<SQLWCHAR> d = WideZ(dsn), u = WideZ("u"), p = WideZ(pw);
      return SQLConnectW(dbc, d.data(), SQL_NTS, u.data(), SQL_NTS, p.data(), SQL_NTS);
    }
    return SQLConnect(dbc, (SQLCHAR *)dsn.c_str(), SQL_NTS, (SQLCHAR *)"u", SQL_NTS,
                      (SQLCHAR *)pw.c_str(), SQL_NTS);
  }

  // The words of any password found in the text, with where they were.
  void Scan(const std::string &where, const std::string &text, std::vector<std::string> *leaks) {
    for (size_t i = text.find('Q'); i != std::string::npos; i = text.find('Q', i + 1)) {
      auto it = words_.find(text.substr(i, 8));
      if (it != words_.end())
        leaks->push_back(where + ": " + it->first + " of round " + std::to_string(it->second));
    }
  }

  std::map<std::string, int> words_;
};

TEST_F(SecretsTest, RandomPasswordsReachNoTraceAndNoSavedFile) {
  AddDataSource("sec_n", "narrow3");
  AddDataSource("sec_w", "unicode3");
  Driver("narrow3").Reset();
  Driver("unicode3").Reset();
  const std::string trace = root() + "/secrets.trace";
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC dbc = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, SQL_ATTR_TRACEFILE, (SQLPOINTER)trace.c_str(), SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_ON, 0));

  int failures = 0;
  for (int round = 0; round < kRounds && failures < 5; round++) {
    const bool wide = Pick(2) == 0;
    const std::string dsn = Pick(2) == 0 ? "sec_n" : "sec_w";
    const std::string pw = Password(round);
    const std::string key = kKeys[Pick(sizeof kKeys / sizeof *kKeys)];
    auto fail = [&](const char *what, SQLRETURN rc) {
      ADD_FAILURE() << "round " << round << " " << what << " (" << (wide ? "wide" : "narrow") << ", "
                    << dsn << ") returned " << rc << " "
                    << ::testing::PrintToString(DiagStates(SQL_HANDLE_DBC, dbc));
      failures++;
    };
    SQLRETURN rc;
    switch (round % 3) {
      case 0:
        if (!SQL_SUCCEEDED(rc = ConnectWith(dbc, wide, dsn, pw))) fail("SQLConnect", rc);
        break;
      case 1: {
        // The password anywhere after the data source; SAVEFILE before it,
        // so that an unclosed '{' at the end cannot take it in.
        const std::string file = "s" + std::to_string(round);
        std::vector<std::string> items = {"UID=u", "Database=db" + std::to_string(round)};
        size_t at = Pick(items.size() + 1);
        items.insert(items.begin() + (long)at, key + "=" + Encode(pw, at == items.size()));
        std::string in = "DSN=" + dsn + ";SAVEFILE=" + file;
        for (const std::string &item : items) in += ";" + item;
        if (!SQL_SUCCEEDED(rc = DriverConnect(dbc, wide, in))) {
          fail("SQLDriverConnect with SAVEFILE", rc);
          break;
        }
        SQLDisconnect(dbc);
        // The file merged into a string that gives the password last: it
        // must come through the merge whatever it holds.
        if (!SQL_SUCCEEDED(rc = DriverConnect(dbc, Pick(2) == 0,
                                              "FILEDSN=" + file + ";" + key + "=" + Encode(pw, true))))
          fail("SQLDriverConnect with FILEDSN", rc);
        break;
      }
      default:
        if ((rc = Browse(dbc, wide, "DSN=" + dsn)) != SQL_NEED_DATA) {
          fail("SQLBrowseConnect", rc);
          break;
        }
        rc = Browse(dbc, wide, "UID=u;" + key + "=" + Encode(pw, true));
        if (rc == SQL_NEED_DATA && !DriverTakesForPwd(key)) rc = Browse(dbc, wide, "PWD=x");
        if (!SQL_SUCCEEDED(rc)) fail("SQLBrowseConnect", rc);
        break;
    }
    SQLDisconnect(dbc);
  }
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc, SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_OFF, 0));

  std::vector<std::string> leaks;
  std::string traced = ReadFile(trace);
  EXPECT_NE(std::string::npos, traced.find("SQLBrowseConnect")) << "nothing was traced";
  Scan("trace", traced, &leaks);
  int saved = 0;
  if (DIR *d = opendir(dsndir().c_str())) {
    while (struct dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      saved++;
      Scan("file name " + name, name, &leaks);
      Scan(name, ReadFile(dsndir() + "/" + name), &leaks);
    }
    closedir(d);
  }
  EXPECT_EQ((kRounds + 1) / 3, saved);
  EXPECT_TRUE(leaks.empty()) << leaks.size() << " leaks, the first: " << leaks.front();
}

}  // namespace
