/*
 * dsnlist.cpp - SQLDataSources and SQLDrivers: walking the data sources
 * named in odbc.ini and the drivers installed in odbcinst.ini.
 *
 * Each function keeps one process-wide enumeration: a sorted list of at
 * most 512 (name, value) pairs and a cursor.  A call whose direction asks
 * for a first entry (or the first SQL_FETCH_NEXT of the process) rebuilds
 * the list from the configuration files; every call hands out the pair at
 * the cursor and advances it.  The enumerations are shared by every
 * environment and thread, and every entry holds duzavo_global_lock from
 * start to end, so a list is never seen half built or after it was freed.
 */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <odbcinst.h>

#include "entry.h"
#include "info.h"
#include "profile.h"
#include "unicode.h"

namespace {

/* A list holds at most this many pairs; further names are not listed. */
constexpr int kMaxPairs = 512;
/* Buffers of the installer calls: the key list of a section, one value. */
constexpr int kKeyListSize = 4096;
constexpr int kValueSize = 1024;

struct dm_pair_t {
  char *name;
  char *value;
};

/* One process-wide enumeration.  cursor -1: never built. */
struct dm_enum_t {
  int32_t cursor;
  int32_t count;
  dm_pair_t *pairs; /* kMaxPairs entries, zero-filled, or NULL */
};

dm_enum_t dsn_enum = {-1, 0, nullptr};
dm_enum_t drv_enum = {-1, 0, nullptr};

/* What differs between the two lists. */
struct dm_list_desc {
  dm_enum_t *en;
  const char *section;
  const char *file;
  bool installed_only; /* drivers: only keys whose value is "Installed" */
  bool has_scopes;     /* data sources: SQL_FETCH_FIRST_USER and _SYSTEM */
};

const dm_list_desc kDataSources = {&dsn_enum, "ODBC Data Sources", "odbc.ini",
                                   false, true};
const dm_list_desc kDrivers = {&drv_enum, "ODBC Drivers", "odbcinst.ini",
                               true, false};

}  // namespace

/*
 * Compares two narrow strings without regard to case: the difference of
 * the first characters that differ when mapped to upper case, 0 when both
 * end together, -1 when a ends first.  Characters are taken as unsigned
 * so that bytes from 0x80 up are valid arguments of toupper.
 */
static int stricmp(const char *a, const char *b) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
  for (; *p != '\0'; p++, q++) {
    int d = toupper(*p) - toupper(*q);
    if (d != 0) return d;
  }
  return *q == '\0' ? 0 : -1;
}

/* The qsort comparison of two pairs: by name, case not counted. */
static int SectSorter(const void *x, const void *y) {
  return stricmp(static_cast<const dm_pair_t *>(x)->name,
                 static_cast<const dm_pair_t *>(y)->name);
}

/* Frees every string of the list and the array; the list is then empty
 * with its cursor at 0. */
static void free_pairs(dm_enum_t *en) {
  en->cursor = 0;
  en->count = 0;
  if (en->pairs == nullptr) return;
  for (int i = 0; i < kMaxPairs; i++) {
    free(en->pairs[i].name);
    free(en->pairs[i].value);
  }
  free(en->pairs);
  en->pairs = nullptr;
}

/* The value of one key of the section in the scope; "" when absent.  The
 * read names its mode (the scope): the installer's own mode is left to
 * the caller of the next installer call. */
static void read_value(const dm_list_desc &d, int scope, const char *key,
                       char *buf) {
  buf[0] = '\0';
  _duzavo_config_read(static_cast<UWORD>(scope), d.section, key, buf, kValueSize, d.file);
  buf[kValueSize - 1] = '\0';
}

/*
 * One pass over the section in one scope.  user_added is the number of
 * pairs that the user pass of an SQL_FETCH_FIRST added, whose names the
 * system pass skips; -1 in every other pass.  Returns false once the list
 * is full, which ends the later passes too.
 */
static bool run_pass(const dm_list_desc &d, int scope, int user_added) {
  dm_enum_t *en = d.en;
  /* One byte more than the installer is given, so that a cut key list is
   * still ended by an empty name. */
  char keys[kKeyListSize + 2] = {0};
  char value[kValueSize];

  _duzavo_config_read(static_cast<UWORD>(scope), d.section, nullptr, keys, kKeyListSize,
                      d.file);
  for (const char *key = keys; *key != '\0'; key += strlen(key) + 1) {
    if (user_added >= 0) {
      bool seen = false;
      for (int i = 0; i < user_added && !seen; i++)
        seen = strcmp(en->pairs[i].name, key) == 0;
      if (seen) continue;
    }
    if (en->count >= kMaxPairs) return false;
    read_value(d, scope, key, value);
    if (d.installed_only && strcasecmp(value, "Installed") != 0) continue;
    /* A pair is taken only with both copies: a listed pair never lacks
     * its name. */
    char *n = strdup(key);
    char *v = strdup(value);
    if (n == nullptr || v == nullptr) {
      free(n);
      free(v);
      continue;
    }
    en->pairs[en->count].name = n;
    en->pairs[en->count].value = v;
    en->count++;
  }
  return true;
}

/* Builds the list anew for the direction; false when the array cannot be
 * allocated (the list is then empty). */
static bool rebuild(const dm_list_desc &d, SQLUSMALLINT direction) {
  dm_enum_t *en = d.en;
  free_pairs(en);
  en->pairs = static_cast<dm_pair_t *>(calloc(kMaxPairs, sizeof(dm_pair_t)));
  if (en->pairs == nullptr) return false;

  switch (direction) {
    case SQL_FETCH_FIRST:
      if (run_pass(d, ODBC_USER_DSN, -1))
        run_pass(d, ODBC_SYSTEM_DSN, en->count);
      break;
    case SQL_FETCH_FIRST_SYSTEM:
      run_pass(d, ODBC_SYSTEM_DSN, -1);
      break;
    default: /* SQL_FETCH_NEXT on a list never built, SQL_FETCH_FIRST_USER */
      run_pass(d, ODBC_USER_DSN, -1);
      break;
  }
  if (en->count > 1) qsort(en->pairs, en->count, sizeof(dm_pair_t), SectSorter);
  return true;
}

/*
 * Copies text into a caller's buffer of size bytes as strncpy does (the
 * rest of the buffer filled with NUL bytes), but always terminated: text
 * of size bytes or more is cut to size - 1.  The length output receives
 * the length of what the buffer now holds, 0 without a buffer.
 */
static void copy_out(const char *text, SQLPOINTER buf, SQLSMALLINT size,
                     SQLSMALLINT *plen) {
  char *out = static_cast<char *>(buf);
  size_t n = 0;
  if (out != nullptr && size > 0) {
    n = strnlen(text, static_cast<size_t>(size) - 1);
    memcpy(out, text, n);
    memset(out + n, 0, static_cast<size_t>(size) - n);
  }
  if (plen != nullptr) *plen = static_cast<SQLSMALLINT>(n);
}

/* The body of both functions. */
static SQLRETURN list_next(const dm_list_desc &d, dm_henv_t *env,
                           SQLUSMALLINT direction, SQLPOINTER name,
                           SQLSMALLINT name_size, SQLSMALLINT *name_len,
                           SQLPOINTER value, SQLSMALLINT value_size,
                           SQLSMALLINT *value_len) {
  if (name_size < 0 || value_size < 0) {
    PUSHSQLERR(env, en_S1090);
    return SQL_ERROR;
  }
  bool scoped = direction == SQL_FETCH_FIRST_USER ||
                direction == SQL_FETCH_FIRST_SYSTEM;
  if (direction != SQL_FETCH_NEXT && direction != SQL_FETCH_FIRST &&
      !(scoped && d.has_scopes)) {
    PUSHSQLERR(env, en_S1103);
    return SQL_ERROR;
  }

  dm_enum_t *en = d.en;
  if (en->cursor < 0 || direction != SQL_FETCH_NEXT) {
    if (!rebuild(d, direction)) {
      PUSHSQLERR(env, en_S1011);
      return SQL_ERROR;
    }
  }
  if (en->cursor >= en->count) {
    en->cursor = 0;
    return SQL_NO_DATA;
  }
  const dm_pair_t &p = en->pairs[en->cursor];
  copy_out(p.name, name, name_size, name_len);
  copy_out(p.value, value, value_size, value_len);
  en->cursor++;
  return SQL_SUCCESS;
}

SQLRETURN SQLDataSources_Internal(dm_henv_t *env, SQLUSMALLINT direction,
                                  SQLPOINTER name, SQLSMALLINT name_size,
                                  SQLSMALLINT *name_len, SQLPOINTER desc,
                                  SQLSMALLINT desc_size,
                                  SQLSMALLINT *desc_len, char mode) {
  (void)mode;
  return list_next(kDataSources, env, direction, name, name_size, name_len,
                   desc, desc_size, desc_len);
}

SQLRETURN SQLDrivers_Internal(dm_henv_t *env, SQLUSMALLINT direction,
                              SQLPOINTER name, SQLSMALLINT name_size,
                              SQLSMALLINT *name_len, SQLPOINTER attr,
                              SQLSMALLINT attr_size, SQLSMALLINT *attr_len,
                              char mode) {
  (void)mode;
  return list_next(kDrivers, env, direction, name, name_size, name_len, attr,
                   attr_size, attr_len);
}

typedef SQLRETURN list_body_fn(dm_henv_t *, SQLUSMALLINT, SQLPOINTER,
                               SQLSMALLINT, SQLSMALLINT *, SQLPOINTER,
                               SQLSMALLINT, SQLSMALLINT *, char);

/* The intermediate narrow buffer of one wide buffer: 4 bytes a character
 * and a spare byte, holding "" to begin with, and never less than the
 * longest text a list can hold (a name of the 4096-byte key list), so
 * that the length handed back is always that of the whole text. */
struct wide_side {
  char *narrow = nullptr;
  SQLSMALLINT bytes = 0; /* the size the body is given */

  wide_side() = default;
  wide_side(const wide_side &) = delete;
  wide_side &operator=(const wide_side &) = delete;
  ~wide_side() { free(narrow); }

  /* false when the allocation fails.  A size whose four-fold byte size
   * does not fit the body's 16-bit size is handed on as invalid (-1). */
  bool make(SQLSMALLINT size) {
    int n = 4 * static_cast<int>(size);
    if (size < 0 || n > 32767) {
      bytes = -1;
      return true;
    }
    if (size < 1) return true;
    if (n < kKeyListSize) n = kKeyListSize;
    bytes = static_cast<SQLSMALLINT>(n);
    narrow = static_cast<char *>(calloc(static_cast<size_t>(n) + 1, 1));
    return narrow != nullptr;
  }

  /* The body's UTF-8 text into the caller's wide buffer of size
   * characters; the length becomes the whole text's in characters.  The
   * names come from the configuration files, which may hold bytes that
   * are not UTF-8: those become U+FFFD, so the text and its length
   * agree. */
  void copy_back(SQLWCHAR *buf, SQLSMALLINT size, SQLSMALLINT *plen) const {
    if (narrow == nullptr) return;
    dm_StrCopyOut2_U8toW_replacing(narrow, buf, static_cast<SQLUINTEGER>(size), plen);
  }
};

/* The wide entries: the body writes UTF-8 into intermediate buffers, which
 * are then widened into the caller's. */
template <int FN, list_body_fn *BODY>
static SQLRETURN list_entry_w(SQLHENV henv, SQLUSMALLINT direction,
                              SQLWCHAR *name, SQLSMALLINT name_size,
                              SQLSMALLINT *name_len, SQLWCHAR *value,
                              SQLSMALLINT value_size,
                              SQLSMALLINT *value_len) {
  return dm_run<dm_fn_desc<dm_henv_t, FN, DM_HELD, 'W'>>(
      [&](dm_henv_t *env) -> SQLRETURN {
        wide_side n, v;
        if (!n.make(name_size) || !v.make(value_size)) {
          PUSHSQLERR(env, en_S1001);
          return SQL_ERROR;
        }
        SQLRETURN rc = BODY(env, direction, n.narrow, n.bytes, name_len,
                            v.narrow, v.bytes, value_len, 'W');
        if (SQL_SUCCEEDED(rc)) {
          n.copy_back(name, name_size, name_len);
          v.copy_back(value, value_size, value_len);
        }
        return rc;
      },
      henv, direction, name, name_size, name_len, value, value_size,
      value_len);
}

DM_ENTRIES_A(SQLDataSources, dm_henv_t, DM_HELD, SQLDataSources_Internal,
             (SQLHENV henv, SQLUSMALLINT direction, SQLCHAR *name,
              SQLSMALLINT name_size, SQLSMALLINT *name_len, SQLCHAR *desc,
              SQLSMALLINT desc_size, SQLSMALLINT *desc_len),
             (henv, direction, name, name_size, name_len, desc, desc_size,
              desc_len))

DM_ENTRIES_A(SQLDrivers, dm_henv_t, DM_HELD, SQLDrivers_Internal,
             (SQLHENV henv, SQLUSMALLINT direction, SQLCHAR *name,
              SQLSMALLINT name_size, SQLSMALLINT *name_len, SQLCHAR *attr,
              SQLSMALLINT attr_size, SQLSMALLINT *attr_len),
             (henv, direction, name, name_size, name_len, attr, attr_size,
              attr_len))

DM_EXPORT SQLRETURN SQL_API SQLDataSourcesW(
    SQLHENV henv, SQLUSMALLINT direction, SQLWCHAR *name,
    SQLSMALLINT name_size, SQLSMALLINT *name_len, SQLWCHAR *desc,
    SQLSMALLINT desc_size, SQLSMALLINT *desc_len) {
  return list_entry_w<DM_FN_SQLDataSourcesW, SQLDataSources_Internal>(
      henv, direction, name, name_size, name_len, desc, desc_size, desc_len);
}

DM_EXPORT SQLRETURN SQL_API SQLDriversW(SQLHENV henv, SQLUSMALLINT direction,
                                        SQLWCHAR *name, SQLSMALLINT name_size,
                                        SQLSMALLINT *name_len, SQLWCHAR *attr,
                                        SQLSMALLINT attr_size,
                                        SQLSMALLINT *attr_len) {
  return list_entry_w<DM_FN_SQLDriversW, SQLDrivers_Internal>(
      henv, direction, name, name_size, name_len, attr, attr_size, attr_len);
}
