// api_desc_bindings.cpp - columns bound through the row descriptor as well
// as through SQLBindCol, for a wide application on a narrow driver: the
// driver writes narrow text where the descriptor says, and the widening
// must follow it there, whichever way the binding was made or moved:
// SQLSetDescField of the data, length and indicator pointers and the octet
// length after SQLBindCol; a record typed SQL_C_WCHAR with SQLSetDescField
// or SQLSetDescRec; a record typed anew; an explicit descriptor put in
// place of the row descriptor and taken away again; SQLGetData of
// SQL_ARD_TYPE for a column bound wide; parameters moved or typed anew
// through the parameter descriptor after SQLBindParameter.  Every buffer
// is of its exact size with guard bytes, and buffers no longer bound must
// not be written.  (The test drivers keep their bindings in the application
// descriptors, as the standard has it.)
#include <string.h>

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

// Rows of non-ASCII text: two, three and four bytes a character.
const char *kScript =
    "col a VARCHAR 20\n"
    "row \"Zo\\xC3\\xAB\"\n"
    "row \"\\xE6\\x97\\xA5\\xE6\\x9C\\xAC\\xE8\\xAA\\x9E\"\n"
    "row \"\\xF0\\x9F\\x98\\x80x\\xF0\\x9F\\x98\\x80\"\n"
    "row \"caf\\xC3\\xA9 cr\\xC3\\xA8me\"\n"
    "row abc\n"
    "row last\n";
const char *kRows[] = {"Zo\xC3\xAB", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80",
                       "caf\xC3\xA9 cr\xC3\xA8me", "abc", "last"};
const SQLLEN kElem = 16 * sizeof(SQLWCHAR);

SQLLEN WideLen(const char *utf8) { return (SQLLEN)((vuri_test::WideZ(utf8).size() - 1) * sizeof(SQLWCHAR)); }

class DescBindingTest : public vuri_test::ResultFixture {
 protected:
  SQLHDESC Ard(SQLHSTMT h) {
    SQLHDESC d = nullptr;
    EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(h, SQL_ATTR_APP_ROW_DESC, &d, 0, nullptr));
    return d;
  }
  // Binds record 1 of a descriptor field by field.
  void BindByFields(SQLHDESC d, SQLSMALLINT type, void *buf, SQLLEN len, SQLLEN *ind) {
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_CONCISE_TYPE, (SQLPOINTER)(intptr_t)type, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_OCTET_LENGTH, (SQLPOINTER)len, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_INDICATOR_PTR, ind, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_OCTET_LENGTH_PTR, ind, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_DATA_PTR, buf, 0));
  }
  // The next fetch writes row `row` widened into buf and ind.
  void FetchInto(SQLHSTMT h, int row, const Guarded &buf, const SQLLEN &ind) {
    SCOPED_TRACE("row " + std::to_string(row));
    SQLRETURN rc = SQLFetch(h);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << rc << " " << DiagStates(SQL_HANDLE_STMT, h)[0];
    EXPECT_EQ(kRows[row], Utf8(reinterpret_cast<const SQLWCHAR *>(buf.data()), buf.size() / sizeof(SQLWCHAR)));
    EXPECT_EQ(WideLen(kRows[row]), ind);
    EXPECT_TRUE(buf.GuardIntact());
  }
  static std::vector<unsigned char> Bytes(const Guarded &g) { return {g.data(), g.data() + g.size()}; }
};

// Bound with SQLBindCol, then moved field by field: each fetch widens
// where the driver wrote, and the buffers left behind keep what they had.
TEST_F(DescBindingTest, FieldsMovedAfterBindCol) {
  for (const char *variant : {"narrow3", "unicode3"}) {
    SCOPED_TRACE(variant);
    SQLHSTMT h = World(variant, kScript).Stmt();
    Guarded a(kElem), b(kElem), small(4 * sizeof(SQLWCHAR));
    SQLLEN ind_a = 0, ind_b = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, a.data(), kElem, &ind_a));
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    FetchInto(h, 0, a, ind_a);
    SQLHDESC ard = Ard(h);
    // The data pointer.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(ard, 1, SQL_DESC_DATA_PTR, b.data(), 0));
    std::vector<unsigned char> kept = Bytes(a);
    FetchInto(h, 1, b, ind_a);
    EXPECT_EQ(kept, Bytes(a));
    // The indicator and length pointers.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(ard, 1, SQL_DESC_INDICATOR_PTR, &ind_b, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(ard, 1, SQL_DESC_OCTET_LENGTH_PTR, &ind_b, 0));
    SQLLEN ind_kept = ind_a;
    FetchInto(h, 2, b, ind_b);
    EXPECT_EQ(ind_kept, ind_a);
    // A smaller buffer: cut at a whole character within it.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(ard, 1, SQL_DESC_OCTET_LENGTH, (SQLPOINTER)small.size(), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(ard, 1, SQL_DESC_DATA_PTR, small.data(), 0));
    kept = Bytes(b);
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLFetch(h));
    EXPECT_EQ("caf", Utf8(small.as<SQLWCHAR>(), 4));
    EXPECT_EQ(WideLen(kRows[3]), ind_b);
    EXPECT_TRUE(small.GuardIntact());
    EXPECT_EQ(kept, Bytes(b));
  }
}

// A record typed SQL_C_WCHAR through the descriptor, field by field or
// with SQLSetDescRec: the narrow driver is given SQL_C_CHAR and the text
// is widened.  Typed anew as SQL_C_CHAR, it is narrow text again.
TEST_F(DescBindingTest, RecordsTypedThroughTheDescriptor) {
  for (const char *variant : {"narrow3", "unicode3"}) {
    for (bool by_rec : {false, true}) {
      SCOPED_TRACE(std::string(variant) + (by_rec ? " SQLSetDescRec" : " SQLSetDescField"));
      const bool narrow = strcmp(variant, "narrow3") == 0;
      SQLHSTMT h = World(variant, kScript).Stmt();
      SQLHDESC ard = Ard(h);
      Guarded buf(kElem);
      SQLLEN ind = 0;
      if (by_rec) {
        ASSERT_EQ(SQL_SUCCESS, SQLSetDescRec(ard, 1, SQL_C_WCHAR, 0, kElem, 0, 0, buf.data(), &ind, &ind));
      } else {
        BindByFields(ard, SQL_C_WCHAR, buf.data(), kElem, &ind);
        if (HasFatalFailure()) return;
      }
      // The type the driver was given.
      long long type = 0;
      if (by_rec) {
        type = drv_->Last("SQLSetDescRec").Num("Type");
      } else {
        for (const vuri_test::DriverCall &call : drv_->Calls("SQLSetDescField"))
          if (call.Num("FieldIdentifier") == SQL_DESC_CONCISE_TYPE) type = call.Num("Value");
      }
      if (narrow) {
        EXPECT_EQ(SQL_C_CHAR, type);
      } else {
        EXPECT_NE(SQL_C_CHAR, type);
      }
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
      FetchInto(h, 0, buf, ind);
      FetchInto(h, 1, buf, ind);
      // Typed anew: narrow text, as the driver writes it.
      Guarded nbuf(20);
      if (by_rec) {
        ASSERT_EQ(SQL_SUCCESS, SQLSetDescRec(ard, 1, SQL_C_CHAR, 0, 20, 0, 0, nbuf.data(), &ind, &ind));
      } else {
        BindByFields(ard, SQL_C_CHAR, nbuf.data(), 20, &ind);
        if (HasFatalFailure()) return;
      }
      std::vector<unsigned char> kept = Bytes(buf);
      ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(h)));
      EXPECT_EQ(std::string(kRows[2]), std::string((char *)nbuf.data()));
      EXPECT_EQ((SQLLEN)strlen(kRows[2]), ind);
      EXPECT_EQ(kept, Bytes(buf));
      EXPECT_TRUE(nbuf.GuardIntact());
      // And SQLBindCol of SQL_C_WCHAR makes it wide again.
      ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, buf.data(), kElem, &ind));
      FetchInto(h, 3, buf, ind);
    }
  }
}

// An explicit descriptor put in place of the row descriptor has bindings
// of its own; taken away, the statement's own bindings are back, wide
// columns widened again; a buffer of the descriptor not in place is never
// written.
TEST_F(DescBindingTest, ExplicitRowDescriptorInAndOut) {
  for (const char *variant : {"narrow3", "unicode3"}) {
    SCOPED_TRACE(variant);
    vuri_test::StmtWorld &w = World(variant, kScript);
    SQLHSTMT h = w.Stmt();
    Guarded own(kElem), other(kElem);
    SQLLEN own_ind = 0, other_ind = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, own.data(), kElem, &own_ind));
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    FetchInto(h, 0, own, own_ind);

    SQLHDESC d = nullptr;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, w.dbc(), &d));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_APP_ROW_DESC, d, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, other.data(), kElem, &other_ind));
    std::vector<unsigned char> kept = Bytes(own);
    FetchInto(h, 1, other, other_ind);
    EXPECT_EQ(kept, Bytes(own));

    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_APP_ROW_DESC, nullptr, 0));
    kept = Bytes(other);
    FetchInto(h, 2, own, own_ind);
    EXPECT_EQ(kept, Bytes(other));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, d));
  }
}

// SQLGetData with SQL_ARD_TYPE takes the type the row descriptor holds: a
// column bound wide (by SQLBindCol or by the descriptor) comes wide, in
// pieces of whole characters, though the narrow driver's descriptor holds
// SQL_C_CHAR.
TEST_F(DescBindingTest, GetDataOfTheRowDescriptorsType) {
  for (const char *variant : {"narrow3", "unicode3"}) {
    for (bool by_desc : {false, true}) {
      SCOPED_TRACE(std::string(variant) + (by_desc ? " typed by the descriptor" : " SQLBindCol"));
      SQLHSTMT h = World(variant, kScript).Stmt();
      Guarded bound(kElem);
      SQLLEN ind = 0;
      if (by_desc) {
        BindByFields(Ard(h), SQL_C_WCHAR, bound.data(), kElem, &ind);
        if (HasFatalFailure()) return;
      } else {
        ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, bound.data(), kElem, &ind));
      }
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
      for (int row = 0; row < 4; row++) {
        SCOPED_TRACE("row " + std::to_string(row));
        FetchInto(h, row, bound, ind);
        // In pieces of two characters.
        std::string got;
        for (int n = 0; n < 20; n++) {
          Guarded piece(3 * sizeof(SQLWCHAR));
          SQLLEN len = 0;
          SQLRETURN rc = SQLGetData(h, 1, SQL_ARD_TYPE, piece.data(), (SQLLEN)piece.size(), &len);
          if (rc == SQL_NO_DATA) break;
          ASSERT_TRUE(SQL_SUCCEEDED(rc)) << rc << " " << DiagStates(SQL_HANDLE_STMT, h)[0];
          if (n == 0) {
            EXPECT_EQ(WideLen(kRows[row]), len);
          }
          got += Utf8(piece.as<SQLWCHAR>(), 3);
          EXPECT_TRUE(piece.GuardIntact());
          if (rc == SQL_SUCCESS) break;
        }
        EXPECT_EQ(kRows[row], got);
      }
    }
  }
}

// Parameters bound with SQLBindParameter, then moved or typed anew
// through the statement's own parameter descriptor: each execution sends
// what the descriptor holds then, narrowed where it holds wide text, and
// the buffers left behind are not touched.
TEST_F(DescBindingTest, ParameterFieldsMovedAfterBindParameter) {
  for (const char *variant : {"narrow3", "unicode3"}) {
    SCOPED_TRACE(variant);
    SQLHSTMT h = World(variant, kScript).Stmt();
    const char *sql = "insert into t values (?)";
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)sql, SQL_NTS));
    Guarded a(kElem), b(kElem), c(20);
    auto put = [](Guarded &g, const char *utf8) {
      std::vector<SQLWCHAR> w = vuri_test::WideZ(utf8);
      memcpy(g.data(), w.data(), w.size() * sizeof(SQLWCHAR));
      return (SQLLEN)((w.size() - 1) * sizeof(SQLWCHAR));
    };
    SQLLEN ind_a = put(a, kRows[0]), ind_b = put(b, kRows[1]);
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 15, 0, a.data(), kElem,
                                            &ind_a));
    auto sent = [&]() {
      std::vector<vuri_test::DriverCall> params = drv_->Calls("@PARAM");
      return params.empty() ? std::string("none") : params.back().Text("Value");
    };
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(h));
    EXPECT_EQ(kRows[0], sent());
    // The data and indicator pointers moved to b.
    SQLHDESC apd = nullptr;
    ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(h, SQL_ATTR_APP_PARAM_DESC, &apd, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(apd, 1, SQL_DESC_DATA_PTR, b.data(), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(apd, 1, SQL_DESC_INDICATOR_PTR, &ind_b, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(apd, 1, SQL_DESC_OCTET_LENGTH_PTR, &ind_b, 0));
    std::vector<unsigned char> a_before = Bytes(a), b_before = Bytes(b);
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(h));
    EXPECT_EQ(kRows[1], sent());
    EXPECT_EQ(a_before, Bytes(a));
    EXPECT_EQ(b_before, Bytes(b));
    EXPECT_EQ((SQLLEN)(3 * sizeof(SQLWCHAR)), ind_b);
    // Typed anew as narrow text in c: sent as it is.
    memcpy(c.data(), kRows[3], strlen(kRows[3]) + 1);
    SQLLEN ind_c = SQL_NTS;
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(apd, 1, SQL_DESC_CONCISE_TYPE, (SQLPOINTER)SQL_C_CHAR, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(apd, 1, SQL_DESC_OCTET_LENGTH, (SQLPOINTER)20, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(apd, 1, SQL_DESC_INDICATOR_PTR, &ind_c, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(apd, 1, SQL_DESC_OCTET_LENGTH_PTR, &ind_c, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(apd, 1, SQL_DESC_DATA_PTR, c.data(), 0));
    std::vector<unsigned char> c_before = Bytes(c);
    b_before = Bytes(b);
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(h));
    EXPECT_EQ(kRows[3], sent());
    EXPECT_EQ(c_before, Bytes(c));
    EXPECT_EQ(b_before, Bytes(b));
    // Bound wide again with SQLBindParameter.
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 15, 0, a.data(), kElem,
                                            &ind_a));
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(h));
    EXPECT_EQ(kRows[0], sent());
    EXPECT_TRUE(a.GuardIntact() && b.GuardIntact() && c.GuardIntact());
  }
}

}  // namespace
