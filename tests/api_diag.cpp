// api_diag.cpp - reading the driver manager's own records through
// SQLError, SQLGetDiagRec and SQLGetDiagField, narrow and wide.
//
// The records are posted on an environment by calls that fail: SQLSetEnvAttr
// with a bad version (HY024) and SQLAllocHandle with handle type 7 (HY092,
// which keeps the records already there).
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "support/diag_check.h"
#include "support/fixture.h"

namespace {

using vuri_test::DiagNumber;
using vuri_test::DiagStates;
using vuri_test::GetDiagRec;

// SQLError and SQLGetDiagRec give a message with this 22-character prefix, SQLGetDiagField without
// it. It must stay defined above the two texts, which are built from it during static
// initialization in order of definition.
const std::string kPrefix = "[Vuri][Driver Manager]";
const std::string kHY024 = kPrefix + "Invalid attribute value";
const std::string kHY092 = kPrefix + "Invalid attribute/option identifier";

class DiagTest : public vuri_test::ConfigFixture {
 protected:
  // The base sets up first, so its configuration is in place before the driver manager is first
  // called. SQLAllocHandleStd, as the standard has it, also declares ODBC 3 behaviour, so the
  // tests need no version call of their own.
  void SetUp() override {
    ConfigFixture::SetUp();
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, &env_));
  }
  void TearDown() override {
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    ConfigFixture::TearDown();
  }
  // This failing call replaces the records already on the environment, so a test that wants both
  // kinds calls it before PostHY092. MessageTruncationBySize relies on this: it posts again after
  // SQLGetDiagRec has kept a record, and still expects one.
  void PostHY024() {
    ASSERT_EQ(SQL_ERROR,
              SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)9, 0));
  }
  // The environment is passed as the input handle, so the record lands there, after those already
  // present. Repeated calls therefore pile up, which ListStopsAt64 needs.
  void PostHY092() {
    SQLHANDLE out;
    ASSERT_EQ(SQL_ERROR, SQLAllocHandle(7, env_, &out));
  }
  // Starts null because TearDown also runs when SetUp fails, and would otherwise pass on an
  // indeterminate handle.
  SQLHENV env_ = SQL_NULL_HENV;
};

TEST_F(DiagTest, SQLErrorNewestFirstAndDeleting) {
  PostHY024();
  PostHY092();
  // The reverse of the order of posting: SQLError takes the latest record first, while
  // SQLGetDiagRec numbers from the earliest.
  const char *want[] = {"HY092", "HY024"};
  const std::string *texts[] = {&kHY092, &kHY024};
  for (int i = 0; i < 2; i++) {
    SQLCHAR state[6], msg[256];
    // The -1 here and in len is a value the call should not give back, so an output left unwritten
    // fails the checks below.
    SQLINTEGER native = -1;
    SQLSMALLINT len = -1;
    ASSERT_EQ(SQL_SUCCESS, SQLError(env_, SQL_NULL_HDBC, SQL_NULL_HSTMT, state,
                                    &native, msg, sizeof msg, &len));
    EXPECT_STREQ(want[i], (char *)state);
    EXPECT_EQ(*texts[i], (char *)msg);
    EXPECT_EQ((SQLSMALLINT)texts[i]->size(), len);
    EXPECT_EQ(0, native);
  }
  SQLCHAR state[6];
  EXPECT_EQ(SQL_NO_DATA, SQLError(env_, nullptr, nullptr, state, nullptr,
                                  nullptr, 0, nullptr));
  EXPECT_EQ(0, DiagNumber(SQL_HANDLE_ENV, env_));
}

TEST_F(DiagTest, GetDiagRecOldestFirstAndKeeping) {
  PostHY024();
  PostHY092();
  // The second pass must read the same as the first, which shows that SQLGetDiagRec removes
  // nothing.
  for (int pass = 0; pass < 2; pass++) {
    vuri_test::DiagRec r1 = GetDiagRec(SQL_HANDLE_ENV, env_, 1);
    vuri_test::DiagRec r2 = GetDiagRec(SQL_HANDLE_ENV, env_, 2);
    EXPECT_EQ(SQL_SUCCESS, r1.rc);
    EXPECT_EQ("HY024", r1.state);
    EXPECT_EQ(kHY024, r1.message);
    EXPECT_EQ("HY092", r2.state);
    EXPECT_EQ(kHY092, r2.message);
    EXPECT_EQ(SQL_NO_DATA, GetDiagRec(SQL_HANDLE_ENV, env_, 3).rc);
  }
  // Bad arguments fail without a record of their own.
  SQLCHAR msg[64];
  EXPECT_EQ(SQL_ERROR, SQLGetDiagRec(SQL_HANDLE_ENV, env_, 0, nullptr, nullptr,
                                     msg, sizeof msg, nullptr));
  EXPECT_EQ(SQL_ERROR, SQLGetDiagRec(SQL_HANDLE_ENV, env_, 1, nullptr, nullptr,
                                     msg, -1, nullptr));
  EXPECT_EQ(2, DiagNumber(SQL_HANDLE_ENV, env_));
}

TEST_F(DiagTest, ListStopsAt64) {
  // Six more than the list holds. Posts past the limit still return SQL_ERROR, as PostHY092
  // asserts, but add no record. The records are all alike, so this checks the count and not which
  // ones are left out.
  for (int i = 0; i < 70; i++) PostHY092();
  EXPECT_EQ(64, DiagNumber(SQL_HANDLE_ENV, env_));
  EXPECT_EQ(std::vector<std::string>(64, "HY092"),
            DiagStates(SQL_HANDLE_ENV, env_));
}

// How a message of length L (the composed HY024 text) comes out for each
// buffer size, through each of the four record readers.
enum Reader { kRecA, kRecW, kErrorA, kErrorW };

struct ReadOut {
  SQLRETURN rc;
  std::string text;  // wide results narrowed (the text is ASCII)
  SQLSMALLINT len;
};

// Reads one message through the chosen function. The size counts bytes for the narrow readers and
// SQLWCHARs for the wide ones, and must not exceed the 128 elements of the local buffers. The
// SQLError readers also consume the record, so the caller posts a new one before each call.
ReadOut Read(Reader reader, SQLHENV env, SQLSMALLINT size) {
  ReadOut out = {SQL_ERROR, "", -1};
  SQLCHAR state[6], msg[128];
  SQLWCHAR wstate[6], wmsg[128];
  // Filled with x so that a call with size 0 can be seen to leave the buffer alone. The wmemset
  // below compiles because SQLWCHAR is wchar_t here.
  memset(msg, 'x', sizeof msg);
  wmemset(wmsg, L'x', 128);
  switch (reader) {
    case kRecA:
      out.rc = SQLGetDiagRecA(SQL_HANDLE_ENV, env, 1, state, nullptr, msg,
                              size, &out.len);
      break;
    case kRecW:
      out.rc = SQLGetDiagRecW(SQL_HANDLE_ENV, env, 1, wstate, nullptr, wmsg,
                              size, &out.len);
      break;
    case kErrorA:
      out.rc = SQLErrorA(env, nullptr, nullptr, state, nullptr, msg, size,
                         &out.len);
      break;
    case kErrorW:
      out.rc = SQLErrorW(env, nullptr, nullptr, wstate, nullptr, wmsg, size,
                         &out.len);
      break;
  }
  bool wide = reader == kRecW || reader == kErrorW;
  if (size == 0) {
    // Nothing may be written.
    out.text = wide ? (wmsg[0] == L'x' ? "untouched" : "written")
                    : (msg[0] == 'x' ? "untouched" : "written");
  } else if (wide) {
    for (int i = 0; i < size && wmsg[i]; i++) out.text += (char)wmsg[i];
  } else {
    // Bounded by size, so a missing terminator shows up as text one character too long instead of
    // a read past the buffer.
    out.text.assign((char *)msg, strnlen((char *)msg, size));
  }
  return out;
}

TEST_F(DiagTest, MessageTruncationBySize) {
  const SQLSMALLINT L = (SQLSMALLINT)kHY024.size();
  // With the 45-character HY024 text, size 46 holds it all, 45 gives 44 characters and the
  // terminator, and 1 gives the terminator alone. These report the full 45 as length. Size 0
  // counts as success, writes nothing and reports length 0.
  struct {
    SQLSMALLINT size;
    SQLRETURN rc;
    std::string text;
    SQLSMALLINT len;
  } rows[] = {
      {(SQLSMALLINT)(L + 1), SQL_SUCCESS, kHY024, L},
      {L, SQL_SUCCESS_WITH_INFO, kHY024.substr(0, L - 1), L},
      {1, SQL_SUCCESS_WITH_INFO, "", L},
      {0, SQL_SUCCESS, "untouched", 0},
  };
  for (Reader reader : {kRecA, kRecW, kErrorA, kErrorW}) {
    for (const auto &row : rows) {
      SCOPED_TRACE(testing::Message() << "reader " << reader << " size "
                                      << row.size);
      // Posted for each row, so every read starts from exactly one record, whether the previous
      // reader deleted its record or kept it.
      PostHY024();
      ReadOut out = Read(reader, env_, row.size);
      EXPECT_EQ(row.rc, out.rc);
      EXPECT_EQ(row.text, out.text);
      EXPECT_EQ(row.len, out.len);
      // SQLError deleted the record whatever the size; SQLGetDiagRec kept it.
      bool deleting = reader == kErrorA || reader == kErrorW;
      EXPECT_EQ(deleting ? 0 : 1, DiagNumber(SQL_HANDLE_ENV, env_));
    }
  }
}

TEST_F(DiagTest, NullOutputPointersAreSkipped) {
  PostHY024();
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagRec(SQL_HANDLE_ENV, env_, 1, nullptr,
                                       nullptr, nullptr, 0, nullptr));
  // A null message buffer is skipped even when the size given with it is not zero.
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_ENV, env_, 1, nullptr,
                                        nullptr, nullptr, 10, nullptr));
  // With every output null, SQLError still consumes the record, hence the count of 0 below.
  EXPECT_EQ(SQL_SUCCESS,
            SQLError(env_, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                     nullptr));
  EXPECT_EQ(0, DiagNumber(SQL_HANDLE_ENV, env_));
}

TEST_F(DiagTest, GetDiagFieldRecordFields) {
  PostHY024();
  SQLCHAR text[64];
  SQLWCHAR wtext[64];
  SQLSMALLINT len = -1;
  // The message comes without the prefix, in both widths.
  ASSERT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_ENV, env_, 1,
                                         SQL_DIAG_MESSAGE_TEXT, text,
                                         sizeof text, &len));
  EXPECT_STREQ("Invalid attribute value", (char *)text);
  EXPECT_EQ(23, len);
  // Buffer size and reported length both count characters here: 23 is the text's length, not its
  // size in bytes.
  ASSERT_EQ(SQL_SUCCESS, SQLGetDiagFieldW(SQL_HANDLE_ENV, env_, 1,
                                          SQL_DIAG_MESSAGE_TEXT, wtext, 64,
                                          &len));
  EXPECT_EQ(std::wstring(L"Invalid attribute value"), wtext);
  EXPECT_EQ(23, len);

  struct {
    SQLSMALLINT field;
    const char *want;
  } texts[] = {
      {SQL_DIAG_SQLSTATE, "HY024"},
      {SQL_DIAG_CLASS_ORIGIN, "ODBC 3.0"},
      {SQL_DIAG_SUBCLASS_ORIGIN, "ODBC 3.0"},
      {SQL_DIAG_CONNECTION_NAME, ""},
      {SQL_DIAG_SERVER_NAME, ""},
  };
  // The buffers are reused, so an empty field passes only if the narrow call writes a terminator
  // and the wide call reports length 0.
  for (const auto &t : texts) {
    SCOPED_TRACE(t.field);
    EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_ENV, env_, 1, t.field,
                                           text, sizeof text, &len));
    EXPECT_STREQ(t.want, (char *)text);
    EXPECT_EQ(SQL_SUCCESS, SQLGetDiagFieldW(SQL_HANDLE_ENV, env_, 1, t.field,
                                            wtext, 64, &len));
    EXPECT_EQ(std::string(t.want), std::string(wtext, wtext + len));
  }
  // An integer field is written whole, so the buffer length of 0 does not matter.
  SQLINTEGER native = -1;
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_ENV, env_, 1,
                                         SQL_DIAG_NATIVE, &native, 0, nullptr));
  EXPECT_EQ(0, native);
  // Statement-only fields and unknown fields fail on an environment.
  for (SQLSMALLINT field : {(SQLSMALLINT)SQL_DIAG_ROW_NUMBER,
                            (SQLSMALLINT)SQL_DIAG_COLUMN_NUMBER,
                            (SQLSMALLINT)999}) {
    SQLLEN v;
    EXPECT_EQ(SQL_ERROR,
              SQLGetDiagField(SQL_HANDLE_ENV, env_, 1, field, &v, 0, nullptr));
  }
  // One past the last record is SQL_NO_DATA, while a negative record number is an error. Neither
  // adds a record, as the final count shows.
  EXPECT_EQ(SQL_NO_DATA, SQLGetDiagField(SQL_HANDLE_ENV, env_, 2,
                                         SQL_DIAG_SQLSTATE, text, sizeof text,
                                         &len));
  EXPECT_EQ(SQL_ERROR, SQLGetDiagField(SQL_HANDLE_ENV, env_, -1,
                                       SQL_DIAG_SQLSTATE, text, sizeof text,
                                       &len));
  EXPECT_EQ(1, DiagNumber(SQL_HANDLE_ENV, env_));
}

// A text field that does not fit is cut, terminated, and reported.
TEST_F(DiagTest, GetDiagFieldTextCut) {
  PostHY024();
  // Room for three characters and the terminator: HY024 comes out as HY0, while the reported
  // length stays 5, so a caller can tell how much room the whole text needs.
  SQLCHAR text[4];
  SQLWCHAR wtext[4];
  SQLSMALLINT len = -1;
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
            SQLGetDiagField(SQL_HANDLE_ENV, env_, 1, SQL_DIAG_SQLSTATE, text,
                            sizeof text, &len));
  EXPECT_STREQ("HY0", (char *)text);
  EXPECT_EQ(5, len);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
            SQLGetDiagFieldW(SQL_HANDLE_ENV, env_, 1, SQL_DIAG_SQLSTATE, wtext,
                             4, &len));
  EXPECT_EQ(std::wstring(L"HY0"), wtext);
  EXPECT_EQ(5, len);
  // No buffer: the length alone.
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_ENV, env_, 1,
                                         SQL_DIAG_MESSAGE_TEXT, nullptr, 0,
                                         &len));
  EXPECT_EQ(23, len);
}

TEST_F(DiagTest, GetDiagFieldHeader) {
  PostHY024();
  PostHY092();
  // Record number 0 addresses the header, whose fields describe the whole list.
  SQLINTEGER n = -1;
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_ENV, env_, 0,
                                         SQL_DIAG_NUMBER, &n, 0, nullptr));
  EXPECT_EQ(2, n);
  // No return code has the value -7, so the field must really be written for the check to pass.
  SQLRETURN rc = -7;
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_ENV, env_, 0,
                                         SQL_DIAG_RETURNCODE, &rc, 0, nullptr));
  EXPECT_EQ(SQL_SUCCESS, rc);
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_ENV, env_, 0,
                                         SQL_DIAG_NUMBER, nullptr, 0, nullptr));
  // Statement header fields fail on an environment.
  SQLLEN count;
  // SQL_DIAG_SQLSTATE is here for another reason than the rest: it belongs to a record, so asking
  // for it with record number 0 fails too.
  for (SQLSMALLINT field :
       {(SQLSMALLINT)SQL_DIAG_ROW_COUNT, (SQLSMALLINT)SQL_DIAG_DYNAMIC_FUNCTION,
        (SQLSMALLINT)SQL_DIAG_CURSOR_ROW_COUNT, (SQLSMALLINT)SQL_DIAG_SQLSTATE})
    EXPECT_EQ(SQL_ERROR, SQLGetDiagField(SQL_HANDLE_ENV, env_, 0, field, &count,
                                         0, nullptr));
}

}  // namespace
