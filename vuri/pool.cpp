/*
 * pool.cpp - connection pooling.
 *
 * With pooling on, SQLDisconnect does not close the driver's connection:
 * the connection's driver handles and state move into an idle entry of
 * the environment's pool list (_duzavo_pool_put_conn), and a later
 * connect with the same data source, user and password, or the same
 * connect string, takes them back without calling the driver's connect
 * function (_duzavo_pool_get_conn).  An idle entry lives for its driver's
 * "CPTimeout"; a reused one is first tested for being dead and then gets
 * the requester's options; a data source whose pooled connect failed is
 * refused for the "Retry Wait" of odbcinst.ini (which the connect reads
 * beforehand, without the lock).
 *
 * Every routine runs with duzavo_global_lock held by its caller.  The
 * lock is released only around a driver's SQLDisconnect, when an entry
 * is dropped or a dead entry's driver connection is closed; the entry is
 * then off the list, or in use, so no other thread can reach it.
 */
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <new>

#include <odbcinst.h>

#include "hstmt.h"
#include "pool.h"
#include "profile.h"
#include "result.h"
#include "wipe.h"

typedef SQLRETURN SQL_API get_attr_w_fn(SQLHDBC, SQLINTEGER, SQLPOINTER,
                                        SQLINTEGER, SQLINTEGER *);
typedef SQLRETURN SQL_API get_option_w_fn(SQLHDBC, SQLUSMALLINT, SQLPOINTER);
typedef SQLRETURN SQL_API free_handle_fn(SQLSMALLINT, SQLHANDLE);

namespace {

int64_t now_seconds() { return (int64_t)time(nullptr); }

/* Frees a text and clears the pointer; one that may hold a password is
 * wiped first (wipe.h). */
void release_text(char **p, bool secret = false) {
  if (secret)
    _duzavo_free_wiped_text(*p);
  else
    free(*p);
  *p = nullptr;
}

/* The connect string holds the password too. */
void release_keys(dm_hdbc_t *h) {
  release_text(&h->cp_dsn);
  release_text(&h->cp_uid);
  release_text(&h->cp_pwd, true);
  release_text(&h->cp_connstr, true);
}

bool has_keys(const dm_hdbc_t *h) {
  return h->cp_dsn != nullptr || h->cp_uid != nullptr ||
         h->cp_pwd != nullptr || h->cp_connstr != nullptr;
}

/* Moves a pointer field: dst's old value is freed by the caller. */
template <class T>
void take(T **dst, T **src) {
  *dst = *src;
  *src = nullptr;
}

/* Both absent, or both present and equal byte for byte. */
bool same_key(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

bool keys_match(const dm_hdbc_t *e, const char *dsn, const char *uid,
                const char *pwd, const char *connstr) {
  return same_key(e->cp_dsn, dsn) && same_key(e->cp_uid, uid) &&
         same_key(e->cp_pwd, pwd) && same_key(e->cp_connstr, connstr);
}

bool is_connected(const dm_hdbc_t *h) {
  return h->state == DBC_CONNECTED || h->state == DBC_HAS_STMT;
}

/* Moves the entry's diagnostics onto the connection that takes it, oldest
 * first, so that a warning of the option reset reaches the application. */
void move_diag(dm_hdbc_t *to, dm_hdbc_t *from) {
  dm_err_t *list = from->herr.load(std::memory_order_acquire);
  int n = error_rec_count(list);
  for (int i = 0; i < n; i++) {
    dm_err_t *r = get_nth_error(list, i);
    if (r == nullptr) continue;
    if (r->message != nullptr)
      _duzavo_post_error_msg(to, r->code, r->message);
    else
      _duzavo_post_error(to, r->code);
  }
  _duzavo_clear_diag(from);
}

/* Disconnects (releasing the lock around the driver's SQLDisconnect) and
 * gives back the driver connection an entry holds.  A disconnect the
 * driver refuses still ends with the entry not connected, so that its
 * handles can be given back. */
void close_entry_driver(dm_hdbc_t *e) {
  if (is_connected(e) && _duzavo_finish_disconnect(e, 1) != SQL_SUCCESS) {
    while (e->hstmt != nullptr) _duzavo_dropstmt(e->hstmt);
  }
  e->state = DBC_ALLOCATED;
  _duzavo_driverunload(e, 3);
}

/* The options re-applied to an entry, in the order they are sent. */
struct reset_option {
  SQLUSMALLINT option;
  SQLULEN dm_hdbc_t::*field; /* NULL: the current catalog */
};
const reset_option kReset[] = {
    {SQL_ACCESS_MODE, &dm_hdbc_t::access_mode},
    {SQL_AUTOCOMMIT, &dm_hdbc_t::autocommit},
    {SQL_CURRENT_QUALIFIER, nullptr},
    {SQL_QUIET_MODE, &dm_hdbc_t::quiet_mode},
    {SQL_TXN_ISOLATION, &dm_hdbc_t::txn_isolation},
};

/* The option values copied with a connection's state. */
SQLULEN dm_hdbc_t::*const kCopied[] = {
    &dm_hdbc_t::access_mode, &dm_hdbc_t::autocommit,
    &dm_hdbc_t::login_timeout, &dm_hdbc_t::odbc_cursors,
    &dm_hdbc_t::packet_size, &dm_hdbc_t::quiet_mode,
    &dm_hdbc_t::txn_isolation,
};

}  // namespace

/* ------------------------------------------------------------------------
 * The steps.
 * --------------------------------------------------------------------- */

void _duzavo_pool_copy_conn(dm_hdbc_t *dst, dm_hdbc_t *src) {
  dst->rc = src->rc;
  take(&dst->dhdbc, &src->dhdbc);
  take(&dst->drvenv, &src->drvenv);
  {
    std::lock_guard<std::mutex> g(dst->list_lock);
    take(&dst->hstmt, &src->hstmt);
    for (dm_hstmt_t *s = dst->hstmt; s != nullptr; s = s->next) s->hdbc = dst;
  }
  dst->state = src->state;
  dst->cp_retry_wait = src->cp_retry_wait;
  for (SQLULEN dm_hdbc_t::*f : kCopied) dst->*f = src->*f;
  dst->cb_commit = src->cb_commit;
  dst->cb_rollback = src->cb_rollback;

  free(dst->current_qualifier);
  take(&dst->current_qualifier, &src->current_qualifier);
  dst->current_qualifier_WA = src->current_qualifier_WA;
  _duzavo_drvopt_free(dst);
  take(&dst->drvopt, &src->drvopt);
  release_text(&dst->cp_probe, true); /* SQL that may name a secret */
  take(&dst->cp_probe, &src->cp_probe);
  release_keys(dst);
  take(&dst->cp_dsn, &src->cp_dsn);
  take(&dst->cp_uid, &src->cp_uid);
  take(&dst->cp_pwd, &src->cp_pwd);
  take(&dst->cp_connstr, &src->cp_connstr);
}

int _duzavo_pool_check_attr_match(dm_hdbc_t *req, dm_hdbc_t *entry) {
  if (req->henv->cp_match == SQL_CP_STRICT_MATCH &&
      req->packet_size != entry->packet_size)
    return 0;
  if (req->odbc_cursors != entry->odbc_cursors) return 0;
  if (req->current_qualifier == nullptr && entry->current_qualifier != nullptr)
    return 0;
  if (req->quiet_mode == 0 && entry->quiet_mode != 0) return 0;
  return 1;
}

SQLRETURN _duzavo_pool_reset_conn_attrs(dm_hdbc_t *req, dm_hdbc_t *entry) {
  SQLRETURN acc = SQL_SUCCESS;
  for (const reset_option &r : kReset) {
    if (r.field == nullptr) {
      if (req->current_qualifier == nullptr) continue;
      free(entry->current_qualifier);
      take(&entry->current_qualifier, &req->current_qualifier);
      entry->current_qualifier_WA = req->current_qualifier_WA;
      acc |= _duzavo_SetConnectOption_init(
          entry, r.option, reinterpret_cast<SQLULEN>(entry->current_qualifier),
          entry->current_qualifier_WA);
      continue;
    }
    if (req->*r.field == entry->*r.field) continue;
    entry->*r.field = req->*r.field;
    acc |= _duzavo_SetConnectOption_init(entry, r.option, entry->*r.field, 'A');
  }
  return acc;
}

int _duzavo_pool_conn_dead(dm_hdbc_t *entry) {
  /* An entry whose driver connection is not connected (a connect that
   * failed was put back into it) can serve nobody. */
  if (!is_connected(entry) || entry->drvenv == nullptr ||
      entry->dhdbc == nullptr)
    return 1;
  /* Room for a pointer-sized answer, though the attribute is 32 bits. */
  SQLULEN dead = 0;
  void *p = _duzavo_getproc(entry, DM_FN_SQLGetConnectAttrW);
  if (p != nullptr) {
    SQLRETURN rc = dm_drv_invoke<get_attr_w_fn>(
        entry, entry, p, entry->dhdbc, (SQLINTEGER)SQL_ATTR_CONNECTION_DEAD,
        (SQLPOINTER)&dead, (SQLINTEGER)0, (SQLINTEGER *)nullptr);
    if (SQL_SUCCEEDED(rc)) return dead == SQL_CD_TRUE ? 1 : 0;
  }
  p = _duzavo_getproc(entry, DM_FN_SQLGetConnectOptionW);
  if (p != nullptr) {
    dead = 0;
    SQLRETURN rc = dm_drv_invoke<get_option_w_fn>(
        entry, entry, p, entry->dhdbc, (SQLUSMALLINT)SQL_ATTR_CONNECTION_DEAD,
        (SQLPOINTER)&dead);
    if (SQL_SUCCEEDED(rc)) return dead == SQL_CD_TRUE ? 1 : 0;
  }
  if (entry->cp_probe != nullptr && entry->cp_probe[0] != 0)
    return SQL_SUCCEEDED(_duzavo_pool_exec_cpprobe(entry, entry->cp_probe))
               ? 0
               : 1;
  return 0;
}

SQLRETURN _duzavo_pool_exec_cpprobe(dm_hdbc_t *entry, const char *sql) {
  SQLHSTMT h = SQL_NULL_HSTMT;
  SQLRETURN rc = SQLAllocStmt_Internal(entry, &h);
  if (!SQL_SUCCEEDED(rc)) return rc;
  dm_hstmt_t *stmt = static_cast<dm_hstmt_t *>(h);
  /* No application knows the statement; the claim keeps it that way. */
  dm_try_claim(stmt);
  rc = SQLExecDirect_Internal(stmt, const_cast<char *>(sql), SQL_NTS, 'A');
  SQLSMALLINT cols = 0;
  if (SQL_SUCCEEDED(rc)) rc = _duzavo_NumResultCols(stmt, &cols);
  if (SQL_SUCCEEDED(rc)) {
    rc = SQL_SUCCESS;
    while (cols > 0) {
      SQLRETURN f = SQLFetch_Internal(stmt);
      if (f == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(f)) {
        rc = f;
        break;
      }
    }
  }
  SQLFreeStmt_Internal(stmt, SQL_DROP);
  _duzavo_dropstmt(stmt);
  return rc;
}

/* ------------------------------------------------------------------------
 * The hooks.
 * --------------------------------------------------------------------- */

int _duzavo_pool_get_conn(dm_hdbc_t *hdbc, const char *dsn, const char *uid,
                          const char *pwd, const char *connstr) {
  dm_henv_t *env = hdbc->henv;
restart:
  int64_t now = now_seconds();
  dm_hdbc_t *prev = nullptr;
  for (dm_hdbc_t *e = env->pdbc_pool; e != nullptr; prev = e, e = e->next) {
    if (e->cp_in_use) continue;
    if (now >= e->cp_expiry_time) {
      /* The drop releases the lock around the driver's disconnect, and
       * another thread may change the list meanwhile: walk it again from
       * the head (each pass drops one expired entry, so this ends). */
      _duzavo_pool_drop_conn(e, prev);
      goto restart;
    }
    if (!keys_match(e, dsn, uid, pwd, connstr) ||
        !_duzavo_pool_check_attr_match(hdbc, e))
      continue;
    if (e->cp_retry_wait != 0) {
      if (now < e->cp_retry_wait) {
        hdbc->cp_pdbc = e; /* refused: 08004, and the entry stays idle */
        return -1;
      }
      e->cp_retry_wait = 0;
    }
    if (_duzavo_pool_conn_dead(e)) {
      hdbc->cp_pdbc = e; /* the connection connects the driver itself */
      e->cp_in_use = 1;
      return -1;
    }
    SQLRETURN rc = _duzavo_pool_reset_conn_attrs(hdbc, e);
    /* The driver connection the requester kept from an earlier connect
     * goes back to its driver before the entry's takes its place. */
    if (hdbc->dhdbc != nullptr) _duzavo_driverunload(hdbc, 3);
    _duzavo_pool_copy_conn(hdbc, e);
    move_diag(hdbc, e);
    hdbc->cp_pdbc = e;
    e->cp_in_use = 1;
    return rc != SQL_SUCCESS ? 1 : 0;
  }
  return -1;
}

int _duzavo_pool_put_conn(dm_hdbc_t *hdbc) {
  dm_henv_t *env = hdbc->henv;
  dm_hdbc_t *e = hdbc->cp_pdbc;
  if (e != nullptr && !e->cp_in_use) {
    /* Matched in its retry wait and never handed over: the entry keeps
     * its driver connection and its wait, the connection its own state. */
    hdbc->cp_pdbc = nullptr;
    hdbc->cp_retry_wait = 0;
    return 0;
  }
  if (e == nullptr) {
    e = new (std::nothrow) dm_hdbc_t;
    if (e == nullptr) return -1;
    e->type = SQL_HANDLE_DBC;
    e->henv = env;
    e->cp_timeout = hdbc->cp_timeout;
    e->cp_in_use = 1;
    e->next = env->pdbc_pool;
    env->pdbc_pool = e;
  }
  /* The driver frees its statements too: its connection stays open, and
   * without its SQLDisconnect they would pile up there. */
  while (hdbc->hstmt != nullptr) {
    SQLFreeStmt_Internal(hdbc->hstmt, SQL_DROP);
    _duzavo_dropstmt(hdbc->hstmt);
  }

  /* The explicit descriptors stay with the connection, which the
   * application frees them from; their driver handles are given back, as
   * a driver disconnect leaves them, since the driver connection goes on
   * to serve other connections. */
  void *free_handle = _duzavo_getproc(hdbc, DM_FN_SQLFreeHandle);
  for (dm_hdesc_t *d = hdbc->hdesc; d != nullptr; d = d->next) {
    if (d->dhdesc == nullptr) continue;
    if (free_handle != nullptr)
      dm_drv_invoke<free_handle_fn>(d, hdbc, free_handle, SQL_HANDLE_DESC,
                                    d->dhdesc);
    d->dhdesc = nullptr;
  }

  if (has_keys(e)) {
    /* Found dead: the entry kept the keys the connection matched it by,
     * and they stay with its new driver connection (the connection's own
     * copies may be left from another data source). */
    release_keys(hdbc);
    take(&hdbc->cp_dsn, &e->cp_dsn);
    take(&hdbc->cp_uid, &e->cp_uid);
    take(&hdbc->cp_pwd, &e->cp_pwd);
    take(&hdbc->cp_connstr, &e->cp_connstr);
  }
  /* The dead driver connection is closed and given back before the
   * connection's replaces it. */
  if (e->dhdbc != nullptr) close_entry_driver(e);

  _duzavo_pool_copy_conn(e, hdbc);
  _duzavo_clear_diag(e);
  hdbc->cp_pdbc = nullptr;
  e->cp_pdbc = nullptr;
  /* The wait now lives in the entry; the connection's next return must
   * not carry it into another. */
  hdbc->cp_retry_wait = 0;
  if (e->cp_retry_wait == 0) e->cp_expiry_time = now_seconds() + e->cp_timeout;
  e->cp_in_use = 0;
  return 0;
}

void _duzavo_pool_keep_keys(dm_hdbc_t *hdbc, char *dsn, char *uid, char *pwd,
                            char *connstr) {
  release_keys(hdbc);
  hdbc->cp_dsn = dsn;
  hdbc->cp_uid = uid;
  hdbc->cp_pwd = pwd;
  hdbc->cp_connstr = connstr;
}

int _duzavo_pool_retry_wait_setting(void) {
  char buf[1024];
  buf[0] = 0;
  _duzavo_config_read(ODBC_BOTH_DSN, "ODBC Connection Pooling", "Retry Wait", buf,
                      sizeof buf, "odbcinst.ini");
  return buf[0] != 0 ? atoi(buf) : 0;
}

void _duzavo_pool_set_retry_wait(dm_hdbc_t *hdbc, int wait) {
  hdbc->cp_retry_wait = now_seconds() + wait;
}

void _duzavo_pool_drop_conn(dm_hdbc_t *entry, dm_hdbc_t *prev) {
  if (entry == nullptr || entry->cp_in_use) return;
  dm_henv_t *env = entry->henv;
  /* Unlinked first: no other thread can reach it once the lock goes. */
  if (prev != nullptr && prev->next == entry) {
    prev->next = entry->next;
  } else {
    for (dm_hdbc_t **pp = &env->pdbc_pool; *pp != nullptr; pp = &(*pp)->next) {
      if (*pp == entry) {
        *pp = entry->next;
        break;
      }
    }
  }
  entry->next = nullptr;
  close_entry_driver(entry);
  SQLFreeConnect_Internal(entry);
  _duzavo_clear_diag(entry);
  release_keys(entry);
  delete entry;
}
