// unicode.cpp - narrow, wide and UTF-8 text conversions (see unicode.h).
#include "unicode.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "sql.h"

static_assert(sizeof(SQLWCHAR) == 4, "SQLWCHAR is UCS-4 on this platform");

namespace {

const SQLSMALLINT kMaxSmall = 32767;

// Stores a length through an optional 16-bit pointer without wrapping.
void store_len16(SQLSMALLINT *len, size_t n) {
  if (len != nullptr) *len = n > (size_t)kMaxSmall ? kMaxSmall : (SQLSMALLINT)n;
}

// A wide character as the signed 32-bit number the encoders look at.
inline long code_of(SQLWCHAR c) { return (long)(int)c; }

// ---- Locale conversions ----

// Narrow form of one wide character into out (room MB_LEN_MAX); returns
// its byte count.  Characters outside Unicode, and those the locale cannot
// represent, become '?'.
size_t narrow_char(SQLWCHAR c, char *out, mbstate_t *st) {
  long v = code_of(c);
  if (v >= 0 && v <= 0x10FFFF) {
    size_t r = wcrtomb(out, (wchar_t)c, st);
    if (r != (size_t)-1 && r > 0) return r;
    memset(st, 0, sizeof(*st));
  }
  out[0] = '?';
  return 1;
}

// Narrows up to nchars wide characters (stopping at a zero character).
// With out == NULL it only counts the bytes; else it writes whole
// characters while they fit in maxbytes.  Returns the bytes (to be)
// written; *used, when given, receives the characters taken.
size_t narrow_text(const SQLWCHAR *src, size_t nchars, char *out,
                   size_t maxbytes, size_t *used) {
  mbstate_t st;
  memset(&st, 0, sizeof(st));
  size_t bytes = 0, i = 0;
  for (; i < nchars && src[i] != 0; i++) {
    char tmp[MB_LEN_MAX];
    size_t r = narrow_char(src[i], tmp, &st);
    if (out != nullptr) {
      if (r > maxbytes - bytes) break;
      memcpy(out + bytes, tmp, r);
    }
    bytes += r;
  }
  if (used != nullptr) *used = i;
  return bytes;
}

// Widens up to nbytes narrow bytes (stopping at a zero byte), at most
// maxchars characters; with out == NULL it only counts.  Invalid bytes
// become '?', one for each byte; an incomplete character at the end
// becomes one '?', or with drop_tail nothing (text a driver cut inside a
// character).  Returns the characters (to be) written.
size_t widen_text(const char *src, size_t nbytes, SQLWCHAR *out,
                  size_t maxchars, bool drop_tail = false) {
  mbstate_t st;
  memset(&st, 0, sizeof(st));
  size_t pos = 0, k = 0;
  while (pos < nbytes && k < maxchars) {
    wchar_t wc;
    size_t r = mbrtowc(&wc, src + pos, nbytes - pos, &st);
    if (r == 0) break;
    if (r == (size_t)-1) {
      wc = L'?';
      r = 1;
      memset(&st, 0, sizeof(st));
    } else if (r == (size_t)-2) {
      if (drop_tail) break;
      wc = L'?';
      r = nbytes - pos;
    }
    if (out != nullptr) out[k] = wc;
    k++;
    pos += r;
  }
  return k;
}

// ---- UTF-8 ----

// Encodes one character into out (4 bytes of room); returns its length.
size_t utf8_encode(SQLWCHAR c, unsigned char *out) {
  long v = code_of(c);
  if (v < 0 || v > 0x10FFFF) {
    out[0] = '?';
    return 1;
  }
  if (v < 0x80) {
    out[0] = (unsigned char)v;
    return 1;
  }
  if (v < 0x800) {
    out[0] = (unsigned char)(0xC0 | (v >> 6));
    out[1] = (unsigned char)(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    out[0] = (unsigned char)(0xE0 | (v >> 12));
    out[1] = (unsigned char)(0x80 | ((v >> 6) & 0x3F));
    out[2] = (unsigned char)(0x80 | (v & 0x3F));
    return 3;
  }
  out[0] = (unsigned char)(0xF0 | (v >> 18));
  out[1] = (unsigned char)(0x80 | ((v >> 12) & 0x3F));
  out[2] = (unsigned char)(0x80 | ((v >> 6) & 0x3F));
  out[3] = (unsigned char)(0x80 | (v & 0x3F));
  return 4;
}

size_t utf8_size(SQLWCHAR c) {
  long v = code_of(c);
  if (v < 0x80 || v > 0x10FFFF) return 1;
  return v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}

// Decodes one character from at most avail bytes.  Returns its byte
// length, or 0 for a malformed or incomplete sequence.
size_t utf8_decode(const unsigned char *s, size_t avail, SQLWCHAR *out) {
  if (avail == 0) return 0;
  unsigned char lead = s[0];
  size_t len;
  unsigned long v;
  if (lead < 0x80) {
    *out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    len = 2;
    v = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3;
    v = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4;
    v = lead & 0x07;
  } else {
    return 0;
  }
  if (len > avail) return 0;
  for (size_t i = 1; i < len; i++) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[i] & 0x3F);
  }
  *out = (SQLWCHAR)v;
  return len;
}

// Decodes one character of well-formed UTF-8 from avail bytes (at least
// one).  Returns the bytes it took: a character's, or those of an
// ill-formed part (unicode.h), which gives DM_REPLACEMENT_CHAR.  The
// ranges are the Unicode standard's table of well-formed sequences: the
// second byte's range depends on the lead (E0, ED, F0 and F4 narrow it, to
// refuse overlong forms, surrogates and values above U+10FFFF), every
// later byte is 80..BF.
size_t utf8_decode_replacing(const unsigned char *s, size_t avail, SQLWCHAR *out) {
  unsigned char lead = s[0];
  if (lead < 0x80) {
    *out = lead;
    return 1;
  }
  size_t len;
  unsigned long v;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    v = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    v = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    v = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    *out = DM_REPLACEMENT_CHAR;  // 80..C1, F5..FF start no character
    return 1;
  }
  size_t i = 1;
  for (; i < len && i < avail; i++) {
    if (s[i] < lo || s[i] > hi) break;
    v = (v << 6) | (s[i] & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  if (i < len) {
    *out = DM_REPLACEMENT_CHAR;
    return i;
  }
  *out = (SQLWCHAR)v;
  return len;
}

}  // namespace

extern "C" {

char *dm_SQL_W2A(const SQLWCHAR *src, SQLLEN n) {
  if (src == nullptr) return nullptr;
  if (n == SQL_NTS) n = (SQLLEN)wcslen(src);
  if (n < 0) return nullptr;
  size_t bytes = narrow_text(src, (size_t)n, nullptr, 0, nullptr);
  char *out = (char *)malloc(bytes + 1);
  if (out == nullptr) return nullptr;
  size_t w = narrow_text(src, (size_t)n, out, bytes, nullptr);
  out[w] = '\0';
  return out;
}

SQLWCHAR *dm_SQL_A2W(const char *src, SQLLEN n) {
  if (src == nullptr) return nullptr;
  if (n == SQL_NTS) n = (SQLLEN)strlen(src);
  if (n < 0) return nullptr;
  SQLWCHAR *out = (SQLWCHAR *)calloc((size_t)n + 1, sizeof(SQLWCHAR));
  if (out == nullptr) return nullptr;
  widen_text(src, (size_t)n, out, (size_t)n);
  return out;
}

SQLWCHAR *dm_strcpy_A2W(SQLWCHAR *dst, const char *src) {
  if (dst == nullptr || src == nullptr) return dst;
  size_t n = strlen(src);
  dst[widen_text(src, n, dst, n)] = 0;
  return dst;
}

char *dm_strcpy_W2A(char *dst, const SQLWCHAR *src) {
  if (dst == nullptr || src == nullptr) return dst;
  size_t n = wcslen(src);
  dst[narrow_text(src, n, dst, n, nullptr)] = '\0';
  return dst;
}

int dm_StrCopyOut2_A2W(const char *src, SQLWCHAR *dst, SQLSMALLINT size,
                       SQLSMALLINT *len) {
  if (src == nullptr) return -1;
  /* The text comes from a driver: a character it cut at its end is no
   * character of the text. */
  size_t nbytes = strlen(src);
  size_t full = widen_text(src, nbytes, nullptr, nbytes, true);
  store_len16(len, full);
  if (dst == nullptr) return 0;
  if (size <= 0) return -1;
  if ((size_t)size > full) {
    dst[widen_text(src, nbytes, dst, full, true)] = 0;
    return 0;
  }
  dst[widen_text(src, nbytes, dst, (size_t)size - 1, true)] = 0;
  return -1;
}

int dm_StrCopyOut2_W2A(const SQLWCHAR *src, char *dst, SQLSMALLINT size,
                       SQLSMALLINT *len) {
  if (src == nullptr) return -1;
  size_t nchars = wcslen(src);
  size_t full = narrow_text(src, nchars, nullptr, 0, nullptr);
  store_len16(len, full);
  if (dst == nullptr) return 0;
  if (size <= 0) return -1;
  if ((size_t)size > full) {
    dst[narrow_text(src, nchars, dst, full, nullptr)] = '\0';
    return 0;
  }
  dst[narrow_text(src, nchars, dst, (size_t)size - 1, nullptr)] = '\0';
  return -1;
}

size_t calc_len_for_utf8(const SQLWCHAR *src, SQLLEN n) {
  if (src == nullptr) return 0;
  size_t bytes = 0;
  if (n == SQL_NTS) {
    for (; *src != 0; src++) bytes += utf8_size(*src);
    return bytes;
  }
  for (SQLLEN i = 0; i < n; i++) bytes += utf8_size(src[i]);
  return bytes;
}

size_t utf8_len(const char *src, SQLLEN n) {
  const unsigned char *s = (const unsigned char *)src;
  if (s[0] == 0 || (n != SQL_NTS && n <= 0)) return 0;
  size_t count = 1;
  if (n == SQL_NTS) {
    for (size_t i = 1; s[i] != 0; i++) count += (s[i] & 0xC0) != 0x80;
  } else {
    for (SQLLEN i = 1; i < n; i++) count += (s[i] & 0xC0) != 0x80;
  }
  return count;
}

size_t wcsntoutf8(const SQLWCHAR *src, char *out, size_t count, size_t room,
                  size_t *consumed) {
  size_t bytes = 0, i = 0;
  if (src != nullptr) {
    for (; i < count; i++) {
      unsigned char tmp[4];
      size_t r = utf8_encode(src[i], tmp);
      if (r > room - bytes) break;
      memcpy(out + bytes, tmp, r);
      bytes += r;
    }
  }
  if (consumed != nullptr) *consumed = i;
  return bytes;
}

size_t wcstoutf8(const SQLWCHAR *src, char *out, size_t room) {
  if (src == nullptr) return 0;
  return wcsntoutf8(src, out, wcslen(src), room, nullptr);
}

char *strdup_WtoU8(const SQLWCHAR *src) {
  if (src == nullptr) return nullptr;
  size_t bytes = calc_len_for_utf8(src, SQL_NTS);
  char *out = (char *)malloc(bytes + 1);
  if (out == nullptr) return nullptr;
  out[wcstoutf8(src, out, bytes)] = '\0';
  return out;
}

size_t utf8ntowcs(const char *src, SQLWCHAR *out, size_t avail, size_t wanted,
                  size_t *consumed) {
  const unsigned char *s = (const unsigned char *)src;
  size_t pos = 0, k = 0;
  if (s != nullptr) {
    while (k < wanted && pos < avail) {
      size_t r = utf8_decode(s + pos, avail - pos, &out[k]);
      if (r == 0) break;
      pos += r;
      k++;
    }
  }
  if (consumed != nullptr) *consumed = pos;
  return k;
}

size_t utf8towcs(const char *src, SQLWCHAR *out, SQLLEN n) {
  if (src == nullptr || n <= 0) return 0;
  const unsigned char *s = (const unsigned char *)src;
  size_t k = 0;
  // A terminator is never a continuation byte, so a sequence cut by it is
  // malformed and decoding never reads past the terminator.
  while ((SQLLEN)k < n && *s != 0) {
    size_t r = utf8_decode(s, 4, &out[k]);
    if (r == 0) break;
    s += r;
    k++;
  }
  return k;
}

SQLWCHAR *strdup_U8toW(const char *src) {
  if (src == nullptr) return nullptr;
  size_t count = utf8_len(src, SQL_NTS);
  SQLWCHAR *out = (SQLWCHAR *)malloc((count + 1) * sizeof(SQLWCHAR));
  if (out == nullptr) return nullptr;
  out[utf8towcs(src, out, (SQLLEN)count)] = 0;
  return out;
}

char *dm_SQL_WtoU8(const SQLWCHAR *src, SQLLEN n) {
  if (src == nullptr) return nullptr;
  if (n == SQL_NTS) return strdup_WtoU8(src);
  if (n < 0) n = 0;
  size_t bytes = calc_len_for_utf8(src, n);
  char *out = (char *)malloc(bytes + 1);
  if (out == nullptr) return nullptr;
  out[wcsntoutf8(src, out, (size_t)n, bytes, nullptr)] = '\0';
  return out;
}

SQLWCHAR *dm_SQL_U8toW(const char *src, SQLLEN n) {
  if (src == nullptr) return nullptr;
  if (n == SQL_NTS) return strdup_U8toW(src);
  size_t count = n > 0 ? utf8_len(src, n) : 0;
  SQLWCHAR *out = (SQLWCHAR *)calloc(count + 1, sizeof(SQLWCHAR));
  if (out == nullptr) return nullptr;
  if (count > 0) utf8ntowcs(src, out, (size_t)n, count, nullptr);
  return out;
}

int dm_StrCopyOut2_U8toW(const char *src, SQLWCHAR *dst, SQLUINTEGER size,
                         SQLSMALLINT *len) {
  if (src == nullptr) return -1;
  size_t full = utf8_len(src, SQL_NTS);
  store_len16(len, full);
  if (dst == nullptr) return 0;
  if (size == 0) return -1;
  if (size > full) {
    dst[utf8towcs(src, dst, (SQLLEN)full)] = 0;
    return 0;
  }
  dst[utf8towcs(src, dst, (SQLLEN)size - 1)] = 0;
  return -1;
}

size_t utf8_len_replacing(const char *src, size_t n) {
  const unsigned char *s = (const unsigned char *)src;
  size_t pos = 0, count = 0;
  SQLWCHAR unused;
  while (pos < n) {
    pos += utf8_decode_replacing(s + pos, n - pos, &unused);
    count++;
  }
  return count;
}

size_t utf8ntowcs_replacing(const char *src, SQLWCHAR *out, size_t avail,
                            size_t wanted, size_t *consumed) {
  const unsigned char *s = (const unsigned char *)src;
  size_t pos = 0, k = 0;
  if (s != nullptr) {
    while (k < wanted && pos < avail) pos += utf8_decode_replacing(s + pos, avail - pos, &out[k++]);
  }
  if (consumed != nullptr) *consumed = pos;
  return k;
}

SQLWCHAR *strdup_U8toW_replacing(const char *src) {
  if (src == nullptr) return nullptr;
  size_t bytes = strlen(src);
  size_t count = utf8_len_replacing(src, bytes);
  SQLWCHAR *out = (SQLWCHAR *)malloc((count + 1) * sizeof(SQLWCHAR));
  if (out == nullptr) return nullptr;
  out[utf8ntowcs_replacing(src, out, bytes, count, nullptr)] = 0;
  return out;
}

int dm_StrCopyOut2_U8toW_replacing(const char *src, SQLWCHAR *dst,
                                   SQLUINTEGER size, SQLSMALLINT *len) {
  if (src == nullptr) return -1;
  size_t bytes = strlen(src);
  size_t full = utf8_len_replacing(src, bytes);
  store_len16(len, full);
  if (dst == nullptr) return 0;
  if (size == 0) return -1;
  size_t take = size > full ? full : (size_t)size - 1;
  dst[utf8ntowcs_replacing(src, dst, bytes, take, nullptr)] = 0;
  return size > full ? 0 : -1;
}

// Exported under the C library's name and with its declaration, for
// drivers that expect the driver manager to supply it.
__attribute__((visibility("default"))) int wcsncasecmp(const wchar_t *a,
                                                       const wchar_t *b,
                                                       size_t n) noexcept {
  if (a == b || n == 0) return 0;
  for (size_t i = 0; i < n; i++) {
    wint_t ca = towlower((wint_t)a[i]);
    wint_t cb = towlower((wint_t)b[i]);
    if (ca != cb || a[i] == 0) return (int)ca - (int)cb;
  }
  return 0;
}

}  // extern "C"
