/*
 * connect.cpp - driver loading and unloading, SQLConnect, SQLDisconnect
 * and SQLNativeSql.
 *
 * Loading finds the driver's library (by driver name through
 * odbcinst.ini, or as a path), opens it once per path for the process,
 * gives the connection the per-driver environment of its application
 * environment and that library (making it, with the driver's own
 * environment handle and the ODBC version negotiated, the first time),
 * asks the driver for a connection handle and replays what must reach the
 * driver before it connects.  Unloading runs the same steps backwards.
 *
 * Loading, unloading and option replay run with duzavo_global_lock held
 * by the caller.  The connect and disconnect bodies hold it too, except
 * around the configuration reads (hdbc.h, _duzavo_read_connect_config)
 * and the driver's own connect or disconnect call; SQLNativeSql runs
 * entirely without it.
 */
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <wchar.h>

#include <new>

#include <odbcinst.h>

#include "connopt.h"
#include "entry.h"
#include "hdbc.h"
#include "hstmt.h"
#include "profile.h"
#include "unicode.h"
#include "wipe.h"

/* The driver functions called here, as the driver exports them. */
typedef SQLRETURN SQL_API alloc_handle_fn(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
typedef SQLRETURN SQL_API alloc_env_fn(SQLHENV *);
typedef SQLRETURN SQL_API alloc_connect_fn(SQLHENV, SQLHDBC *);
typedef SQLRETURN SQL_API set_env_attr_fn(SQLHENV, SQLINTEGER, SQLPOINTER,
                                          SQLINTEGER);
typedef SQLRETURN SQL_API free_handle_fn(SQLSMALLINT, SQLHANDLE);
typedef SQLRETURN SQL_API free_one_fn(SQLHANDLE);
typedef SQLRETURN SQL_API set_option_fn(SQLHDBC, SQLUSMALLINT, SQLULEN);
typedef SQLRETURN SQL_API set_attr_fn(SQLHDBC, SQLINTEGER, SQLPOINTER,
                                      SQLINTEGER);
typedef SQLRETURN SQL_API get_info_fn(SQLHDBC, SQLUSMALLINT, SQLPOINTER,
                                      SQLSMALLINT, SQLSMALLINT *);
typedef SQLRETURN SQL_API connect_fn(SQLHDBC, SQLPOINTER, SQLSMALLINT,
                                     SQLPOINTER, SQLSMALLINT, SQLPOINTER,
                                     SQLSMALLINT);
typedef SQLRETURN SQL_API disconnect_fn(SQLHDBC);
typedef SQLRETURN SQL_API native_sql_fn(SQLHDBC, SQLPOINTER, SQLINTEGER,
                                        SQLPOINTER, SQLINTEGER, SQLINTEGER *);

namespace {

/* A malloc'd text freed at the end of the scope; a secret one (a
 * password or its conversion) is wiped first (wipe.h). */
struct tmp_text {
  void *p = nullptr;
  bool wide = false;
  bool secret = false;

  tmp_text() = default;
  explicit tmp_text(bool is_secret) : secret(is_secret) {}
  tmp_text(const tmp_text &) = delete;
  tmp_text &operator=(const tmp_text &) = delete;
  ~tmp_text() {
    if (!secret)
      free(p);
    else if (wide)
      _duzavo_free_wiped_wtext(static_cast<SQLWCHAR *>(p));
    else
      _duzavo_free_wiped_text(static_cast<char *>(p));
  }
  char *str() const { return static_cast<char *>(p); }
  /* Gives the text to the caller, who frees it. */
  char *release() {
    char *s = str();
    p = nullptr;
    return s;
  }
};

/*
 * A caller's text of the mode as narrow text for the configuration and
 * the pool: UTF-8 for a wide caller, a terminated copy of the given
 * length for a narrow one.  False when a text was given and no memory
 * could be had.
 */
bool key_text(tmp_text *out, SQLPOINTER text, SQLSMALLINT len, char mode) {
  if (text == nullptr) return true;
  if (mode == 'W')
    out->p = dm_SQL_WtoU8(static_cast<const SQLWCHAR *>(text), len);
  else if (len == SQL_NTS)
    out->p = strdup(static_cast<const char *>(text));
  else
    out->p = strndup(static_cast<const char *>(text), (size_t)len);
  return out->p != nullptr;
}

/* A caller's text converted to the other width, for the driver; the same
 * result rule as key_text. */
bool other_width(tmp_text *out, SQLPOINTER text, SQLLEN len, char mode) {
  if (text == nullptr) return true;
  if (mode == 'W') {
    out->p = dm_SQL_W2A(static_cast<const SQLWCHAR *>(text), len);
  } else {
    out->p = dm_SQL_A2W(static_cast<const char *>(text), len);
    out->wide = true;
  }
  return out->p != nullptr;
}

/*
 * One configuration key, in both scopes, with the empty text as default.
 * True when the key holds a non-empty value.  The mode is named, not set:
 * the installer's process-wide mode belongs to the caller of the next
 * profile call, which may be another thread's.  An empty section or key
 * names nothing (a profile read would give the list of the sections or
 * keys instead of a value).
 */
bool read_key(const char *section, const char *key, char *buf, int size,
              const char *file) {
  buf[0] = 0;
  if (section[0] == 0 || key[0] == 0) return false;
  int n = _duzavo_config_read(ODBC_BOTH_DSN, section, key, buf, size, file);
  return n > 0 && buf[0] != 0;
}

/* "on" or "1", in any case. */
bool is_on(const char *v) { return strcasecmp(v, "on") == 0 || strcmp(v, "1") == 0; }

/* The pool settings of a driver section of odbcinst.ini. */
void read_pool_keys(const char *driver, dm_driver_keys *keys) {
  char buf[1024];
  if (read_key(driver, "CPTimeout", buf, sizeof buf, "odbcinst.ini"))
    keys->cp_timeout = atoi(buf);
  if (read_key(driver, "CPProbe", buf, sizeof buf, "odbcinst.ini")) keys->cp_probe = buf;
  explicit_bzero(buf, sizeof buf);
}

/*
 * The library path and the pool settings of the driver text drv (a name,
 * or a path when it starts with '/' or '.'): a name is looked up in
 * odbcinst.ini (in braces without them); a path takes its pool settings
 * from the driver that "ODBC Data Sources" names for the data source.
 */
void read_driver_keys(const char *dsn, const char *drv, dm_driver_keys *keys) {
  keys->library = drv;
  if (drv[0] == 0) return;
  if (drv[0] != '/' && drv[0] != '.') {
    char name[1024], path[1024];
    const char *n = drv[0] == '{' ? drv + 1 : drv;
    snprintf(name, sizeof name, "%s", n);
    size_t len = strlen(name);
    if (drv[0] == '{' && len > 0 && name[len - 1] == '}') name[len - 1] = 0;
    if (name[0] == 0) {  // "{}" names no driver
      keys->library.clear();
      return;
    }
    if (read_key(name, "Driver", path, sizeof path, "odbcinst.ini")) keys->library = path;
    read_pool_keys(name, keys);
  } else if (dsn != nullptr && dsn[0] != 0) {
    char name[1024];
    if (read_key("ODBC Data Sources", dsn, name, sizeof name, "odbc.ini"))
      read_pool_keys(name, keys);
  }
}

/* ------------------------------------------------------------------------
 * Per-driver environments.
 * --------------------------------------------------------------------- */

/* Frees the driver's environment handle, closes the library through the
 * node it was opened by, unlinks the per-driver environment from its
 * application environment and frees it.  No connection is attached. */
void release_drvenv(dm_henv_t *env, dm_drvenv_t *de) {
  if (de->dhenv != nullptr) {
    void *fh = _duzavo_drvenv_proc(de, DM_FN_SQLFreeHandle);
    void *fe = _duzavo_drvenv_proc(de, DM_FN_SQLFreeEnv);
    if (fh != nullptr)
      dm_drv_invoke_de<free_handle_fn>(env, de, fh, SQL_HANDLE_ENV, de->dhenv);
    else if (fe != nullptr)
      dm_drv_invoke_de<free_one_fn>(env, de, fe, de->dhenv);
    de->dhenv = nullptr;
  }
  _duzavo_dllclose_node(de->dll);
  de->hdll = nullptr;
  for (dm_drvenv_t **pp = &env->drvenv; *pp != nullptr; pp = &(*pp)->next) {
    if (*pp == de) {
      *pp = de->next;
      break;
    }
  }
  delete de;
}

/*
 * Gives back the connection's driver connection handle and its count of
 * the per-driver environment, which goes with its last connection.  Only
 * the driver's handles: the connection's options and pooling keys stay.
 */
void release_driver(dm_hdbc_t *hdbc) {
  dm_drvenv_t *de = hdbc->drvenv;
  if (de == nullptr) return;
  if (hdbc->dhdbc != nullptr) {
    void *fh = _duzavo_getproc(hdbc, DM_FN_SQLFreeHandle);
    void *fc = _duzavo_getproc(hdbc, DM_FN_SQLFreeConnect);
    if (fh != nullptr)
      dm_drv_invoke<free_handle_fn>(hdbc, hdbc, fh, SQL_HANDLE_DBC,
                                    hdbc->dhdbc);
    else if (fc != nullptr)
      dm_drv_invoke<free_one_fn>(hdbc, hdbc, fc, hdbc->dhdbc);
    hdbc->dhdbc = nullptr;
    de->refcount--;
  }
  hdbc->drvenv = nullptr;
  if (de->refcount <= 0) release_drvenv(hdbc->henv, de);
}

/*
 * Makes the per-driver environment for a library newly used by this
 * application environment: the Unicode test, the driver's environment
 * handle and the ODBC version negotiated.  It is attached to the
 * connection and listed with a count of 0.  NULL after a failure, posted
 * on the connection, with the library's count restored.
 */
dm_drvenv_t *make_drvenv(dm_hdbc_t *hdbc, dm_dll_t *node,
                         SQLSMALLINT thread_safe) {
  dm_henv_t *env = hdbc->henv;
  dm_drvenv_t *de = new (std::nothrow) dm_drvenv_t;
  if (de == nullptr) {
    _duzavo_dllclose_node(node);
    PUSHSQLERR(hdbc, en_S1001);
    return nullptr;
  }
  de->hdll = node->hdll;
  de->dll = node;
  de->thread_safe = thread_safe;
  if (!thread_safe) de->drv_lock = node->lock;
  hdbc->drvenv = de;
  /* _duzavo_getproc never returns our own SQLConnectW. */
  de->unicode_driver = _duzavo_getproc(hdbc, DM_FN_SQLConnectW) != nullptr;
  de->dodbc_ver = SQL_OV_ODBC2;

  SQLRETURN rc = SQL_ERROR;
  void *ah = _duzavo_getproc(hdbc, DM_FN_SQLAllocHandle);
  void *ae = _duzavo_getproc(hdbc, DM_FN_SQLAllocEnv);
  if (ah != nullptr) {
    rc = dm_drv_invoke<alloc_handle_fn>(env, hdbc, ah, SQL_HANDLE_ENV,
                                        (SQLHANDLE) nullptr, &de->dhenv);
    void *sa = _duzavo_getproc(hdbc, DM_FN_SQLSetEnvAttr);
    if (SQL_SUCCEEDED(rc) && sa != nullptr) {
      /* Exactly SQL_SUCCESS makes an ODBC 3 driver. */
      SQLRETURN vr = dm_drv_invoke<set_env_attr_fn>(
          env, hdbc, sa, de->dhenv, SQL_ATTR_ODBC_VERSION,
          reinterpret_cast<SQLPOINTER>((intptr_t)env->odbc_ver), 0);
      if (vr == SQL_SUCCESS) de->dodbc_ver = SQL_OV_ODBC3;
    }
  } else if (ae != nullptr) {
    rc = dm_drv_invoke<alloc_env_fn>(env, hdbc, ae, &de->dhenv);
  }
  if (rc == SQL_ERROR) {
    hdbc->drvenv = nullptr;
    _duzavo_dllclose_node(node);
    delete de;
    PUSHSQLERR(hdbc, en_IM004);
    return nullptr;
  }
  de->next = env->drvenv;
  env->drvenv = de;
  return de;
}

/* Replays what must reach the driver before it connects: the login
 * time-out, then every stored driver option.  0, or 1 after IM006. */
SQLSMALLINT replay_options(dm_hdbc_t *hdbc, char mode) {
  if (hdbc->login_timeout != 0 &&
      _duzavo_SetConnectOption_init(hdbc, SQL_LOGIN_TIMEOUT,
                                    hdbc->login_timeout, mode) == SQL_ERROR) {
    PUSHSQLERR(hdbc, en_IM006);
    return 1;
  }
  for (dm_drvopt_t *o = hdbc->drvopt; o != nullptr; o = o->next) {
    if (_duzavo_SetConnectOption_init(hdbc, o->option, o->value, o->width) ==
        SQL_ERROR) {
      PUSHSQLERR(hdbc, en_IM006);
      return 1;
    }
  }
  return 0;
}

}  // namespace

/* ------------------------------------------------------------------------
 * Loading and unloading.
 * --------------------------------------------------------------------- */

SQLSMALLINT _duzavo_driverload(const char *dsn, const char *drv,
                               dm_hdbc_t *hdbc, SQLSMALLINT thread_safe,
                               SQLSMALLINT unload_safe, char mode) {
  if (hdbc == nullptr || hdbc->type != SQL_HANDLE_DBC || hdbc->henv == nullptr)
    return -2;
  dm_driver_keys keys;
  try {
    read_driver_keys(dsn, drv != nullptr ? drv : "", &keys);
  } catch (const std::bad_alloc &) {
    PUSHSQLERR(hdbc, en_S1001);
    return -1;
  }
  return _duzavo_driverload_keys(keys, hdbc, thread_safe, unload_safe, mode);
}

SQLSMALLINT _duzavo_driverload_keys(const dm_driver_keys &keys, dm_hdbc_t *hdbc,
                                    SQLSMALLINT thread_safe, SQLSMALLINT unload_safe,
                                    char mode) {
  if (hdbc == nullptr || hdbc->type != SQL_HANDLE_DBC || hdbc->henv == nullptr)
    return -2;
  if (keys.library.empty()) {
    PUSHSQLERR(hdbc, en_IM002);
    return -1;
  }
  dm_henv_t *env = hdbc->henv;
  const char *path = keys.library.c_str();

  dm_dll_t *node = _duzavo_dllopen_node(path);
  if (node == nullptr || node->hdll == nullptr) {
    const char *why = _duzavo_dllerror();
    _duzavo_post_error_msg(hdbc, en_00000, why != nullptr ? why : "");
    PUSHSQLERR(hdbc, en_IM003);
    return -1;
  }
  if (unload_safe) node->safe_unload = 1;

  dm_drvenv_t *de = hdbc->drvenv;
  if (de != nullptr && de->hdll == node->hdll) {
    /* Connected before and still holding its driver handles. */
    _duzavo_dllclose_node(node);
  } else {
    /* Another library: give up the old driver's handles only. */
    if (de != nullptr) release_driver(hdbc);
    de = nullptr;
    for (dm_drvenv_t *e = env->drvenv; e != nullptr; e = e->next) {
      if (e->hdll == node->hdll) {
        de = e;
        break;
      }
    }
    if (de != nullptr) {
      _duzavo_dllclose_node(node); /* the entry already holds it */
    } else {
      de = make_drvenv(hdbc, node, thread_safe);
      if (de == nullptr) return -1;
    }

    hdbc->drvenv = de;
    SQLRETURN rc = SQL_ERROR;
    void *ah = _duzavo_getproc(hdbc, DM_FN_SQLAllocHandle);
    void *ac = _duzavo_getproc(hdbc, DM_FN_SQLAllocConnect);
    if (ah != nullptr)
      rc = dm_drv_invoke<alloc_handle_fn>(env, hdbc, ah, SQL_HANDLE_DBC,
                                          de->dhenv, &hdbc->dhdbc);
    else if (ac != nullptr)
      rc = dm_drv_invoke<alloc_connect_fn>(env, hdbc, ac, de->dhenv,
                                           &hdbc->dhdbc);
    if (rc == SQL_ERROR) {
      /* Detach; a per-driver environment made just now goes with it. */
      hdbc->dhdbc = nullptr;
      hdbc->drvenv = nullptr;
      if (de->refcount == 0) release_drvenv(env, de);
      PUSHSQLERR(hdbc, en_IM005);
      return -1;
    }
    de->refcount++;
  }

  if (replay_options(hdbc, mode) != 0) return 1;

  hdbc->cp_timeout = keys.cp_timeout;
  _duzavo_free_wiped_text(hdbc->cp_probe); /* SQL that may name a secret */
  hdbc->cp_probe = strdup(keys.cp_probe.c_str());
  return 0;
}

SQLSMALLINT _duzavo_driverunload(dm_hdbc_t *hdbc, int ver) {
  (void)ver; /* every caller asks for the ODBC 3 free calls */
  if (hdbc == nullptr || hdbc->type != SQL_HANDLE_DBC) return -2;
  dm_drvenv_t *de = hdbc->drvenv;
  if (de == nullptr || de->hdll == nullptr || hdbc->dhdbc == nullptr) return 0;
  release_driver(hdbc);
  {
    std::lock_guard<std::mutex> g(hdbc->list_lock);
    hdbc->hstmt = nullptr;
  }
  hdbc->state = DBC_ALLOCATED;
  hdbc->odbc_cursors = SQL_CUR_USE_DRIVER;
  hdbc->packet_size = 0;
  hdbc->quiet_mode = 0;
  hdbc->txn_isolation = SQL_TXN_READ_UNCOMMITTED;
  _duzavo_dbc_free_texts(hdbc);
  return 0;
}

/* The option functions in order of preference, by the driver's width;
 * attr marks the attribute form, which takes a length. */
struct option_fn {
  int fn;
  bool attr;
};
static const option_fn kOptionFnsW[] = {{DM_FN_SQLSetConnectOptionW, false},
                                        {DM_FN_SQLSetConnectAttrW, true}};
static const option_fn kOptionFnsA[] = {{DM_FN_SQLSetConnectOption, false},
                                        {DM_FN_SQLSetConnectOptionA, false},
                                        {DM_FN_SQLSetConnectAttr, true},
                                        {DM_FN_SQLSetConnectAttrA, true}};

SQLRETURN _duzavo_SetConnectOption_init(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                        SQLULEN value, char width) {
  dm_drvenv_t *de = hdbc->drvenv;
  if (de == nullptr) return SQL_ERROR;
  bool text = _duzavo_is_text_option(option) != 0;
  /* A text goes with SQL_NTS (an ODBC 3 driver would read length 0 as an
   * empty text), an integer with 0. */
  SQLINTEGER len = text ? SQL_NTS : 0;
  tmp_text conv;
  if (text && value != 0 && dm_widths_differ(de, width)) {
    if (!other_width(&conv, reinterpret_cast<SQLPOINTER>(value), SQL_NTS,
                     width)) {
      PUSHSQLERR(hdbc, en_S1001);
      return SQL_ERROR;
    }
    value = reinterpret_cast<SQLULEN>(conv.p);
  }

  const option_fn *fns = de->unicode_driver ? kOptionFnsW : kOptionFnsA;
  size_t nfns = de->unicode_driver ? 2 : 4;
  void *p = nullptr;
  bool attr = false;
  for (size_t i = 0; i < nfns && p == nullptr; i++) {
    p = _duzavo_getproc(hdbc, fns[i].fn);
    attr = fns[i].attr;
  }
  if (p == nullptr) {
    PUSHSQLERR(hdbc, en_IM004);
    return SQL_SUCCESS_WITH_INFO;
  }
  SQLRETURN rc;
  if (attr)
    rc = dm_drv_invoke<set_attr_fn>(hdbc, hdbc, p, hdbc->dhdbc,
                                    (SQLINTEGER)option,
                                    reinterpret_cast<SQLPOINTER>(value), len);
  else
    rc = dm_drv_invoke<set_option_fn>(hdbc, hdbc, p, hdbc->dhdbc, option,
                                      value);
  /* A driver-specific option that fails is passed over. */
  if (option >= 1000 && rc != SQL_SUCCESS) return SQL_SUCCESS_WITH_INFO;
  return rc;
}

SQLRETURN _duzavo_getInfo_init(dm_hdbc_t *hdbc, SQLUSMALLINT type,
                               SQLPOINTER value, SQLSMALLINT buflen,
                               SQLSMALLINT *plen, char mode) {
  (void)mode;
  if (type != SQL_CURSOR_COMMIT_BEHAVIOR && type != SQL_CURSOR_ROLLBACK_BEHAVIOR)
    return SQL_ERROR;
  void *p = dm_drv_proc_text(hdbc, DM_FN_SQLGetInfo);
  if (p == nullptr) {
    PUSHSQLERR(hdbc, en_IM004);
    return SQL_SUCCESS_WITH_INFO;
  }
  return dm_drv_invoke<get_info_fn>(hdbc, hdbc, p, hdbc->dhdbc, type, value,
                                    buflen, plen);
}

/* ------------------------------------------------------------------------
 * Connecting.
 * --------------------------------------------------------------------- */

void _duzavo_dsn_flags(const char *dsn, SQLSMALLINT *thread_safe,
                       SQLSMALLINT *unload_safe) {
  char buf[256];
  *thread_safe =
      read_key(dsn, "ThreadManager", buf, sizeof buf, "odbc.ini") && is_on(buf)
          ? 0
          : 1;
  *unload_safe =
      read_key(dsn, "UnloadSafe", buf, sizeof buf, "odbc.ini") && is_on(buf)
          ? 1
          : 0;
}

bool _duzavo_read_connect_config(const char *dsn, const char *driver, bool trace,
                                 bool pooling, dm_connect_config *out) {
  try {
    if (trace && dsn[0] != 0) _duzavo_trace_keys_read(dsn, &out->trace);
    _duzavo_dsn_flags(dsn, &out->thread_safe, &out->unload_safe);
    if (driver != nullptr && driver[0] != 0) {
      out->driver = driver;
    } else {
      char buf[1024];
      if (read_key(dsn, "Driver", buf, sizeof buf, "odbc.ini")) out->driver = buf;
    }
    read_driver_keys(dsn, out->driver.c_str(), &out->keys);
    if (pooling) out->retry_wait = _duzavo_pool_retry_wait_setting();
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

/* The options kept before connecting that differ from their initial
 * values, in the order they are handed to the driver. */
struct delayed_option {
  SQLUSMALLINT option;
  SQLULEN dm_hdbc_t::*field; /* NULL: the current catalog */
  SQLULEN initial;
};
static const delayed_option kDelayed[] = {
    {SQL_ACCESS_MODE, &dm_hdbc_t::access_mode, SQL_MODE_READ_WRITE},
    {SQL_AUTOCOMMIT, &dm_hdbc_t::autocommit, SQL_AUTOCOMMIT_ON},
    {SQL_CURRENT_QUALIFIER, nullptr, 0},
    {SQL_PACKET_SIZE, &dm_hdbc_t::packet_size, 0},
    {SQL_QUIET_MODE, &dm_hdbc_t::quiet_mode, 0},
    {SQL_TXN_ISOLATION, &dm_hdbc_t::txn_isolation, SQL_TXN_READ_UNCOMMITTED},
};

int _duzavo_dbcdelayset(dm_hdbc_t *hdbc, char mode) {
  SQLSMALLINT acc = SQL_SUCCESS;
  bool failed = false;
  for (const delayed_option &d : kDelayed) {
    SQLRETURN rc;
    if (d.field == nullptr) {
      if (hdbc->current_qualifier == nullptr) continue;
      rc = _duzavo_SetConnectOption_init(
          hdbc, d.option, reinterpret_cast<SQLULEN>(hdbc->current_qualifier),
          hdbc->current_qualifier_WA);
    } else {
      if (hdbc->*d.field == d.initial) continue;
      rc = _duzavo_SetConnectOption_init(hdbc, d.option, hdbc->*d.field, mode);
    }
    acc |= rc;
    if (!SQL_SUCCEEDED(rc)) failed = true;
  }
  if (failed) {
    PUSHSQLERR(hdbc, en_IM006);
    acc = SQL_ERROR;
  }
  acc |= _duzavo_getInfo_init(hdbc, SQL_CURSOR_COMMIT_BEHAVIOR,
                              &hdbc->cb_commit, sizeof hdbc->cb_commit,
                              nullptr, mode);
  acc |= _duzavo_getInfo_init(hdbc, SQL_CURSOR_ROLLBACK_BEHAVIOR,
                              &hdbc->cb_rollback, sizeof hdbc->cb_rollback,
                              nullptr, mode);
  return acc == 0 || acc == 1 ? acc : -1;
}

/*
 * Steps of SQLConnect from the data source's keys on: load the driver and
 * call its connect function with the lock released.
 */
static SQLRETURN connect_driver(dm_hdbc_t *hdbc, const dm_connect_config &conf,
                                SQLPOINTER dsn, SQLSMALLINT dsn_len,
                                SQLPOINTER uid, SQLSMALLINT uid_len,
                                SQLPOINTER pwd, SQLSMALLINT pwd_len,
                                char mode) {
  if (conf.driver.empty()) {
    PUSHSQLERR(hdbc, en_IM002);
    return SQL_ERROR;
  }
  SQLSMALLINT load = _duzavo_driverload_keys(conf.keys, hdbc, conf.thread_safe,
                                             conf.unload_safe, mode);
  if (load != 0 && load != 1) return load;

  /* The driver gets the names in its own width, with SQL_NTS. */
  tmp_text cdsn, cuid, cpwd(true);
  if (dm_widths_differ(hdbc->drvenv, mode)) {
    if (!other_width(&cdsn, dsn, dsn_len, mode) ||
        !other_width(&cuid, uid, uid_len, mode) ||
        !other_width(&cpwd, pwd, pwd_len, mode)) {
      PUSHSQLERR(hdbc, en_S1001);
      return SQL_ERROR;
    }
    dsn = cdsn.p;
    uid = cuid.p;
    pwd = cpwd.p;
    dsn_len = uid_len = pwd_len = SQL_NTS;
  }

  void *fn = dm_drv_proc_text(hdbc, DM_FN_SQLConnect);
  if (fn == nullptr) {
    _duzavo_driverunload(hdbc, 3);
    PUSHSQLERR(hdbc, en_IM001);
    return SQL_ERROR;
  }
  DM_UNLOCK();
  SQLRETURN rc = dm_drv_invoke<connect_fn>(hdbc, hdbc, fn, hdbc->dhdbc, dsn,
                                           dsn_len, uid, uid_len, pwd,
                                           pwd_len);
  DM_LOCK();
  if (!SQL_SUCCEEDED(rc)) return rc;
  hdbc->state = DBC_CONNECTED;
  /* A failed delayed option, or an IM006 of the load, is reported. */
  if (_duzavo_dbcdelayset(hdbc, mode) != 0 || load == 1)
    rc = SQL_SUCCESS_WITH_INFO;
  return rc;
}

SQLRETURN SQLConnect_Internal(dm_hdbc_t *hdbc, SQLPOINTER dsn,
                              SQLSMALLINT dsn_len, SQLPOINTER uid,
                              SQLSMALLINT uid_len, SQLPOINTER pwd,
                              SQLSMALLINT pwd_len, char mode) {
  auto bad_len = [](SQLSMALLINT n) { return n < 0 && n != SQL_NTS; };
  if (bad_len(dsn_len) || bad_len(uid_len) || bad_len(pwd_len) ||
      dsn_len > SQL_MAX_DSN_LENGTH) {
    PUSHSQLERR(hdbc, en_S1090);
    return SQL_ERROR;
  }
  /* An empty name, by its length or its first character, names no data
   * source. */
  if (dsn == nullptr || dsn_len == 0 ||
      (mode == 'W' ? *static_cast<const SQLWCHAR *>(dsn) == 0
                   : *static_cast<const SQLCHAR *>(dsn) == 0)) {
    PUSHSQLERR(hdbc, en_IM002);
    return SQL_ERROR;
  }
  if (hdbc->state != DBC_ALLOCATED) {
    PUSHSQLERR(hdbc, en_08002);
    return SQL_ERROR;
  }
  /* The name for every configuration look-up, the pool and the load. */
  tmp_text dsn8;
  if (!key_text(&dsn8, dsn, dsn_len, mode)) {
    PUSHSQLERR(hdbc, en_S1001);
    return SQL_ERROR;
  }
  /* Everything the connect reads of the configuration files, read with
   * the lock released; then the data source's trace switch. */
  dm_connect_config conf;
  bool read;
  {
    bool pooling = hdbc->henv->connection_pooling != 0;
    dm_unlocked unlocked;
    read = _duzavo_read_connect_config(dsn8.str(), nullptr, true, pooling, &conf);
  }
  if (!read) {
    PUSHSQLERR(hdbc, en_S1001);
    return SQL_ERROR;
  }
  _duzavo_trace_keys_apply(conf.trace);

  SQLRETURN rc = SQL_SUCCESS;
  bool go = true;
  if (hdbc->henv->connection_pooling != 0) {
    tmp_text uid8, pwd8(true), dsn_copy;
    if (!key_text(&uid8, uid, uid_len, mode) ||
        !key_text(&pwd8, pwd, pwd_len, mode)) {
      PUSHSQLERR(hdbc, en_S1001);
      return SQL_ERROR;
    }
    int got = _duzavo_pool_get_conn(hdbc, dsn8.str(), uid8.str(), pwd8.str(),
                                    nullptr);
    if (got == 0 || got == 1) {
      hdbc->state = DBC_CONNECTED;
      return got == 0 ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
    }
    if (hdbc->cp_pdbc != nullptr) {
      /* Idle: the entry is in its retry wait.  In use: found dead, and
       * the connect goes on with the keys the connection has. */
      if (hdbc->cp_pdbc->cp_in_use == 0) {
        PUSHSQLERR(hdbc, en_08004);
        rc = SQL_ERROR;
        go = false;
      }
    } else {
      dsn_copy.p = strdup(dsn8.str());
      if (dsn_copy.p == nullptr) {
        PUSHSQLERR(hdbc, en_S1001);
        rc = SQL_ERROR;
        go = false;
      } else {
        _duzavo_pool_keep_keys(hdbc, dsn_copy.release(), uid8.release(),
                               pwd8.release(), nullptr);
      }
    }
  }
  if (go)
    rc = connect_driver(hdbc, conf, dsn, dsn_len, uid, uid_len, pwd, pwd_len,
                        mode);

  if (!SQL_SUCCEEDED(rc) && hdbc->cp_pdbc != nullptr) {
    _duzavo_pool_set_retry_wait(hdbc, conf.retry_wait);
    _duzavo_pool_put_conn(hdbc);
  }
  return rc;
}

DM_ENTRIES_AW(SQLConnect, dm_hdbc_t, DM_HELD, SQLConnect_Internal,
              (SQLHDBC hdbc, SQLCHAR *dsn, SQLSMALLINT dsn_len, SQLCHAR *uid,
               SQLSMALLINT uid_len, SQLCHAR *pwd, SQLSMALLINT pwd_len),
              (SQLHDBC hdbc, SQLWCHAR *dsn, SQLSMALLINT dsn_len,
               SQLWCHAR *uid, SQLSMALLINT uid_len, SQLWCHAR *pwd,
               SQLSMALLINT pwd_len),
              (hdbc, dsn, dsn_len, uid, uid_len, pwd, pwd_len))

/* ------------------------------------------------------------------------
 * Disconnecting.
 * --------------------------------------------------------------------- */

/*
 * The caller holds every statement and descriptor of the connection
 * (_duzavo_claim_children with statements; a pool entry has none), marked
 * closing, their pins waited for: no call can enter one while the lock is
 * let go around the driver's disconnect, no reader that does not claim
 * them uses a driver handle the disconnect ends, and the statements go
 * claimed.
 */
SQLRETURN _duzavo_finish_disconnect(dm_hdbc_t *hdbc, int with_driver) {
  if (with_driver) {
    void *fn = _duzavo_getproc(hdbc, DM_FN_SQLDisconnect);
    if (fn == nullptr) {
      _duzavo_release_children(hdbc, 1);
      PUSHSQLERR(hdbc, en_IM001);
      return SQL_ERROR;
    }
    DM_UNLOCK();
    SQLRETURN rc =
        dm_drv_invoke<disconnect_fn>(hdbc, hdbc, fn, hdbc->dhdbc);
    DM_LOCK();
    if (!SQL_SUCCEEDED(rc)) {
      _duzavo_release_children(hdbc, 1);
      return rc;
    }
    _duzavo_forget_desc_handles(hdbc);
  }
  /* The statements are claimed and closing, so only this call changes
   * the list; each record waits for its pins as it goes. */
  while (hdbc->hstmt != nullptr) _duzavo_dropstmt(hdbc->hstmt);
  _duzavo_release_children(hdbc, 0);
  hdbc->state = DBC_ALLOCATED;
  return SQL_SUCCESS;
}

SQLRETURN SQLDisconnect_Internal(dm_hdbc_t *hdbc) {
  if (hdbc->state == DBC_ALLOCATED) {
    PUSHSQLERR(hdbc, en_08003);
    return SQL_ERROR;
  }
  /* A statement or descriptor that another thread is inside keeps the
   * connection; the others are held from here, so that none can start a
   * call while the connection goes. */
  if (!_duzavo_claim_children(hdbc, 1)) {
    PUSHSQLERR(hdbc, en_S1010);
    return SQL_ERROR;
  }
  /* So does a statement waiting for data or running asynchronously. */
  for (dm_hstmt_t *s = hdbc->hstmt; s != nullptr; s = s->next) {
    if (s->state >= STMT_NEED_DATA || s->asyn_on != 0) {
      _duzavo_release_children(hdbc, 1);
      PUSHSQLERR(hdbc, en_S1010);
      return SQL_ERROR;
    }
  }
  bool connected = hdbc->state == DBC_CONNECTED || hdbc->state == DBC_HAS_STMT;
  if (connected && (hdbc->cp_pdbc != nullptr ||
                    (hdbc->henv->connection_pooling != 0 &&
                     hdbc->cp_timeout > 0))) {
    if (_duzavo_pool_put_conn(hdbc) == 0) {
      _duzavo_finish_disconnect(hdbc, 0);
      return SQL_SUCCESS;
    }
  }
  return _duzavo_finish_disconnect(hdbc, 1);
}

DM_ENTRY(SQLDisconnect, dm_hdbc_t, DM_HELD, SQLDisconnect_Internal,
         (SQLHDBC hdbc), (hdbc))

/* ------------------------------------------------------------------------
 * SQLNativeSql.
 * --------------------------------------------------------------------- */

/* Copies narrow text a driver wrote into a wide buffer of size
 * characters, cut at a whole character to fit and terminated (bytes at
 * its end that make no whole character, where the driver cut it, are
 * left out).  Returns the characters of the whole text; *cut tells
 * whether they did not all fit. */
static size_t copy_out_a2w(const char *src, SQLWCHAR *dst, SQLINTEGER size,
                           bool *cut) {
  size_t n = strlen(src);
  size_t chars = _duzavo_narrow_chars(src, n, nullptr);
  size_t fit = 0;
  if (size > 0) {
    fit = _duzavo_widen(src, n, dst, (size_t)size - 1, nullptr);
    dst[fit] = 0;
  }
  *cut = fit < chars;
  return chars;
}

/* Copies wide text into a narrow buffer of size bytes, cut at the last
 * whole character that fits and terminated.  true when it was cut. */
static bool copy_out_w2a(const SQLWCHAR *src, char *dst, SQLINTEGER size) {
  if (size <= 0) return src[0] != 0;
  char *a = dm_SQL_W2A(src, SQL_NTS);
  size_t len = a != nullptr ? strlen(a) : 0;
  size_t n = len;
  if (n > (size_t)size - 1) {
    size_t room = (size_t)size - 1, pos = 0;
    mbstate_t st;
    memset(&st, 0, sizeof st);
    while (pos < room) {
      size_t k = mbrlen(a + pos, len - pos, &st);
      if (k == (size_t)-1 || k == (size_t)-2 || k == 0) k = 1;
      if (pos + k > room) break;
      pos += k;
    }
    n = pos;
  }
  if (n > 0) memcpy(dst, a, n);
  dst[n] = 0;
  free(a);
  return n < len;
}

SQLRETURN SQLNativeSql_Internal(dm_hdbc_t *hdbc, SQLPOINTER in,
                                SQLINTEGER in_len, SQLPOINTER out,
                                SQLINTEGER out_size, SQLINTEGER *out_len,
                                char mode) {
  if (in == nullptr) {
    PUSHSQLERR(hdbc, en_S1009);
    return SQL_ERROR;
  }
  if ((in_len < 0 && in_len != SQL_NTS) || (out != nullptr && out_size < 0)) {
    PUSHSQLERR(hdbc, en_S1090);
    return SQL_ERROR;
  }
  if (hdbc->state < DBC_CONNECTED) {
    PUSHSQLERR(hdbc, en_08003);
    return SQL_ERROR;
  }
  bool convert = dm_widths_differ(hdbc->drvenv, mode);
  tmp_text din, dout;
  SQLPOINTER dr_in = in, dr_out = out;
  SQLINTEGER dr_size = out_size;
  if (convert) {
    /* The driver writes its own width into a buffer of the caller's size
     * (in units of the driver's width; for a narrow driver room for the
     * narrow form of that many characters), plus a terminator. */
    if (out != nullptr) {
      size_t unit = mode == 'W' ? 1 : sizeof(SQLWCHAR);
      if (mode == 'W') {
        long long bytes = (long long)out_size * (long long)MB_CUR_MAX;
        dr_size = (SQLINTEGER)(bytes > INT_MAX / 2 ? INT_MAX / 2 : bytes);
      }
      dout.p = calloc((size_t)dr_size + 1, unit);
      if (dout.p == nullptr) {
        PUSHSQLERR(hdbc, en_HY001);
        return SQL_ERROR;
      }
      dr_out = dout.p;
    }
    /* Only the given length of the input is read. */
    if (!other_width(&din, in, in_len, mode)) {
      PUSHSQLERR(hdbc, en_HY001);
      return SQL_ERROR;
    }
    dr_in = din.p;
    in_len = SQL_NTS;
  }
  void *fn = dm_drv_proc_text(hdbc, DM_FN_SQLNativeSql);
  if (fn == nullptr) {
    PUSHSQLERR(hdbc, en_IM001);
    return SQL_ERROR;
  }
  SQLRETURN rc = dm_drv_invoke<native_sql_fn>(hdbc, hdbc, fn, hdbc->dhdbc,
                                              dr_in, in_len, dr_out, dr_size,
                                              out_len);
  if (SQL_SUCCEEDED(rc) && out != nullptr && convert) {
    /* A text the driver wrote whole (within its room): a cut made here is
     * reported, and a wide caller gets its length in characters; a text
     * the driver cut keeps the driver's length and its warning. */
    size_t units = 0;
    if (mode == 'W') {
      units = strlen(dout.str());
    } else {
      while (static_cast<const SQLWCHAR *>(dout.p)[units] != 0) units++;
    }
    bool whole = out_len != nullptr ? *out_len >= 0 && *out_len < dr_size
                                    : units + 1 < (size_t)dr_size;
    bool cut;
    if (mode == 'W') {
      size_t chars = copy_out_a2w(dout.str(), static_cast<SQLWCHAR *>(out),
                                  out_size, &cut);
      if (whole && out_len != nullptr) *out_len = (SQLINTEGER)chars;
    } else {
      cut = copy_out_w2a(static_cast<const SQLWCHAR *>(dout.p),
                         static_cast<char *>(out), out_size);
    }
    if (whole && cut) {
      PUSHSQLERR(hdbc, en_01004);
      rc = hdbc->rc = SQL_SUCCESS_WITH_INFO;
    }
  }
  return rc;
}

DM_ENTRIES_AW(SQLNativeSql, dm_hdbc_t, DM_RELEASED, SQLNativeSql_Internal,
              (SQLHDBC hdbc, SQLCHAR *in, SQLINTEGER in_len, SQLCHAR *out,
               SQLINTEGER out_size, SQLINTEGER *out_len),
              (SQLHDBC hdbc, SQLWCHAR *in, SQLINTEGER in_len, SQLWCHAR *out,
               SQLINTEGER out_size, SQLINTEGER *out_len),
              (hdbc, in, in_len, out, out_size, out_len))
