// api_exec.cpp - preparing and executing through the public API: the
// statement text and bound parameters in each combination of caller and
// driver width (non-ASCII text in C.UTF-8), binding once and executing
// many times, output parameters, parameter arrays, and asynchronous
// sequences.  Parameter buffers are heap blocks followed by guard bytes.
#include <locale.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"

namespace {

using vuri_test::CallText;
using vuri_test::DiagStates;
using vuri_test::DriverCall;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;
using vuri_test::TextCall;
using vuri_test::Utf8;
using vuri_test::WideZ;

const char kNonAscii[] = "na\xC3\xAFve \xE2\x82\xAC";  // "naïve €": 7 characters, 10 bytes

class ExecTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    old_locale_ = setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8"));
  }
  void TearDown() override {
    setlocale(LC_ALL, old_locale_.c_str());
    DriverFixture::TearDown();
  }
  std::string old_locale_;
};

// A parameter buffer of size bytes followed by guard bytes.
class Buffer {
 public:
  static const size_t kGuard = 32;
  explicit Buffer(size_t size) : size_(size), p_(new unsigned char[size + kGuard]) {
    memset(p_.get(), 0, size);
    memset(p_.get() + size, 0xAB, kGuard);
  }
  void *get() const { return p_.get(); }
  SQLWCHAR *wide() const { return reinterpret_cast<SQLWCHAR *>(p_.get()); }
  char *narrow() const { return reinterpret_cast<char *>(p_.get()); }
  bool GuardIntact() const {
    for (size_t i = 0; i < kGuard; i++)
      if (p_[size_ + i] != 0xAB) return false;
    return true;
  }
  // Puts UTF-8 text in, wide or narrow; returns its length in bytes.
  SQLLEN Put(const std::string &utf8, bool wide, size_t at = 0) {
    if (!wide) {
      memcpy(narrow() + at, utf8.c_str(), utf8.size() + 1);
      return (SQLLEN)utf8.size();
    }
    std::vector<SQLWCHAR> w = WideZ(utf8);
    memcpy(narrow() + at, w.data(), w.size() * sizeof(SQLWCHAR));
    return (SQLLEN)((w.size() - 1) * sizeof(SQLWCHAR));
  }
  std::string Bytes() const { return std::string(narrow(), size_); }

 private:
  size_t size_;
  std::unique_ptr<unsigned char[]> p_;
};

// The statement text reaches each kind of driver in its own width: the
// caller's text and length when the widths match, a converted copy with
// SQL_NTS when they differ.
TEST_F(ExecTest, TextWidthTable) {
  struct Kind {
    const char *variant;
    const char *suffix;  // of the entry the driver receives
    bool wide;
  };
  const Kind drivers[] = {{"narrow3", "", false}, {"unicode3", "W", true}, {"aonly", "A", false}};
  struct Call {
    TextCall which;
    const char *entry;
    const char *text_arg;
    const char *len_arg;
  };
  const Call calls[] = {
      {TextCall::kPrepare, "SQLPrepare", "StatementText", "TextLength"},
      {TextCall::kExecDirect, "SQLExecDirect", "StatementText", "TextLength"},
      {TextCall::kSetCursorName, "SQLSetCursorName", "CursorName", "NameLength"},
  };
  struct Text {
    std::string text;
    SQLINTEGER len;  // as the caller passes it
    std::string sent;
  };
  const Text texts[] = {{std::string("select '") + kNonAscii + "'", SQL_NTS,
                         std::string("select '") + kNonAscii + "'"},
                        {"select 1 and more", 8, "select 1"}};
  for (const Kind &d : drivers) {
    std::string dsn = std::string("DS_") + d.variant;
    AddDataSource(dsn, d.variant);
    TestDriver &drv = Driver(d.variant);
    StmtWorld w(dsn);
    for (const Call &c : calls) {
      for (char mode : {'A', 'W'}) {
        for (const Text &t : texts) {
          SCOPED_TRACE(std::string(d.variant) + " " + c.entry + " " + mode + " " + t.sent);
          SQLHSTMT h = w.Stmt();
          drv.ClearLog();
          EXPECT_TRUE(SQL_SUCCEEDED(CallText(c.which, h, mode, t.text, t.len)));
          DriverCall got = drv.Last(c.entry);
          EXPECT_EQ(std::string(c.entry) + d.suffix, got.func);
          EXPECT_EQ(t.sent, got.Text(c.text_arg));
          EXPECT_EQ(d.wide, got.Wide(c.text_arg));
          bool converted = d.wide != (mode == 'W');
          EXPECT_EQ(converted ? SQL_NTS : t.len, got.Num(c.len_arg));
          EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
        }
      }
    }
  }
}

// Argument errors come before the driver, in the Parts' order.
TEST_F(ExecTest, TextArgumentErrors) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  drv.ClearLog();
  EXPECT_EQ(SQL_ERROR, SQLPrepare(h, nullptr, SQL_NTS));
  EXPECT_EQ(std::vector<std::string>{"HY009"}, DiagStates(SQL_HANDLE_STMT, h));
  EXPECT_EQ(SQL_ERROR, SQLPrepare(h, (SQLCHAR *)"x", -5));
  EXPECT_EQ(std::vector<std::string>{"S1090"}, DiagStates(SQL_HANDLE_STMT, h));
  EXPECT_EQ(SQL_ERROR, SQLExecDirectW(h, nullptr, SQL_NTS));
  EXPECT_EQ(SQL_ERROR, SQLExecDirect(h, (SQLCHAR *)"x", -2));
  EXPECT_EQ(std::vector<std::string>{"S1090"}, DiagStates(SQL_HANDLE_STMT, h));
  EXPECT_EQ(SQL_ERROR, SQLSetCursorNameW(h, nullptr, SQL_NTS));
  EXPECT_EQ(SQL_ERROR, SQLSetCursorName(h, (SQLCHAR *)"c", -9));
  EXPECT_EQ(std::vector<std::string>{"S1090"}, DiagStates(SQL_HANDLE_STMT, h));
  EXPECT_EQ(SQL_ERROR, SQLExecute(h));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, DiagStates(SQL_HANDLE_STMT, h));
  EXPECT_EQ(0, drv.Count("SQLPrepare") + drv.Count("SQLExecDirect") + drv.Count("SQLExecute") +
                   drv.Count("SQLSetCursorName"));
}

// Bound parameters in each combination of the caller's C type and the
// driver's width: what the driver is bound with and reads, and that the
// caller's buffer and indicator are as it wrote them afterwards.
TEST_F(ExecTest, ParameterWidthTable) {
  struct Case {
    const char *variant;
    SQLSMALLINT ctype;
    SQLSMALLINT io;
    SQLSMALLINT drv_ctype;   // bound at the driver as
    SQLLEN drv_buflen;       // with this buffer length
    bool drv_wide;           // the driver reads wide text
  };
  const SQLLEN kBuf = 64;
  const Case cases[] = {
      {"narrow3", SQL_C_WCHAR, SQL_PARAM_INPUT, SQL_C_CHAR, kBuf, false},
      {"narrow3", SQL_C_WCHAR, SQL_PARAM_INPUT_OUTPUT, SQL_C_CHAR, kBuf, false},
      {"narrow3", SQL_C_CHAR, SQL_PARAM_INPUT, SQL_C_CHAR, kBuf, false},
      {"unicode3", SQL_C_WCHAR, SQL_PARAM_INPUT, SQL_C_WCHAR, kBuf, true},
      {"unicode3", SQL_C_WCHAR, SQL_PARAM_INPUT_OUTPUT, SQL_C_WCHAR, kBuf, true},
      {"unicode3", SQL_C_CHAR, SQL_PARAM_INPUT, SQL_C_CHAR, kBuf, false},
      {"narrow2", SQL_C_WCHAR, SQL_PARAM_INPUT, SQL_C_CHAR, kBuf, false},
  };
  for (const Case &c : cases) {
    for (bool nts : {false, true}) {
      SCOPED_TRACE(std::string(c.variant) + " ctype " + std::to_string(c.ctype) + " io " +
                   std::to_string(c.io) + (nts ? " NTS" : " length"));
      std::string dsn = std::string("DS_") + c.variant;
      AddDataSource(dsn, c.variant);
      TestDriver &drv = Driver(c.variant);
      drv.Reset();
      StmtWorld w(dsn, c.variant == std::string("narrow2") ? SQL_OV_ODBC2 : SQL_OV_ODBC3);
      SQLHSTMT h = w.Stmt();
      Buffer buf(kBuf);
      bool wide = c.ctype == SQL_C_WCHAR;
      SQLLEN len = buf.Put(kNonAscii, wide);
      std::unique_ptr<SQLLEN> ind(new SQLLEN(nts ? SQL_NTS : len));
      ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, c.io, c.ctype, SQL_VARCHAR, 20, 0, buf.get(),
                                              kBuf, ind.get()));
      DriverCall bind = drv.Last("SQLBindParameter");
      EXPECT_EQ(c.drv_ctype, bind.Num("ValueType"));
      EXPECT_EQ(c.drv_buflen, bind.Num("BufferLength"));
      std::string before = buf.Bytes();
      ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR *)"insert into t values (?)", SQL_NTS)));
      std::vector<DriverCall> params = drv.Calls("@PARAM");
      ASSERT_EQ(1u, params.size());
      EXPECT_EQ(c.drv_ctype, params[0].Num("ValueType"));
      EXPECT_EQ(kNonAscii, params[0].Text("Value"));
      EXPECT_EQ(c.drv_wide, params[0].Wide("Value"));
      // The caller's value and indicator, and the guard bytes, are intact.
      EXPECT_EQ(before, buf.Bytes());
      EXPECT_EQ(nts ? SQL_NTS : len, *ind);
      EXPECT_TRUE(buf.GuardIntact());
    }
  }
}

// Bind once, execute many: every execution sends the value the buffer
// holds at that moment, narrowed afresh.
TEST_F(ExecTest, BindOnceExecuteMany) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"insert into t values (?, ?)", SQL_NTS));
  Buffer text(120);
  SQLLEN text_ind = 0;
  SQLINTEGER number = 0;
  SQLLEN number_ind = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 30, 0,
                                          text.get(), 120, &text_ind));
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                          &number, 0, &number_ind));
  struct Value {
    std::string text;  // "" with null for SQL_NULL_DATA
    bool null;
    bool nts;
    SQLINTEGER number;
  };
  const Value values[] = {{"first", false, false, 1},
                          {kNonAscii, false, true, 2},
                          {"", true, false, 3},
                          {"a rather longer value", false, false, -4},
                          {"x", false, true, 5}};
  for (const Value &v : values) {
    SCOPED_TRACE(v.text);
    drv.ClearLog();
    SQLLEN len = text.Put(v.text, true);
    text_ind = v.null ? SQL_NULL_DATA : v.nts ? SQL_NTS : len;
    number = v.number;
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(h));
    std::vector<DriverCall> params = drv.Calls("@PARAM");
    ASSERT_EQ(2u, params.size());
    EXPECT_EQ(v.null ? "NULL" : "\"" + v.text + "\"", params[0].Raw("Value"));
    EXPECT_EQ(std::to_string(v.number), params[1].Raw("Value"));
    EXPECT_EQ(v.text, v.null ? "" : Utf8(text.wide()));
    EXPECT_EQ(v.null ? SQL_NULL_DATA : v.nts ? SQL_NTS : len, text_ind);
  }
  EXPECT_TRUE(text.GuardIntact());
}

// Output parameters come back widened into the caller's buffer, never
// past it, whatever length the driver reports.  The driver has the
// caller's whole buffer length, so a value that fits widened is never cut
// (it was given a quarter of it, and cut "Zo\xC3\xAB" in 16 bytes and
// kNonAscii in 40); what does not fit is cut at a whole character, with
// 01004 and the whole value's wide length.
TEST_F(ExecTest, OutputParametersWidenInsideTheBuffer) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  struct Case {
    SQLSMALLINT io;
    SQLLEN buflen;      // the caller's, and the driver's
    std::string out;    // scripted output
    std::string want;   // what the caller reads
    SQLLEN want_ind;
    SQLRETURN rc;
  };
  const Case cases[] = {
      {SQL_PARAM_OUTPUT, 40, "done", "done", 16, SQL_SUCCESS},
      {SQL_PARAM_INPUT_OUTPUT, 40, "done", "done", 16, SQL_SUCCESS},
      {SQL_PARAM_OUTPUT, 80, kNonAscii, kNonAscii, 28, SQL_SUCCESS},
      // 40 bytes hold 9 wide characters and the terminator.
      {SQL_PARAM_OUTPUT, 40, "a very long output value", "a very lo", 24 * 4, SQL_SUCCESS_WITH_INFO},
      {SQL_PARAM_OUTPUT, 40, kNonAscii, kNonAscii, 28, SQL_SUCCESS},
      {SQL_PARAM_INPUT_OUTPUT, 40, kNonAscii, kNonAscii, 28, SQL_SUCCESS},
      {SQL_PARAM_OUTPUT, 16, "Zo\xC3\xAB", "Zo\xC3\xAB", 12, SQL_SUCCESS},
      {SQL_PARAM_OUTPUT, 16, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 12,
       SQL_SUCCESS},
      // Cut by the driver manager, at a whole character.
      {SQL_PARAM_OUTPUT, 12, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC", 12,
       SQL_SUCCESS_WITH_INFO},
      {SQL_PARAM_INPUT_OUTPUT, 16, "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80",
       16, SQL_SUCCESS_WITH_INFO},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.out);
    drv.SetResult("call p(?)", "out 1 \"" + c.out + "\"\n");
    SQLHSTMT h = w.Stmt();
    Buffer buf(c.buflen);
    SQLLEN ind = buf.Put("in", true);
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, c.io, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, buf.get(),
                                            c.buflen, &ind));
    EXPECT_EQ(c.rc, SQLExecDirect(h, (SQLCHAR *)"call p(?)", SQL_NTS));
    if (c.rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ("01004", vuri_test::DiagStates(SQL_HANDLE_STMT, h).at(0));
    }
    EXPECT_EQ(c.want, Utf8(buf.wide(), c.buflen / 4));
    EXPECT_EQ(c.want_ind, ind);
    EXPECT_TRUE(buf.GuardIntact());
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
  }
}

// A column-wise parameter array of wide values on a narrow driver of
// either version, for an application of either version: each row reaches
// the driver at the caller's element length, and the caller's rows read
// as before afterwards.
TEST_F(ExecTest, ParameterArrayColumnWise) {
  for (const char *variant : {"narrow3", "narrow2"})
    for (SQLINTEGER app : {SQL_OV_ODBC3, SQL_OV_ODBC2})
      for (SQLSMALLINT io : {SQL_PARAM_INPUT, SQL_PARAM_INPUT_OUTPUT}) {
        SCOPED_TRACE(std::string(variant) + " app " + std::to_string(app) + " io " + std::to_string(io));
        std::string dsn = std::string("DS_") + variant;
        AddDataSource(dsn, variant);
        TestDriver &drv = Driver(variant);
        StmtWorld w(dsn, app);
        drv.ClearLog();
        SQLHSTMT h = w.Stmt();
        const SQLLEN kElem = 40;
        Buffer buf(3 * kElem);
        std::unique_ptr<SQLLEN[]> ind(new SQLLEN[3]);
        buf.Put("alpha", true, 0);
        ind[0] = SQL_NTS;
        ind[1] = buf.Put(kNonAscii, true, kElem);
        buf.Put("gone", true, 2 * kElem);
        ind[2] = SQL_NULL_DATA;
        SQLULEN processed = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLParamOptions(h, 3, &processed));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, io, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, buf.get(),
                                                kElem, ind.get()));
        std::string before = buf.Bytes();
        ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)"insert into t values (?)", SQL_NTS));
        std::vector<DriverCall> params = drv.Calls("@PARAM");
        ASSERT_EQ(3u, params.size());
        EXPECT_EQ("\"alpha\"", params[0].Raw("Value"));
        EXPECT_EQ(std::string("\"") + kNonAscii + "\"", params[1].Raw("Value"));
        EXPECT_EQ("NULL", params[2].Raw("Value"));
        EXPECT_EQ(3u, processed);
        // Input values come back as they were; input-output values as the
        // driver left them, widened.
        if (io == SQL_PARAM_INPUT) {
          EXPECT_EQ(before, buf.Bytes());
          EXPECT_EQ(28, ind[1]);
        }
        EXPECT_EQ("alpha", Utf8(buf.wide()));
        EXPECT_EQ(kNonAscii, Utf8(buf.wide() + kElem / 4));
        EXPECT_EQ(SQL_NTS, ind[0]);
        EXPECT_EQ(SQL_NULL_DATA, ind[2]);
        EXPECT_TRUE(buf.GuardIntact());
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
      }
}

// A wide value sent at execution is bound on a narrow driver as narrow
// text, like any other wide value (the indicator is not read when the
// parameter is bound), and is not converted at execution: its pieces are
// narrowed by SQLPutData.
TEST_F(ExecTest, DataAtExecutionParameterBoundNarrow) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  Buffer buf(40);
  SQLLEN ind = SQL_DATA_AT_EXEC;
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0,
                                          buf.get(), 40, &ind));
  DriverCall bind = drv.Last("SQLBindParameter");
  EXPECT_EQ(SQL_C_CHAR, bind.Num("ValueType"));
  EXPECT_EQ(SQL_NEED_DATA, SQLExecDirect(h, (SQLCHAR *)"insert into t values (?)", SQL_NTS));
  EXPECT_EQ(SQL_DATA_AT_EXEC, ind);
  // Still waiting for data: other calls are refused.
  EXPECT_EQ(SQL_ERROR, SQLPrepare(h, (SQLCHAR *)"select 1", SQL_NTS));
  EXPECT_EQ(SQL_SUCCESS, SQLCancel(h));
  EXPECT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"select 1", SQL_NTS));
}

// Asynchronous execution: a pending call keeps its converted text and
// narrowed values, refuses every other marker-checking call, and
// completes when it is called again.
TEST_F(ExecTest, AsynchronousSequences) {
  AddDataSource("DS", "narrow3");
  TestDriver &drv = Driver("narrow3");
  drv.SetResult("update t set a = ?", "rowcount 2\n");
  StmtWorld w("DS");
  SQLHSTMT h = w.Stmt();
  Buffer buf(40);
  SQLLEN ind = buf.Put(kNonAscii, true);
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0,
                                          buf.get(), 40, &ind));
  std::string before = buf.Bytes();
  std::vector<SQLWCHAR> text = WideZ("update t set a = ?");

  drv.ScriptRc("SQLExecDirect", SQL_STILL_EXECUTING, 2);
  EXPECT_EQ(SQL_STILL_EXECUTING, SQLExecDirectW(h, text.data(), SQL_NTS));
  EXPECT_EQ(SQL_ERROR, SQLPrepare(h, (SQLCHAR *)"select 1", SQL_NTS));
  EXPECT_EQ(std::vector<std::string>{"S1010"}, DiagStates(SQL_HANDLE_STMT, h));
  EXPECT_EQ(SQL_ERROR, SQLExecute(h));
  EXPECT_EQ(SQL_STILL_EXECUTING, SQLExecDirectW(h, text.data(), SQL_NTS));
  EXPECT_EQ(SQL_SUCCESS, SQLExecDirectW(h, text.data(), SQL_NTS));
  std::vector<DriverCall> calls = drv.Calls("SQLExecDirect");
  ASSERT_EQ(3u, calls.size());
  for (const DriverCall &c : calls) {
    EXPECT_EQ("update t set a = ?", c.Text("StatementText"));
    EXPECT_EQ(SQL_NTS, c.Num("TextLength"));
  }
  std::vector<DriverCall> params = drv.Calls("@PARAM");
  ASSERT_EQ(1u, params.size());
  EXPECT_EQ(std::string("\"") + kNonAscii + "\"", params[0].Raw("Value"));
  EXPECT_EQ(before, buf.Bytes());
  // Directly executed: the statement may run again.
  EXPECT_EQ(SQL_SUCCESS, SQLExecute(h));

  // A prepare that completes asynchronously leaves it prepared.
  SQLHSTMT h2 = w.Stmt();
  drv.ScriptRc("SQLPrepare", SQL_STILL_EXECUTING, 1);
  EXPECT_EQ(SQL_STILL_EXECUTING, SQLPrepare(h2, (SQLCHAR *)"update t set a = 1", SQL_NTS));
  EXPECT_EQ(SQL_ERROR, SQLExecute(h2));
  EXPECT_EQ(SQL_SUCCESS, SQLPrepare(h2, (SQLCHAR *)"update t set a = 1", SQL_NTS));
  EXPECT_EQ(SQL_SUCCESS, SQLExecute(h2));

  // An asynchronous execute that the driver fails at completion.
  drv.ScriptRc("SQLExecute", SQL_STILL_EXECUTING, 1);
  drv.ScriptRc("SQLExecute", SQL_ERROR, 1);
  EXPECT_EQ(SQL_STILL_EXECUTING, SQLExecute(h2));
  EXPECT_EQ(SQL_ERROR, SQLExecute(h2));
  EXPECT_EQ(SQL_SUCCESS, SQLExecute(h2));
}

}  // namespace
