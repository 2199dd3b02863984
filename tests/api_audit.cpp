// api_audit.cpp - a whole traced session on the real SQLite driver.
//
// The user's odbc.ini switches tracing on in [ODBC] and names a data source
// on the SQLite driver.  The session connects through SQLDriverConnect with
// a password, makes a table, inserts through bound parameters, selects and
// reads the columns narrow and wide, runs catalog calls and SQLGetInfo,
// reads the diagnostics of a syntax error and frees everything.  The trace
// must then hold, for every call made and in the order made, its ENTER
// record followed by its EXIT record with the return code the call gave,
// then the footer; and the password must appear nowhere in it.
#include <locale.h>
#include <string.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/fixture.h"
#include "support/stmt_helpers.h"
#include "support/velktest_run.h"

namespace {

using vuri_test::ReadFile;
using vuri_test::Utf8;
using vuri_test::WideZ;
using vuri_test::WriteFile;

const char kPassword[] = "Zq7-audit-secret";

// One call: its name as the trace prints it, and its result (-999 for an
// ENTER record, which has none).
struct Call {
  std::string name;
  int rc;
};

class TracedSessionTest : public vuri_test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    if (access(VURI_SQLITE_DRIVER, R_OK) != 0)
      GTEST_SKIP() << "no SQLite driver (run scripts/fetch-drivers <build>/third_party)";
    old_locale_ = setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8"));
    WriteFile(user_inst(), "[ODBC Drivers]\nSQLite3 = Installed\n\n[SQLite3]\nDriver = " VURI_SQLITE_DRIVER "\n");
    WriteFile(user_ini(), "[ODBC]\nTrace = on\nTraceFile = " + trace() +
                              "\n\n[ODBC Data Sources]\nLITE = SQLite3\n\n[LITE]\nDriver = SQLite3\nDatabase = " +
                              root() + "/audit.db\n");
  }
  void TearDown() override {
    if (!old_locale_.empty()) setlocale(LC_ALL, old_locale_.c_str());
    ConfigFixture::TearDown();
  }
  std::string trace() const { return root() + "/audit.trace"; }

  // Notes a call made: its name as the trace prints it, and its result.
  SQLRETURN Made(const char *name, SQLRETURN rc) {
    calls_.push_back({name, rc});
    return rc;
  }

  std::vector<Call> calls_;
  std::string old_locale_;
};

#define CALL(fn, ...) Made(#fn, fn(__VA_ARGS__))

// The ENTER and EXIT lines of a trace, in order.
std::vector<Call> Records(const std::string &text) {
  static const std::regex kEnter("^.{15} [0-9A-F]+ ENTER (SQL\\w+)$");
  static const std::regex kExit("^.{15} [0-9A-F]+ EXIT  (SQL\\w+) with return code (-?[0-9]+) .*$");
  std::vector<Call> out;
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, kEnter))
      out.push_back({m[1], -999});
    else if (std::regex_match(line, m, kExit))
      out.push_back({m[1], std::stoi(m[2])});
  }
  return out;
}

TEST_F(TracedSessionTest, EveryCallHasItsPairAndThePasswordStaysOut) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT st = SQL_NULL_HSTMT;
  ASSERT_EQ(SQL_SUCCESS, CALL(SQLAllocHandle, SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
  ASSERT_EQ(SQL_SUCCESS, CALL(SQLSetEnvAttr, env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
  ASSERT_EQ(SQL_SUCCESS, CALL(SQLAllocHandle, SQL_HANDLE_DBC, env, &dbc));

  std::string in = std::string("DSN=LITE;UID=auditor;PWD=") + kPassword + ";";
  SQLCHAR out[1024] = "";
  SQLSMALLINT out_len = 0;
  SQLRETURN rc = CALL(SQLDriverConnect, dbc, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, out, sizeof out,
                      &out_len, SQL_DRIVER_NOPROMPT);
  ASSERT_TRUE(SQL_SUCCEEDED(rc)) << rc;
  ASSERT_EQ(SQL_SUCCESS, CALL(SQLAllocHandle, SQL_HANDLE_STMT, dbc, &st));

  ASSERT_EQ(SQL_SUCCESS, CALL(SQLExecDirect, st, (SQLCHAR *)"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)",
                              SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, CALL(SQLPrepare, st, (SQLCHAR *)"INSERT INTO t (id, name) VALUES (?, ?)", SQL_NTS));
  SQLINTEGER id = 0;
  SQLWCHAR name[32] = {0};
  SQLLEN id_ind = 0, name_ind = SQL_NTS;
  ASSERT_EQ(SQL_SUCCESS, CALL(SQLBindParameter, st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0,
                              &id_ind));
  ASSERT_EQ(SQL_SUCCESS, CALL(SQLBindParameter, st, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 30, 0, name,
                              (SQLLEN)sizeof name, &name_ind));
  for (const char *text : {"one", "caf\xC3\xA9"}) {
    id++;
    std::vector<SQLWCHAR> w = WideZ(text);
    memcpy(name, w.data(), w.size() * sizeof(SQLWCHAR));
    ASSERT_EQ(SQL_SUCCESS, CALL(SQLExecute, st));
  }
  SQLLEN count = -5;
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLRowCount, st, &count));
  EXPECT_EQ(1, count);
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLFreeStmt, st, SQL_RESET_PARAMS));

  std::vector<SQLWCHAR> select = WideZ("SELECT id, name FROM t ORDER BY id");
  ASSERT_EQ(SQL_SUCCESS, CALL(SQLExecDirectW, st, select.data(), SQL_NTS));
  SQLSMALLINT ncols = 0;
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLNumResultCols, st, &ncols));
  EXPECT_EQ(2, ncols);
  std::vector<std::string> narrow, wide;
  while (CALL(SQLFetch, st) == SQL_SUCCESS) {
    char a[16];
    SQLWCHAR w[16];
    SQLLEN ind = 0;
    EXPECT_EQ(SQL_SUCCESS, CALL(SQLGetData, st, 2, SQL_C_CHAR, a, sizeof a, &ind));
    narrow.push_back(a);
    EXPECT_EQ(SQL_SUCCESS, CALL(SQLGetData, st, 1, SQL_C_WCHAR, w, sizeof w, &ind));
    wide.push_back(Utf8(w));
  }
  EXPECT_EQ((std::vector<std::string>{"one", "caf\xC3\xA9"}), narrow);
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), wide);
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLCloseCursor, st));

  // Catalog calls, each read to its end.
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLTables, st, nullptr, 0, nullptr, 0, (SQLCHAR *)"t", SQL_NTS, nullptr, 0));
  while (CALL(SQLFetch, st) == SQL_SUCCESS) {
  }
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLCloseCursor, st));
  std::vector<SQLWCHAR> table = WideZ("t");
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLColumnsW, st, nullptr, 0, nullptr, 0, table.data(), SQL_NTS, nullptr, 0));
  int columns = 0;
  while (CALL(SQLFetch, st) == SQL_SUCCESS) columns++;
  EXPECT_EQ(2, columns);
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLCloseCursor, st));

  char dbms[64] = "";
  SQLSMALLINT len = 0;
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLGetInfo, dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &len));
  EXPECT_STREQ("SQLite", dbms);
  SQLWCHAR ver[32] = {0};
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLGetInfoW, dbc, SQL_ODBC_VER, ver, sizeof ver, &len));
  EXPECT_EQ("03.52.0000", Utf8(ver));

  // A syntax error, read narrow through SQLGetDiagField and SQLGetDiagRec
  // (the SQLite driver hands its record out once), and another one read
  // wide through SQLErrorW.
  EXPECT_EQ(SQL_ERROR, CALL(SQLExecDirect, st, (SQLCHAR *)"SELEC id FROM t", SQL_NTS));
  SQLINTEGER records = 0;
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLGetDiagField, SQL_HANDLE_STMT, st, 0, SQL_DIAG_NUMBER, &records, 0, nullptr));
  EXPECT_EQ(1, records);
  SQLCHAR state[6] = "";
  SQLCHAR msg[512] = "";
  SQLINTEGER native = 0;
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLGetDiagRec, SQL_HANDLE_STMT, st, 1, state, &native, msg, sizeof msg, &len));
  EXPECT_NE(nullptr, strstr((char *)msg, "syntax error")) << msg;
  std::vector<SQLWCHAR> bad = WideZ("SELEC name FROM t");
  EXPECT_EQ(SQL_ERROR, CALL(SQLExecDirectW, st, bad.data(), SQL_NTS));
  SQLWCHAR wstate[6] = {0}, wmsg[512] = {0};
  EXPECT_EQ(SQL_SUCCESS,
            CALL(SQLErrorW, SQL_NULL_HENV, SQL_NULL_HDBC, st, wstate, &native, wmsg, 512, &len));
  EXPECT_EQ(std::string((char *)state), Utf8(wstate));
  EXPECT_NE(std::string::npos, Utf8(wmsg).find("syntax error")) << Utf8(wmsg);

  EXPECT_EQ(SQL_SUCCESS, CALL(SQLFreeHandle, SQL_HANDLE_STMT, st));
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLDisconnect, dbc));
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLFreeHandle, SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(SQL_SUCCESS, CALL(SQLFreeHandle, SQL_HANDLE_ENV, env));

  std::string text = ReadFile(trace());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(std::string::npos, text.find(kPassword));
  std::vector<Call> want;
  for (const Call &c : calls_) {
    want.push_back({c.name, -999});
    want.push_back(c);
  }
  std::vector<Call> got = Records(text);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(want[i].name, got[i].name);
    EXPECT_EQ(want[i].rc, got[i].rc);
  }
  EXPECT_NE(std::string::npos, text.find("\n** Trace finished on "));
}

// A line typed on a terminal that sends "\r\n" is the same command: the
// test program removes the newline and a carriage return before it, so
// "quit" ends the run at the first prompt.
TEST_F(TracedSessionTest, TestProgramTakesACarriageReturnBeforeTheNewline) {
  for (const vuri_test::VelktestBuild &build : vuri_test::VelktestBuilds()) {
    SCOPED_TRACE(build.name);
    vuri_test::ProgramResult r = vuri_test::RunProgram(
        build.path, {"DSN=LITE"}, "quit\r\nselect 1\n",
        {"ODBCINI=" + user_ini()});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(std::string::npos, r.out.find("\nSQL>", r.out.find("SQL>") + 1)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Have a nice day.")) << r.out;
    EXPECT_EQ("", r.err);
  }
}

}  // namespace
