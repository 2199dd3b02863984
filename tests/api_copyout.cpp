// api_copyout.cpp - text a driver of the other width returns, copied into
// the caller's buffer: names and texts with characters of two and three
// bytes, into every buffer size from nothing to more than enough, through
// every function that copies such text out (cursor names, column
// descriptions and attributes, descriptor fields and records, information
// texts, SQLNativeSql).  The caller gets the longest run of whole
// characters that fits, never a '?' for a character cut in two; 01004 with
// SQL_SUCCESS_WITH_INFO whenever anything was cut, SQL_SUCCESS when
// nothing was; and the whole text's length in the function's units.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/guarded.h"
#include "support/result_fixture.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::Guarded;
using vuri_test::Utf8;
using vuri_test::WideZ;

class CopyOutTest : public vuri_test::ResultFixture {};

// The UTF-8 characters of a text, one string each.
std::vector<std::string> Chars(const std::string &utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = (unsigned char)utf8[i];
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

// What a buffer of size units (characters of the caller's width, bytes
// for a narrow caller) holds of the text: whole characters and room for
// the terminator.
std::string Fits(const std::string &utf8, int size, bool wide) {
  std::string out;
  int used = 0;
  for (const std::string &c : Chars(utf8)) {
    int cost = wide ? 1 : (int)c.size();
    if (used + cost > size - 1) break;
    out += c;
    used += cost;
  }
  return out;
}

// One function that copies text out: it runs with a buffer of size units
// of the caller's width (its length argument in the function's units) and
// gives back the code and the reported length.
struct Fn {
  const char *name;
  bool bytes;  // the length counts bytes, not characters
  std::function<SQLRETURN(SQLHANDLE h, void *buf, int size, SQLLEN *len, bool wide)> call;
  SQLSMALLINT diag_type;
};

// SQLColAttribute or SQLColAttributes for a text identifier: the length
// argument counts bytes.
using ColAttrFn = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *,
                                SQLLEN *);
std::function<SQLRETURN(SQLHANDLE, void *, int, SQLLEN *, bool)> ColAttr(ColAttrFn w, ColAttrFn a, SQLUSMALLINT id) {
  return [=](SQLHANDLE h, void *buf, int size, SQLLEN *len, bool wide) {
    SQLSMALLINT l = -1;
    SQLRETURN rc = (wide ? w : a)(h, 1, id, buf, (SQLSMALLINT)(wide ? size * 4 : size), &l, nullptr);
    *len = l;
    return rc;
  };
}

TEST_F(CopyOutTest, WholeCharactersAndReportedCuts) {
  auto units = [](int size, bool wide, bool bytes) { return bytes && wide ? size * 4 : size; };
  const Fn fns[] = {
      {"SQLGetCursorName", false,
       [](SQLHANDLE h, void *buf, int size, SQLLEN *len, bool wide) {
         SQLSMALLINT l = -1;
         SQLRETURN rc = wide ? SQLGetCursorNameW(h, (SQLWCHAR *)buf, size, &l)
                             : SQLGetCursorName(h, (SQLCHAR *)buf, size, &l);
         *len = l;
         return rc;
       },
       SQL_HANDLE_STMT},
      {"SQLDescribeCol", false,
       [](SQLHANDLE h, void *buf, int size, SQLLEN *len, bool wide) {
         SQLSMALLINT l = -1;
         SQLRETURN rc = wide ? SQLDescribeColW(h, 1, (SQLWCHAR *)buf, size, &l, nullptr, nullptr, nullptr, nullptr)
                             : SQLDescribeCol(h, 1, (SQLCHAR *)buf, size, &l, nullptr, nullptr, nullptr, nullptr);
         *len = l;
         return rc;
       },
       SQL_HANDLE_STMT},
      {"SQLColAttribute", true, ColAttr(SQLColAttributeW, SQLColAttribute, SQL_DESC_NAME), SQL_HANDLE_STMT},
      {"SQLColAttributes", true, ColAttr(SQLColAttributesW, SQLColAttributes, SQL_COLUMN_NAME), SQL_HANDLE_STMT},
      {"SQLGetDescField", true,
       [&](SQLHANDLE h, void *buf, int size, SQLLEN *len, bool wide) {
         SQLHDESC ird = nullptr;
         EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(h, SQL_ATTR_IMP_ROW_DESC, &ird, 0, nullptr));
         SQLINTEGER l = -1;
         SQLINTEGER n = units(size, wide, true);
         SQLRETURN rc = wide ? SQLGetDescFieldW(ird, 1, SQL_DESC_NAME, buf, n, &l)
                             : SQLGetDescField(ird, 1, SQL_DESC_NAME, buf, n, &l);
         *len = l;
         return rc;
       },
       SQL_HANDLE_DESC},
      {"SQLGetDescRec", false,
       [](SQLHANDLE h, void *buf, int size, SQLLEN *len, bool wide) {
         SQLHDESC ird = nullptr;
         EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(h, SQL_ATTR_IMP_ROW_DESC, &ird, 0, nullptr));
         SQLSMALLINT l = -1, type, sub, prec, scale, nullable;
         SQLLEN length;
         SQLRETURN rc = wide ? SQLGetDescRecW(ird, 1, (SQLWCHAR *)buf, size, &l, &type, &sub, &length, &prec,
                                              &scale, &nullable)
                             : SQLGetDescRec(ird, 1, (SQLCHAR *)buf, size, &l, &type, &sub, &length, &prec,
                                             &scale, &nullable);
         *len = l;
         return rc;
       },
       SQL_HANDLE_DESC},
  };
  for (const char *text : {"cur\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9Ex"}) {
    const size_t nchars = Chars(text).size();
    for (const Fn &fn : fns)
      for (const char *variant : {"narrow3", "unicode3"}) {
        // The widths differ: a wide caller on the narrow driver, a narrow
        // caller on the Unicode one.
        bool wide = strcmp(variant, "narrow3") == 0;
        int max = wide ? (int)nchars + 2 : (int)strlen(text) + 2;
        for (int size = 0; size <= max; size++) {
          SCOPED_TRACE(std::string(fn.name) + (wide ? "W " : " ") + variant + " " + text + " size " +
                       std::to_string(size));
          SQLHSTMT h = Executed(variant, std::string("col ") + text + " VARCHAR 10\n");
          drv_->SetOutput("SQLGetCursorName", text);
          size_t unit = wide ? sizeof(SQLWCHAR) : 1;
          Guarded buf(size > 0 ? size * unit : 1);
          SQLLEN len = -1;
          SQLRETURN rc = fn.call(h, buf.data(), size, &len, wide);
          SQLHANDLE diag = h;
          if (fn.diag_type == SQL_HANDLE_DESC) SQLGetStmtAttr(h, SQL_ATTR_IMP_ROW_DESC, &diag, 0, nullptr);
          std::string want = Fits(text, size, wide);
          bool cut = want != text;
          EXPECT_EQ(cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS, rc);
          if (cut) {
            EXPECT_EQ("01004", DiagStates(fn.diag_type, diag).at(0));
          }
          if (size > 0) {
            std::string got = wide ? Utf8(buf.as<SQLWCHAR>(), size) : std::string((const char *)buf.data());
            EXPECT_EQ(want, got);
          }
          // The whole text's length in the function's units.
          SQLLEN whole = wide ? (SQLLEN)nchars : (SQLLEN)strlen(text);
          EXPECT_EQ(fn.bytes && wide ? whole * 4 : whole, len);
          EXPECT_TRUE(buf.GuardIntact());
          if (HasFatalFailure()) return;
        }
      }
  }
}

// The same for texts a connection returns: an information text and
// SQLNativeSql's output.
TEST_F(CopyOutTest, ConnectionTexts) {
  for (const char *text : {"cur\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9Ex"}) {
    const size_t nchars = Chars(text).size();
    for (const char *variant : {"narrow3", "unicode3"}) {
      bool wide = strcmp(variant, "narrow3") == 0;
      vuri_test::StmtWorld &w = World(variant, "");
      drv_->SetInfoText(SQL_DBMS_NAME, text);
      int max = wide ? (int)nchars + 2 : (int)strlen(text) + 2;
      for (int size = 0; size <= max; size++) {
        SCOPED_TRACE(std::string(variant) + " " + text + " size " + std::to_string(size));
        std::string want = Fits(text, size, wide);
        bool cut = want != text;
        SQLLEN whole = wide ? (SQLLEN)nchars : (SQLLEN)strlen(text);
        size_t unit = wide ? sizeof(SQLWCHAR) : 1;
        {
          Guarded buf(size > 0 ? size * unit : 1);
          SQLSMALLINT len = -1;
          SQLSMALLINT n = (SQLSMALLINT)(size * unit);
          SQLRETURN rc = wide ? SQLGetInfoW(w.dbc(), SQL_DBMS_NAME, buf.data(), n, &len)
                              : SQLGetInfo(w.dbc(), SQL_DBMS_NAME, buf.data(), n, &len);
          EXPECT_EQ(cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS, rc) << "SQLGetInfo";
          if (size > 0) {
            EXPECT_EQ(want, wide ? Utf8(buf.as<SQLWCHAR>(), size) : std::string((const char *)buf.data()));
          }
          EXPECT_EQ(whole * (SQLLEN)unit, len) << "SQLGetInfo";
          EXPECT_TRUE(buf.GuardIntact());
        }
        {
          Guarded buf(size > 0 ? size * unit : 1);
          SQLINTEGER len = -1;
          std::vector<SQLWCHAR> win = WideZ(text);
          SQLRETURN rc = wide ? SQLNativeSqlW(w.dbc(), win.data(), SQL_NTS, buf.as<SQLWCHAR>(), size, &len)
                              : SQLNativeSql(w.dbc(), (SQLCHAR *)text, SQL_NTS, buf.data(), size, &len);
          EXPECT_EQ(cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS, rc) << "SQLNativeSql";
          if (size > 0) {
            EXPECT_EQ(want, wide ? Utf8(buf.as<SQLWCHAR>(), size) : std::string((const char *)buf.data()));
          }
          EXPECT_TRUE(buf.GuardIntact());
        }
      }
    }
  }
}

}  // namespace
