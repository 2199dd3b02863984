/*
 * connopt.cpp - connection options and attributes: SQLSetConnectOption,
 * SQLGetConnectOption, SQLSetConnectAttr and SQLGetConnectAttr, each with
 * its plain, A and W entry.
 *
 * Before a driver is connected the standard options are kept in the
 * connection record and the driver-specific ones in its list of stored
 * options (hdbc.cpp); both reach the driver when it is loaded and after it
 * connected (connect.cpp).  Once connected, a call goes to the driver:
 * the ODBC 3 attribute function or the ODBC 2 option function as the
 * version rules choose, with text options converted to the driver's
 * width.  Whatever the driver accepts, through either entry, replaces the
 * kept value, so that a reconnect hands over what the application set
 * last.  The
 * trace options are the driver manager's own (traceswitch.cpp), and so is
 * SQL_ODBC_CURSORS: the attribute calls hand all three to the option
 * bodies before any driver sees them.
 *
 * The attribute bodies fall back on the option bodies whenever they do not
 * call the driver's attribute function themselves.  The option bodies
 * take a caller's buffer size for text, so that a fallback honours the
 * buffer length of SQLGetConnectAttr; the ODBC 2 entries pass the ODBC 2
 * size of 256 characters.
 *
 * Every body runs with duzavo_global_lock released (the connection's busy
 * flag keeps other calls out) and takes the lock again only to walk the
 * statement list and around the trace switches.
 */
#include <stdlib.h>
#include <string.h>

#include <string>

#include "connopt.h"
#include "entry.h"
#include "hdbc.h"
#include "unicode.h"

/* The driver functions, as called. */
typedef SQLRETURN SQL_API set_attr_fn(SQLHDBC, SQLINTEGER, SQLPOINTER,
                                      SQLINTEGER);
typedef SQLRETURN SQL_API get_attr_fn(SQLHDBC, SQLINTEGER, SQLPOINTER,
                                      SQLINTEGER, SQLINTEGER *);
typedef SQLRETURN SQL_API set_option_fn(SQLHDBC, SQLUSMALLINT, SQLULEN);
typedef SQLRETURN SQL_API get_option_fn(SQLHDBC, SQLUSMALLINT, SQLPOINTER);

/* ODBC 2 text options: 256 characters, the terminator included. */
enum { kOptionChars = SQL_MAX_OPTION_STRING_LENGTH };
/* The copy-out functions count in 16 bits. */
enum { kMaxCopyChars = 32767 };

/* ------------------------------------------------------------------------
 * What the driver manager does with each option number.
 * --------------------------------------------------------------------- */

enum : unsigned {
  OPT_INTEGER = 1u << 0,   /* integer: SQLSetConnectAttr gets length 0 */
  OPT_TEXT = 1u << 1,      /* text, converted to the driver's width when set */
  OPT_READ_TEXT = 1u << 2, /* text, converted to the caller's when read */
  OPT_NO_ODBC3 = 1u << 3,  /* IM001 when the attribute function is to be used */
  OPT_NEED_CONN = 1u << 4, /* set before connecting: 08003 */
  OPT_KEEP = 1u << 5,      /* set before connecting: kept in the record */
  OPT_READ_KEPT = 1u << 6, /* read before connecting: the kept value */
  OPT_STORE = 1u << 7,     /* set before connecting: stored for the driver */
  OPT_IN_USE = 1u << 8,    /* set while connected: 08002 */
  OPT_TRACE = 1u << 9      /* the driver manager's own, never passed */
};

struct opt_rule {
  SQLUSMALLINT option;
  unsigned flags;
  SQLULEN dm_hdbc_t::*kept; /* the record's field for OPT_KEEP */
};

#define KEPT_READ (OPT_INTEGER | OPT_KEEP | OPT_READ_KEPT)

static const opt_rule kOptRules[] = {
    /* Kept as stored options so that the driver gets them at load, like
     * every option it cannot take before it is loaded. */
    {SQL_ATTR_ASYNC_ENABLE, OPT_NO_ODBC3 | OPT_STORE, nullptr},
    {SQL_ACCESS_MODE, KEPT_READ, &dm_hdbc_t::access_mode},
    {SQL_AUTOCOMMIT, KEPT_READ, &dm_hdbc_t::autocommit},
    {SQL_LOGIN_TIMEOUT, KEPT_READ, &dm_hdbc_t::login_timeout},
    {SQL_OPT_TRACE, OPT_TRACE, nullptr},
    {SQL_OPT_TRACEFILE, OPT_TRACE, nullptr},
    {SQL_TRANSLATE_DLL, OPT_TEXT | OPT_READ_TEXT | OPT_NEED_CONN, nullptr},
    {SQL_TRANSLATE_OPTION, OPT_INTEGER | OPT_NEED_CONN, nullptr},
    {SQL_TXN_ISOLATION, OPT_INTEGER | OPT_KEEP, &dm_hdbc_t::txn_isolation},
    /* Kept as an own copy of the text (keep_current_qualifier). */
    {SQL_CURRENT_QUALIFIER, OPT_TEXT | OPT_READ_TEXT, nullptr},
    {SQL_ODBC_CURSORS, OPT_INTEGER | OPT_KEEP | OPT_IN_USE,
     &dm_hdbc_t::odbc_cursors},
    {SQL_QUIET_MODE, OPT_INTEGER | OPT_KEEP, &dm_hdbc_t::quiet_mode},
    {SQL_PACKET_SIZE, OPT_INTEGER | OPT_KEEP, &dm_hdbc_t::packet_size},
    {SQL_ATTR_CONNECTION_TIMEOUT, OPT_NO_ODBC3 | OPT_STORE, nullptr},
    {1051, OPT_TEXT | OPT_STORE, nullptr},
    /* An object pointer (ITransaction), passed on as it is. */
    {SQL_ATTR_ENLIST_IN_DTC, OPT_STORE, nullptr},
    {SQL_ATTR_CONNECTION_DEAD, OPT_NO_ODBC3 | OPT_STORE, nullptr},
    {1212, OPT_TEXT | OPT_STORE, nullptr},
    {1214, OPT_TEXT | OPT_STORE, nullptr},
    {1254, OPT_TEXT | OPT_STORE, nullptr},
    {SQL_ATTR_AUTO_IPD, OPT_NO_ODBC3 | OPT_STORE, nullptr},
    {SQL_ATTR_METADATA_ID, OPT_NO_ODBC3 | OPT_STORE, nullptr},
};

/* The rule of an option; any other number of 1000 or above is a
 * driver-specific option, stored before connecting, and any other below
 * 1000 has no rule (accepted before connecting and not kept). */
static const opt_rule *find_rule(SQLUSMALLINT option) {
  static const opt_rule kDriverOption = {0, OPT_STORE, nullptr};
  static const opt_rule kPlain = {0, 0, nullptr};
  for (const opt_rule &r : kOptRules) {
    if (r.option == option) return &r;
  }
  return option >= 1000 ? &kDriverOption : &kPlain;
}

/* ------------------------------------------------------------------------
 * Text helpers.
 * --------------------------------------------------------------------- */

/* Copy-out between equal widths (C is char or SQLWCHAR): 0, or -1 when
 * cut, the full length in characters through *chars. */
template <class C>
static int copy_same(const C *src, SQLPOINTER buf, SQLINTEGER size,
                     SQLINTEGER *chars) {
  size_t len = std::char_traits<C>::length(src);
  if (chars != nullptr) *chars = (SQLINTEGER)(len > INT32_MAX ? INT32_MAX : len);
  if (buf == nullptr) return 0;
  if (size <= 0) return -1;
  size_t n = len < (size_t)size ? len : (size_t)size - 1;
  std::char_traits<C>::copy(static_cast<C *>(buf), static_cast<const C *>(src), n);
  static_cast<C *>(buf)[n] = 0;
  return n == len ? 0 : -1;
}

int _duzavo_opt_copy_out(const void *text, char form, char mode,
                         SQLPOINTER buf, SQLINTEGER size, SQLINTEGER *chars) {
  /* UTF-8 goes to a narrow caller as it is, like narrow text. */
  const bool wide_in = form == 'W', wide_out = mode == 'W';
  if (wide_in == wide_out) {
    int rc = wide_out
                 ? copy_same(static_cast<const SQLWCHAR *>(text), buf, size, chars)
                 : copy_same(static_cast<const char *>(text), buf, size, chars);
    return rc != 0;
  }

  SQLSMALLINT size16 =
      (SQLSMALLINT)(size > kMaxCopyChars ? kMaxCopyChars : size < 0 ? 0 : size);
  SQLSMALLINT len16 = 0;
  int rc;
  if (form == 'U') {
    /* UTF-8 only by convention (a narrow caller's name, a name from a
     * configuration file): bytes that are not become U+FFFD. */
    rc = dm_StrCopyOut2_U8toW_replacing(static_cast<const char *>(text),
                                        static_cast<SQLWCHAR *>(buf),
                                        (SQLUINTEGER)size16, &len16);
  } else if (wide_out) {
    rc = dm_StrCopyOut2_A2W(static_cast<const char *>(text),
                            static_cast<SQLWCHAR *>(buf), size16, &len16);
  } else {
    rc = dm_StrCopyOut2_W2A(static_cast<const SQLWCHAR *>(text),
                            static_cast<char *>(buf), size16, &len16);
  }
  if (chars != nullptr) *chars = len16;
  /* Without a buffer only the length was asked for. */
  return buf != nullptr && rc != 0;
}

/* A new copy of the caller's terminated text in the other width; NULL
 * without memory. */
static void *convert_text(const void *text, char mode, SQLLEN chars) {
  if (mode == 'W')
    return dm_SQL_W2A(static_cast<const SQLWCHAR *>(text), chars);
  return dm_SQL_A2W(static_cast<const char *>(text), chars);
}

/* A new terminated copy of the first chars characters of a text of the
 * mode's width; NULL without memory. */
static void *copy_counted(const void *text, char mode, size_t chars) {
  size_t unit = mode == 'W' ? sizeof(SQLWCHAR) : 1;
  char *copy = static_cast<char *>(calloc(chars + 1, unit));
  if (copy != nullptr) memcpy(copy, text, chars * unit);
  return copy;
}

/* ------------------------------------------------------------------------
 * Checks.
 * --------------------------------------------------------------------- */

/* True when a statement of the connection waits for data or runs
 * asynchronously.  The list is walked under its list_lock: statements may
 * be freed while this call is inside the connection. */
static bool stmt_waiting(dm_hdbc_t *hdbc) {
  bool waiting = false;
  std::lock_guard<std::mutex> g(hdbc->list_lock);
  for (dm_hstmt_t *s = hdbc->hstmt; s != nullptr && !waiting; s = s->next)
    waiting = s->state >= STMT_NEED_DATA || s->asyn_on != 0;
  return waiting;
}

/*
 * The driver functions of a body: the ODBC 3 attribute function (fn3) and
 * the ODBC 2 option function (fn2), and whether the version rule given
 * (the statement-call variant for the option bodies) picks the first.
 * The option function is looked up only when the choice or the call needs
 * it: an entry the driver lacks is asked of the loader again each time.
 */
struct drv_choice {
  void *f3;
  void *f2;
  bool use3;
};

static drv_choice choose(dm_hdbc_t *hdbc, int fn3, int fn2,
                         int (*rule)(const dm_hdbc_t *, int, int)) {
  drv_choice c = {dm_drv_proc_text(hdbc, fn3), nullptr, false};
  /* Both rules that pick F3 with F2 present pick it without F2 too. */
  if (c.f3 != nullptr && rule(hdbc, 1, 1)) {
    c.use3 = true;
    return c;
  }
  c.f2 = dm_drv_proc_text(hdbc, fn2);
  c.use3 = c.f3 != nullptr && rule(hdbc, 1, c.f2 != nullptr);
  return c;
}

/* ------------------------------------------------------------------------
 * Setting an option.
 * --------------------------------------------------------------------- */

/* Passes an option to the connected driver, by the statement-call variant
 * of the version rule, text converted to the driver's width. */
static SQLRETURN set_on_driver(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                               unsigned flags, SQLULEN value, char mode) {
  drv_choice c = choose(hdbc, DM_FN_SQLSetConnectAttr,
                        DM_FN_SQLSetConnectOption, _duzavo_version_rule_stmt);
  if ((c.use3 && (flags & OPT_NO_ODBC3)) || (!c.use3 && c.f2 == nullptr)) {
    PUSHSQLERR(hdbc, en_IM001);
    return SQL_ERROR;
  }
  void *conv = nullptr;
  if ((flags & OPT_TEXT) && value != 0 && dm_widths_differ(hdbc->drvenv, mode)) {
    conv = convert_text(reinterpret_cast<const void *>(value), mode, SQL_NTS);
    if (conv == nullptr) {
      PUSHSQLERR(hdbc, en_S1001);
      return SQL_ERROR;
    }
    value = reinterpret_cast<SQLULEN>(conv);
  }
  SQLRETURN rc;
  if (c.use3) {
    rc = dm_drv_invoke<set_attr_fn>(hdbc, hdbc, c.f3, hdbc->dhdbc,
                                    (SQLINTEGER)option,
                                    reinterpret_cast<SQLPOINTER>(value),
                                    (flags & OPT_INTEGER) ? 0 : SQL_NTS);
  } else {
    rc = dm_drv_invoke<set_option_fn>(hdbc, hdbc, c.f2, hdbc->dhdbc, option,
                                      value);
  }
  free(conv);
  return rc;
}

/* SQL_CURRENT_QUALIFIER kept: an own copy of the text in the caller's
 * width (chars characters, SQL_NTS: terminated), replacing the former one
 * (NULL clears it).  False without memory, nothing changed. */
static bool keep_current_qualifier(dm_hdbc_t *hdbc, SQLULEN value,
                                   SQLLEN chars, char mode) {
  void *copy = nullptr;
  const void *text = reinterpret_cast<const void *>(value);
  if (text != nullptr) {
    size_t n = chars >= 0 ? (size_t)chars
               : mode == 'W' ? std::char_traits<SQLWCHAR>::length(
                                   static_cast<const SQLWCHAR *>(text))
                             : strlen(static_cast<const char *>(text));
    copy = copy_counted(text, mode, n);
    if (copy == nullptr) return false;
  }
  free(hdbc->current_qualifier);
  hdbc->current_qualifier = copy;
  hdbc->current_qualifier_WA = mode;
  return true;
}

/*
 * After the driver accepted an option that the driver manager hands over
 * again at the next connect (the kept integers and the current catalog),
 * the record keeps the new value, whichever entry set it and in whichever
 * state: the replay then gives the driver what the application set last,
 * never an older value kept before the first connect.
 */
static void keep_accepted(dm_hdbc_t *hdbc, SQLUSMALLINT option, SQLULEN value,
                          SQLLEN chars, char mode) {
  const opt_rule *rule = find_rule(option);
  if (option == SQL_CURRENT_QUALIFIER) {
    /* Without memory for the copy no older catalog stays to be handed
     * over instead of the one the driver now has. */
    if (!keep_current_qualifier(hdbc, value, chars, mode))
      keep_current_qualifier(hdbc, 0, SQL_NTS, mode);
  } else if ((rule->flags & OPT_KEEP) && rule->kept != nullptr)
    hdbc->*(rule->kept) = value;
}

SQLRETURN _duzavo_SetConnectOption(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                   SQLULEN value, char mode) {
  const opt_rule *rule = find_rule(option);
  const unsigned flags = rule->flags;
  const int32_t state = hdbc->state;

  int err = -1;
  if (state == DBC_ALLOCATED) {
    if (flags & OPT_NEED_CONN) err = en_08003;
  } else if (state == DBC_NEED_DATA) {
    err = en_S1010;
  } else if (flags & OPT_IN_USE) {
    err = en_08002;
  }
  if (err < 0 && stmt_waiting(hdbc)) err = en_S1010;
  if (err >= 0) {
    PUSHSQLERR(hdbc, err);
    return SQL_ERROR;
  }

  if (flags & OPT_TRACE) {
    DM_LOCK();
    SQLRETURN rc = _duzavo_trace_set_option(hdbc, option, value, mode);
    DM_UNLOCK();
    return rc;
  }

  if (state != DBC_ALLOCATED) {
    SQLRETURN rc = set_on_driver(hdbc, option, flags, value, mode);
    if (SQL_SUCCEEDED(rc)) keep_accepted(hdbc, option, value, SQL_NTS, mode);
    return rc;
  }

  /* Not connected: keep it for the driver.  Stored options are handed to
   * every load of the driver, so they are stored also while a
   * disconnected connection still has its driver loaded. */
  if (option == SQL_CURRENT_QUALIFIER) {
    if (keep_current_qualifier(hdbc, value, SQL_NTS, mode)) return SQL_SUCCESS;
    PUSHSQLERR(hdbc, en_S1001);
    return SQL_ERROR;
  }
  if (flags & OPT_KEEP) {
    hdbc->*(rule->kept) = value;
  } else if ((flags & OPT_STORE) &&
             _duzavo_drvopt_store(hdbc, option, value, mode) != 0) {
    PUSHSQLERR(hdbc, en_S1001);
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

/* ------------------------------------------------------------------------
 * Reading an option.
 * --------------------------------------------------------------------- */

/* Asks the connected driver, by the statement-call variant of the version
 * rule.  Text options come through a buffer of the ODBC 2 size in the
 * driver's width, with room for a terminator whatever the driver does,
 * and are then copied into the caller's buffer of size characters. */
static SQLRETURN get_from_driver(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                 unsigned flags, SQLPOINTER value,
                                 SQLINTEGER size, SQLINTEGER *chars,
                                 char mode) {
  drv_choice c = choose(hdbc, DM_FN_SQLGetConnectAttr,
                        DM_FN_SQLGetConnectOption, _duzavo_version_rule_stmt);
  if ((c.use3 && (flags & OPT_NO_ODBC3)) || (!c.use3 && c.f2 == nullptr)) {
    PUSHSQLERR(hdbc, en_IM001);
    return SQL_ERROR;
  }
  const bool text = (flags & OPT_READ_TEXT) != 0;
  const bool wide_drv = hdbc->drvenv != nullptr && hdbc->drvenv->unicode_driver;
  const size_t unit = wide_drv ? sizeof(SQLWCHAR) : 1;
  void *tmp = nullptr;
  if (text) {
    tmp = calloc(kOptionChars + 1, unit);
    if (tmp == nullptr) {
      PUSHSQLERR(hdbc, en_HY001);
      return SQL_ERROR;
    }
  }
  SQLPOINTER buf = text ? tmp : value;
  SQLRETURN rc;
  if (c.use3) {
    SQLINTEGER buflen = (flags & OPT_INTEGER) ? 0
                        : text ? (SQLINTEGER)(kOptionChars * unit)
                               : kOptionChars;
    rc = dm_drv_invoke<get_attr_fn>(hdbc, hdbc, c.f3, hdbc->dhdbc,
                                    (SQLINTEGER)option, buf, buflen,
                                    (SQLINTEGER *)nullptr);
  } else {
    rc = dm_drv_invoke<get_option_fn>(hdbc, hdbc, c.f2, hdbc->dhdbc, option,
                                      buf);
  }
  if (text && SQL_SUCCEEDED(rc)) {
    if (wide_drv)
      static_cast<SQLWCHAR *>(tmp)[kOptionChars] = 0;
    else
      static_cast<char *>(tmp)[kOptionChars] = 0;
    if (_duzavo_opt_copy_out(tmp, wide_drv ? 'W' : 'A', mode, value, size,
                             chars)) {
      PUSHSQLERR(hdbc, en_01004);
      rc = SQL_SUCCESS_WITH_INFO;
    }
  }
  free(tmp);
  return rc;
}

/*
 * The option getter with the caller's buffer size for text options, in
 * the caller's characters; *chars, when given, receives the full length of
 * a text answer in characters (it is left alone for other answers).
 */
static SQLRETURN get_option(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                            SQLPOINTER value, SQLINTEGER size,
                            SQLINTEGER *chars, char mode) {
  const opt_rule *rule = find_rule(option);
  const unsigned flags = rule->flags;
  const int32_t state = hdbc->state;

  if (state == DBC_NEED_DATA) {
    PUSHSQLERR(hdbc, en_S1010);
    return SQL_ERROR;
  }
  if (state == DBC_ALLOCATED && !(flags & (OPT_READ_KEPT | OPT_TRACE))) {
    PUSHSQLERR(hdbc, en_08003);
    return SQL_ERROR;
  }
  if (flags & OPT_TRACE) {
    DM_LOCK();
    SQLRETURN rc =
        _duzavo_trace_get_option(hdbc, option, value, size, chars, mode);
    DM_UNLOCK();
    return rc;
  }
  if (state == DBC_ALLOCATED) {
    /* The standard types these three as SQLUINTEGER. */
    if (value != nullptr)
      *static_cast<SQLUINTEGER *>(value) = (SQLUINTEGER)(hdbc->*(rule->kept));
    return SQL_SUCCESS;
  }
  return get_from_driver(hdbc, option, flags, value, size, chars, mode);
}

SQLRETURN _duzavo_GetConnectOption(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                   SQLPOINTER value, char mode) {
  return get_option(hdbc, option, value, kOptionChars, nullptr, mode);
}

/* ------------------------------------------------------------------------
 * Attributes.
 * --------------------------------------------------------------------- */

/* Attributes the driver manager handles before any driver sees them: the
 * trace switches, and SQL_ATTR_ODBC_CURSORS, which it keeps itself. */
static bool dm_attribute(SQLINTEGER attr) {
  return attr == SQL_ATTR_TRACE || attr == SQL_ATTR_TRACEFILE ||
         attr == SQL_ATTR_ODBC_CURSORS;
}

/* Texts the attribute calls convert for a driver of the other width. */
static bool converted_attribute(SQLINTEGER attr) {
  return attr == SQL_ATTR_TRANSLATE_LIB || attr == SQL_ATTR_CURRENT_CATALOG;
}

/* The driver's attribute function when the version rule picks it for the
 * connection (fn3 the attribute function, fn2 the option function); NULL
 * when the option body is to be used. */
static void *attr_function(dm_hdbc_t *hdbc, SQLINTEGER attr, int fn3, int fn2) {
  if (hdbc->drvenv == nullptr || dm_attribute(attr)) return nullptr;
  drv_choice c = choose(hdbc, fn3, fn2, _duzavo_version_rule);
  return c.use3 ? c.f3 : nullptr;
}

/* Attribute numbers reach the option bodies as 16-bit option numbers. */
static bool fits_option(SQLINTEGER attr) { return attr >= 0 && attr <= 0xFFFF; }

/* Characters of a text given with a byte length (SQL_NTS: terminated). */
static SQLLEN text_chars(SQLINTEGER len, char mode) {
  if (len < 0) return SQL_NTS;
  return mode == 'W' ? len / (SQLINTEGER)sizeof(SQLWCHAR) : len;
}

SQLRETURN SQLSetConnectAttr_Internal(dm_hdbc_t *hdbc, SQLINTEGER attr,
                                     SQLPOINTER value, SQLINTEGER len,
                                     char mode) {
  if (hdbc->state == DBC_NEED_DATA) {
    PUSHSQLERR(hdbc, en_HY010);
    return SQL_ERROR;
  }
  void *f3 = attr_function(hdbc, attr, DM_FN_SQLSetConnectAttr,
                           DM_FN_SQLSetConnectOption);
  if (f3 != nullptr) {
    const SQLPOINTER caller_value = value;
    const SQLINTEGER caller_len = len;
    void *conv = nullptr;
    if (converted_attribute(attr) && value != nullptr &&
        dm_widths_differ(hdbc->drvenv, mode)) {
      conv = convert_text(value, mode, text_chars(len, mode));
      if (conv == nullptr) {
        PUSHSQLERR(hdbc, en_HY001);
        return SQL_ERROR;
      }
      value = conv;
      len = SQL_NTS;
    }
    SQLRETURN rc = dm_drv_invoke<set_attr_fn>(hdbc, hdbc, f3, hdbc->dhdbc,
                                              attr, value, len);
    free(conv);
    if (SQL_SUCCEEDED(rc) && fits_option(attr))
      keep_accepted(hdbc, (SQLUSMALLINT)attr, reinterpret_cast<SQLULEN>(caller_value),
                    text_chars(caller_len, mode), mode);
    return rc;
  }

  if (attr == SQL_ATTR_AUTO_IPD || !fits_option(attr)) {
    PUSHSQLERR(hdbc, en_HY092);
    return SQL_ERROR;
  }
  /* The option body takes texts as terminated: one given with its length
   * is copied, so that nothing past that length is read. */
  const SQLUSMALLINT option = (SQLUSMALLINT)attr;
  void *copy = nullptr;
  if (((find_rule(option)->flags & OPT_TEXT) || option == SQL_ATTR_TRACEFILE) &&
      value != nullptr && len >= 0) {
    copy = copy_counted(value, mode, (size_t)text_chars(len, mode));
    if (copy == nullptr) {
      PUSHSQLERR(hdbc, en_HY001);
      return SQL_ERROR;
    }
    value = copy;
  }
  SQLRETURN rc = _duzavo_SetConnectOption(hdbc, option,
                                          reinterpret_cast<SQLULEN>(value), mode);
  free(copy);
  return rc;
}

/*
 * The driver's attribute function for a text that must change width: it
 * writes into a buffer of the driver's width for as many characters as the
 * caller's buffer holds, which is then copied into the caller's buffer.
 * The length is the converted text's, in the caller's bytes; when the
 * driver had more than fitted, its own count stands in for it, scaled to
 * an upper bound in the caller's bytes.
 */
static SQLRETURN get_converted(dm_hdbc_t *hdbc, void *f3, SQLINTEGER attr,
                               SQLPOINTER value, SQLINTEGER buflen,
                               SQLINTEGER *plen, char mode) {
  const bool wide_caller = mode == 'W';
  const size_t unit = wide_caller ? 1 : sizeof(SQLWCHAR); /* the driver's */
  SQLINTEGER n = buflen <= 0 ? 0 : wide_caller ? buflen / (SQLINTEGER)sizeof(SQLWCHAR)
                                              : buflen;
  if (n > kMaxCopyChars) n = kMaxCopyChars;
  void *tmp = calloc((size_t)n + 1, unit);
  if (tmp == nullptr) {
    PUSHSQLERR(hdbc, en_HY001);
    return SQL_ERROR;
  }
  SQLINTEGER drv_len = 0;
  SQLRETURN rc = dm_drv_invoke<get_attr_fn>(hdbc, hdbc, f3, hdbc->dhdbc, attr,
                                            tmp, (SQLINTEGER)(n * unit), &drv_len);
  if (SQL_SUCCEEDED(rc)) {
    SQLINTEGER chars = 0;
    if (wide_caller)
      static_cast<char *>(tmp)[n] = '\0';
    else
      static_cast<SQLWCHAR *>(tmp)[n] = 0;
    int cut = _duzavo_opt_copy_out(tmp, wide_caller ? 'A' : 'W', mode, value,
                                   wide_caller ? n : buflen, &chars);
    /* The driver had more than the buffer held: its count, in its own
     * bytes, is all that is known of the whole text. */
    size_t got = wide_caller ? strlen(static_cast<char *>(tmp))
                             : std::char_traits<SQLWCHAR>::length(
                                   static_cast<SQLWCHAR *>(tmp));
    const bool driver_cut = drv_len > 0 && (size_t)drv_len / unit > got;
    if (plen != nullptr) {
      if (driver_cut)
        *plen = wide_caller ? drv_len * (SQLINTEGER)sizeof(SQLWCHAR) : drv_len;
      else
        *plen = wide_caller ? chars * (SQLINTEGER)sizeof(SQLWCHAR) : chars;
    }
    if (value != nullptr && (cut || (driver_cut && rc == SQL_SUCCESS))) {
      PUSHSQLERR(hdbc, en_01004);
      rc = SQL_SUCCESS_WITH_INFO;
    }
  }
  free(tmp);
  return rc;
}

SQLRETURN SQLGetConnectAttr_Internal(dm_hdbc_t *hdbc, SQLINTEGER attr,
                                     SQLPOINTER value, SQLINTEGER buflen,
                                     SQLINTEGER *plen, char mode) {
  if (hdbc->state == DBC_NEED_DATA) {
    PUSHSQLERR(hdbc, en_HY010);
    return SQL_ERROR;
  }
  void *f3 = attr_function(hdbc, attr, DM_FN_SQLGetConnectAttr,
                           DM_FN_SQLGetConnectOption);
  if (f3 != nullptr) {
    if (converted_attribute(attr) && dm_widths_differ(hdbc->drvenv, mode))
      return get_converted(hdbc, f3, attr, value, buflen, plen, mode);
    return dm_drv_invoke<get_attr_fn>(hdbc, hdbc, f3, hdbc->dhdbc, attr, value,
                                      buflen, plen);
  }

  if (!fits_option(attr)) {
    PUSHSQLERR(hdbc, en_HY092);
    return SQL_ERROR;
  }
  /* The option body, with the caller's buffer length in characters. */
  SQLINTEGER size = mode == 'W' ? buflen / (SQLINTEGER)sizeof(SQLWCHAR) : buflen;
  SQLINTEGER chars = -1;
  SQLRETURN rc = get_option(hdbc, (SQLUSMALLINT)attr, value, size, &chars, mode);
  if (SQL_SUCCEEDED(rc) && plen != nullptr) {
    if (chars < 0)
      *plen = 0;
    else
      *plen = mode == 'W' ? chars * (SQLINTEGER)sizeof(SQLWCHAR) : chars;
  }
  return rc;
}

/* ------------------------------------------------------------------------
 * The entries.  The lock is released around every body.
 * --------------------------------------------------------------------- */

DM_ENTRIES_AW(SQLSetConnectOption, dm_hdbc_t, DM_RELEASED,
              _duzavo_SetConnectOption,
              (SQLHDBC hdbc, SQLUSMALLINT option, SQLULEN value),
              (SQLHDBC hdbc, SQLUSMALLINT option, SQLULEN value),
              (hdbc, option, value))

DM_ENTRIES_AW(SQLGetConnectOption, dm_hdbc_t, DM_RELEASED,
              _duzavo_GetConnectOption,
              (SQLHDBC hdbc, SQLUSMALLINT option, SQLPOINTER value),
              (SQLHDBC hdbc, SQLUSMALLINT option, SQLPOINTER value),
              (hdbc, option, value))

DM_ENTRIES_AW(SQLSetConnectAttr, dm_hdbc_t, DM_RELEASED,
              SQLSetConnectAttr_Internal,
              (SQLHDBC hdbc, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER len),
              (SQLHDBC hdbc, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER len),
              (hdbc, attr, value, len))

DM_ENTRIES_AW(SQLGetConnectAttr, dm_hdbc_t, DM_RELEASED,
              SQLGetConnectAttr_Internal,
              (SQLHDBC hdbc, SQLINTEGER attr, SQLPOINTER value,
               SQLINTEGER buflen, SQLINTEGER *plen),
              (SQLHDBC hdbc, SQLINTEGER attr, SQLPOINTER value,
               SQLINTEGER buflen, SQLINTEGER *plen),
              (hdbc, attr, value, buflen, plen))
