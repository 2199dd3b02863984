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

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include <odbcinst.h>
#include <sql.h>

#include "misc.h"
#include "profile.h"
#include "unicode.h"
#include "wipe.h"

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

/* ---- Password values, by every reading of a string ------------------
 *
 * The reader that matters for a password is the driver's, and drivers
 * read a connect string in three ways: as this module does (a '{'
 * protects up to the next '}'), as the ODBC standard has it (a value in
 * braces ends at a '}' that is not doubled, "}}" standing for one '}'),
 * and split plainly at every ';' (SQLite's driver among others).  In each
 * reading an item's key is the text before its first '='.  A value whose
 * key the key rule takes for a password (PWD, PASSWORD) in any reading
 * runs from its first character to the end that the reading ending it
 * last gives it. */

/* The end of the value that starts at v, by each reading. */
const char *end_dm(const char *v) { return item_end(const_cast<char *>(v)); }

const char *end_standard(const char *v) {
  const char *p = v;
  while (*p == ' ' || *p == '\t') p++;
  if (*p == '{') {
    for (p++; *p != '\0'; p++) {
      if (*p != '}') continue;
      if (p[1] != '}') {
        p++;
        break;
      }
      p++; /* "}}" is one '}' of the value */
    }
  }
  while (*p != '\0' && *p != ';') p++;
  return p;
}

const char *end_plain(const char *v) {
  const char *p = strchr(v, ';');
  return p != nullptr ? p : v + strlen(v);
}

typedef const char *(*end_fn)(const char *);

/* The latest end any reading gives the value that starts at v. */
const char *password_end(const char *v) {
  const char *e = end_dm(v), *s = end_standard(v), *p = end_plain(v);
  if (s > e) e = s;
  if (p > e) e = p;
  return e;
}

/* Adds the password values of one reading.  This module's reading finds
 * an item's end first and its key's end inside it; the others end the
 * key at the first '=' before any ';' and the item where they end its
 * value.  May throw bad_alloc. */
void add_spans(const char *text, end_fn reading,
               std::vector<std::pair<size_t, size_t>> *spans) {
  const char *p = text;
  while (*p != '\0') {
    const char *end, *eq;
    if (reading == end_dm) {
      end = end_dm(p);
      eq = static_cast<const char *>(memchr(p, '=', (size_t)(end - p)));
    } else {
      eq = p + strcspn(p, "=;");
      if (*eq != '=') eq = nullptr;
      end = eq != nullptr ? reading(eq + 1) : end_plain(p);
    }
    if (eq != nullptr && _duzavo_key_is_password(p, (size_t)(eq - p)))
      spans->emplace_back((size_t)(eq + 1 - text), (size_t)(password_end(eq + 1) - text));
    p = *end == ';' ? end + 1 : end;
  }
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

/* ---- Wiping --------------------------------------------------------
 *
 * A connect string may hold a password, and so may everything made of it
 * here: the image's copy of the text and its entries, the copies the
 * image is rebuilt from, the quoted values and the merged string.  Each is
 * wiped before its memory goes (wipe.h). */

/* Wipes every text of an image in place: its copy of the string and the
 * strings of its entries (copies of their own, or pointers into it). */
void wipe_image(cfg_t *cfg) {
  if (cfg == nullptr) return;
  for (size_t i = 0; i < cfg->entry_count; i++) {
    cfg_entry_t &e = cfg->entries[i];
    for (char *text : {e.section, e.key, e.value, e.comment})
      if (text != nullptr) explicit_bzero(text, strlen(text));
  }
  if (cfg->text != nullptr) explicit_bzero(cfg->text, cfg->text_size);
}

void free_image(cfg_t *cfg) {
  wipe_image(cfg);
  _duzavo_cfg_freeimage(cfg);
}

/* Appends with _duzavo_strlcat; false when the text was cut. */
bool append(char *buf, const char *text, size_t size) {
  return _duzavo_strlcat(buf, text, size) < size;
}

/* Appends a value, in braces when it needs them; false when it cannot be
 * protected or does not fit.  May throw bad_alloc. */
bool append_value(char *buf, const char *value, size_t size, bool last) {
  dm_wiped_string text;
  return _duzavo_connstr_quote(value, last, &text.s) && append(buf, text.s.c_str(), size);
}

/* Whether the image's "ODBC" section has the key (first match). */
bool has_key(cfg_t *cfg, const char *key) {
  return _duzavo_cfg_find(cfg, kSection, key) == 0;
}

/* Removes every key entry of the "ODBC" section for which drop says so.
 * _duzavo_cfg_write deletes only the first key that matches, so the image
 * is rebuilt from copies of the entries it keeps. */
template <class Drop>
int remove_entries(cfg_t *cfg, Drop drop) try {
  struct Kept {
    std::string text[4];
    bool has[4];
    ~Kept() {
      for (std::string &t : text) _duzavo_wipe_string(&t);
    }
  };
  std::vector<Kept> kept;
  bool inside = false, any = false;
  for (size_t i = 0; i < cfg->entry_count; i++) {
    const cfg_entry_t &e = cfg->entries[i];
    if (e.section != nullptr) inside = _duzavo_ascii_caseeq(e.section, kSection);
    if (inside && e.section == nullptr && e.key != nullptr && drop(e)) {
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
  free_image(cfg);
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

/* Removes every key entry that the keyword matches by the key rule. */
int remove_keyword(cfg_t *cfg, const char *keyword) {
  return remove_entries(cfg, [keyword](const cfg_entry_t &e) {
    return _duzavo_key_matches(e.key, keyword);
  });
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

void _duzavo_connstr_password_spans(const char *text,
                                    std::vector<std::pair<size_t, size_t>> *spans) {
  for (end_fn reading : {end_dm, end_standard, end_plain}) add_spans(text, reading, spans);
}

bool _duzavo_connstr_quote(const char *value, bool last, std::string *out) {
  switch (protection(value, last)) {
    case 0:
      *out = value;
      return true;
    case 1:
      /* Made in one buffer: a string that grows frees its old one. */
      out->clear();
      out->reserve(strlen(value) + 2);
      out->append("{").append(value).append("}");
      return true;
    default:
      return false;
  }
}

/* The image of a completed connect string without a character of a
 * password: every item that any reading of the string takes for part of
 * a password value, or whose value holds such a part, is left out (the
 * parser's entries point into the image's copy of the text, at the
 * offsets the spans were found at).  NULL without memory. */
cfg_t *image_without_passwords(const char *text) try {
  std::vector<std::pair<size_t, size_t>> spans;
  _duzavo_connstr_password_spans(text, &spans);
  cfg_t *cfg = nullptr;
  if (_duzavo_cfg_init_str(&cfg, text, SQL_NTS, 0) != 0) return nullptr;
  const char *base = cfg->text;
  const size_t size = cfg->text_size;
  auto within_password = [&](const cfg_entry_t &e) {
    if (e.key < base || e.key > base + size) return true; /* a copy: the first item */
    if (_duzavo_key_is_password(e.key, strlen(e.key))) return true; /* also an empty one */
    size_t from = (size_t)(e.key - base);
    size_t to = e.value != nullptr ? (size_t)(e.value - base) + strlen(e.value) : from;
    for (const auto &span : spans)
      if (span.first < to && from < span.second) return true;
    return false;
  };
  if (remove_entries(cfg, within_password) != 0) {
    _duzavo_cfg_done_str(cfg);
    return nullptr;
  }
  return cfg;
} catch (const std::bad_alloc &) {
  return nullptr;
}

extern "C" {

int _duzavo_cfg_parse_str_Internal(cfg_t *cfg, const char *str) {
  if (cfg == nullptr) return -1;
  free_image(cfg);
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
  free_image(cfg);
  return -1;
}

int _duzavo_cfg_parse_str(cfg_t *cfg, const void *str, SQLSMALLINT len, int wide) {
  if (cfg == nullptr) return -1;
  if (str == nullptr) return _duzavo_cfg_parse_str_Internal(cfg, nullptr);
  if (len < 0 && len != SQL_NTS) return -1;
  char *copy = narrow_copy(str, len, wide);
  if (copy == nullptr) return -1;
  int rc = _duzavo_cfg_parse_str_Internal(cfg, copy);
  _duzavo_free_wiped_text(copy);
  return rc;
}

int _duzavo_cfg_init_str(cfg_t **out, const void *str, SQLSMALLINT len, int wide) {
  if (out == nullptr) return -1;
  *out = nullptr;
  cfg_t *cfg = static_cast<cfg_t *>(calloc(1, sizeof(cfg_t)));
  if (cfg == nullptr) return -1;
  if (_duzavo_cfg_parse_str(cfg, str, len, wide) != 0) {
    _duzavo_cfg_done_str(cfg);
    return -1;
  }
  *out = cfg;
  return 0;
}

int _duzavo_cfg_done_str(cfg_t *cfg) {
  wipe_image(cfg);
  return _duzavo_cfg_done(cfg);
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
  /* A value whose '{' is never closed and that holds a '}' can only be
   * carried by the end of a string: it goes last (one only, and only when
   * its key is not there twice, whose first would then change). */
  size_t last_only = keys.size();
  for (size_t i = 0; i < keys.size(); i++) {
    if (protection(keys[i].second, false) != -1 || protection(keys[i].second, true) != 0)
      continue;
    if (last_only != keys.size()) return -1;
    last_only = i;
  }
  if (last_only != keys.size()) {
    for (size_t i = 0; i < keys.size(); i++)
      if (i != last_only && _duzavo_key_matches(keys[i].first, keys[last_only].first))
        return -1;
    std::rotate(keys.begin() + (long)last_only, keys.begin() + (long)last_only + 1, keys.end());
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

namespace {

/* The installer's file data source calls with codes of their own: the
 * driver manager leaves the installer's process-wide error stack to the
 * caller of the next installer call, which may be another thread. */
BOOL read_filedsn(const char *name, const char *section, const char *key, char *buf,
                  WORD size) {
  inst_errors own;
  return _duzavo_filedsn_read(name, section, key, buf, size, nullptr, own);
}

BOOL write_filedsn(const char *name, const char *section, const char *key,
                   const char *value) {
  inst_errors own;
  return _duzavo_filedsn_write(name, section, key, value, own);
}

}  // namespace

int _duzavo_cfg_merge_filedsn(cfg_t *cfg, const char *filedsn, char *buf,
                              size_t size, int wide) try {
  if (buf != nullptr && size > 0) buf[0] = '\0';
  if (cfg == nullptr || !(cfg->flags & CFG_IMAGE_VALID) || filedsn == nullptr ||
      buf == nullptr || size == 0)
    return -1;

  /* The file's values win when it names a driver other than the
   * string's (or the string names none); otherwise the string's win. */
  char file_driver[kFileDsnBuf] = "";
  read_filedsn(filedsn, kSection, "DRIVER", file_driver, kFileDsnBuf);
  bool file_wins = false;
  if (file_driver[0] != '\0') {
    file_wins = !has_key(cfg, "DRIVER") ||
                !_duzavo_ascii_caseeq(cfg->cur_value ? cfg->cur_value : "", file_driver);
  }

  /* The file's keys, each followed by ';'. */
  char keys[kFileDsnBuf];
  if (!read_filedsn(filedsn, kSection, nullptr, keys, kFileDsnBuf))
    return -1;

  /* The file's keys go in where they win or the string lacks them;
   * DRIVER only where the string has none. */
  if (remove_keyword(cfg, "DSN") != 0) return -1;
  for (char *k = keys; *k != '\0';) {
    char *semi = strchr(k, ';');
    if (semi != nullptr) *semi = '\0';
    if (*k != '\0') {
      bool driver = _duzavo_key_matches(k, "DRIVER");
      bool take = (driver || !file_wins) ? !has_key(cfg, k) : true;
      if (take) {
        char value[kFileDsnBuf];
        if (!read_filedsn(filedsn, kSection, k, value, kFileDsnBuf))
          return -1;
        /* The string's own value, which the file's replaces, is wiped. */
        if (has_key(cfg, k) && cfg->cur_value != nullptr)
          explicit_bzero(cfg->cur_value, strlen(cfg->cur_value));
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
  dm_wiped_string rest;
  rest.s.assign(size, '\0');
  if (_duzavo_cfg_to_string(cfg, kSection, &rest.s[0], size) != 0) return -1;
  if (!append(buf, "DRIVER=", size) || !append_value(buf, driver.c_str(), size, false) ||
      !append(buf, ";", size) || !append(buf, rest.s.c_str(), size))
    return -1;

  /* A wide caller gets wide text in the same buffer: the file's bytes
   * that are not UTF-8 as U+FFFD, as SQLReadFileDSNW gives them, so that
   * nothing after them is lost. */
  if (wide) {
    SQLWCHAR *w = strdup_U8toW_replacing(buf);
    if (w == nullptr) return -1;
    size_t n = 0;
    while (w[n] != 0) n++;
    bool fits = (n + 1) * sizeof(SQLWCHAR) <= size;
    if (fits) memcpy(buf, w, (n + 1) * sizeof(SQLWCHAR));
    _duzavo_free_wiped_wtext(w);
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
  if (filedsn == nullptr || filedsn[0] == '\0' || str == nullptr) return -1;
  char *text = narrow_copy(str, SQL_NTS, wide);
  if (text == nullptr) return -1;
  /* Never saved: any character of a password, however its key is
   * written and however a driver reads the string. */
  cfg_t *cfg = image_without_passwords(text);
  _duzavo_free_wiped_text(text);
  if (cfg == nullptr) return -1;
  const bool names_driver = has_key(cfg, "DRIVER");

  /* Nor the keys that only steer this call. */
  static const char *const dropped[] = {"FILEDSN", "SAVEFILE", "DSN"};
  for (const char *key : dropped) {
    if (remove_keyword(cfg, key) != 0) {
      _duzavo_cfg_done_str(cfg);
      return -1;
    }
  }

  /* The file's own DSN goes (this also creates the file and its section);
   * so does every password key it held, so the file never keeps one.  A
   * delete takes the first key the rule matches: one per key listed. */
  write_filedsn(filedsn, kSection, "DSN", nullptr);
  char keys[8192];
  if (read_filedsn(filedsn, kSection, nullptr, keys, sizeof(keys))) {
    for (char *k = keys; *k != '\0';) {
      char *semi = strchr(k, ';');
      if (semi != nullptr) *semi = '\0';
      if (_duzavo_key_is_password(k, strlen(k)) || _duzavo_key_matches(k, "DSN"))
        write_filedsn(filedsn, kSection, k, nullptr);
      if (semi == nullptr) break;
      k = semi + 1;
    }
  }

  /* A completed string without DRIVER (a driver completing from a data
   * source names none) gets the driver the connection loaded, so that a
   * FILEDSN connect can load it too. */
  int rc = 0;
  if (!names_driver && driver != nullptr && driver[0] != '\0' &&
      !write_filedsn(filedsn, kSection, "DRIVER", driver))
    rc = -1;
  if (rc == 0 && _duzavo_cfg_find(cfg, kSection, nullptr) == 0) {
    while (_duzavo_cfg_nextentry(cfg) == 0) {
      unsigned kind = cfg->flags & CFG_KIND_MASK;
      if (kind == CFG_KIND_SECTION) break;
      if (kind != CFG_KIND_KEY) continue;
      /* The key as the rule reads it: what a file's reader takes it for.
       * One with nothing left names nothing. */
      size_t start, n = _duzavo_key_trim(cfg->cur_key, strlen(cfg->cur_key), &start);
      if (n == 0) continue;
      std::string key(cfg->cur_key + start, n);
      if (!write_filedsn(filedsn, kSection, key.c_str(),
                           cfg->cur_value ? cfg->cur_value : "")) {
        rc = -1;
        break;
      }
    }
  }
  _duzavo_cfg_done_str(cfg);
  return rc;
}

}  // extern "C"
