// Text conversions: UTF-8 boundaries, malformed input, the copy-out rule
// with canary bytes after the buffer, and the locale conversions in the C
// locale and in C.UTF-8.
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sql.h"
#include "unicode.h"

namespace {

// Owns a buffer from the conversions (they return malloc'd memory).
template <typename T>
struct Freed {
  T *p;
  explicit Freed(T *q) : p(q) {}
  ~Freed() { free(p); }
};

std::string Hex(const std::string &bytes) {
  std::string out;
  char tmp[4];
  for (unsigned char c : bytes) {
    snprintf(tmp, sizeof(tmp), "%02X ", c);
    out += tmp;
  }
  return out;
}

// A buffer with canary bytes after its first `size` units.
template <typename T>
struct Canary {
  static constexpr int kGuard = 8;
  std::vector<T> data;
  explicit Canary(int size) : data(size + kGuard, (T)0x5A) {}
  T *get() { return data.data(); }
  bool intact(int size) const {
    for (int i = size; i < size + kGuard; i++)
      if (data[i] != (T)0x5A) return false;
    return true;
  }
};

class LocaleTest : public ::testing::Test {
 protected:
  void Use(const char *name) { ASSERT_NE(setlocale(LC_CTYPE, name), nullptr) << name; }
  void TearDown() override { setlocale(LC_CTYPE, "C"); }
};

// ---- UTF-8 ----

struct Utf8Case {
  long code;
  const char *bytes;  // expected encoding
};

const Utf8Case kUtf8Cases[] = {
    {0x41, "\x41"},
    {0x7F, "\x7F"},
    {0x80, "\xC2\x80"},
    {0x7FF, "\xDF\xBF"},
    {0x800, "\xE0\xA0\x80"},
    {0xFFFF, "\xEF\xBF\xBF"},
    {0x10000, "\xF0\x90\x80\x80"},
    {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    {0x110000, "?"},  // beyond Unicode
    {0x200000, "?"},
    {-1, "?"},  // a negative code unit never becomes an arbitrary byte
};

TEST(Utf8, EncodingBoundariesAndRoundTrip) {
  for (const Utf8Case &c : kUtf8Cases) {
    SQLWCHAR w[2] = {(SQLWCHAR)c.code, 0};
    Freed<char> u8(dm_SQL_WtoU8(w, SQL_NTS));
    ASSERT_NE(u8.p, nullptr);
    EXPECT_EQ(Hex(u8.p), Hex(c.bytes)) << std::hex << c.code;
    EXPECT_EQ(calc_len_for_utf8(w, SQL_NTS), strlen(c.bytes)) << std::hex << c.code;
    EXPECT_EQ(calc_len_for_utf8(w, 1), strlen(c.bytes));
    if (c.bytes[0] != '?') {
      Freed<SQLWCHAR> back(dm_SQL_U8toW(u8.p, SQL_NTS));
      ASSERT_NE(back.p, nullptr);
      EXPECT_EQ((long)back.p[0], c.code);
      EXPECT_EQ(back.p[1], 0);
    }
  }
}

TEST(Utf8, ThreeCharactersOfMixedWidth) {
  const SQLWCHAR w[] = {0xE9, 0x20AC, 0x1F600, 0};
  Freed<char> u8(dm_SQL_WtoU8(w, SQL_NTS));
  EXPECT_EQ(Hex(u8.p), Hex("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  // With a count: a zero character inside it is copied as a zero byte.
  const SQLWCHAR z[] = {'a', 0, 'b', 0};
  Freed<char> part(dm_SQL_WtoU8(z, 3));
  EXPECT_EQ(std::string(part.p, 3), std::string("a\0b", 3));
  Freed<char> none(dm_SQL_WtoU8(w, 0));
  EXPECT_STREQ(none.p, "");
  EXPECT_EQ(dm_SQL_WtoU8(nullptr, SQL_NTS), nullptr);
}

TEST(Utf8, DecodingStopsAtMalformedSequences) {
  struct {
    const char *bytes;
    SQLLEN n;
    std::vector<SQLWCHAR> want;
  } cases[] = {
      {"\x41\xC3\x28", 3, {'A'}},             // lead byte without continuation
      {"\x41\x80\x42", 3, {'A'}},             // stray continuation byte
      {"\x41\xF8\x80\x80\x80", 5, {'A'}},     // 11111xxx lead
      {"\xE2\x82\xAC\xE2\x82", 5, {0x20AC}},  // last character cut by n
      {"ab", 0, {}},                          // n of 0: empty, not NULL
  };
  for (auto &c : cases) {
    Freed<SQLWCHAR> w(dm_SQL_U8toW(c.bytes, c.n));
    ASSERT_NE(w.p, nullptr) << c.bytes;
    std::vector<SQLWCHAR> got;
    for (SQLWCHAR *p = w.p; *p; p++) got.push_back(*p);
    EXPECT_EQ(got, c.want) << Hex(c.bytes);
  }
  EXPECT_EQ(utf8_len("ab\0c", 4), 4u);
  EXPECT_EQ(utf8_len("\xC3\xA9x", SQL_NTS), 2u);
  EXPECT_EQ(utf8_len("", SQL_NTS), 0u);
}

// Text from files goes to wide callers with every ill-formed part as one
// U+FFFD: the longest start of a well-formed sequence, or one byte.  The
// second byte's range after E0, ED, F0 and F4 decides overlong forms,
// surrogates and values above U+10FFFF.
TEST(Utf8, ReplacingDecoderTakesMaximalSubparts) {
  const SQLWCHAR R = DM_REPLACEMENT_CHAR;
  struct {
    std::string bytes;
    std::vector<SQLWCHAR> want;
  } cases[] = {
      {"\xE0\xA0\x80", {0x800}},        {"\xE0\x9F\xBF", {R, R, R}},
      {"\xED\x9F\xBF", {0xD7FF}},       {"\xED\xA0\x80", {R, R, R}},
      {"\xF0\x90\x80\x80", {0x10000}}, {"\xF0\x8F\xBF\xBF", {R, R, R, R}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF}}, {"\xF4\x90\x80\x80", {R, R, R, R}},
      {"\xC1\xBF", {R, R}},              {"\xC2", {R}},
      {"\xE2\x82", {R}},                 {"\xF0\x9F\x98" "a", {R, 'a'}},
      {"\xF5\x80", {R, R}},              {std::string("\xC3\0\xA9", 3), {R, 0, R}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(utf8_len_replacing(c.bytes.data(), c.bytes.size()), c.want.size());
    std::vector<SQLWCHAR> got(c.want.size() + 2, 0x5A);
    size_t consumed = 0;
    size_t n = utf8ntowcs_replacing(c.bytes.data(), got.data(), c.bytes.size(), got.size(),
                                    &consumed);
    EXPECT_EQ(std::vector<SQLWCHAR>(got.begin(), got.begin() + (long)n), c.want);
    EXPECT_EQ(consumed, c.bytes.size());
  }
  // The copy-out rule: the length is what a whole copy holds; a cut keeps
  // whole characters.
  SQLWCHAR buf[4];
  SQLSMALLINT len = 0;
  EXPECT_EQ(dm_StrCopyOut2_U8toW_replacing("a\xFF\xE2\x82\xAC" "b", buf, 4, &len), -1);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(std::vector<SQLWCHAR>(buf, buf + 4), (std::vector<SQLWCHAR>{'a', R, 0x20AC, 0}));
  Freed<SQLWCHAR> w(strdup_U8toW_replacing("x\xE9"));
  EXPECT_EQ(std::vector<SQLWCHAR>(w.p, w.p + 3), (std::vector<SQLWCHAR>{'x', R, 0}));
}

TEST(Utf8, EncoderNeverWritesPartOfACharacter) {
  const SQLWCHAR w[] = {'a', 0x20AC, 'b', 0};
  char out[8];
  memset(out, 0x5A, sizeof(out));
  size_t consumed = 99;
  EXPECT_EQ(wcsntoutf8(w, out, 3, 3, &consumed), 1u);  // the euro sign needs 3 more
  EXPECT_EQ(consumed, 1u);
  EXPECT_EQ(out[1], 0x5A);
  EXPECT_EQ(wcstoutf8(w, out, 4), 4u);
  EXPECT_EQ(wcstoutf8(nullptr, out, 4), 0u);
}

TEST(Utf8, ConsumedCountsDoNotWrapAt16Bits) {
  std::string big(70000, 'x');
  std::vector<SQLWCHAR> out(big.size());
  size_t consumed = 0;
  EXPECT_EQ(utf8ntowcs(big.c_str(), out.data(), big.size(), big.size(), &consumed),
            big.size());
  EXPECT_EQ(consumed, big.size());
}

// ---- Copy-out rule ----

struct CopyCase {
  int size;       // buffer size in the destination's units
  bool null_dst;  // length only
  int ret;
  const char *stored;  // expected text, NULL when nothing is written
};

const CopyCase kCopyCases[] = {
    {4, false, -1, "abc"},   // cut: size-1 units and a terminator
    {6, false, -1, "abcde"}, // exactly the length: still cut
    {7, false, 0, "abcdef"}, // fits with its terminator
    {0, false, -1, nullptr}, // no room: nothing written
    {-1, false, -1, nullptr},
    {4, true, 0, nullptr},   // NULL buffer: length only
};

TEST(CopyOut, WideToNarrowFollowsTheRule) {
  const SQLWCHAR src[] = {'a', 'b', 'c', 'd', 'e', 'f', 0};
  for (const CopyCase &c : kCopyCases) {
    Canary<char> buf(c.size > 0 ? c.size : 0);
    SQLSMALLINT len = -99;
    int ret = dm_StrCopyOut2_W2A(src, c.null_dst ? nullptr : buf.get(), (SQLSMALLINT)c.size,
                                 &len);
    EXPECT_EQ(ret, c.ret) << c.size;
    EXPECT_EQ(len, 6) << c.size;
    if (c.stored) {
      EXPECT_STREQ(buf.get(), c.stored) << c.size;
    }
    EXPECT_TRUE(buf.intact(c.size > 0 ? c.size : 0)) << c.size;
  }
  EXPECT_EQ(dm_StrCopyOut2_W2A(nullptr, nullptr, 4, nullptr), -1);
}

TEST(CopyOut, NarrowToWideFollowsTheRule) {
  for (const CopyCase &c : kCopyCases) {
    Canary<SQLWCHAR> buf(c.size > 0 ? c.size : 0);
    SQLSMALLINT len = -99;
    int ret = dm_StrCopyOut2_A2W("abcdef", c.null_dst ? nullptr : buf.get(),
                                 (SQLSMALLINT)c.size, &len);
    EXPECT_EQ(ret, c.ret) << c.size;
    EXPECT_EQ(len, 6);
    if (c.stored) {
      std::wstring want(c.stored, c.stored + strlen(c.stored));
      EXPECT_EQ(std::wstring(buf.get()), want) << c.size;
    }
    EXPECT_TRUE(buf.intact(c.size > 0 ? c.size : 0)) << c.size;
  }
}

TEST(CopyOut, Utf8ToWideCountsCharacters) {
  // Three characters in six bytes fit a buffer of four wide characters.
  const char *src = "\xC3\xA9\xC3\xA9\xC3\xA9";
  Canary<SQLWCHAR> buf(4);
  SQLSMALLINT len = 0;
  EXPECT_EQ(dm_StrCopyOut2_U8toW(src, buf.get(), 4, &len), 0);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(std::wstring(buf.get()), L"\xE9\xE9\xE9");
  EXPECT_TRUE(buf.intact(4));
  Canary<SQLWCHAR> small(3);
  EXPECT_EQ(dm_StrCopyOut2_U8toW(src, small.get(), 3, &len), -1);
  EXPECT_EQ(std::wstring(small.get()), L"\xE9\xE9");
  EXPECT_TRUE(small.intact(3));
}

TEST(CopyOut, LengthsDoNotWrapAt16Bits) {
  std::string big(40000, 'x');
  std::vector<SQLWCHAR> wide(big.begin(), big.end());
  wide.push_back(0);
  SQLSMALLINT len = 0;
  char out[8];
  EXPECT_EQ(dm_StrCopyOut2_W2A(wide.data(), out, sizeof(out), &len), -1);
  EXPECT_EQ(len, 32767);
  EXPECT_EQ(dm_StrCopyOut2_U8toW(big.c_str(), nullptr, 0, &len), 0);
  EXPECT_EQ(len, 32767);
}

// ---- Locale conversions ----

TEST_F(LocaleTest, CLocaleMapsWhatItCannotRepresentToQuestionMarks) {
  Use("C");
  const SQLWCHAR w[] = {'a', 0xE9, (SQLWCHAR)-5, 0x110000, 'z', 0};
  Freed<char> n(dm_SQL_W2A(w, SQL_NTS));
  EXPECT_STREQ(n.p, "a???z");
  Freed<SQLWCHAR> back(dm_SQL_A2W("a\xE9z", SQL_NTS));
  EXPECT_EQ(std::wstring(back.p), L"a?z");
  Freed<SQLWCHAR> two(dm_SQL_A2W("abc", 2));
  EXPECT_EQ(std::wstring(two.p), L"ab");
  EXPECT_EQ(dm_SQL_W2A(w, -7), nullptr);
  EXPECT_EQ(dm_SQL_A2W(nullptr, SQL_NTS), nullptr);
}

TEST_F(LocaleTest, Utf8LocaleSizesNarrowCopiesByTheirRealLength) {
  Use("C.UTF-8");
  const SQLWCHAR w[] = {0xE9, 0xE9, 0};
  Freed<char> n(dm_SQL_W2A(w, 2));  // never cut to one byte per character
  EXPECT_EQ(Hex(n.p), Hex("\xC3\xA9\xC3\xA9"));
  Freed<SQLWCHAR> back(dm_SQL_A2W(n.p, SQL_NTS));
  EXPECT_EQ(std::wstring(back.p), L"\xE9\xE9");
  // Invalid and incomplete narrow bytes widen to '?', never past the end.
  Freed<SQLWCHAR> bad(dm_SQL_A2W("a\xFF" "b\xC3", SQL_NTS));
  EXPECT_EQ(std::wstring(bad.p), L"a?b?");
  // Surrogates have no narrow form.
  const SQLWCHAR s[] = {0xD800, 0};
  Freed<char> q(dm_SQL_W2A(s, SQL_NTS));
  EXPECT_STREQ(q.p, "?");
}

TEST_F(LocaleTest, Utf8LocaleCutsCopyOutAtWholeCharacters) {
  Use("C.UTF-8");
  const SQLWCHAR w[] = {'a', 0x20AC, 'b', 0};  // 5 bytes narrow
  struct {
    int size, ret;
    const char *stored;
  } cases[] = {{6, 0, "a\xE2\x82\xAC" "b"}, {5, -1, "a\xE2\x82\xAC"}, {4, -1, "a"}, {2, -1, "a"}};
  for (auto &c : cases) {
    Canary<char> buf(c.size);
    SQLSMALLINT len = 0;
    EXPECT_EQ(dm_StrCopyOut2_W2A(w, buf.get(), (SQLSMALLINT)c.size, &len), c.ret) << c.size;
    EXPECT_EQ(len, 5);  // bytes, to a narrow caller
    EXPECT_EQ(Hex(buf.get()), Hex(c.stored)) << c.size;
    EXPECT_TRUE(buf.intact(c.size));
  }
  SQLWCHAR wide[4];
  SQLSMALLINT len = 0;
  EXPECT_EQ(dm_StrCopyOut2_A2W("a\xE2\x82\xAC" "b", wide, 4, &len), 0);
  EXPECT_EQ(len, 3);  // characters, to a wide caller
  EXPECT_EQ(std::wstring(wide), L"a\x20AC" L"b");
}

TEST_F(LocaleTest, StrcpyStaysWithinOneBytePerCharacter) {
  Use("C.UTF-8");
  const SQLWCHAR w[] = {'x', 0xE9, 0};
  Canary<char> buf(3);  // the room the contract guarantees: wcslen + 1
  dm_strcpy_W2A(buf.get(), w);
  EXPECT_STREQ(buf.get(), "x");
  EXPECT_TRUE(buf.intact(3));
  SQLWCHAR wide[8];
  dm_strcpy_A2W(wide, "x\xC3\xA9");
  EXPECT_EQ(std::wstring(wide), L"x\xE9");
  EXPECT_EQ(dm_strcpy_W2A(nullptr, w), nullptr);
}

TEST(WideCompare, CaseInsensitiveWithinN) {
  EXPECT_EQ(wcsncasecmp(L"ABC", L"abd", 2), 0);
  EXPECT_LT(wcsncasecmp(L"ABC", L"abd", 3), 0);
  EXPECT_EQ(wcsncasecmp(L"abc", L"ABC", 10), 0);
  EXPECT_GT(wcsncasecmp(L"abc", L"ab", 10), 0);
  EXPECT_EQ(wcsncasecmp(L"x", L"y", 0), 0);
}

}  // namespace
