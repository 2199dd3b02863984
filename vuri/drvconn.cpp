/*
 * drvconn.cpp - SQLDriverConnect with its prompt through the dialog
 * library, and SQLBrowseConnect.
 *
 * SQLDriverConnect takes a connect string instead of separate data source,
 * user and password.  The string may name a data source (DSN), a driver
 * (DRIVER) or a file data source to merge in (FILEDSN, whichever of DSN
 * and FILEDSN comes first), and may ask that the completed string be saved
 * (SAVEFILE).  When the completion argument asks for it, the user is
 * prompted through the dialog library "libdavovur.so.2" (see
 * open_dialog); without one the connect goes on with what the string
 * gives.  The driver gets the string as the
 * caller passed it, or the merged or prompted string that replaced it.
 *
 * SQLBrowseConnect passes each string to the driver, which answers
 * SQL_NEED_DATA with what it still needs until it connects.
 *
 * Both bodies run with duzavo_global_lock held, and release it around
 * the dialog, the driver's connect call, and the reads and writes of
 * configuration files and file data sources (hdbc.h, dm_unlocked); the
 * connection's busy flag keeps other calls on it out meanwhile.  A wide
 * caller's names (data source, FILEDSN, SAVEFILE) are held as UTF-8.
 */
#include <stdlib.h>
#include <dlfcn.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>

#include <memory>
#include <new>
#include <string>

#include <odbcinst.h>

#include "connopt.h"
#include "connstr.h"
#include "entry.h"
#include "hdbc.h"
#include "misc.h"
#include "privlib.h"
#include "profile.h"
#include "unicode.h"
#include "vuri_error.h"
#include "wipe.h"

namespace {

/* The dialog library and its two functions. */
const char kDialogLibrary[] = "libdavovur.so.2";
typedef int dialbox_fn(SQLHWND, SQLCHAR *, int, int *, SQLUSMALLINT, UWORD *);
typedef int dialboxw_fn(SQLHWND, SQLWCHAR *, int, int *, SQLUSMALLINT, UWORD *);

/* Sizes of the working buffers, in bytes. */
const size_t kBufBytes = 8192;
/* Longest data source name and driver name taken from a connect string. */
const size_t kMaxDsn = 32;
const size_t kMaxDriver = 1023;

/* The driver's connect functions, narrow and wide. */
typedef SQLRETURN SQL_API drvconn_fn(SQLHDBC, SQLHWND, SQLCHAR *, SQLSMALLINT,
                                     SQLCHAR *, SQLSMALLINT, SQLSMALLINT *,
                                     SQLUSMALLINT);
typedef SQLRETURN SQL_API drvconnw_fn(SQLHDBC, SQLHWND, SQLWCHAR *, SQLSMALLINT,
                                      SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *,
                                      SQLUSMALLINT);
typedef SQLRETURN SQL_API browse_fn(SQLHDBC, SQLCHAR *, SQLSMALLINT, SQLCHAR *,
                                    SQLSMALLINT, SQLSMALLINT *);
typedef SQLRETURN SQL_API browsew_fn(SQLHDBC, SQLWCHAR *, SQLSMALLINT,
                                     SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *);

struct FreeDeleter {
  void operator()(void *p) const { free(p); }
};
using Buffer = std::unique_ptr<void, FreeDeleter>;

/* The connect string, its conversions, the merged and the prompted
 * string and the driver's completed string may hold a password: their
 * buffers and the string's image are wiped when they go (wipe.h). */
using Secret = dm_wiped_block;

struct ImageDeleter {
  void operator()(cfg_t *cfg) const { _duzavo_cfg_done_str(cfg); }
};
using Image = std::unique_ptr<cfg_t, ImageDeleter>;

/* ---- Text in either width -------------------------------------------- */

/* Characters of caller text: up to the terminator, and with an explicit
 * length not beyond it.  A NULL text has none. */
size_t text_chars(const void *s, SQLSMALLINT len, bool wide) {
  if (s == nullptr) return 0;
  if (wide) {
    const SQLWCHAR *w = static_cast<const SQLWCHAR *>(s);
    return len == SQL_NTS ? wcslen(w) : wcsnlen(w, (size_t)len);
  }
  const char *a = static_cast<const char *>(s);
  return len == SQL_NTS ? strlen(a) : strnlen(a, (size_t)len);
}

/* Copies at most n characters of src into dst, which holds size
 * characters, cut to fit with its terminator.  Returns the characters
 * copied; nothing is written when size is 0. */
template <class Ch>
size_t copy_cut(Ch *dst, size_t size, const Ch *src, size_t n) {
  if (size == 0) return 0;
  if (n > size - 1) n = size - 1;
  if (n > 0) memcpy(dst, src, n * sizeof(Ch));
  dst[n] = 0;
  return n;
}

size_t copy_cut_w(void *dst, size_t size, const void *src, size_t n, bool wide) {
  if (wide)
    return copy_cut(static_cast<SQLWCHAR *>(dst), size,
                    static_cast<const SQLWCHAR *>(src), n);
  return copy_cut(static_cast<char *>(dst), size, static_cast<const char *>(src), n);
}

/* Length of the text in a buffer of size characters; -1 when no
 * terminator lies within it. */
template <class Ch>
long terminated_len(const Ch *buf, size_t size) {
  for (size_t i = 0; i < size; i++)
    if (buf[i] == 0) return (long)i;
  return -1;
}

long terminated_len_w(const void *buf, size_t size, bool wide) {
  if (wide) return terminated_len(static_cast<const SQLWCHAR *>(buf), size);
  return terminated_len(static_cast<const char *>(buf), size);
}

/* Appends n characters of text to the terminated text in buf (size
 * characters of the caller's width), cut to fit with the terminator;
 * nothing when buf holds no terminated text. */
void append_text(void *buf, size_t size, const void *text, size_t n, bool wide) {
  long have = terminated_len_w(buf, size, wide);
  if (have < 0) return;
  size_t unit = wide ? sizeof(SQLWCHAR) : 1;
  copy_cut_w(static_cast<char *>(buf) + (size_t)have * unit, size - (size_t)have, text,
             n, wide);
}

/* ";KEY=name" in the caller's width, for the end of the output string:
 * the name as the string held it (narrow, or UTF-8 for a wide caller), in
 * braces where a parse would divide it.  Empty when the name cannot be
 * written so.  False without memory. */
bool make_suffix(const char *key, const std::string &name, bool last, bool wide,
                 Buffer *out, size_t *chars) {
  std::string quoted;
  *chars = 0;
  if (!_duzavo_connstr_quote(name.c_str(), last, &quoted)) return true;
  std::string text = std::string(";") + key + "=" + quoted;
  if (wide) {
    SQLWCHAR *w = dm_SQL_U8toW(text.c_str(), SQL_NTS);
    if (w == nullptr) return false;
    out->reset(w);
    *chars = wcslen(w);
  } else {
    out->reset(strdup(text.c_str()));
    if (*out == nullptr) return false;
    *chars = text.size();
  }
  return true;
}

/* The value of the first key in the image's "ODBC" section; found tells
 * whether the key is there at all (an empty value counts). */
std::string image_value(cfg_t *cfg, const char *key, bool *found) {
  bool f = _duzavo_cfg_find(cfg, "ODBC", key) == 0;
  if (found != nullptr) *found = f;
  return f && cfg->cur_value != nullptr ? std::string(cfg->cur_value) : std::string();
}

/* Characters of a name held in the caller's width (narrow) or as UTF-8. */
size_t name_chars(const std::string &name, bool wide) {
  return wide ? utf8_len(name.c_str(), SQL_NTS) : name.size();
}

/* The data source's trace switch and flags and the driver to load with
 * its keys: the driver given, or the data source's "Driver".  "default"
 * stands for a missing data source, without a trace switch.  The files
 * are read with the lock released.  SQL_SUCCESS, or SQL_ERROR with the
 * record posted. */
SQLRETURN resolve_driver(dm_hdbc_t *pdbc, std::string *dsn, std::string *driver,
                         dm_connect_config *conf) {
  bool named = !dsn->empty();
  if (!named) *dsn = "default";
  bool read;
  {
    dm_unlocked unlocked;
    read = _duzavo_read_connect_config(dsn->c_str(), driver->c_str(), named, false, conf);
  }
  if (!read) {
    PUSHSQLERR(pdbc, en_HY001);
    return SQL_ERROR;
  }
  _duzavo_trace_keys_apply(conf->trace);
  if (conf->driver.empty()) {
    PUSHSQLERR(pdbc, en_IM002);
    return SQL_ERROR;
  }
  *driver = conf->driver;
  return SQL_SUCCESS;
}

/* ---- The prompt ------------------------------------------------------- */

/* Opens the dialog library, under duzavo_global_lock, through the
 * library list (where it stays open).  Taken, in this order:
 *   - a libdavovur.so.2 that the process has loaded already (the
 *     application's own dialog, or the one an earlier prompt opened);
 *   - the one installed with the driver manager, by full path in its
 *     private folder (privlib.h), so that an installed prefix needs no
 *     loader path; never in a set-user-id process;
 *   - whatever the loader's own search finds by that name.
 * NULL when there is none. */
void *open_dialog() {
  void *loaded = dlopen(kDialogLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (loaded != nullptr) {
    dlclose(loaded);
    return _duzavo_dllopen(kDialogLibrary);
  }
  std::string path = _duzavo_private_library_path(kDialogLibrary);
  if (!path.empty()) {
    void *lib = _duzavo_dllopen(path.c_str());
    if (lib != nullptr) return lib;
  }
  return _duzavo_dllopen(kDialogLibrary);
}

/* Runs the dialog of the caller's width on a copy of the input.  On
 * SQL_SUCCESS dlg holds the confirmed string (terminated) and *prompted
 * is set; without the dialog library nothing happens (SQL_SUCCESS, not
 * prompted).  A cancel gives SQL_NO_DATA; a failure SQL_ERROR with the
 * dialog's record. */
SQLRETURN run_dialog(dm_hdbc_t *pdbc, SQLHWND hwnd, const void *in, SQLSMALLINT in_len,
                     void *dlg, SQLUSMALLINT completion, UWORD config_mode,
                     char mode, bool *prompted) {
  bool wide = mode == 'W';
  size_t chars = wide ? kBufBytes / sizeof(SQLWCHAR) : kBufBytes;
  *prompted = false;
  copy_cut_w(dlg, chars, in, text_chars(in, in_len, wide), wide);

  void *lib = open_dialog();
  if (lib == nullptr) return SQL_SUCCESS;
  void *fn = _duzavo_dllproc(lib, wide ? "duzavo_drvconn_dialboxw" : "duzavo_drvconn_dialbox");
  if (fn == nullptr) {
    PUSHSQLERR(pdbc, en_IM008);
    return SQL_ERROR;
  }

  /* A dialog that fails without saying why reports IM008. */
  int err = en_IM008;
  UWORD dialog_mode = config_mode;
  DM_UNLOCK();
  int rc = wide ? reinterpret_cast<dialboxw_fn *>(fn)(hwnd, static_cast<SQLWCHAR *>(dlg),
                                                     (int)chars, &err, completion,
                                                     &dialog_mode)
                : reinterpret_cast<dialbox_fn *>(fn)(hwnd, static_cast<SQLCHAR *>(dlg),
                                                    (int)chars, &err, completion,
                                                    &dialog_mode);
  DM_LOCK();

  if (rc == 0) {
    /* The dialog's text is terminated within the buffer whatever it did. */
    if (wide)
      static_cast<SQLWCHAR *>(dlg)[chars - 1] = 0;
    else
      static_cast<char *>(dlg)[chars - 1] = '\0';
    *prompted = true;
    return SQL_SUCCESS;
  }
  if (rc == SQL_NO_DATA) return SQL_NO_DATA;
  /* Any other result is a failure, whatever its value: the connection is
   * not made.  An index outside the SQLSTATE table posts IM008. */
  if (err <= en_00000 || err >= en_sqlstate_end) err = en_IM008;
  PUSHSQLERR(pdbc, err);
  return SQL_ERROR;
}

/* ---- Driver connect --------------------------------------------------- */

SQLRETURN driver_connect(dm_hdbc_t *pdbc, SQLHWND hwnd, SQLPOINTER in,
                         SQLSMALLINT in_len, SQLPOINTER out, SQLSMALLINT out_size,
                         SQLSMALLINT *out_len, SQLUSMALLINT completion, char mode,
                         bool *pool_stage) {
  const bool wide = mode == 'W';

  /* Arguments and state. */
  if ((in_len < 0 && in_len != SQL_NTS) || out_size < 0) {
    PUSHSQLERR(pdbc, en_S1090);
    return SQL_ERROR;
  }
  if (pdbc->state != DBC_ALLOCATED) {
    PUSHSQLERR(pdbc, en_08002);
    return SQL_ERROR;
  }

  /* The configuration mode as the call began (the dialog gets a copy),
   * and the string's image.  A NULL string is an empty one. */
  UWORD config_mode = configMode.load();
  cfg_t *raw = nullptr;
  if (_duzavo_cfg_init_str(&raw, in, in_len, wide) != 0) {
    PUSHSQLERR(pdbc, en_HY001);
    return SQL_ERROR;
  }
  Image image(raw);

  bool has_savefile = false;
  std::string savefile = image_value(image.get(), "SAVEFILE", &has_savefile);

  /* The pool, keyed by the string as the caller passed it; never with a
   * SAVEFILE, whose connection must make the driver complete a string. */
  *pool_stage = true;
  if (pdbc->henv->connection_pooling != 0 && !has_savefile) {
    if (completion != SQL_DRIVER_NOPROMPT) {
      PUSHSQLERR(pdbc, en_HY110);
      return SQL_ERROR;
    }
    size_t n = text_chars(in, in_len, wide);
    Secret key;
    key.reset_text(in == nullptr ? strdup("")
                   : wide        ? dm_SQL_WtoU8(static_cast<SQLWCHAR *>(in), (SQLLEN)n)
                                 : strndup(static_cast<char *>(in), n));
    if (key.get() == nullptr) {
      PUSHSQLERR(pdbc, en_HY001);
      return SQL_ERROR;
    }
    const char *pool_key = static_cast<const char *>(key.get());
    int got = _duzavo_pool_get_conn(pdbc, nullptr, nullptr, nullptr, pool_key);
    if (got == 0 || got == 1) {
      if (out != nullptr) {
        size_t copied = copy_cut_w(out, (size_t)out_size, in, n, wide);
        if (out_len != nullptr) *out_len = (SQLSMALLINT)copied;
      }
      pdbc->state = DBC_CONNECTED;
      return got == 0 ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
    }
    if (pdbc->cp_pdbc != nullptr) {
      if (!pdbc->cp_pdbc->cp_in_use) {
        PUSHSQLERR(pdbc, en_08004);
        return SQL_ERROR;
      }
    } else {
      _duzavo_pool_keep_keys(pdbc, nullptr, nullptr, nullptr,
                             static_cast<char *>(key.release()));
    }
  }

  /* FILEDSN or DSN, whichever comes first: a file data source is merged
   * in and the merged string replaces the input. */
  const void *cur_in = in;
  SQLSMALLINT cur_len = in_len;
  Secret merged;
  bool has_filedsn = false;
  std::string filedsn;
  if (_duzavo_cfg_find(image.get(), "ODBC", nullptr) == 0) {
    while (_duzavo_cfg_nextentry(image.get()) == 0) {
      unsigned kind = image->flags & CFG_KIND_MASK;
      if (kind == CFG_KIND_SECTION) break;
      if (kind != CFG_KIND_KEY) continue;
      if (_duzavo_key_matches(image->cur_key, "DSN")) break;
      if (_duzavo_key_matches(image->cur_key, "FILEDSN")) {
        has_filedsn = true;
        filedsn = image->cur_value ? image->cur_value : "";
        break;
      }
    }
  }
  if (has_filedsn) {
    merged.reset(calloc(1, kBufBytes), kBufBytes);
    if (merged.get() == nullptr) {
      PUSHSQLERR(pdbc, en_HY001);
      return SQL_ERROR;
    }
    int merge;
    {
      dm_unlocked unlocked;  // the file data source is read without the lock
      merge = _duzavo_cfg_merge_filedsn(image.get(), filedsn.c_str(),
                                        static_cast<char *>(merged.get()), kBufBytes, wide);
    }
    if (merge != 0) {
      PUSHSQLERR(pdbc, en_IM015);
      return SQL_ERROR;
    }
    cur_in = merged.get();
    if (cur_len != SQL_NTS) cur_len = (SQLSMALLINT)text_chars(cur_in, SQL_NTS, wide);
  }

  /* A name longer than the buffers would be cut into the name of
   * another data source or driver: refused. */
  bool has_dsn = false, has_driver = false;
  std::string dsn = image_value(image.get(), "DSN", &has_dsn);
  std::string driver = image_value(image.get(), "DRIVER", &has_driver);
  if (name_chars(dsn, wide) > kMaxDsn) {
    PUSHSQLERR(pdbc, en_IM010);
    return SQL_ERROR;
  }
  if (name_chars(driver, wide) > kMaxDriver) {
    PUSHSQLERR(pdbc, en_IM011);
    return SQL_ERROR;
  }

  /* Completion.  A DSN or DRIVER key with an empty value counts. */
  if (completion > SQL_DRIVER_COMPLETE_REQUIRED) {
    PUSHSQLERR(pdbc, en_S1110);
    return SQL_ERROR;
  }
  if (completion == SQL_DRIVER_NOPROMPT && !has_dsn && !has_driver) {
    PUSHSQLERR(pdbc, en_IM007);
    return SQL_ERROR;
  }
  bool prompt = completion == SQL_DRIVER_PROMPT ||
                (completion != SQL_DRIVER_NOPROMPT && !has_dsn && !has_driver);

  /* The prompt; after a confirmed one the driver is not asked to prompt
   * again. */
  Secret dialog;
  bool prompted = false;
  if (prompt) {
    dialog.reset(calloc(1, kBufBytes), kBufBytes);
    if (dialog.get() == nullptr) {
      PUSHSQLERR(pdbc, en_HY001);
      return SQL_ERROR;
    }
    SQLRETURN rc = run_dialog(pdbc, hwnd, cur_in, cur_len, dialog.get(), completion,
                              config_mode, mode, &prompted);
    if (rc != SQL_SUCCESS) return rc;
    if (prompted) {
      completion = SQL_DRIVER_NOPROMPT;
      cur_in = dialog.get();
      if (cur_len != SQL_NTS) cur_len = (SQLSMALLINT)text_chars(cur_in, SQL_NTS, wide);
      if (_duzavo_cfg_parse_str(image.get(), cur_in, SQL_NTS, wide) != 0) {
        PUSHSQLERR(pdbc, en_HY001);
        return SQL_ERROR;
      }
      bool found = false;
      std::string v = image_value(image.get(), "DSN", &found);
      if (found) dsn = v;
      v = image_value(image.get(), "DRIVER", &found);
      if (found) {
        if (name_chars(v, wide) > kMaxDriver) {
          PUSHSQLERR(pdbc, en_IM011);
          return SQL_ERROR;
        }
        driver = v;
      }
    }
  }

  /* The driver. */
  dm_connect_config conf;
  if (resolve_driver(pdbc, &dsn, &driver, &conf) != SQL_SUCCESS) return SQL_ERROR;
  SQLSMALLINT loaded =
      _duzavo_driverload_keys(conf.keys, pdbc, conf.thread_safe, conf.unload_safe, mode);
  if (loaded != 0 && loaded != 1) return loaded;

  /* A connection that saved its string is never pooled. */
  if (has_savefile) pdbc->cp_timeout = 0;

  /* The driver's input and output.  The driver writes into a buffer
   * of the driver manager's own when the caller gives none, when the
   * widths differ, and with a SAVEFILE: the file is saved from the whole
   * completed string, which the caller's buffer may be too short for. */
  const bool convert = dm_widths_differ(pdbc->drvenv, mode);
  const bool drv_wide = pdbc->drvenv->unicode_driver != 0;
  const size_t drv_unit = drv_wide ? sizeof(SQLWCHAR) : 1;
  Secret conv_in;
  const void *drv_in = cur_in;
  SQLSMALLINT drv_in_len = cur_len;
  if (convert && cur_in != nullptr) {
    if (wide)
      conv_in.reset_text(dm_SQL_W2A(static_cast<const SQLWCHAR *>(cur_in), cur_len));
    else
      conv_in.reset_wtext(dm_SQL_A2W(static_cast<const char *>(cur_in), cur_len));
    if (conv_in.get() == nullptr) {
      PUSHSQLERR(pdbc, en_HY001);
      return SQL_ERROR;
    }
    drv_in = conv_in.get();
    drv_in_len = SQL_NTS;
  }
  SQLSMALLINT drv_size = out != nullptr ? out_size
                                        : (SQLSMALLINT)(kBufBytes / drv_unit);
  if (has_savefile && drv_size < (SQLSMALLINT)kBufBytes) drv_size = (SQLSMALLINT)kBufBytes;
  Secret own_out;
  void *drv_out = out;
  if (out == nullptr || convert || has_savefile) {
    own_out.reset(calloc((size_t)drv_size + 1, drv_unit), ((size_t)drv_size + 1) * drv_unit);
    if (own_out.get() == nullptr) {
      PUSHSQLERR(pdbc, en_HY001);
      return SQL_ERROR;
    }
    drv_out = own_out.get();
  }
  /* The driver's count comes back through a variable of our own: it
   * tells whether the driver had to cut the completed string.  SHRT_MIN
   * marks a count the driver did not set. */
  SQLSMALLINT drv_len = SHRT_MIN;

  /* The ends of the output string, made now so that no failure can come
   * after the driver has connected. */
  Buffer suffix[2];
  size_t suffix_chars[2] = {0, 0};
  if (out != nullptr &&
      ((has_filedsn && !make_suffix("FILEDSN", filedsn, !has_savefile, wide, &suffix[0],
                                    &suffix_chars[0])) ||
       (has_savefile &&
        !make_suffix("SAVEFILE", savefile, true, wide, &suffix[1], &suffix_chars[1])))) {
    PUSHSQLERR(pdbc, en_HY001);
    return SQL_ERROR;
  }

  /* The driver reads its configuration in the mode the call began with,
   * which only a dialog can have changed: nothing else here sets it (a
   * store without cause would take the mode another thread set). */
  if (prompted) SQLSetConfigMode(config_mode);

  void *proc = dm_drv_proc_text(pdbc, DM_FN_SQLDriverConnect);
  if (proc == nullptr) {
    _duzavo_driverunload(pdbc, 3);
    PUSHSQLERR(pdbc, en_IM001);
    return SQL_ERROR;
  }
  SQLRETURN rc;
  DM_UNLOCK();
  if (drv_wide)
    rc = dm_drv_invoke<drvconnw_fn>(pdbc, pdbc, proc, pdbc->dhdbc, hwnd,
                                    (SQLWCHAR *)drv_in, drv_in_len, (SQLWCHAR *)drv_out,
                                    drv_size, &drv_len, completion);
  else
    rc = dm_drv_invoke<drvconn_fn>(pdbc, pdbc, proc, pdbc->dhdbc, hwnd,
                                   (SQLCHAR *)drv_in, drv_in_len, (SQLCHAR *)drv_out,
                                   drv_size, &drv_len, completion);
  DM_LOCK();
  if (out_len != nullptr && drv_len != SHRT_MIN) *out_len = drv_len;
  if (!SQL_SUCCEEDED(rc)) return rc;

  /* The output, only after a successful connect: the text in the
   * caller's buffer and width, the names of the file data sources at its
   * end, and its length in the caller's characters. */
  if (out != nullptr) {
    if (drv_out != out) {
      int cut;
      if (convert) {
        cut = wide ? dm_StrCopyOut2_A2W(static_cast<char *>(drv_out),
                                        static_cast<SQLWCHAR *>(out), out_size, nullptr)
                   : dm_StrCopyOut2_W2A(static_cast<SQLWCHAR *>(drv_out),
                                        static_cast<char *>(out), out_size, nullptr);
      } else {
        size_t n = text_chars(drv_out, SQL_NTS, wide);
        cut = copy_cut_w(out, (size_t)out_size, drv_out, n, wide) < n ? -1 : 0;
      }
      /* A text cut here was never cut by the driver, which had room for
       * it: the caller learns of it as the driver would have said it. */
      if (cut != 0 && out_size > 0 && rc == SQL_SUCCESS) {
        PUSHSQLERR(pdbc, en_01004);
        rc = SQL_SUCCESS_WITH_INFO;
      }
    }
    /* The driver's text is terminated within the caller's buffer. */
    if (out_size > 0 && terminated_len_w(out, (size_t)out_size, wide) < 0) {
      if (wide)
        static_cast<SQLWCHAR *>(out)[out_size - 1] = 0;
      else
        static_cast<char *>(out)[out_size - 1] = '\0';
    }
    for (int i = 0; i < 2; i++)
      if (suffix[i] != nullptr)
        append_text(out, (size_t)out_size, suffix[i].get(), suffix_chars[i], wide);
    long len = terminated_len_w(out, (size_t)out_size, wide);
    if (out_len != nullptr && len >= 0) *out_len = (SQLSMALLINT)len;
  }

  pdbc->state = DBC_CONNECTED;
  if (_duzavo_dbcdelayset(pdbc, mode) != 0) rc = SQL_SUCCESS_WITH_INFO;
  if (has_savefile) {
    /* A completed string the driver had to cut is not saved. */
    bool whole = drv_len >= 0 && drv_len < drv_size;
    int saved = -1;
    if (whole) {
      dm_unlocked unlocked;  // the file is written without the lock
      saved = _duzavo_cfg_savefile(savefile.c_str(), drv_out, drv_wide, driver.c_str());
    }
    if (saved != 0) {
      PUSHSQLERR(pdbc, en_01S08);
      rc = SQL_SUCCESS_WITH_INFO;
    }
  }
  return rc;
}

}  // namespace

extern "C" SQLRETURN SQLDriverConnect_Internal(dm_hdbc_t *pdbc, SQLHWND hwnd,
                                               SQLPOINTER in, SQLSMALLINT in_len,
                                               SQLPOINTER out, SQLSMALLINT out_size,
                                               SQLSMALLINT *out_len,
                                               SQLUSMALLINT completion, char mode) {
  bool pool_stage = false;
  /* The pool's retry wait, for a failure that gives a pool entry back,
   * read before anything else and without the lock. */
  int retry_wait = 0;
  if (pdbc->henv->connection_pooling != 0) {
    dm_unlocked unlocked;
    retry_wait = _duzavo_pool_retry_wait_setting();
  }
  SQLRETURN rc;
  try {
    rc = driver_connect(pdbc, hwnd, in, in_len, out, out_size, out_len, completion,
                        mode, &pool_stage);
  } catch (const std::bad_alloc &) {
    PUSHSQLERR(pdbc, en_HY001);
    rc = SQL_ERROR;
  }
  /* A failed connect that took a pool entry gives it back with a
   * retry wait. */
  if (pool_stage && !SQL_SUCCEEDED(rc) && pdbc->cp_pdbc != nullptr) {
    _duzavo_pool_set_retry_wait(pdbc, retry_wait);
    _duzavo_pool_put_conn(pdbc);
  }
  return rc;
}

/* ---- Browse connect --------------------------------------------------- */

namespace {

SQLRETURN browse_connect(dm_hdbc_t *pdbc, SQLPOINTER in, SQLSMALLINT in_len,
                         SQLPOINTER out, SQLSMALLINT out_size, SQLSMALLINT *out_len,
                         char mode) {
  const bool wide = mode == 'W';
  if ((in_len < 0 && in_len != SQL_NTS) || out_size < 0) {
    PUSHSQLERR(pdbc, en_S1090);
    return SQL_ERROR;
  }
  if (pdbc->state == DBC_CONNECTED || pdbc->state == DBC_HAS_STMT) {
    PUSHSQLERR(pdbc, en_08002);
    return SQL_ERROR;
  }

  if (pdbc->state == DBC_ALLOCATED) {
    cfg_t *raw = nullptr;
    if (_duzavo_cfg_init_str(&raw, in, in_len, wide) != 0) {
      PUSHSQLERR(pdbc, en_HY001);
      return SQL_ERROR;
    }
    Image image(raw);
    std::string dsn = image_value(image.get(), "DSN", nullptr);
    std::string driver = image_value(image.get(), "DRIVER", nullptr);
    image.reset();
    dm_connect_config conf;
    if (resolve_driver(pdbc, &dsn, &driver, &conf) != SQL_SUCCESS) return SQL_ERROR;
    SQLSMALLINT loaded =
        _duzavo_driverload_keys(conf.keys, pdbc, conf.thread_safe, conf.unload_safe, mode);
    if (loaded != 0 && loaded != 1) return loaded;
  }

  /* Width. */
  const bool convert = dm_widths_differ(pdbc->drvenv, mode);
  const bool drv_wide = pdbc->drvenv != nullptr && pdbc->drvenv->unicode_driver != 0;
  const void *drv_in = in;
  SQLSMALLINT drv_in_len = in_len;
  void *drv_out = out;
  Secret conv_in, conv_out;
  if (convert) {
    if (in != nullptr) {
      if (wide)
        conv_in.reset_text(dm_SQL_W2A(static_cast<const SQLWCHAR *>(in), in_len));
      else
        conv_in.reset_wtext(dm_SQL_A2W(static_cast<const char *>(in), in_len));
      if (conv_in.get() == nullptr) {
        PUSHSQLERR(pdbc, en_HY001);
        return SQL_ERROR;
      }
      drv_in = conv_in.get();
      drv_in_len = SQL_NTS;
    }
    if (out != nullptr) {
      const size_t unit = drv_wide ? sizeof(SQLWCHAR) : 1;
      conv_out.reset(calloc((size_t)out_size + 1, unit), ((size_t)out_size + 1) * unit);
      if (conv_out.get() == nullptr) {
        PUSHSQLERR(pdbc, en_HY001);
        return SQL_ERROR;
      }
      drv_out = conv_out.get();
    }
  }

  void *proc = dm_drv_proc_text(pdbc, DM_FN_SQLBrowseConnect);
  if (proc == nullptr) {
    _duzavo_driverunload(pdbc, 3);
    pdbc->state = DBC_ALLOCATED;
    PUSHSQLERR(pdbc, en_IM001);
    return SQL_ERROR;
  }
  SQLRETURN rc;
  DM_UNLOCK();
  if (drv_wide)
    rc = dm_drv_invoke<browsew_fn>(pdbc, pdbc, proc, pdbc->dhdbc, (SQLWCHAR *)drv_in,
                                   drv_in_len, (SQLWCHAR *)drv_out, out_size, out_len);
  else
    rc = dm_drv_invoke<browse_fn>(pdbc, pdbc, proc, pdbc->dhdbc, (SQLCHAR *)drv_in,
                                  drv_in_len, (SQLCHAR *)drv_out, out_size, out_len);
  DM_LOCK();

  if (conv_out.get() != nullptr && (SQL_SUCCEEDED(rc) || rc == SQL_NEED_DATA)) {
    if (wide)
      dm_StrCopyOut2_A2W(static_cast<char *>(drv_out), static_cast<SQLWCHAR *>(out),
                         out_size, nullptr);
    else
      dm_StrCopyOut2_W2A(static_cast<SQLWCHAR *>(drv_out), static_cast<char *>(out),
                         out_size, nullptr);
  }

  switch (rc) {
    case SQL_SUCCESS:
    case SQL_SUCCESS_WITH_INFO:
      pdbc->state = DBC_CONNECTED;
      if (_duzavo_dbcdelayset(pdbc, mode) != 0) rc = SQL_SUCCESS_WITH_INFO;
      break;
    case SQL_NEED_DATA:
      pdbc->state = DBC_NEED_DATA;
      break;
    case SQL_ERROR:
      pdbc->state = DBC_ALLOCATED;
      break;
    default:
      break;
  }
  return rc;
}

}  // namespace

extern "C" SQLRETURN SQLBrowseConnect_Internal(dm_hdbc_t *pdbc, SQLPOINTER in,
                                               SQLSMALLINT in_len, SQLPOINTER out,
                                               SQLSMALLINT out_size,
                                               SQLSMALLINT *out_len, char mode) {
  try {
    return browse_connect(pdbc, in, in_len, out, out_size, out_len, mode);
  } catch (const std::bad_alloc &) {
    PUSHSQLERR(pdbc, en_HY001);
    return SQL_ERROR;
  }
}

/* ---- Whether a driver brings its own login dialog -------------------- */

namespace {

/* Whether the library at path exports a login dialog; it is opened with
 * immediate binding and closed again. */
bool has_login_dialog(const char *path) {
  if (path == nullptr || path[0] == '\0') return false;
  void *lib = dlopen(path, RTLD_NOW);
  if (lib == nullptr) return false;
  bool found = dlsym(lib, "_duzavo_drvconn_dialboxw") != nullptr ||
               dlsym(lib, "_duzavo_drvconn_dialbox") != nullptr;
  dlclose(lib);
  return found;
}

}  // namespace

extern "C" int _duzavo_CheckDriverLoginDlg(const char *driver, const char *dsn) {
  char name[4096] = "";
  if (driver == nullptr) {
    _duzavo_config_read(ODBC_BOTH_DSN, "ODBC Data Sources", dsn != nullptr ? dsn : "Default",
                        name, sizeof(name), "odbc.ini");
    driver = name;
  }
  static const char *const keys[] = {"Driver", "Setup"};
  for (UWORD mode : {ODBC_USER_DSN, ODBC_SYSTEM_DSN}) {
    if (access(driver, X_OK) == 0 && has_login_dialog(driver)) return 1;
    for (const char *section : {driver, "Default"}) {
      for (const char *key : keys) {
        char path[4096] = "";
        _duzavo_config_read(mode, section, key, path, sizeof(path), "odbcinst.ini");
        if (has_login_dialog(path)) return 1;
      }
    }
  }
  return 0;
}

/* ---- Entries ---------------------------------------------------------- */

DM_ENTRIES_AW(SQLDriverConnect, dm_hdbc_t, DM_HELD, SQLDriverConnect_Internal,
              (SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR *in, SQLSMALLINT in_len,
               SQLCHAR *out, SQLSMALLINT out_size, SQLSMALLINT *out_len,
               SQLUSMALLINT completion),
              (SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR *in, SQLSMALLINT in_len,
               SQLWCHAR *out, SQLSMALLINT out_size, SQLSMALLINT *out_len,
               SQLUSMALLINT completion),
              (hdbc, hwnd, in, in_len, out, out_size, out_len, completion))

DM_ENTRIES_AW(SQLBrowseConnect, dm_hdbc_t, DM_HELD, SQLBrowseConnect_Internal,
              (SQLHDBC hdbc, SQLCHAR *in, SQLSMALLINT in_len, SQLCHAR *out,
               SQLSMALLINT out_size, SQLSMALLINT *out_len),
              (SQLHDBC hdbc, SQLWCHAR *in, SQLSMALLINT in_len, SQLWCHAR *out,
               SQLSMALLINT out_size, SQLSMALLINT *out_len),
              (hdbc, in, in_len, out, out_size, out_len))
