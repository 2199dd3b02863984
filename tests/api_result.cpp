// api_result.cpp - result description through the public API with the
// test drivers: column names and cursor names across widths (non-ASCII
// text in C.UTF-8, guard characters after the caller's buffer), the date
// and time codes, the column-attribute identifiers by application version
// and driver kind, the bookmark column of an ODBC 2 driver, column
// binding's types and lengths, and the column count after a failure.
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/result_fixture.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::DriverCall;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;
using vuri_test::Utf8;
using vuri_test::WideZ;

// "Größe": 5 characters, 7 bytes of UTF-8.
const char *kName = "Gr\xC3\xB6\xC3\x9F" "e";

class ResultTest : public vuri_test::ResultFixture {};

// A caller's text buffer of size characters of its width, followed by
// guard characters that no call may touch.  Text() reads it as UTF-8.
class TextBuf {
 public:
  TextBuf(char mode, int size) : mode_(mode), size_(size) {
    int unit = mode == 'W' ? sizeof(SQLWCHAR) : 1;
    bytes_.assign((size + kGuard) * unit, 0x5A);
  }
  SQLPOINTER ptr() { return bytes_.data(); }
  std::string Text() const {
    if (mode_ == 'W') return Utf8(reinterpret_cast<const SQLWCHAR *>(bytes_.data()), size_);
    return std::string(reinterpret_cast<const char *>(bytes_.data()), strnlen((const char *)bytes_.data(), size_));
  }
  bool GuardIntact() const {
    int unit = mode_ == 'W' ? sizeof(SQLWCHAR) : 1;
    for (size_t i = size_ * unit; i < bytes_.size(); i++)
      if (bytes_[i] != 0x5A) return false;
    return true;
  }
  bool Terminated() const {
    if (mode_ == 'W') {
      const SQLWCHAR *w = reinterpret_cast<const SQLWCHAR *>(bytes_.data());
      for (int i = 0; i < size_; i++)
        if (w[i] == 0) return true;
      return false;
    }
    return memchr(bytes_.data(), 0, size_) != nullptr;
  }

 private:
  static const int kGuard = 4;
  char mode_;
  int size_;
  std::vector<unsigned char> bytes_;
};

// ---------------------------------------------------------------------
// Names across widths.

// Caller width x driver kind x buffer size -> the name (cut at a whole
// character, always terminated), its length in the caller's units, the
// return code, and the driver entry reached.  A length at or above the
// buffer size tells the caller the name was cut.
TEST_F(ResultTest, DescribeColNameWidthTable) {
  struct Row {
    const char *variant;
    char mode;
    int size;
    SQLRETURN rc;
    const char *name;
    SQLSMALLINT len;
    const char *entry;
  };
  const Row rows[] = {
      {"narrow3", 'A', 32, SQL_SUCCESS, kName, 7, "SQLDescribeCol"},
      {"narrow3", 'W', 32, SQL_SUCCESS, kName, 5, "SQLDescribeCol"},
      {"unicode3", 'A', 32, SQL_SUCCESS, kName, 7, "SQLDescribeColW"},
      {"unicode3", 'W', 32, SQL_SUCCESS, kName, 5, "SQLDescribeColW"},
      {"aonly", 'W', 32, SQL_SUCCESS, kName, 5, "SQLDescribeColA"},
      // A narrow driver has room for the narrow form of what the wide
      // buffer holds: the name is cut at a whole character by the driver
      // manager, which says so, with the whole name's length.
      {"narrow3", 'W', 5, SQL_SUCCESS_WITH_INFO, "Gr\xC3\xB6\xC3\x9F", 5, "SQLDescribeCol"},
      {"narrow3", 'W', 6, SQL_SUCCESS, kName, 5, "SQLDescribeCol"},
      // The driver has room for the whole name, the caller's narrow
      // buffer not: cut at a whole character, with the whole name's
      // narrow length, and said so.
      {"unicode3", 'A', 5, SQL_SUCCESS_WITH_INFO, "Gr\xC3\xB6", 7, "SQLDescribeColW"},
      {"unicode3", 'A', 6, SQL_SUCCESS_WITH_INFO, "Gr\xC3\xB6", 7, "SQLDescribeColW"},
      {"unicode3", 'A', 1, SQL_SUCCESS_WITH_INFO, "", 7, "SQLDescribeColW"},
  };
  std::string script_text = std::string("col ") + kName + " VARCHAR 10\nrow x\n";
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.variant) + " " + r.mode + " " + std::to_string(r.size));
    SQLHSTMT h = Executed(r.variant, script_text);
    TextBuf buf(r.mode, r.size);
    SQLSMALLINT len = -1, type = 0, digits = -1, nullable = -1;
    SQLULEN size = 0;
    SQLRETURN rc = r.mode == 'W' ? SQLDescribeColW(h, 1, (SQLWCHAR *)buf.ptr(), r.size, &len, &type, &size,
                                                   &digits, &nullable)
                                 : SQLDescribeCol(h, 1, (SQLCHAR *)buf.ptr(), r.size, &len, &type, &size,
                                                  &digits, &nullable);
    EXPECT_EQ(r.rc, rc);
    EXPECT_EQ(r.name, buf.Text());
    EXPECT_TRUE(buf.Terminated());
    EXPECT_TRUE(buf.GuardIntact());
    EXPECT_EQ(r.len, len);
    EXPECT_EQ(SQL_VARCHAR, type);
    EXPECT_EQ(10u, size);
    EXPECT_EQ(r.entry, drv_->Last("SQLDescribeCol").func);
    // A driver of the other width has room for the whole of a name (at
    // least 256 units; all the names here are shorter).
    bool other = (r.mode == 'W') != (std::string(r.variant) == "unicode3");
    EXPECT_EQ(other ? 256 : r.size, drv_->Last("SQLDescribeCol").Num("BufferLength"));
  }
}

TEST_F(ResultTest, DescribeColRefusalsAndMissingEntry) {
  SQLHSTMT h = Executed("narrow3", "col a INTEGER\n");
  SQLCHAR name[8];
  EXPECT_EQ(SQL_ERROR, SQLDescribeCol(h, 0, name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("S1002", DiagStates(SQL_HANDLE_STMT, h).at(0));
  EXPECT_EQ(SQL_ERROR, SQLDescribeCol(h, 1, name, -1, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("S1090", DiagStates(SQL_HANDLE_STMT, h).at(0));
  EXPECT_EQ(0, drv_->Count("SQLDescribeCol"));

  // A Unicode driver is asked for its W entry alone.
  h = Executed("unicode3_nodescribew", "col a INTEGER\n");
  SQLWCHAR wname[8];
  EXPECT_EQ(SQL_ERROR, SQLDescribeColW(h, 1, wname, 8, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("IM001", DiagStates(SQL_HANDLE_STMT, h).at(0));
  EXPECT_EQ(0, drv_->Count("SQLDescribeCol"));
}

// The date and time codes come back in the application's form.
TEST_F(ResultTest, DescribeColDateTypesByApplicationVersion) {
  struct Row {
    const char *type;
    SQLINTEGER app;
    SQLSMALLINT want;
  };
  const Row rows[] = {
      {"DATE", SQL_OV_ODBC3, SQL_TYPE_DATE},     {"TIME", SQL_OV_ODBC3, SQL_TYPE_TIME},
      {"TIMESTAMP", SQL_OV_ODBC3, SQL_TYPE_TIMESTAMP}, {"TYPE_DATE", SQL_OV_ODBC2, SQL_DATE},
      {"TYPE_TIMESTAMP", SQL_OV_ODBC2, SQL_TIMESTAMP}, {"TYPE_DATE", SQL_OV_ODBC3, SQL_TYPE_DATE},
      {"INTEGER", SQL_OV_ODBC2, SQL_INTEGER},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.type) + " " + std::to_string(r.app));
    SQLHSTMT h = Executed("narrow3", std::string("col d ") + r.type + "\n", r.app);
    SQLSMALLINT type = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLDescribeCol(h, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr));
    EXPECT_EQ(r.want, type);
    SQLLEN concise = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLColAttribute(h, 1, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &concise));
    EXPECT_EQ(r.want, concise);
  }
}

TEST_F(ResultTest, GetCursorNameWidthTable) {
  struct Row {
    const char *variant;
    char mode;
    int size;
    SQLRETURN rc;
    const char *name;
    SQLSMALLINT len;
    const char *entry;
  };
  const std::string cursor = std::string("c") + kName;  // 6 characters, 8 bytes
  const Row rows[] = {
      {"narrow3", 'A', 16, SQL_SUCCESS, cursor.c_str(), 8, "SQLGetCursorName"},
      {"narrow3", 'W', 16, SQL_SUCCESS, cursor.c_str(), 6, "SQLGetCursorName"},
      {"unicode3", 'A', 16, SQL_SUCCESS, cursor.c_str(), 8, "SQLGetCursorNameW"},
      {"unicode3", 'W', 16, SQL_SUCCESS, cursor.c_str(), 6, "SQLGetCursorNameW"},
      // Cut by the driver manager at a whole character, and said so; a
      // name that fits is never cut, whatever its narrow length.
      {"unicode3", 'A', 7, SQL_SUCCESS_WITH_INFO, "cGr\xC3\xB6", 8, "SQLGetCursorNameW"},
      {"narrow3", 'W', 6, SQL_SUCCESS_WITH_INFO, "cGr\xC3\xB6\xC3\x9F", 6, "SQLGetCursorName"},
      {"narrow3", 'W', 7, SQL_SUCCESS, cursor.c_str(), 6, "SQLGetCursorName"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.variant) + " " + r.mode + " " + std::to_string(r.size));
    SQLHSTMT h = Executed(r.variant, "col a INTEGER\n");
    drv_->SetOutput("SQLGetCursorName", cursor);
    TextBuf buf(r.mode, r.size);
    SQLSMALLINT len = -1;
    SQLRETURN rc = r.mode == 'W' ? SQLGetCursorNameW(h, (SQLWCHAR *)buf.ptr(), r.size, &len)
                                 : SQLGetCursorName(h, (SQLCHAR *)buf.ptr(), r.size, &len);
    EXPECT_EQ(r.rc, rc);
    if (r.rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ("01004", DiagStates(SQL_HANDLE_STMT, h).at(0));
    }
    EXPECT_EQ(r.name, buf.Text());
    EXPECT_TRUE(buf.GuardIntact());
    EXPECT_EQ(r.len, len);
    EXPECT_EQ(r.entry, drv_->Last("SQLGetCursorName").func);
  }
  SQLHSTMT h = Executed("narrow3", "col a INTEGER\n");
  SQLCHAR name[8];
  EXPECT_EQ(SQL_ERROR, SQLGetCursorName(h, name, -1, nullptr));
  EXPECT_EQ("S1090", DiagStates(SQL_HANDLE_STMT, h).at(0));
  SQLHSTMT fresh = worlds_.back()->Stmt();
  EXPECT_EQ(SQL_ERROR, SQLGetCursorName(fresh, name, sizeof name, nullptr));
  EXPECT_EQ("S1015", DiagStates(SQL_HANDLE_STMT, fresh).at(0));
}

// ---------------------------------------------------------------------
// Column attributes.

// Application version x driver kind x function x identifier -> the
// driver entry and the identifier it gets, or the driver manager's own
// answer.
TEST_F(ResultTest, ColumnAttributeRoutingTable) {
  enum Fn { kV2, kV3 };  // SQLColAttributes, SQLColAttribute
  struct Row {
    const char *what;
    const char *variant;
    SQLINTEGER app;
    Fn fn;
    SQLUSMALLINT column, id;
    SQLRETURN rc;
    const char *sqlstate;
    const char *entry;  // "" when the driver is not called
    long long driver_id;
    SQLLEN num;  // the numeric answer, or -77 when none is expected
  };
  const SQLINTEGER V2 = SQL_OV_ODBC2, V3 = SQL_OV_ODBC3;
  const SQLLEN none = -77;
  const Row rows[] = {
      {"count, ODBC 3", "narrow3", V3, kV2, 0, SQL_COLUMN_COUNT, SQL_SUCCESS, "", "SQLColAttribute", 1001, 3},
      {"name, ODBC 3", "narrow3", V3, kV2, 1, SQL_COLUMN_NAME, SQL_SUCCESS, "", "SQLColAttribute", 1011, none},
      {"nullable, ODBC 3", "narrow3", V3, kV2, 1, SQL_COLUMN_NULLABLE, SQL_SUCCESS, "", "SQLColAttribute", 1008,
       SQL_NULLABLE},
      {"precision unchanged", "narrow3", V3, kV2, 2, SQL_COLUMN_PRECISION, SQL_SUCCESS, "", "SQLColAttribute", 4,
       12},
      {"ODBC 2 application, driver with both", "narrow3x", V2, kV2, 1, SQL_COLUMN_NAME, SQL_SUCCESS, "",
       "SQLColAttributes", 1, none},
      {"ODBC 2 application, ODBC 3 driver", "narrow3", V2, kV2, 1, SQL_COLUMN_NAME, SQL_SUCCESS, "",
       "SQLColAttribute", 1011, none},
      {"ODBC 2 driver", "narrow2", V3, kV2, 1, SQL_COLUMN_NAME, SQL_SUCCESS, "", "SQLColAttributes", 1, none},
      {"column 0, not the count", "narrow3", V3, kV2, 0, SQL_COLUMN_NAME, SQL_ERROR, "S1002", "", 0, none},
      {"ODBC 3 call, ODBC 3 driver", "narrow3", V3, kV3, 1, SQL_DESC_OCTET_LENGTH, SQL_SUCCESS, "",
       "SQLColAttribute", 1013, 10},
      {"ODBC 3 call, ODBC 2 driver: precision", "narrow2", V3, kV3, 2, SQL_DESC_PRECISION, SQL_SUCCESS, "",
       "SQLColAttributes", 4, 12},
      {"ODBC 3 call, ODBC 2 driver: type", "narrow2", V3, kV3, 1, SQL_DESC_TYPE, SQL_SUCCESS, "",
       "SQLColAttributes", 2, SQL_INTEGER},
      {"ODBC 3 call, ODBC 2 driver: count", "narrow2", V3, kV3, 1, SQL_DESC_COUNT, SQL_SUCCESS, "",
       "SQLColAttributes", 0, 3},
      {"ODBC 3 call, ODBC 2 driver: no ODBC 2 form", "narrow2", V3, kV3, 1, SQL_DESC_BASE_COLUMN_NAME, SQL_ERROR,
       "HY091", "", 0, none},
      {"ODBC 3 call, ODBC 2 application, driver with both", "narrow3x", V2, kV3, 1, SQL_DESC_NAME, SQL_SUCCESS, "",
       "SQLColAttributes", 1, none},
      {"ODBC 3 call, ODBC 2 application, ODBC 3 driver", "narrow3", V2, kV3, 1, SQL_DESC_NAME, SQL_SUCCESS, "",
       "SQLColAttribute", 1011, none},
      // The bookmark column of an ODBC 2 driver is answered here.
      {"bookmark type", "narrow2", V3, kV3, 0, SQL_DESC_TYPE, SQL_SUCCESS, "", "", 0, SQL_BINARY},
      {"bookmark concise type", "narrow2", V3, kV3, 0, SQL_DESC_CONCISE_TYPE, SQL_SUCCESS, "", "", 0, SQL_BINARY},
      {"bookmark display size", "narrow2", V3, kV3, 0, SQL_DESC_DISPLAY_SIZE, SQL_SUCCESS, "", "", 0, 8},
      {"bookmark octet length", "narrow2", V3, kV3, 0, SQL_DESC_OCTET_LENGTH, SQL_SUCCESS, "", "", 0, 4},
      {"bookmark unnamed", "narrow2", V3, kV3, 0, SQL_DESC_UNNAMED, SQL_SUCCESS, "", "", 0, SQL_UNNAMED},
      {"bookmark searchable", "narrow2", V3, kV3, 0, SQL_DESC_SEARCHABLE, SQL_SUCCESS, "", "", 0, 0},
      {"bookmark nullable", "narrow2", V3, kV3, 0, SQL_DESC_NULLABLE, SQL_SUCCESS, "", "", 0, 0},
      {"bookmark name", "narrow2", V3, kV3, 0, SQL_DESC_NAME, SQL_SUCCESS, "", "", 0, none},
      {"bookmark base column name", "narrow2", V3, kV3, 0, SQL_DESC_BASE_COLUMN_NAME, SQL_ERROR, "HYC00", "", 0,
       none},
      {"bookmark ODBC 2 name", "narrow2", V3, kV3, 0, SQL_COLUMN_NAME, SQL_ERROR, "HYC00", "", 0, none},
      {"bookmark count", "narrow2", V3, kV3, 0, SQL_DESC_COUNT, SQL_SUCCESS, "", "SQLNumResultCols", -1, 3},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    SQLHSTMT h = Executed(r.variant, "col a INTEGER\ncol b VARCHAR 12\ncol c DOUBLE\nrow 1 | x | 2\n", r.app);
    char text[32] = "junk";
    SQLSMALLINT len = -1;
    SQLLEN num = none;
    SQLRETURN rc = r.fn == kV2 ? SQLColAttributes(h, r.column, r.id, text, sizeof text, &len, &num)
                               : SQLColAttribute(h, r.column, r.id, text, sizeof text, &len, &num);
    EXPECT_EQ(r.rc, rc);
    std::vector<DriverCall> calls = drv_->Calls();
    if (*r.entry == 0) {
      EXPECT_TRUE(calls.empty()) << drv_->LogText();
    } else {
      ASSERT_EQ(1u, calls.size()) << drv_->LogText();
      EXPECT_EQ(r.entry, calls[0].func);
      if (r.driver_id >= 0) {
        EXPECT_EQ(r.driver_id, calls[0].Num("FieldIdentifier"));
      }
    }
    if (*r.sqlstate != 0) {
      EXPECT_EQ(r.sqlstate, DiagStates(SQL_HANDLE_STMT, h).at(0));
    }
    if (r.num != none) {
      EXPECT_EQ(r.num, num);
    }
    if (r.id == SQL_DESC_NAME && r.column == 0) {
      EXPECT_EQ(0, len);
      EXPECT_STREQ("", text);
    }
  }
}

// Text attributes across widths: the driver of the other width gets room
// for the whole of a name (at least 256 characters, in its own units:
// bytes of narrow text, or of wide text for a narrow caller); the caller's
// length counts its own bytes.
TEST_F(ResultTest, ColumnAttributeTextWidthTable) {
  enum Fn { kV2, kV3 };
  struct Row {
    const char *variant;
    char mode;
    Fn fn;
    SQLSMALLINT bytes;  // the caller's buffer length
    long long driver_len;
    const char *text;
    SQLSMALLINT len;
  };
  const long long room10 = 256, room5 = 256;
  const Row rows[] = {
      {"narrow3", 'W', kV2, 40, room10, kName, 20}, {"narrow3", 'W', kV3, 40, room10, kName, 20},
      {"narrow3", 'A', kV3, 40, 40, kName, 7},  {"unicode3", 'A', kV2, 40, 1024, kName, 7},
      {"unicode3", 'A', kV3, 40, 1024, kName, 7}, {"unicode3", 'W', kV3, 40, 40, kName, 20},
      {"narrow2", 'W', kV3, 40, room10, kName, 20},
      // Cut by the driver manager at a whole character: the whole name's
      // length, in bytes of wide text.
      {"narrow3", 'W', kV3, 20, room5, "Gr\xC3\xB6\xC3\x9F", 20},
      {"narrow3", 'W', kV3, 8, 256, "G", 20},
  };
  std::string script_text = std::string("col ") + kName + " VARCHAR 10\n";
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.variant) + " " + r.mode + (r.fn == kV2 ? " SQLColAttributes" : " SQLColAttribute"));
    SQLHSTMT h = Executed(r.variant, script_text);
    int unit = r.mode == 'W' ? sizeof(SQLWCHAR) : 1;
    TextBuf buf(r.mode, r.bytes / unit);
    SQLSMALLINT len = -1;
    SQLUSMALLINT id = r.fn == kV2 ? SQL_COLUMN_NAME : SQL_DESC_NAME;
    SQLRETURN rc;
    if (r.mode == 'W')
      rc = r.fn == kV2 ? SQLColAttributesW(h, 1, id, buf.ptr(), r.bytes, &len, nullptr)
                       : SQLColAttributeW(h, 1, id, buf.ptr(), r.bytes, &len, nullptr);
    else
      rc = r.fn == kV2 ? SQLColAttributes(h, 1, id, buf.ptr(), r.bytes, &len, nullptr)
                       : SQLColAttribute(h, 1, id, buf.ptr(), r.bytes, &len, nullptr);
    EXPECT_TRUE(SQL_SUCCEEDED(rc));
    EXPECT_EQ(r.text, buf.Text());
    EXPECT_TRUE(buf.GuardIntact());
    EXPECT_EQ(r.len, len);
    EXPECT_EQ(r.driver_len, drv_->Calls().at(0).Num("BufferLength"));
  }
}

TEST_F(ResultTest, ColAttributeBufferLengthChecks) {
  SQLHSTMT h = Executed("narrow3", "col a INTEGER\n");
  char text[8];
  // A negative length of a text attribute is refused; a numeric
  // attribute ignores the length, as with SQL_IS_INTEGER.
  EXPECT_EQ(SQL_ERROR, SQLColAttribute(h, 1, SQL_DESC_NAME, text, -4, nullptr, nullptr));
  EXPECT_EQ("S1090", DiagStates(SQL_HANDLE_STMT, h).at(0));
  EXPECT_EQ(SQL_ERROR, SQLColAttributeW(h, 1, SQL_DESC_NAME, text, -4, nullptr, nullptr));
  EXPECT_EQ(0, drv_->Count("SQLColAttribute"));
  SQLLEN num = 0;
  EXPECT_EQ(SQL_SUCCESS, SQLColAttribute(h, 1, SQL_DESC_CONCISE_TYPE, nullptr, SQL_IS_INTEGER, nullptr, &num));
  EXPECT_EQ(SQL_INTEGER, num);
  EXPECT_EQ(SQL_ERROR, SQLColAttributes(h, 1, SQL_COLUMN_NAME, text, -1, nullptr, nullptr));
  EXPECT_EQ("S1090", DiagStates(SQL_HANDLE_STMT, h).at(0));
}

// ---------------------------------------------------------------------
// Binding, column count, row count.

TEST_F(ResultTest, BindColTypesAndLengths) {
  struct Row {
    const char *variant;
    SQLUSMALLINT column;
    SQLSMALLINT ctype;
    SQLLEN buflen;
    SQLRETURN rc;
    const char *sqlstate;
    long long driver_type;  // -99: no driver call
    long long driver_len;
  };
  const Row rows[] = {
      {"narrow3", 1, -9, 10, SQL_ERROR, "S1003", -99, 0},
      {"narrow3", 1, -10, 10, SQL_ERROR, "S1003", -99, 0},
      {"narrow3", 1, 3, 10, SQL_ERROR, "S1003", -99, 0},
      {"narrow3", 1, SQL_ARD_TYPE, 10, SQL_ERROR, "S1003", -99, 0},
      {"narrow3", 1, SQL_C_CHAR, -1, SQL_ERROR, "S1090", -99, 0},
      {"narrow3", 1, SQL_C_DATE, 0, SQL_SUCCESS, "", SQL_C_TYPE_DATE, 0},
      {"narrow2", 1, SQL_C_TYPE_TIMESTAMP, 0, SQL_SUCCESS, "", SQL_C_TIMESTAMP, 0},
      // The driver's rows lie where the caller's do: its whole length.
      {"narrow3", 1, SQL_C_WCHAR, 40, SQL_SUCCESS, "", SQL_C_CHAR, 40},
      {"narrow3", 0, SQL_C_WCHAR, 40, SQL_SUCCESS, "", SQL_C_WCHAR, 40},
      {"unicode3", 1, SQL_C_WCHAR, 40, SQL_SUCCESS, "", SQL_C_WCHAR, 40},
      {"narrow3", 1, SQL_C_SBIGINT, 0, SQL_SUCCESS, "", SQL_C_SBIGINT, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.variant) + " type " + std::to_string(r.ctype));
    SQLHSTMT h = Executed(r.variant, "col a VARCHAR 10\n");
    static char buf[64];
    EXPECT_EQ(r.rc, SQLBindCol(h, r.column, r.ctype, buf, r.buflen, nullptr));
    if (r.driver_type == -99) {
      EXPECT_EQ(0, drv_->Count("SQLBindCol"));
      EXPECT_EQ(r.sqlstate, DiagStates(SQL_HANDLE_STMT, h).at(0));
    } else {
      DriverCall c = drv_->Last("SQLBindCol");
      EXPECT_EQ(r.driver_type, c.Num("TargetType"));
      EXPECT_EQ(r.driver_len, c.Num("BufferLength"));
    }
  }
}

TEST_F(ResultTest, NumResultColsAndRowCount) {
  SQLHSTMT h = Executed("narrow3", "col a INTEGER\ncol b INTEGER\nrowcount 9\n");
  SQLSMALLINT n = -1;
  EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(h, &n));
  EXPECT_EQ(2, n);
  EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(h, nullptr));
  drv_->ScriptRc("SQLNumResultCols", SQL_ERROR);
  n = -1;
  EXPECT_EQ(SQL_ERROR, SQLNumResultCols(h, &n));
  EXPECT_EQ(0, n);  // a failure still reports a count
  SQLLEN rows = 0;
  EXPECT_EQ(SQL_SUCCESS, SQLRowCount(h, &rows));
  EXPECT_EQ(9, rows);
}

}  // namespace
