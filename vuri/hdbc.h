/*
 * hdbc.h - connections: the stored driver options, the driver libraries
 * and their entry look-up, driver loading and unloading, connecting and
 * disconnecting.
 *
 * This is what every body that talks to a driver uses:
 *
 *   - _duzavo_getproc (vuri.h) finds a driver entry by function index;
 *     found entries are cached in the per-driver environment, so a call
 *     costs one table read.
 *   - dm_drv_proc_text picks the entry of a text function by the driver's
 *     width: the W entry alone for a Unicode driver, else the plain entry
 *     and then the A entry.
 *   - dm_drv_invoke<Sig>(h, dbc, proc, args...) makes one driver call
 *     through the function type Sig, under the per-driver mutex when the
 *     driver is not thread-safe, and stores the driver's code in h->rc.
 *     dm_drv_text_call<Sig>(h, dbc, fn, args...) does the look-up too and
 *     posts IM001 on h when the entry is missing:
 *
 *       typedef SQLRETURN SQL_API exec_fn(SQLHSTMT, SQLPOINTER, SQLINTEGER);
 *       rc = dm_drv_text_call<exec_fn>(stmt, stmt->hdbc, DM_FN_SQLExecDirect,
 *                                      stmt->dhstmt, text, len);
 *
 *     The arguments are converted to Sig's parameter types, so a literal
 *     never reaches the driver in the wrong width.
 *   - _duzavo_version_rule and _duzavo_version_rule_stmt choose between a
 *     function's ODBC 3 and ODBC 2 form.
 *
 * All functions declared here but _duzavo_getproc, dm_drv_proc_text, the
 * call helpers and the configuration reads (_duzavo_read_connect_config,
 * _duzavo_trace_keys_read, _duzavo_pool_retry_wait_setting), which take no
 * lock, run with duzavo_global_lock held by the caller.
 */
#ifndef VURI_HDBC_H
#define VURI_HDBC_H

#include <string>
#include <utility>

#include "vuri.h"
#include "wipe.h"

/* One driver-specific option stored before the driver was loaded. */
struct dm_drvopt_t {
  SQLUSMALLINT option = 0; /* 1000 or above */
  /* The value: an integer, or the address of this record's own copy of
   * the text for the text options (text_copy), so that the application's
   * buffer need not outlive the call that set it. */
  SQLULEN value = 0;
  char width = 'A'; /* 'A' or 'W': the mode of the call that set it */
  void *text_copy = nullptr;
  dm_drvopt_t *next = nullptr;
};

/* One opened driver library path (dlproc.cpp).  Nodes are never freed. */
struct dm_dll_t {
  char *path = nullptr;
  void *hdll = nullptr;     /* NULL while closed, or when the open failed */
  int32_t refcount = 0;
  int32_t safe_unload = 0;
  /* The per-driver mutex of the library; two paths that load one file
   * share the mutex of the first node that loaded it. */
  std::mutex own_lock;
  std::mutex *lock = nullptr;
  dm_dll_t *next = nullptr;
};

extern "C" {

/* ---- Stored driver options (hdbc.cpp) ---------------------------------- */

/* Keeps one driver-specific option (the value as the application passed
 * it; the text options are copied).  0, or -1 when no memory could be
 * had (nothing changes then). */
int _duzavo_drvopt_store(dm_hdbc_t *hdbc, SQLUSMALLINT option, SQLULEN value,
                         char width);
/* Frees the stored options and empties the list; returns 0. */
int _duzavo_drvopt_free(dm_hdbc_t *hdbc);
/* 1 for the options whose values are texts (105, 106, 109, 1051, 1212,
 * 1214, 1254), else 0. */
int _duzavo_is_text_option(SQLUSMALLINT option);

/* The destructor's checks and work short of giving back the memory. */
SQLRETURN SQLFreeConnect_Internal(dm_hdbc_t *hdbc);
/* Frees and clears the probe statement, the four pooling copies (the
 * password wiped first) and the current catalog copy. */
void _duzavo_dbc_free_texts(dm_hdbc_t *hdbc);

/* ---- Driver libraries (dlproc.cpp) ------------------------------------- */

void *_duzavo_dllopen(const char *path);
void *_duzavo_dllproc(void *hdll, const char *name);
int _duzavo_dllclose(void *hdll);
const char *_duzavo_dllerror(void);
void _duzavo_safe_unload(void *hdll);
/* The node-level forms: open a path and get its node (NULL only without
 * memory; the node's hdll is NULL when the open failed), and count one
 * use less on the node that was opened. */
dm_dll_t *_duzavo_dllopen_node(const char *path);
void _duzavo_dllclose_node(dm_dll_t *node);
/* The node of a path, or NULL when it was never opened. */
dm_dll_t *_duzavo_dll_find(const char *path);

/* _duzavo_drvenv_proc (vuri.h): _duzavo_getproc through a per-driver
 * environment itself, for the driver calls made while no connection is
 * attached to it. */

/* Plain function index -> its W or A index (0 when it has none). */
int _duzavo_fn_wide(int fn);
int _duzavo_fn_ansi(int fn);

/* _duzavo_driver_version (below): the ODBC version the version rules use
 * for the driver. */
/* The version rule: 1 when the ODBC 3 form (present: has_f3) is to be
 * called, 0 for the ODBC 2 path. */
int _duzavo_version_rule(const dm_hdbc_t *hdbc, int has_f3, int has_f2);
/* The statement-call variant: 1 to call F3, 0 to call F2 (which may be
 * missing too: IM001 then). */
int _duzavo_version_rule_stmt(const dm_hdbc_t *hdbc, int has_f3, int has_f2);

/* ---- Loading and unloading (connect.cpp) ------------------------------- */

SQLSMALLINT _duzavo_driverload(const char *dsn, const char *drv,
                               dm_hdbc_t *hdbc, SQLSMALLINT thread_safe,
                               SQLSMALLINT unload_safe, char mode);
SQLSMALLINT _duzavo_driverunload(dm_hdbc_t *hdbc, int ver);
SQLRETURN _duzavo_SetConnectOption_init(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                        SQLULEN value, char width);
SQLRETURN _duzavo_getInfo_init(dm_hdbc_t *hdbc, SQLUSMALLINT type,
                               SQLPOINTER value, SQLSMALLINT buflen,
                               SQLSMALLINT *plen, char mode);

/* ---- Connecting and disconnecting (connect.cpp) ------------------------ */

SQLRETURN SQLConnect_Internal(dm_hdbc_t *hdbc, SQLPOINTER dsn,
                              SQLSMALLINT dsn_len, SQLPOINTER uid,
                              SQLSMALLINT uid_len, SQLPOINTER pwd,
                              SQLSMALLINT pwd_len, char mode);
SQLRETURN SQLDisconnect_Internal(dm_hdbc_t *hdbc);
SQLRETURN SQLNativeSql_Internal(dm_hdbc_t *hdbc, SQLPOINTER in,
                                SQLINTEGER in_len, SQLPOINTER out,
                                SQLINTEGER out_size, SQLINTEGER *out_len,
                                char mode);
/* After a successful driver connect: the options kept before connecting
 * and the cursor behaviour; 0, 1, or -1 (IM006 posted). */
int _duzavo_dbcdelayset(dm_hdbc_t *hdbc, char mode);
/* Disconnects the driver (with_driver set) and drops the statements;
 * returns the driver's failing code, -1, or 0. */
SQLRETURN _duzavo_finish_disconnect(dm_hdbc_t *hdbc, int with_driver);
/* The thread-safe and unload-safe flags from a data source's
 * "ThreadManager" and "UnloadSafe" keys. */
void _duzavo_dsn_flags(const char *dsn, SQLSMALLINT *thread_safe,
                       SQLSMALLINT *unload_safe);

/* ---- The configuration a connect reads (connect.cpp, traceswitch.cpp) ---
 *
 * The connect bodies hold duzavo_global_lock, but read the configuration
 * files with it released (dm_unlocked; the connection's busy flag keeps
 * other calls on it out): a read stats and may parse a large file, and
 * nothing it touches is guarded by the lock.  The reads name their mode
 * (ODBC_BOTH_DSN, _duzavo_config_read of redudeda/profile.h) instead of
 * setting the installer's process-wide one.  What was read is applied
 * afterwards, with the lock held again.
 */

/* Lets duzavo_global_lock go while it lives and takes it again, also when
 * an exception leaves the scope. */
class dm_unlocked {
 public:
  dm_unlocked() { DM_UNLOCK(); }
  ~dm_unlocked() { DM_LOCK(); }
  dm_unlocked(const dm_unlocked &) = delete;
  dm_unlocked &operator=(const dm_unlocked &) = delete;
};

/* "TraceFile" (the default name when absent or empty) and whether "Trace"
 * is on, of one section of odbc.ini. */
struct dm_trace_keys {
  bool read = false; /* false: there is nothing to apply */
  std::string file;
  bool on = false;
};
/* Reads them; no lock needed (traceswitch.cpp). */
void _duzavo_trace_keys_read(const char *section, dm_trace_keys *out);
/* Applies them, lock held: the name becomes the template of the next
 * start, and "on" starts tracing (traceswitch.cpp). */
void _duzavo_trace_keys_apply(const dm_trace_keys &keys);

/* The driver to load: its library path (the driver text itself when
 * odbcinst.ini names none) and its pool settings from odbcinst.ini.  The
 * probe statement is SQL that may name a secret: wiped when it goes. */
struct dm_driver_keys {
  std::string library;
  int cp_timeout = 0;
  std::string cp_probe;

  dm_driver_keys() = default;
  ~dm_driver_keys() { _duzavo_wipe_string(&cp_probe); }
  dm_driver_keys(const dm_driver_keys &) = delete;
  dm_driver_keys &operator=(const dm_driver_keys &) = delete;
};

/* Everything one connect reads for data source dsn and its driver. */
struct dm_connect_config {
  dm_trace_keys trace;        /* the data source's trace keys */
  SQLSMALLINT thread_safe = 1;
  SQLSMALLINT unload_safe = 0;
  std::string driver;         /* the driver named, else the data source's
                                 "Driver"; empty: none */
  dm_driver_keys keys;        /* of that driver */
  int retry_wait = 0;         /* the pool's "Retry Wait", in seconds */
};

/* Reads it, lock released by the caller: the trace keys when trace is set
 * (a data source the connect names, not the "default" of one that names
 * none), "ThreadManager" and "UnloadSafe", the data source's "Driver" when
 * driver is empty, that driver's keys, and the retry wait when pooling is
 * set.  False when memory ran out (*out is then incomplete). */
bool _duzavo_read_connect_config(const char *dsn, const char *driver, bool trace,
                                 bool pooling, dm_connect_config *out);

/* _duzavo_driverload with the driver's keys read beforehand. */
SQLSMALLINT _duzavo_driverload_keys(const dm_driver_keys &keys, dm_hdbc_t *hdbc,
                                    SQLSMALLINT thread_safe, SQLSMALLINT unload_safe,
                                    char mode);

/* ---- Functions of other modules that connecting calls ------------------ */

/* The data source's trace keys for a connect (a terminated narrow or
 * UTF-8 name), in traceswitch.cpp: _duzavo_con_settracing of connopt.h.  SQL_SUCCESS, or
 * SQL_ERROR to end the connect. */
SQLRETURN _duzavo_trace_dsn_switch(const char *dsn);

/* Connection pooling (pool.cpp).
 * _duzavo_pool_get_conn: 0 or 1 when the connection now holds a pooled
 * driver connection; -1 when not served, with the matched entry attached
 * (cp_pdbc) when one was found: idle (cp_in_use 0) when it is in its
 * retry wait, in use when it was found dead.
 * _duzavo_pool_put_conn: 0 when the connection's state moved into a pool
 * entry; -1 when nothing changed. */
int _duzavo_pool_get_conn(dm_hdbc_t *hdbc, const char *dsn, const char *uid,
                          const char *pwd, const char *connstr);
int _duzavo_pool_put_conn(dm_hdbc_t *hdbc);
/* The "Retry Wait" of odbcinst.ini's "ODBC Connection Pooling" section, in
 * seconds (0 when absent): read with the lock released by a connect, and
 * given to _duzavo_pool_set_retry_wait when the connect fails. */
int _duzavo_pool_retry_wait_setting(void);
void _duzavo_pool_set_retry_wait(dm_hdbc_t *hdbc, int wait);
/* Makes the given texts (malloc'd, taken over; NULL for none) the
 * connection's four match keys, after releasing all four it held: a
 * connect keys its connection on its own arguments alone. */
void _duzavo_pool_keep_keys(dm_hdbc_t *hdbc, char *dsn, char *uid, char *pwd,
                            char *connstr);
/* Drops a statement record: the driver's statement is gone with its
 * connection (hstmt.cpp).  The default unlinks and frees the record. */
void _duzavo_dropstmt(dm_hstmt_t *stmt);
/* Frees the explicit descriptors of a connection being freed
 * (hdesc.cpp).  The default unlinks and frees the records. */
void _duzavo_drop_explicit_descs(dm_hdbc_t *hdbc);

/* ---- Descriptors at disconnect (hdesc.cpp) ----------------------------- */

/* Claims, all or none, the connection's explicit descriptors and, with
 * stmts set, its statements and their implicit descriptors: 1 when all are
 * claimed, 0 (nothing claimed) when a call is inside one of them or a pin
 * (SQLCancel, SQLCopyDesc, a statement attribute being set) is on one. */
int _duzavo_claim_children(dm_hdbc_t *hdbc, int stmts);
/* Releases every claim _duzavo_claim_children made. */
void _duzavo_release_children(dm_hdbc_t *hdbc, int stmts);
/* After the driver has disconnected, which releases the driver's explicit
 * descriptors: the connection's explicit descriptors lose their driver
 * handles (a call on one then gives IM001, its free calls no driver). */
void _duzavo_forget_desc_handles(dm_hdbc_t *hdbc);

}  // extern "C"

/* ------------------------------------------------------------------------
 * Calling a driver.
 * --------------------------------------------------------------------- */

/* ODBC version the version rules use for the driver: the per-driver
 * environment's, or the application's when there is none. */
DM_INLINE int _duzavo_driver_version(const dm_hdbc_t *hdbc) {
  const dm_drvenv_t *de = hdbc->drvenv;
  if (de != nullptr && de->dodbc_ver != 0) return de->dodbc_ver;
  return hdbc->henv->odbc_ver;
}

/* The entry of the text function whose plain index is fn, by the driver's
 * width; NULL when the driver lacks it. */
inline void *dm_drv_proc_text(dm_hdbc_t *hdbc, int fn) {
  dm_drvenv_t *de = hdbc->drvenv;
  if (de == nullptr) return nullptr;
  if (de->unicode_driver) return _duzavo_getproc(hdbc, _duzavo_fn_wide(fn));
  void *p = _duzavo_getproc(hdbc, fn);
  if (p == nullptr) p = _duzavo_getproc(hdbc, _duzavo_fn_ansi(fn));
  return p;
}

/* One driver call through proc as a Sig, under the mutex of the
 * per-driver environment de, its code stored in h->rc. */
template <class Sig, class... A>
DM_INLINE SQLRETURN dm_drv_invoke_de(dm_handle_t *h, dm_drvenv_t *de, void *proc,
                                  A &&...args) {
  /* dm_drv_call written out: no closure to build on the common road. */
  Sig *f = reinterpret_cast<Sig *>(proc);
  SQLRETURN rc;
  if (__builtin_expect(dm_drv_serialised(de), 0)) {
    std::lock_guard<std::mutex> g(*de->drv_lock);
    rc = f(std::forward<A>(args)...);
  } else {
    rc = f(std::forward<A>(args)...);
  }
  h->rc = rc;
  return rc;
}

/* The same for the connection's driver. */
template <class Sig, class... A>
DM_INLINE SQLRETURN dm_drv_invoke(dm_handle_t *h, dm_hdbc_t *hdbc, void *proc,
                               A &&...args) {
  return dm_drv_invoke_de<Sig>(h, hdbc->drvenv, proc,
                               std::forward<A>(args)...);
}

/* Looks up fn (a function without text, or the exact form wanted) and
 * calls it; IM001 on h and SQL_ERROR when the driver lacks it. */
template <class Sig, class... A>
DM_INLINE SQLRETURN dm_drv_fn_call(dm_handle_t *h, dm_hdbc_t *hdbc, int fn,
                                A &&...args) {
  void *p = _duzavo_getproc(hdbc, fn);
  if (p == nullptr) {
    PUSHSQLERR(h, en_IM001);
    return SQL_ERROR;
  }
  return dm_drv_invoke<Sig>(h, hdbc, p, std::forward<A>(args)...);
}

/* The same for a text function named by its plain index. */
template <class Sig, class... A>
inline SQLRETURN dm_drv_text_call(dm_handle_t *h, dm_hdbc_t *hdbc, int fn,
                                  A &&...args) {
  void *p = dm_drv_proc_text(hdbc, fn);
  if (p == nullptr) {
    PUSHSQLERR(h, en_IM001);
    return SQL_ERROR;
  }
  return dm_drv_invoke<Sig>(h, hdbc, p, std::forward<A>(args)...);
}

#endif /* VURI_HDBC_H */
