// SQLGetPrivateProfileString.cpp - reading profile strings: the mode
// handling, the reader for one file, and the wide form.
#include <limits.h>
#include <string.h>

#include "inicache.h"
#include "inifile.h"
#include "installer.h"
#include "misc.h"
#include "odbcinst.h"
#include "profile.h"
#include "vuri_error.h"

namespace {

// One read in one scope: the named file, or the scope's odbc.ini.  No
// odbc.ini in the scope: 0 and the buffer untouched.
int read_in_scope(unsigned short scope, LPCSTR section, LPCSTR key, LPCSTR def,
                  LPSTR buf, int size, LPCSTR file, inst_errors &errs) {
  if (file != nullptr) return _duzavo_profile_get(scope, section, key, def, buf, size, file, errs);
  char path[1024];
  if (_duzavo_getinifile_ex(path, sizeof(path), ODBC_INI_FILE, 0, scope, nullptr) == nullptr)
    return 0;
  return _duzavo_profile_get(scope, section, key, def, buf, size, path, errs);
}

inline bool empty(const SQLWCHAR *s) { return s == nullptr || s[0] == 0; }

// Copies a narrow list of n bytes (UTF-8 names, each ended by a zero byte)
// into a wide buffer of size characters, as wide names each with its
// terminator and a final zero, never past the buffer or the narrow list.
// Bytes that are not UTF-8 become U+FFFD (unicode.h).  Returns the sum of
// the names' lengths in characters plus one; *cut is set when a name did
// not fit.
int copy_list_wide(const char *list, int n, SQLWCHAR *buf, int size, bool *cut) {
  const char *p = list, *end = list + n;
  size_t pos = 0, total = 0, room = (size_t)size;
  *cut = false;
  while (p < end) {
    if (room - pos <= 1) {
      *cut = true;
      break;
    }
    size_t bytes = strnlen(p, (size_t)(end - p));
    size_t chars = utf8_len_replacing(p, bytes);
    size_t avail = room - 1 - pos;  // this name and its terminator
    size_t take = chars + 1 <= avail ? chars : avail - 1;
    size_t k = utf8ntowcs_replacing(p, buf + pos, bytes, take, nullptr);
    buf[pos + k] = 0;
    pos += k + 1;
    total += chars;
    if (take < chars) {
      *cut = true;
      break;
    }
    p += bytes + 1;
  }
  if (pos < room) buf[pos] = 0;
  return (int)(total + 1);
}

}  // namespace

int _duzavo_profile_get(unsigned short scope, LPCSTR section, LPCSTR key, LPCSTR def,
                        LPSTR buf, int size, LPCSTR file, inst_errors &errs) {
  if (buf == nullptr || size < 1) {
    errs.push(ODBC_ERROR_INVALID_BUFF_LEN);
    return 0;
  }
  buf[0] = '\0';
  int result = 0;
  // The file's image as it is now, shared with every other reader of it.
  char resolved[1024];
  const char *path = _duzavo_cfg_resolve(file, 0, scope, resolved, sizeof(resolved), nullptr);
  std::shared_ptr<const cfg_t> cfg = path != nullptr ? _duzavo_cfg_shared(path) : nullptr;
  if (cfg == nullptr) {
    if (def != nullptr) _duzavo_strlcpy(buf, def, (size_t)size);
    errs.push(ODBC_ERROR_INVALID_PATH);
  } else if (section == nullptr || section[0] == '\0') {
    result = _duzavo_list_sections(cfg.get(), buf, size);
  } else if (key == nullptr || key[0] == '\0') {
    result = _duzavo_cfg_list_keys(cfg.get(), section, buf, size);
  } else {
    // An empty default reads as " ", which gives the empty string.
    const char *fallback = (def != nullptr && def[0] != '\0') ? def : " ";
    const char *value = _duzavo_cfg_lookup(cfg.get(), section, key);
    if (value != nullptr)
      _duzavo_strlcpy(buf, value, (size_t)size);
    else if (strcmp(fallback, " ") != 0)
      _duzavo_strlcpy(buf, fallback, (size_t)size);
  }
  if (result == 0) result = (int)strlen(buf);
  if (result == size - 1) errs.push(ODBC_ERROR_INVALID_BUFF_LEN);
  return result;
}

int _duzavo_profile_read(UWORD mode, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf,
                         int size, LPCSTR file, inst_errors &errs) {
  if (buf == nullptr || size < 1) {
    errs.push(ODBC_ERROR_INVALID_BUFF_LEN);
    return 0;
  }
  if (def == nullptr) {
    errs.push(ODBC_ERROR_GENERAL_ERR);
    return 0;
  }
  int result = 0;
  switch (mode) {
    case ODBC_USER_DSN:
      return read_in_scope(DSN_SCOPE_USER, section, key, def, buf, size, file, errs);
    case ODBC_SYSTEM_DSN:
      return read_in_scope(DSN_SCOPE_SYSTEM, section, key, def, buf, size, file, errs);
    case ODBC_BOTH_DSN:
      result = read_in_scope(DSN_SCOPE_USER, section, key, def, buf, size, file, errs);
      if (result == 0) {
        errs.clear();
        result = read_in_scope(DSN_SCOPE_SYSTEM, section, key, def, buf, size, file, errs);
      }
      return result;
    default:
      errs.push(ODBC_ERROR_GENERAL_ERR);
      return 0;
  }
}

extern "C" {

int INSTAPI GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def,
                                    LPSTR buf, int size, LPCSTR file) {
  return _duzavo_profile_get(wSystemDSN.load(), section, key, def, buf, size, file,
                             inst_errors::process());
}

int INSTAPI SQLGetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def,
                                       LPSTR buf, int size, LPCSTR file) {
  _duzavo_inst_clearerrors();
  int result = _duzavo_profile_read(configMode.load(), section, key, def, buf, size, file,
                                    inst_errors::process());
  _duzavo_inst_resetmode();
  return result;
}

int INSTAPI SQLGetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def,
                                        LPWSTR buf, int size, LPCWSTR file) {
  Utf8Arg s, k, d, f;
  if (!s.set(section) || !k.set(key) || !d.set(def) || !f.set(file)) {
    _duzavo_inst_pusherror(ODBC_ERROR_OUT_OF_MEM);
    return 0;
  }
  // Each wide character takes at most 4 bytes of UTF-8.
  NarrowBuffer narrow;
  int nsize = 0;
  if (buf != nullptr && size >= 1) {
    nsize = size > (INT_MAX - 1) / 4 ? INT_MAX - 1 : size * 4;
    if (!narrow.make((size_t)nsize)) {
      _duzavo_inst_pusherror(ODBC_ERROR_OUT_OF_MEM);
      return 0;
    }
  }
  int n = SQLGetPrivateProfileString(s.get(), k.get(), d.get(), narrow.get(), nsize,
                                     f.get());
  bool narrow_cut = nsize > 0 && n == nsize - 1;  // already reported
  if (n > 0 && (empty(section) || empty(key))) {
    bool cut;
    int result = copy_list_wide(narrow.get(), n, buf, size, &cut);
    if (cut && !narrow_cut) _duzavo_inst_pusherror(ODBC_ERROR_INVALID_BUFF_LEN);
    return result;
  }
  if (narrow.get() == nullptr) return 0;
  // The file's bytes need not be UTF-8: what is not becomes U+FFFD, so the
  // text and the length agree.
  if (dm_StrCopyOut2_U8toW_replacing(narrow.get(), buf, (SQLUINTEGER)size, nullptr) != 0 &&
      !narrow_cut)
    _duzavo_inst_pusherror(ODBC_ERROR_INVALID_BUFF_LEN);
  return (int)utf8_len_replacing(narrow.get(), strlen(narrow.get()));
}

}  // extern "C"
