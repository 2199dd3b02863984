// unit_stmt_convert.cpp - a statement's conversion slots, its wide column
// bindings and their widening after a fetch, on statement records made
// here (no driver is involved).  Buffers are heap blocks of exactly the
// size an application would bind, so AddressSanitizer sees any write past
// them.
#include <locale.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hstmt.h"
#include "support/stmt_helpers.h"

namespace {

using vuri_test::Utf8;

struct StmtRecord {
  std::unique_ptr<dm_hstmt_t> s{new dm_hstmt_t};
  ~StmtRecord() {
    _duzavo_FreeStmtVars(s.get());
    _duzavo_RemoveBind(s.get());
  }
  dm_hstmt_t *operator->() { return s.get(); }
  dm_hstmt_t *get() { return s.get(); }
};

// Switches to C.UTF-8 for one test and back.
struct Utf8Locale {
  std::string old = setlocale(LC_ALL, nullptr);
  Utf8Locale() { EXPECT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8")); }
  ~Utf8Locale() { setlocale(LC_ALL, old.c_str()); }
};

TEST(StmtSlots, AllocateReuseAndConvert) {
  Utf8Locale utf8;
  StmtRecord st;
  EXPECT_EQ(nullptr, _duzavo_alloc_var(st.get(), 8, 10));
  EXPECT_EQ(0, st->vars_inserted);

  SQLWCHAR *w = _duzavo_conv_var_A2W(st.get(), 0, "abc", SQL_NTS);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(16u, st->vars[0].size);
  EXPECT_EQ("abc", Utf8(w));
  EXPECT_EQ(1, st->vars_inserted);
  // A slot large enough is reused as it is.
  void *again = _duzavo_alloc_var(st.get(), 0, 8);
  EXPECT_EQ(static_cast<void *>(w), again);

  std::vector<SQLWCHAR> two = vuri_test::WideZ("xy");
  char *n = _duzavo_conv_var_W2A(st.get(), 1, two.data(), SQL_NTS);
  ASSERT_NE(nullptr, n);
  EXPECT_EQ(3u, st->vars[1].size);
  EXPECT_STREQ("xy", n);

  // Length 0: an empty string in a slot of one character.
  EXPECT_STREQ("", _duzavo_conv_var_W2A(st.get(), 2, two.data(), 0));
  EXPECT_EQ(1u, st->vars[2].size);
  SQLWCHAR *e = _duzavo_conv_var_A2W(st.get(), 3, "abc", 0);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(0u, e[0]);
  EXPECT_EQ(4u, st->vars[3].size);

  // Multibyte text takes its full length: two characters, five bytes.
  std::vector<SQLWCHAR> euro = vuri_test::WideZ("\xC3\xA9\xE2\x82\xAC");
  char *m = _duzavo_conv_var_W2A(st.get(), 4, euro.data(), SQL_NTS);
  ASSERT_NE(nullptr, m);
  EXPECT_STREQ("\xC3\xA9\xE2\x82\xAC", m);
  SQLWCHAR *back = _duzavo_conv_var_A2W(st.get(), 5, m, 5);
  EXPECT_EQ("\xC3\xA9\xE2\x82\xAC", Utf8(back));

  // NULL text empties the slot.
  EXPECT_EQ(nullptr, _duzavo_conv_var_W2A(st.get(), 4, nullptr, SQL_NTS));
  EXPECT_EQ(0u, st->vars[4].size);

  _duzavo_FreeStmtVars(st.get());
  EXPECT_EQ(0, st->vars_inserted);
  for (const dm_var_t &v : st->vars) EXPECT_EQ(nullptr, v.buffer);
}

TEST(StmtBindings, RecordReplaceAndRemove) {
  StmtRecord st;
  char b3[40], b5[40], b3b[80];
  dm_bind_t c3{nullptr, 3, SQL_C_WCHAR, b3, 40, nullptr, 10};
  dm_bind_t c5{nullptr, 5, SQL_C_WCHAR, b5, 40, nullptr, 10};
  dm_bind_t c3b{nullptr, 3, SQL_C_WCHAR, b3b, 80, nullptr, 20};
  EXPECT_EQ(0, _duzavo_BindColumn(st.get(), &c3));
  EXPECT_EQ(0, _duzavo_BindColumn(st.get(), &c5));
  EXPECT_EQ(0, _duzavo_BindColumn(st.get(), &c3b));
  dm_bind_t *first = st->st_pbinding;
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, first->next);
  EXPECT_EQ(3, first->column);
  EXPECT_EQ(static_cast<void *>(b3b), first->buffer);
  EXPECT_EQ(80, first->buflen);
  EXPECT_EQ(5, first->next->column);
  EXPECT_EQ(nullptr, first->next->next);

  EXPECT_EQ(0, _duzavo_UnBindColumn(st.get(), 3));
  EXPECT_EQ(5, st->st_pbinding->column);
  EXPECT_EQ(0, _duzavo_UnBindColumn(st.get(), 9));  // none: no error
  _duzavo_RemoveBind(st.get());
  EXPECT_EQ(nullptr, st->st_pbinding);
}

// Narrow values where a driver that was given drv_buflen per row puts
// them, in an application buffer of rows x buflen bytes.
std::unique_ptr<char[]> NarrowRows(const std::vector<std::string> &rows, SQLLEN drv_buflen,
                                   SQLLEN buflen) {
  std::unique_ptr<char[]> buf(new char[rows.size() * buflen]);
  memset(buf.get(), '#', rows.size() * buflen);
  for (size_t i = 0; i < rows.size(); i++) memcpy(buf.get() + i * drv_buflen, rows[i].c_str(), rows[i].size() + 1);
  return buf;
}

std::string WideAt(const char *p, size_t chars = (size_t)-1) {
  return Utf8(reinterpret_cast<const SQLWCHAR *>(p), chars);
}

// A column-wise rowset: the driver's rows lie a quarter buffer apart, the
// application's a whole buffer apart; only the rows fetched are widened,
// and only once.
TEST(StmtBindings, WidenColumnWiseRowsFetched) {
  StmtRecord st;
  auto buf = NarrowRows({"hello", "goodbye", "", "zz"}, 10, 40);
  std::unique_ptr<SQLLEN[]> ind(new SQLLEN[4]{5, 7, SQL_NULL_DATA, 2});
  dm_bind_t col{nullptr, 1, SQL_C_WCHAR, buf.get(), 40, ind.get(), 10};
  ASSERT_EQ(0, _duzavo_BindColumn(st.get(), &col));
  st->rowset_size = 4;

  dm_stmt_set_fetched(st.get(), 3, nullptr);
  _duzavo_ConvBindData(st.get(), SQL_SUCCESS);
  EXPECT_EQ("hello", WideAt(buf.get()));
  EXPECT_EQ("goodbye", WideAt(buf.get() + 40));
  EXPECT_EQ(20, ind[0]);
  EXPECT_EQ(28, ind[1]);
  EXPECT_EQ(SQL_NULL_DATA, ind[2]);
  EXPECT_EQ(2, ind[3]);  // not fetched: untouched
  EXPECT_EQ(0u, st->conv_rows);

  // A second widening without a fetch changes nothing.
  std::string before(buf.get(), 160);
  _duzavo_ConvBindData(st.get(), SQL_SUCCESS);
  EXPECT_EQ(before, std::string(buf.get(), 160));
  EXPECT_EQ(20, ind[0]);
}

TEST(StmtBindings, WidenRowWiseAndStatusAndCodes) {
  struct Row {
    char value[48];
    SQLLEN ind;
    char pad[8];
  };
  static_assert(sizeof(Row) == 64, "64 bytes a row");
  StmtRecord st;
  std::unique_ptr<Row[]> rows(new Row[4]());
  const char *texts[] = {"one", "two", "three", "four"};
  SQLLEN inds[] = {3, SQL_NTS, SQL_NO_TOTAL, 4};
  for (int i = 0; i < 4; i++) {
    strcpy(rows[i].value, texts[i]);
    rows[i].ind = inds[i];
  }
  dm_bind_t col{nullptr, 2, SQL_C_WCHAR, rows[0].value, 48, &rows[0].ind, 12};
  ASSERT_EQ(0, _duzavo_BindColumn(st.get(), &col));
  st->bind_type = sizeof(Row);
  SQLUSMALLINT status[] = {SQL_ROW_SUCCESS, SQL_ROW_SUCCESS_WITH_INFO, SQL_ROW_SUCCESS,
                                 SQL_ROW_NOROW};
  dm_stmt_set_fetched(st.get(), 4, status);
  _duzavo_ConvBindData(st.get(), SQL_SUCCESS);
  EXPECT_EQ("one", WideAt(rows[0].value));
  EXPECT_EQ(12, rows[0].ind);
  EXPECT_EQ("two", WideAt(rows[1].value));
  EXPECT_EQ(SQL_NTS, rows[1].ind);  // SQL_NTS stays
  EXPECT_EQ("three", WideAt(rows[2].value));
  EXPECT_EQ(SQL_NO_TOTAL, rows[2].ind);  // no length to scale
  EXPECT_STREQ("four", rows[3].value);  // no row there
  EXPECT_EQ(4, rows[3].ind);
}

// What no binding may do: write past the application's buffer, read past
// the room the driver had, or scale a length it cannot vouch for.
TEST(StmtBindings, WideningStaysInsideTheBuffer) {
  Utf8Locale utf8;
  struct Case {
    const char *what;
    std::string narrow;  // what the driver left, terminated
    SQLLEN drv_buflen;
    SQLLEN buflen;
    SQLLEN ind;
    std::string want;
    SQLLEN want_ind;
  };
  const Case cases[] = {
      {"fits", "abc", 4, 16, 3, "abc", 12},
      {"cut by the driver", "abc", 4, 16, 9, "abc", 36},
      {"longer than the buffer", "abcdefgh", 9, 16, 8, "abc", 32},
      {"non-ASCII", "\xC3\xA9t\xC3\xA9", 6, 24, 5, "\xC3\xA9t\xC3\xA9", 12},
      {"no terminator in the room", "abcd", 4, 32, 4, "abcd", 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<char[]> buf(new char[c.buflen]);
    memset(buf.get(), 0x55, c.buflen);
    memcpy(buf.get(), c.narrow.data(), std::min<size_t>(c.narrow.size() + 1, c.buflen));
    SQLLEN ind = c.ind;
    _duzavo_bindConv_A2W(buf.get(), c.drv_buflen, buf.get(), c.buflen, &ind);
    EXPECT_EQ(c.want, WideAt(buf.get(), c.buflen / 4));
    EXPECT_EQ(c.want_ind, ind);
  }
  // Without an indicator the value is widened and nothing else written.
  std::unique_ptr<char[]> buf(new char[16]);
  strcpy(buf.get(), "ab");
  _duzavo_bindConv_A2W(buf.get(), 4, buf.get(), 16, nullptr);
  EXPECT_EQ("ab", WideAt(buf.get()));
}

// The widening of narrow text where the wide form lands on the same
// bytes (in place), after them (a row moving to a wider stride) or apart:
// ASCII runs of every length around the groups of eight it is widened in,
// non-ASCII text, a character cut at the end, and a limit on the
// characters written.
TEST(StmtBindings, WidenInPlaceAfterAndApart) {
  Utf8Locale utf8;
  std::vector<std::string> texts;
  for (size_t n = 0; n <= 35; n++) texts.push_back(std::string("abcdefghijklmnopqrstuvwxyz0123456789").substr(0, n));
  texts.push_back("Zo\xC3\xAB and a longer ASCII tail after it");
  texts.push_back("an ASCII head before \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
  texts.push_back("cut \xE6\x97");  // an incomplete character at the end
  for (const std::string &t : texts)
    for (size_t shift : {(size_t)0, (size_t)3, (size_t)64, (size_t)1000})
      for (size_t limit : {(size_t)5, (size_t)200}) {
        SCOPED_TRACE(t + " shift " + std::to_string(shift) + " limit " + std::to_string(limit));
        std::string whole = t.substr(0, t.size() - (t.compare(0, 4, "cut ") == 0 ? 2 : 0));
        std::vector<SQLWCHAR> want = vuri_test::WideZ(whole);
        want.pop_back();
        if (want.size() > limit) want.resize(limit);
        // The narrow text at the start of the buffer, the wide form
        // shift bytes on (1000: another buffer).
        std::vector<char> buf(4096, '#');
        memcpy(buf.data(), t.data(), t.size());
        std::vector<SQLWCHAR> apart(512, 0);
        SQLWCHAR *dst = shift == 1000 ? apart.data() : reinterpret_cast<SQLWCHAR *>(buf.data() + shift * 4);
        size_t used = 0;
        size_t chars = _duzavo_widen(buf.data(), t.size(), dst, limit, &used);
        ASSERT_EQ(want.size(), chars);
        EXPECT_EQ(std::vector<SQLWCHAR>(want.begin(), want.end()), std::vector<SQLWCHAR>(dst, dst + chars));
        size_t whole_bytes = 0;
        size_t all = _duzavo_narrow_chars(t.data(), t.size(), &whole_bytes);
        EXPECT_EQ(whole.size(), whole_bytes);
        EXPECT_EQ(vuri_test::WideZ(whole).size() - 1, all);
        if (chars == all) {
          EXPECT_EQ(whole.size(), used);
        }
      }
}

TEST(StmtTypes, ValidCTypesAndDateTimeCodes) {
  for (SQLSMALLINT t : {1, 2, 4, 5, 7, 8, 9, 10, 11, 91, 92, 93, 99, 101, 113, -2, -6, -7, -8, -11,
                        -15, -16, -17, -18, -25, -26, -27, -28})
    EXPECT_EQ(1, _duzavo_valid_c_type(t)) << t;
  for (SQLSMALLINT t : {0, 3, 6, 12, 100, 114, -1, -9, -10, -29})
    EXPECT_EQ(0, _duzavo_valid_c_type(t)) << t;
  EXPECT_EQ(91, _duzavo_map_c_type(9, SQL_OV_ODBC3));
  EXPECT_EQ(93, _duzavo_map_sql_type(93, SQL_OV_ODBC3));
  EXPECT_EQ(10, _duzavo_map_sql_type(92, SQL_OV_ODBC2));
  EXPECT_EQ(12, _duzavo_map_sql_type(12, SQL_OV_ODBC2));
}

}  // namespace
