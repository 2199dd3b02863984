// api_tracers.cpp - the argument lines of trace records as an application
// sees them: [ODBC] Trace=on, calls through the test drivers, and the
// records of single calls compared as goldens.
//
// Records are normalised for what changes from run to run: time stamps,
// thread ids and pointer values (every pointer but a null one reads
// PTR).  Passwords are checked for in the whole file: no call may leave
// one there, at entry or at exit.
#include <string.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/test_driver.h"
#include "support/trace_lines.h"

namespace {

using vuri_test::ReadFile;
using vuri_test::WriteFile;

// Six characters long, a number the goldens rely on. The wide tests have to spell the same text
// again as an L literal; if the two differed, searching the trace for this constant would no
// longer cover the wide calls.
const char kSecret[] = "s3cr3t";

// The trace with time stamps, thread ids and pointers made fixed.
std::string Normalise(const std::string &trace) {
  // A stamp matches only as a line of its own, with both its newlines, so that bracketed digits
  // inside an argument line stay as they are.
  static const std::regex kStamp("\n\\[[0-9]{6}\\.[0-9]{6}\\]\n");
  // The 15 characters in front of the thread id are kept through $1. EXIT is matched with its
  // padding blank, which is why an exit header has two blanks before the function name and an
  // entry header has one.
  static const std::regex kThread("\n(.{15}) [0-9A-F]{8,16} (ENTER|EXIT )");
  // At least one digit must be other than zero, so 0x0 is left alone and the goldens can tell a
  // null pointer from a real one: 0x7f10 becomes PTR, 0x0 stays 0x0.
  static const std::regex kPointer("0x[0-9a-f]*[1-9a-f][0-9a-f]*");
  std::string out = std::regex_replace(trace, kStamp, "\n[TIME]\n");
  out = std::regex_replace(out, kThread, "\n$1 TID $2");
  return std::regex_replace(out, kPointer, "PTR");
}

// The records (header line and argument lines) of every call of fn, in
// order: entry and exit for each call.
std::vector<std::string> Records(const std::string &trace, const std::string &fn) {
  std::vector<std::string> out;
  std::string text = Normalise(trace);
  // The normalised stamp line serves as the separator between records. Its leading newline belongs
  // to it and is cut off the record before.
  const std::string start = "\n[TIME]\n";
  // Text in front of the first stamp is skipped. Each round cuts one record, from the end of this
  // separator to the start of the next, or to the end of the file for the last one.
  for (size_t at = text.find(start); at != std::string::npos;) {
    size_t next = text.find(start, at + 1);
    std::string rec = text.substr(at + start.size(),
                                  next == std::string::npos ? std::string::npos
                                                            : next - at - start.size());
    std::string head = rec.substr(0, rec.find('\n'));
    // The entry header must end with the name, 7 being the length of " ENTER ". For SQLConnect the
    // header has 36 characters and the match is at 19, which is 36 - 10 - 7. The header of
    // SQLConnectW has 37, so 19 is not 20 and the record is left out. At exit the " with" after
    // the name does the same job.
    if (head.find(" ENTER " + fn) == head.size() - fn.size() - 7 ||
        head.find(" EXIT  " + fn + " with") != std::string::npos)
      out.push_back(rec);
    at = next;
  }
  return out;
}

// Builds the header as Normalise leaves it: the name padded to 15 columns, one blank, then TID.
// The blanks must agree with what kThread captures, or no entry golden can match.
std::string Enter(const std::string &fn) { return "Application     TID ENTER " + fn + "\n"; }
// The return code is given both as number and as name, since the trace prints both.
std::string Exit(const std::string &fn, int rc, const std::string &name) {
  return "Application     TID EXIT  " + fn + " with return code " + std::to_string(rc) +
         " (" + name + ")\n";
}
// The rest starts with a three-character column: " * " for a pointer to a typed value, three
// blanks for values, handles and SQLPOINTER. Whatever the trace adds about the value follows in
// parentheses.
std::string Arg(const std::string &label, const std::string &rest) {
  return vuri_test::ArgLine(label, rest);
}
// The line that shows the text behind a pointer. In the goldens it comes directly after the line
// of the argument it belongs to.
std::string Box(const std::string &text) { return vuri_test::BoxLine(text); }

// Gives each test a traced environment and an unconnected ODBC 3 connection. Tests connect by
// themselves, because the connect calls are part of what is compared.
class TracersTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    AddDataSource("vtd", "narrow3");
    AddDataSource("vtdw", "unicode3");
    // Written before the first ODBC call, so the trace settings are in place by the time the
    // environment is allocated.
    WriteFile(sys_ini(), "[ODBC]\nTrace=on\nTraceFile=" + Log() + "\n");
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env_));
    // ODBC requires the version to be set before a connection can be allocated from the
    // environment.
    ASSERT_EQ(SQL_SUCCESS,
              SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_));
  }
  void TearDown() override {
    // Handles go from child to parent, as ODBC demands: statement, connection, environment. Return
    // codes are ignored because a test may end unconnected, or SetUp may have failed halfway, and
    // googletest still runs this.
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    DriverFixture::TearDown();
  }

  std::string Log() const { return root() + "/calls.trace"; }
  // Reads the file as it stands at the moment of the call. Tests call it while their handles are
  // still open, so the calls made by TearDown are not in the records they count.
  std::string Trace() const { return ReadFile(Log()); }

  // Must return void, since the ASSERT macros leave the function with a plain return. Its own
  // calls are traced too, which is why tests pick out records by function name instead of by
  // position in the file.
  void ConnectNarrow() {
    ASSERT_EQ(SQL_SUCCESS, SQLConnect(dbc_, (SQLCHAR *)"vtd", SQL_NTS, (SQLCHAR *)"bob",
                                      SQL_NTS, (SQLCHAR *)kSecret, SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_));
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// SQLConnect shows "****" for the password, at entry only, and its
// length; the A entry writes records named SQLConnect and the W entry
// shows its texts wide.
TEST_F(TracersTest, ConnectShowsStarsForThePassword) {
  // The lengths are mixed on purpose of coverage: SQL_NTS must be shown with its name, 3 and 6 as
  // bare numbers.
  ASSERT_EQ(SQL_SUCCESS, SQLConnectA(dbc_, (SQLCHAR *)"vtd", SQL_NTS, (SQLCHAR *)"bob", 3,
                                     (SQLCHAR *)kSecret, 6));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc_));
  ASSERT_EQ(SQL_SUCCESS, SQLConnectW(dbc_, (SQLWCHAR *)L"vtdw", SQL_NTS, (SQLWCHAR *)L"bob",
                                     SQL_NTS, (SQLWCHAR *)L"s3cr3t", SQL_NTS));
  std::string trace = Trace();
  // One search covers the records of both connects, entry and exit alike.
  EXPECT_EQ(std::string::npos, trace.find(kSecret));

  std::vector<std::string> narrow = Records(trace, "SQLConnect");
  ASSERT_EQ(2u, narrow.size());
  // The stars are four although the length line says 6, so the box does not follow the length of
  // the password.
  EXPECT_EQ(Enter("SQLConnect") + Arg("SQLHDBC", "   PTR") + Arg("SQLCHAR", " * PTR") +
                Box("vtd") + Arg("SQLSMALLINT", "   -3 (SQL_NTS)") + Arg("SQLCHAR", " * PTR") +
                Box("bob") + Arg("SQLSMALLINT", "   3") + Arg("SQLCHAR", " * PTR") +
                Box("****") + Arg("SQLSMALLINT", "   6"),
            narrow[0]);
  // At exit the three input texts have no box; only their pointers and lengths are repeated.
  EXPECT_EQ(Exit("SQLConnect", 0, "SQL_SUCCESS") + Arg("SQLHDBC", "   PTR") +
                Arg("SQLCHAR", " * PTR") + Arg("SQLSMALLINT", "   -3 (SQL_NTS)") +
                Arg("SQLCHAR", " * PTR") + Arg("SQLSMALLINT", "   3") +
                Arg("SQLCHAR", " * PTR") + Arg("SQLSMALLINT", "   6"),
            narrow[1]);

  std::vector<std::string> wide = Records(trace, "SQLConnectW");
  ASSERT_EQ(2u, wide.size());
  EXPECT_EQ(Enter("SQLConnectW") + Arg("SQLHDBC", "   PTR") + Arg("SQLWCHAR", " * PTR") +
                Box("vtdw") + Arg("SQLSMALLINT", "   -3 (SQL_NTS)") +
                Arg("SQLWCHAR", " * PTR") + Box("bob") +
                Arg("SQLSMALLINT", "   -3 (SQL_NTS)") + Arg("SQLWCHAR", " * PTR") +
                Box("****") + Arg("SQLSMALLINT", "   -3 (SQL_NTS)"),
            wide[0]);
}

// SQLDriverConnect shows its input at entry and its output after success,
// both with the PWD value masked; SQLBrowseConnect shows no output when it
// asks for more (SQL_NEED_DATA).
TEST_F(TracersTest, ConnectStringsAreShownMasked) {
  std::string in = std::string("DSN=vtd;UID=bob;PWD=") + kSecret;
  SQLCHAR out[256];
  SQLSMALLINT out_len = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLDriverConnect(dbc_, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, out,
                                          sizeof out, &out_len, SQL_DRIVER_NOPROMPT));
  // Makes sure the password really is in the output buffer. Without this, its absence from the
  // trace would prove nothing about masking at exit.
  ASSERT_NE(std::string::npos, std::string((char *)out).find(kSecret));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc_));

  SQLWCHAR wout[256];
  // The data source alone is not enough, so the first call asks for more and the second supplies
  // the rest. The 256 counts characters here, not bytes.
  ASSERT_EQ(SQL_NEED_DATA, SQLBrowseConnectW(dbc_, (SQLWCHAR *)L"DSN=vtdw", SQL_NTS, wout,
                                             256, &out_len));
  ASSERT_EQ(SQL_SUCCESS, SQLBrowseConnectW(dbc_, (SQLWCHAR *)L"UID=bob;PWD=s3cr3t", SQL_NTS,
                                           wout, 256, &out_len));
  std::string trace = Trace();
  EXPECT_EQ(std::string::npos, trace.find(kSecret));

  std::vector<std::string> dc = Records(trace, "SQLDriverConnect");
  ASSERT_EQ(2u, dc.size());
  // Six stars take the place of six characters, so the masked text is as long as the real one: 7 +
  // 1 + 7 + 1 + 10 = 26, the length reported in the exit record.
  std::string masked = "DSN=vtd;UID=bob;PWD=******";
  EXPECT_EQ(Enter("SQLDriverConnect") + Arg("SQLHDBC", "   PTR") +
                Arg("SQLPOINTER", "   0x0") + Arg("SQLCHAR", " * PTR") + Box(masked) +
                Arg("SQLSMALLINT", "   -3 (SQL_NTS)") + Arg("SQLCHAR", " * PTR") +
                Arg("SQLSMALLINT", "   256") + Arg("SQLSMALLINT", " * PTR") +
                Arg("SQLUSMALLINT", "   0 (SQL_DRIVER_NOPROMPT)"),
            dc[0]);
  EXPECT_EQ(Exit("SQLDriverConnect", 0, "SQL_SUCCESS") + Arg("SQLHDBC", "   PTR") +
                Arg("SQLPOINTER", "   0x0") + Arg("SQLCHAR", " * PTR") +
                Arg("SQLSMALLINT", "   -3 (SQL_NTS)") + Arg("SQLCHAR", " * PTR") +
                Box(masked) + Arg("SQLSMALLINT", "   256") +
                Arg("SQLSMALLINT", " * PTR (26)") +
                Arg("SQLUSMALLINT", "   0 (SQL_DRIVER_NOPROMPT)"),
            dc[1]);

  std::vector<std::string> bc = Records(trace, "SQLBrowseConnectW");
  // Two calls with two records each: 0 and 1 are the entry and exit of the first, 2 and 3 those of
  // the second.
  ASSERT_EQ(4u, bc.size());
  EXPECT_EQ(Exit("SQLBrowseConnectW", 99, "SQL_NEED_DATA") + Arg("SQLHDBC", "   PTR") +
                Arg("SQLWCHAR", " * PTR") + Arg("SQLSMALLINT", "   -3 (SQL_NTS)") +
                Arg("SQLWCHAR", " * PTR") + Arg("SQLSMALLINT", "   256") +
                Arg("SQLSMALLINT", " * PTR"),
            bc[1]);
  EXPECT_EQ(Enter("SQLBrowseConnectW") + Arg("SQLHDBC", "   PTR") + Arg("SQLWCHAR", " * PTR") +
                Box("UID=bob;PWD=******") + Arg("SQLSMALLINT", "   -3 (SQL_NTS)") +
                Arg("SQLWCHAR", " * PTR") + Arg("SQLSMALLINT", "   256") +
                Arg("SQLSMALLINT", " * PTR"),
            bc[2]);
  // Only the masked box is looked for, not the whole record. Exit records carry no input text, so
  // the box comes from the output buffer.
  EXPECT_NE(std::string::npos, bc[3].find(Box("UID=bob;PWD=******")));
}

// An input text is shown at entry only; the exit record has its pointer.
TEST_F(TracersTest, ExecDirectShowsItsTextAtEntry) {
  ConnectNarrow();
  // The length 12 covers just "create table". The box must stop there, which shows that the trace
  // honours the length and does not run on to the terminator.
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(stmt_, (SQLCHAR *)"create table t (a integer)", 12));
  std::vector<std::string> r = Records(Trace(), "SQLExecDirect");
  ASSERT_EQ(2u, r.size());
  EXPECT_EQ(Enter("SQLExecDirect") + Arg("SQLHSTMT", "   PTR") + Arg("SQLCHAR", " * PTR") +
                Box("create table") + Arg("SQLINTEGER", "   12"),
            r[0]);
  EXPECT_EQ(Exit("SQLExecDirect", 0, "SQL_SUCCESS") + Arg("SQLHSTMT", "   PTR") +
                Arg("SQLCHAR", " * PTR") + Arg("SQLINTEGER", "   12"),
            r[1]);
}

// SQLGetInfo names the information type and shows the answer after a
// successful call only: decoded for an enumeration, as text for a name.
TEST_F(TracersTest, GetInfoShowsTheDecodedAnswerAfterSuccess) {
  ConnectNarrow();
  Driver("narrow3").SetInfoInt(SQL_TXN_CAPABLE, SQL_TC_DDL_COMMIT, 2);
  SQLUSMALLINT capable = 0;
  // The null length pointer is deliberate: it has to appear as 0x0 in both records, even after
  // success.
  ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(dbc_, SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr));
  Driver("narrow3").ScriptRc("SQLGetInfo", SQL_ERROR);
  SQLCHAR name[64];
  SQLSMALLINT len = 0;
  ASSERT_EQ(SQL_ERROR, SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, &len));

  std::vector<std::string> r = Records(Trace(), "SQLGetInfo");
  ASSERT_EQ(4u, r.size());
  EXPECT_EQ(Enter("SQLGetInfo") + Arg("SQLHDBC", "   PTR") +
                Arg("SQLUSMALLINT", "   46 (SQL_TXN_CAPABLE)") + Arg("SQLPOINTER", "   PTR") +
                Arg("SQLSMALLINT", "   2") + Arg("SQLSMALLINT", " * 0x0"),
            r[0]);
  // An enumerated answer appears twice, as the number 3 behind the pointer and as its name in the
  // box.
  EXPECT_EQ(Exit("SQLGetInfo", 0, "SQL_SUCCESS") + Arg("SQLHDBC", "   PTR") +
                Arg("SQLUSMALLINT", "   46 (SQL_TXN_CAPABLE)") +
                Arg("SQLPOINTER", "   PTR (3)") + Box("SQL_TC_DDL_COMMIT") +
                Arg("SQLSMALLINT", "   2") + Arg("SQLSMALLINT", " * 0x0"),
            r[1]);
  // Both output pointers are valid here, so it is the return code alone that keeps the answer out
  // of the record.
  EXPECT_EQ(Exit("SQLGetInfo", -1, "SQL_ERROR") + Arg("SQLHDBC", "   PTR") +
                Arg("SQLUSMALLINT", "   17 (SQL_DBMS_NAME)") + Arg("SQLPOINTER", "   PTR") +
                Arg("SQLSMALLINT", "   64") + Arg("SQLSMALLINT", " * PTR"),
            r[3]);
}

// SQLGetData shows the fetched value after success; SQL_NO_DATA leaves
// the pointers alone.
TEST_F(TracersTest, GetDataShowsTheFetchedValue) {
  Driver("narrow3").SetResult("select name from t", "col name VARCHAR 20\nrow Bob\n");
  ConnectNarrow();
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(stmt_, (SQLCHAR *)"select name from t", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt_));
  char buf[32];
  SQLLEN ind = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt_, 1, SQL_C_CHAR, buf, sizeof buf, &ind));
  // The first call delivered the whole value, so asking for the same column again yields
  // SQL_NO_DATA.
  ASSERT_EQ(SQL_NO_DATA, SQLGetData(stmt_, 1, SQL_C_CHAR, buf, sizeof buf, &ind));

  std::vector<std::string> r = Records(Trace(), "SQLGetData");
  ASSERT_EQ(4u, r.size());
  // These four lines open every SQLGetData record of this test. The box, if there is one, comes
  // between them and the buffer length.
  std::string args = Arg("SQLHSTMT", "   PTR") + Arg("SQLUSMALLINT", "   1") +
                     Arg("SQLSMALLINT", "   1 (SQL_C_CHAR)") + Arg("SQLPOINTER", "   PTR");
  EXPECT_EQ(Enter("SQLGetData") + args + Arg("SQLLEN", "   32") + Arg("SQLLEN", " * PTR"), r[0]);
  EXPECT_EQ(Exit("SQLGetData", 0, "SQL_SUCCESS") + args + Box("Bob") + Arg("SQLLEN", "   32") +
                Arg("SQLLEN", " * PTR (3)"),
            r[1]);
  // Code 100 is printed under its older name SQL_NO_DATA_FOUND, even for an ODBC 3 application.
  EXPECT_EQ(Exit("SQLGetData", 100, "SQL_NO_DATA_FOUND") + args + Arg("SQLLEN", "   32") +
                Arg("SQLLEN", " * PTR"),
            r[3]);
}

// Outputs appear only after SQL_SUCCESS or SQL_SUCCESS_WITH_INFO, apart
// from the few read at every exit (SQLGetCursorName's name length).  A
// call refused as an invalid handle still has its argument lines.
TEST_F(TracersTest, OutputsOnlyAfterSuccess) {
  Driver("narrow3").SetResult("select name from t", "col name VARCHAR 20\nrow Bob\n");
  ConnectNarrow();
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(stmt_, (SQLCHAR *)"select name from t", SQL_NTS));
  SQLCHAR name[32];
  SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  Driver("narrow3").ScriptRc("SQLDescribeCol", SQL_SUCCESS_WITH_INFO);
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLDescribeCol(stmt_, 1, name, sizeof name, &len, &type,
                                                  &size, &digits, &nullable));
  Driver("narrow3").ScriptRc("SQLDescribeCol", SQL_ERROR);
  ASSERT_EQ(SQL_ERROR, SQLDescribeCol(stmt_, 1, name, sizeof name, &len, &type, &size,
                                      &digits, &nullable));
  Driver("narrow3").ScriptRc("SQLGetCursorName", SQL_ERROR);
  // A value set by the test itself. Finding 77 in the exit record of the failed call shows that
  // the trace reads the caller's variable there.
  len = 77;
  ASSERT_EQ(SQL_ERROR, SQLGetCursorName(stmt_, name, sizeof name, &len));
  ASSERT_EQ(SQL_INVALID_HANDLE, SQLNumResultCols(SQL_NULL_HSTMT, &type));
  // A failed SQLGetFunctions leaves the caller's array as it was: none of
  // it is shown.
  SQLUSMALLINT bits[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE];
  // Fills the array with set bits, so that any decoding of it after the failure would be visible
  // in the record.
  memset(bits, 0xFF, sizeof bits);
  Driver("narrow3").ScriptRc("SQLGetFunctions", SQL_ERROR);
  ASSERT_EQ(SQL_ERROR, SQLGetFunctions(dbc_, SQL_API_ODBC3_ALL_FUNCTIONS, bits));

  std::string trace = Trace();
  std::vector<std::string> dc = Records(trace, "SQLDescribeCol");
  ASSERT_EQ(4u, dc.size());
  // The values come from the scripted column: name of 4 characters, VARCHAR, size 20. Type and
  // nullability are printed by name, the others as numbers.
  EXPECT_EQ(Exit("SQLDescribeCol", 1, "SQL_SUCCESS_WITH_INFO") + Arg("SQLHSTMT", "   PTR") +
                Arg("SQLUSMALLINT", "   1") + Arg("SQLCHAR", " * PTR") + Box("name") +
                Arg("SQLSMALLINT", "   32") + Arg("SQLSMALLINT", " * PTR (4)") +
                Arg("SQLSMALLINT", " * PTR (SQL_VARCHAR)") + Arg("SQLULEN", " * PTR (20)") +
                Arg("SQLSMALLINT", " * PTR (0)") + Arg("SQLSMALLINT", " * PTR (SQL_NULLABLE)"),
            dc[1]);
  EXPECT_EQ(Exit("SQLDescribeCol", -1, "SQL_ERROR") + Arg("SQLHSTMT", "   PTR") +
                Arg("SQLUSMALLINT", "   1") + Arg("SQLCHAR", " * PTR") +
                Arg("SQLSMALLINT", "   32") + Arg("SQLSMALLINT", " * PTR") +
                Arg("SQLSMALLINT", " * PTR") + Arg("SQLULEN", " * PTR") +
                Arg("SQLSMALLINT", " * PTR") + Arg("SQLSMALLINT", " * PTR"),
            dc[3]);

  std::vector<std::string> cn = Records(trace, "SQLGetCursorName");
  ASSERT_EQ(2u, cn.size());
  EXPECT_EQ(Exit("SQLGetCursorName", -1, "SQL_ERROR") + Arg("SQLHSTMT", "   PTR") +
                Arg("SQLCHAR", " * PTR") + Arg("SQLSMALLINT", "   32") +
                Arg("SQLSMALLINT", " * PTR (77)"),
            cn[1]);

  std::vector<std::string> gf = Records(trace, "SQLGetFunctions");
  ASSERT_EQ(2u, gf.size());
  // The record ends after the function id: on failure there is not even a pointer line for the
  // array.
  EXPECT_EQ(Exit("SQLGetFunctions", -1, "SQL_ERROR") + Arg("SQLHDBC", "   PTR") +
                Arg("SQLUSMALLINT", "   999 (SQL_API_ODBC3_ALL_FUNCTIONS)"),
            gf[1]);

  std::vector<std::string> nr = Records(trace, "SQLNumResultCols");
  ASSERT_EQ(2u, nr.size());
  // The null handle keeps its 0x0 through Normalise and is named, while the valid output pointer
  // beside it reads PTR.
  EXPECT_EQ(Exit("SQLNumResultCols", -2, "SQL_INVALID_HANDLE") +
                Arg("SQLHSTMT", "   0x0 (SQL_NULL_HANDLE)") + Arg("SQLSMALLINT", " * PTR"),
            nr[1]);
}

// The W entries show their texts converted to narrow: the answer of
// SQLGetInfoW, whose length counts bytes, and wide data from SQLGetData.
TEST_F(TracersTest, WideAnswersAreShownNarrowed) {
  Driver("unicode3").SetInfoText(SQL_DBMS_NAME, "VtdBase");
  Driver("unicode3").SetResult("select name from t", "col name WVARCHAR 20\nrow Bob\n");
  ASSERT_EQ(SQL_SUCCESS, SQLConnectW(dbc_, (SQLWCHAR *)L"vtdw", SQL_NTS, nullptr, 0, nullptr, 0));
  SQLWCHAR name[32];
  SQLSMALLINT len = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetInfoW(dbc_, SQL_DBMS_NAME, name, sizeof name, &len));
  // Seven characters of "VtdBase" counted in bytes. With the four-byte SQLWCHAR that the goldens
  // assume this is 28, and the buffer of 32 elements is 128.
  ASSERT_EQ((SQLSMALLINT)(7 * sizeof(SQLWCHAR)), len);
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_));
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirectW(stmt_, (SQLWCHAR *)L"select name from t", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt_));
  SQLWCHAR buf[16];
  SQLLEN ind = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt_, 1, SQL_C_WCHAR, buf, sizeof buf, &ind));

  std::string trace = Trace();
  std::vector<std::string> info = Records(trace, "SQLGetInfoW");
  ASSERT_EQ(2u, info.size());
  EXPECT_EQ(Exit("SQLGetInfoW", 0, "SQL_SUCCESS") + Arg("SQLHDBC", "   PTR") +
                Arg("SQLUSMALLINT", "   17 (SQL_DBMS_NAME)") + Arg("SQLPOINTER", "   PTR") +
                Box("VtdBase") + Arg("SQLSMALLINT", "   128") +
                Arg("SQLSMALLINT", " * PTR (28)"),
            info[1]);
  std::vector<std::string> exec = Records(trace, "SQLExecDirectW");
  ASSERT_EQ(2u, exec.size());
  EXPECT_NE(std::string::npos, exec[0].find(Arg("SQLWCHAR", " * PTR") + Box("select name from t")));
  // SQLGetData has no W entry. The wide data comes from the target type SQL_C_WCHAR, so the
  // records carry the plain name.
  std::vector<std::string> data = Records(trace, "SQLGetData");
  ASSERT_EQ(2u, data.size());
  // "Bob" takes 3 * 4 = 12 bytes in a buffer of 16 * 4 = 64, yet the box shows it as narrow text.
  EXPECT_EQ(Exit("SQLGetData", 0, "SQL_SUCCESS") + Arg("SQLHSTMT", "   PTR") +
                Arg("SQLUSMALLINT", "   1") + Arg("SQLSMALLINT", "   -8 (SQL_C_WCHAR)") +
                Arg("SQLPOINTER", "   PTR") + Box("Bob") + Arg("SQLLEN", "   64") +
                Arg("SQLLEN", " * PTR (12)"),
            data[1]);
}

}  // namespace
