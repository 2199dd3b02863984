/*
 * connstr.cpp - connect strings as initialisation-file images, the merge
 * of a file data source into a connect string and the saving of a
 * completed connect string as a file data source.
 *
 * See connstr.h for the syntax.  An image made here has no path: its text
 * is a private copy of the string, split in place; a header entry "ODBC"
 * comes first and one key entry follows for every accepted item.
 */
#include "connstr.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include <odbcinst.h>
#include <sql.h>

#include "misc.h"
#include "unicode.h"

namespace {

const char kSection[] = "ODBC";

/* File data source reads use buffers of this size. */
const WORD kFileDsnBuf = 1024;

/* The end of the item that starts at p: the first ';' outside a protected
 * run, or the terminator.  A '{' protects up to the next '}' (no nesting);
 * an unclosed '{' protects the rest. */
char *item_end(char *p) {
  while (*p != '\0' && *p != ';') {
    if (*p == '{') {
      p++;
      while (*p != '\0' && *p != '}') p++;
      if (*p == '\0') break;
    }
    p++;
  }
  return p;
}

/* How a key or value must be written so that a parse gives it back whole:
 * 0 as it is; 1 in braces (it holds a ';' outside a run, or ends inside an
 * unclosed run and would swallow the items after it, unless it is the
 * last); -1 not at all (it needs braces but holds a '}', which would end
 * the run early). */
int protection(const char *text, bool last) {
  bool in_run = false, divides = false;
  for (const char *p = text; *p != '\0'; p++) {
    if (in_run) {
      if (*p == '}') in_run = false;
    } else if (*p == '{') {
      in_run = true;
    } else if (*p == ';') {
      divides = true;
    }
  }
  if (!divides && (!in_run || last)) return 0;
  return strchr(text, '}') != nullptr ? -1 : 1;
}

/* Appends with _duzavo_strlcat; false when the text was cut. */
bool append(char *buf, const char *text, size_t size) {
  return _duzavo_strlcat(buf, text, size) < size;
}

/* Appends a value, in braces when it needs them; false when it cannot be
 * protected or does not fit.  May throw bad_alloc. */
bool append_value(char *buf, const char *value, size_t size, bool last) {
  std::string text;
  return _duzavo_connstr_quote(value, last, &text) && append(buf, text.c_str(), size);
}

/* Whether the image's "ODBC" section has the key (first match). */
bool has_key(cfg_t *cfg, const char *key) {
  return _duzavo_cfg_find(cfg, kSection, key) == 0;
}

/* Removes every key entry of the "ODBC" section that names the keyword,
 * however its key is written (_duzavo_connstr_key_is).  _duzavo_cfg_write
 * deletes only the first key that equals its argument, so the image is
 * rebuilt from copies of the entries it keeps. */
int remove_keyword(cfg_t *cfg, const char *keyword) try {
  struct Kept {
    std::string text[4];
    bool has[4];
  };
  std::vector<Kept> kept;
  bool inside = false, any = false;
  for (size_t i = 0; i < cfg->entry_count; i++) {
    const cfg_entry_t &e = cfg->entries[i];
    if (e.section != nullptr) inside = _duzavo_ascii_caseeq(e.section, kSection);
    if (inside && e.section == nullptr && _duzavo_connstr_key_is(e.key, keyword)) {
      any = true;
      continue;
    }
    const char *parts[4] = {e.section, e.key, e.value, e.comment};
    Kept k;
    for (int j = 0; j < 4; j++) {
      k.has[j] = parts[j] != nullptr;
      if (k.has[j]) k.text[j] = parts[j];
    }
    kept.push_back(std::move(k));
  }
  if (!any) return 0;
  _duzavo_cfg_freeimage(cfg);
  for (Kept &k : kept) {
    char *p[4];
    for (int j = 0; j < 4; j++) p[j] = k.has[j] ? &k.text[j][0] : nullptr;
    if (_duzavo_cfg_storeentry(cfg, p[0], p[1], p[2], p[3], 1) != 0) return -1;
  }
  cfg->flags = CFG_IMAGE_VALID;
  cfg->modified = 1;
  return 0;
} catch (const std::bad_alloc &) {
  return -1;
}

/* The value of the first key in the "ODBC" section, or "" when none. */
std::string value_of(cfg_t *cfg, const char *key) {  // may throw bad_alloc
  if (!has_key(cfg, key) || cfg->cur_value == nullptr) return std::string();
  return cfg->cur_value;
}

/* Narrow text of at most len bytes (SQL_NTS: to the terminator), or the
 * UTF-8 form of wide text of len characters; NULL without memory. */
char *narrow_copy(const void *str, SQLSMALLINT len, int wide) {
  if (wide) return dm_SQL_WtoU8(static_cast<const SQLWCHAR *>(str), len);
  const char *s = static_cast<const char *>(str);
  size_t n = len == SQL_NTS ? strlen(s) : strnlen(s, (size_t)len);
  char *copy = static_cast<char *>(malloc(n + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, s, n);
  copy[n] = '\0';
  return copy;
}

}  // namespace

bool _duzavo_connstr_key_is(const char *stored, const char *keyword) {
  if (stored == nullptr || keyword == nullptr) return false;
  const char *b = stored;
  const char *e = stored + strlen(stored);
  while (b < e && (*b == ' ' || *b == '\t')) b++;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t')) e--;
  while (b < e && (*b == '"' || *b == '\'')) b++;
  while (e > b && (e[-1] == '"' || e[-1] == '\'')) e--;
  size_t n = (size_t)(e - b);
  if (n == 0 || n != strlen(keyword)) return false;
  for (size_t i = 0; i < n; i++) {
    char a = b[i], k = keyword[i];
    if (a >= 'A' && a <= 'Z') a = (char)(a - 'A' + 'a');
    if (k >= 'A' && k <= 'Z') k = (char)(k - 'A' + 'a');
    if (a != k) return false;
  }
  return true;
}

bool _duzavo_connstr_quote(const char *value, bool last, std::string *out) {
  switch (protection(value, last)) {
    case 0:
      *out = value;
      return true;
    case 1:
      *out = std::string("{") + value + "}";
      return true;
    default:
      return false;
  }
}

extern "C" {

int _duzavo_cfg_parse_str_Internal(cfg_t *cfg, const char *str) {
  if (cfg == nullptr) return -1;
  _duzavo_cfg_freeimage(cfg);
  if (str == nullptr) {
    cfg->flags = CFG_IMAGE_VALID;
    return 0;
  }
  size_t n = strlen(str);
  cfg->text = static_cast<char *>(malloc(n + 1));
  if (cfg->text == nullptr) return -1;
  memcpy(cfg->text, str, n + 1);
  cfg->text_size = n;
  char section[] = "ODBC";
  if (_duzavo_cfg_storeentry(cfg, section, nullptr, nullptr, nullptr, 1) != 0)
    goto fail;

  {
    char *p = cfg->text;
    int items = 0;
    while (*p != '\0') {
      char *item = p;
      p = item_end(p);
      if (*p == ';') *p++ = '\0';
      char *eq = strchr(item, '=');
      int rc = 0;
      if (eq != nullptr) {
        *eq = '\0';
        rc = _duzavo_cfg_storeentry(cfg, nullptr, item, eq + 1, nullptr, 0);
      } else if (items == 0) {
        /* A first item without '=' names the data source; the key is a
         * copy the entry owns (the value too, as storeentry copies all). */
        char dsn[] = "DSN";
        rc = _duzavo_cfg_storeentry(cfg, nullptr, dsn, item, nullptr, 1);
      }
      if (rc != 0) goto fail;
      items++;
    }
  }
  cfg->flags = CFG_IMAGE_VALID;
  cfg->modified = 1;
  return 0;

fail:
  _duzavo_cfg_freeimage(cfg);
  return -1;
}

int _duzavo_cfg_parse_str(cfg_t *cfg, const void *str, SQLSMALLINT len, int wide) {
  if (cfg == nullptr) return -1;
  if (str == nullptr) return _duzavo_cfg_parse_str_Internal(cfg, nullptr);
  if (len < 0 && len != SQL_NTS) return -1;
  char *copy = narrow_copy(str, len, wide);
  if (copy == nullptr) return -1;
  int rc = _duzavo_cfg_parse_str_Internal(cfg, copy);
  free(copy);
  return rc;
}

int _duzavo_cfg_init_str(cfg_t **out, const void *str, SQLSMALLINT len, int wide) {
  if (out == nullptr) return -1;
  *out = nullptr;
  cfg_t *cfg = static_cast<cfg_t *>(calloc(1, sizeof(cfg_t)));
  if (cfg == nullptr) return -1;
  if (_duzavo_cfg_parse_str(cfg, str, len, wide) != 0) {
    _duzavo_cfg_done(cfg);
    return -1;
  }
  *out = cfg;
  return 0;
}

int _duzavo_cfg_to_string(cfg_t *cfg, const char *section, char *buf,
                          size_t size) try {
  if (buf != nullptr && size > 0) buf[0] = '\0';
  if (section == nullptr || buf == nullptr || size == 0) return -1;
  if (_duzavo_cfg_rewind(cfg) != 0) return -1;
  std::vector<std::pair<const char *, const char *>> keys;
  bool inside = false;
  while (_duzavo_cfg_nextentry(cfg) == 0) {
    unsigned kind = cfg->flags & CFG_KIND_MASK;
    if (kind == CFG_KIND_SECTION) {
      if (inside) break;
      inside = _duzavo_ascii_caseeq(cfg->cur_section, section);
    } else if (inside && kind == CFG_KIND_KEY) {
      keys.emplace_back(cfg->cur_key, cfg->cur_value ? cfg->cur_value : "");
    }
  }
  for (size_t i = 0; i < keys.size(); i++) {
    /* A key cannot be written in braces (they would become part of it):
     * one that would divide the string is refused. */
    if (protection(keys[i].first, false) != 0) return -1;
    if (buf[0] != '\0' && !append(buf, ";", size)) return -1;
    if (!append(buf, keys[i].first, size) || !append(buf, "=", size) ||
        !append_value(buf, keys[i].second, size, i + 1 == keys.size()))
      return -1;
  }
  return 0;
} catch (const std::bad_alloc &) {
  return -1;
}

int _duzavo_cfg_merge_filedsn(cfg_t *cfg, const char *filedsn, char *buf,
                              size_t size, int wide) try {
  if (buf != nullptr && size > 0) buf[0] = '\0';
  if (cfg == nullptr || !(cfg->flags & CFG_IMAGE_VALID) || filedsn == nullptr ||
      buf == nullptr || size == 0)
    return -1;

  /* The file's values win when it names a driver other than the
   * string's (or the string names none); otherwise the string's win. */
  char file_driver[kFileDsnBuf] = "";
  SQLReadFileDSN(filedsn, kSection, "DRIVER", file_driver, kFileDsnBuf, nullptr);
  bool file_wins = false;
  if (file_driver[0] != '\0') {
    file_wins = !has_key(cfg, "DRIVER") ||
                !_duzavo_ascii_caseeq(cfg->cur_value ? cfg->cur_value : "", file_driver);
  }

  /* The file's keys, each followed by ';'. */
  char keys[kFileDsnBuf];
  if (!SQLReadFileDSN(filedsn, kSection, nullptr, keys, kFileDsnBuf, nullptr))
    return -1;

  /* The file's keys go in where they win or the string lacks them;
   * DRIVER only where the string has none. */
  if (remove_keyword(cfg, "DSN") != 0) return -1;
  for (char *k = keys; *k != '\0';) {
    char *semi = strchr(k, ';');
    if (semi != nullptr) *semi = '\0';
    if (*k != '\0') {
      bool driver = _duzavo_ascii_caseeq(k, "DRIVER");
      bool take = (driver || !file_wins) ? !has_key(cfg, k) : true;
      if (take) {
        char value[kFileDsnBuf];
        if (!SQLReadFileDSN(filedsn, kSection, k, value, kFileDsnBuf, nullptr))
          return -1;
        if (_duzavo_cfg_write(cfg, kSection, k, value) != 0) return -1;
      }
    }
    if (semi == nullptr) break;
    k = semi + 1;
  }

  /* The result holds neither DSN nor FILEDSN, also when the file
   * named them itself; DRIVER goes to the front. */
  if (remove_keyword(cfg, "DSN") != 0 || remove_keyword(cfg, "FILEDSN") != 0)
    return -1;
  std::string driver = value_of(cfg, "DRIVER");
  if (remove_keyword(cfg, "DRIVER") != 0) return -1;

  /* "DRIVER=" value ";" and the rest. */
  std::string rest(size, '\0');
  if (_duzavo_cfg_to_string(cfg, kSection, &rest[0], size) != 0) return -1;
  if (!append(buf, "DRIVER=", size) || !append_value(buf, driver.c_str(), size, false) ||
      !append(buf, ";", size) || !append(buf, rest.c_str(), size))
    return -1;

  /* A wide caller gets wide text in the same buffer. */
  if (wide) {
    SQLWCHAR *w = dm_SQL_U8toW(buf, SQL_NTS);
    if (w == nullptr) return -1;
    size_t n = 0;
    while (w[n] != 0) n++;
    bool fits = (n + 1) * sizeof(SQLWCHAR) <= size;
    if (fits) memcpy(buf, w, (n + 1) * sizeof(SQLWCHAR));
    free(w);
    if (!fits) return -1;
  }

  /* The image keeps the merged keys, DRIVER among them. */
  if (!driver.empty() && _duzavo_cfg_write(cfg, kSection, "DRIVER", driver.c_str()) != 0)
    return -1;
  return 0;
} catch (const std::bad_alloc &) {
  return -1;
}

int _duzavo_cfg_savefile(const char *filedsn, const void *str, int wide,
                         const char *driver) {
  /* An empty name would be the file ".dsn" of the folder. */
  if (filedsn == nullptr || filedsn[0] == '\0') return -1;
  cfg_t *cfg = nullptr;
  if (_duzavo_cfg_init_str(&cfg, str, SQL_NTS, wide) != 0) return -1;
  const bool names_driver = has_key(cfg, "DRIVER");

  /* Never saved: the password, and the keys that only steer this call.
   * Every PWD goes, however its key is written. */
  static const char *const dropped[] = {"PWD", "FILEDSN", "SAVEFILE", "DSN"};
  for (const char *key : dropped) {
    if (remove_keyword(cfg, key) != 0) {
      _duzavo_cfg_done(cfg);
      return -1;
    }
  }

  /* The file's own DSN goes (this also creates the file and its section);
   * so does any PWD it held, so the file never keeps a password. */
  SQLWriteFileDSN(filedsn, kSection, "DSN", nullptr);
  char keys[8192];
  if (SQLReadFileDSN(filedsn, kSection, nullptr, keys, sizeof(keys), nullptr)) {
    for (char *k = keys; *k != '\0';) {
      char *semi = strchr(k, ';');
      if (semi != nullptr) *semi = '\0';
      if (_duzavo_connstr_key_is(k, "PWD") || _duzavo_connstr_key_is(k, "DSN"))
        SQLWriteFileDSN(filedsn, kSection, k, nullptr);
      if (semi == nullptr) break;
      k = semi + 1;
    }
  }

  /* A completed string without DRIVER (a driver completing from a data
   * source names none) gets the driver the connection loaded, so that a
   * FILEDSN connect can load it too. */
  int rc = 0;
  if (!names_driver && driver != nullptr && driver[0] != '\0' &&
      !SQLWriteFileDSN(filedsn, kSection, "DRIVER", driver))
    rc = -1;
  if (rc == 0 && _duzavo_cfg_find(cfg, kSection, nullptr) == 0) {
    while (_duzavo_cfg_nextentry(cfg) == 0) {
      unsigned kind = cfg->flags & CFG_KIND_MASK;
      if (kind == CFG_KIND_SECTION) break;
      if (kind != CFG_KIND_KEY) continue;
      if (!SQLWriteFileDSN(filedsn, kSection, cfg->cur_key,
                           cfg->cur_value ? cfg->cur_value : "")) {
        rc = -1;
        break;
      }
    }
  }
  _duzavo_cfg_done(cfg);
  return rc;
}

}  // extern "C"
