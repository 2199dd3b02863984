/*
 * hdbc.cpp - the connection record: SQLAllocConnect and the connection
 * branch of SQLAllocHandle, SQLFreeConnect and SQLFreeHandle for
 * connections, and the driver-specific options stored before a driver is
 * loaded.
 *
 * Allocation and freeing run under duzavo_global_lock, which also guards
 * the environment's connection list (with the environment's conn_lock,
 * for the transactions that walk it without the process-wide lock); a
 * free lets it go only while it waits for the pins of readers that do
 * not claim the connection.
 */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <new>

#include "entry.h"
#include "hdbc.h"
#include "wipe.h"

/* ------------------------------------------------------------------------
 * Constructor.
 * --------------------------------------------------------------------- */

SQLRETURN SQLAllocConnect_Internal(dm_henv_t *env, SQLHDBC *phdbc) {
  if (phdbc == nullptr) {
    PUSHSQLERR(env, en_S1009);
    return SQL_ERROR;
  }
  if (env->closing) {
    /* SQLFreeEnv is dropping the pool with the lock released. */
    *phdbc = SQL_NULL_HDBC;
    PUSHSQLERR(env, en_S1010);
    return SQL_ERROR;
  }
  dm_hdbc_t *dbc = dm_handle_new<dm_hdbc_t>();
  if (dbc == nullptr) {
    *phdbc = SQL_NULL_HDBC;
    PUSHSQLERR(env, en_S1001);
    return SQL_ERROR;
  }
  dbc->type = SQL_HANDLE_DBC;
  dbc->henv = env;
  /* An environment from SQLAllocHandle whose version was never set. */
  if (env->odbc_ver == 0) env->odbc_ver = SQL_OV_ODBC2;
  {
    /* Listed and live at once, for a transaction walking the list. */
    std::lock_guard<std::mutex> g(env->conn_lock);
    dbc->next = env->hdbc;
    env->hdbc = dbc;
    _duzavo_handle_register(dbc, SQL_HANDLE_DBC);
  }
  *phdbc = dbc;
  return SQL_SUCCESS;
}

/* The environment is checked and cleared before the trace (DM_QUIET):
 * an invalid one returns SQL_INVALID_HANDLE without any trace record. */
DM_ENTRY(SQLAllocConnect, dm_henv_t, DM_QUIET, SQLAllocConnect_Internal,
         (SQLHENV henv, SQLHDBC *phdbc), (henv, phdbc))

/* ------------------------------------------------------------------------
 * Destructor.
 * --------------------------------------------------------------------- */

/* The texts that may hold a password (the password key, the connect
 * string key, the probe statement) are wiped before they are freed. */
void _duzavo_dbc_free_texts(dm_hdbc_t *dbc) {
  _duzavo_free_wiped_text(dbc->cp_probe);
  free(dbc->cp_dsn);
  free(dbc->cp_uid);
  _duzavo_free_wiped_text(dbc->cp_pwd);
  _duzavo_free_wiped_text(dbc->cp_connstr);
  free(dbc->current_qualifier);
  dbc->cp_probe = dbc->cp_dsn = dbc->cp_uid = dbc->cp_pwd = dbc->cp_connstr = nullptr;
  dbc->current_qualifier = nullptr;
}

SQLRETURN SQLFreeConnect_Internal(dm_hdbc_t *dbc) {
  /* Connected, or browsing: the application must disconnect first. */
  if (dbc->state != DBC_ALLOCATED) {
    PUSHSQLERR(dbc, en_S1010);
    return SQL_ERROR;
  }
  /* An explicit descriptor that another thread is inside cannot go: the
   * descriptors are claimed, all or none, and go claimed. */
  if (!_duzavo_claim_children(dbc, 0)) {
    PUSHSQLERR(dbc, en_S1010);
    return SQL_ERROR;
  }
  dm_henv_t *env = dbc->henv;
  {
    std::lock_guard<std::mutex> g(env->conn_lock);
    for (dm_hdbc_t **pp = &env->hdbc; *pp != nullptr; pp = &(*pp)->next) {
      if (*pp == dbc) {
        *pp = dbc->next;
        break;
      }
    }
    dbc->next = nullptr;
  }
  /* The descriptors go before the driver's connection handle they hang
   * from. */
  if (dbc->hdesc != nullptr) _duzavo_drop_explicit_descs(dbc);
  _duzavo_driverunload(dbc, 3);
  _duzavo_drvopt_free(dbc);
  _duzavo_dbc_free_texts(dbc);
  _duzavo_handle_unregister(dbc);
  dbc->type = 0;
  return SQL_SUCCESS;
}

/*
 * SQLFreeConnect and SQLFreeHandle (SQL_HANDLE_DBC) differ only in their
 * tracer, which gets the entry's own arguments, so the handle check and
 * the busy test are made here rather than by the generic discipline.  The
 * record's memory goes only after a successful free, after the exit trace.
 */
template <int FN, class... A>
static SQLRETURN free_connect(SQLHDBC hdbc, A... trace_args) {
  return dm_run_after<dm_fn_desc<void, FN, DM_HELD>>(
      [&](void *) -> SQLRETURN {
        dm_hdbc_t *dbc = dm_check<dm_hdbc_t>(hdbc);
        if (dbc == nullptr) return SQL_INVALID_HANDLE;
        if (!dm_claim(dbc)) {
          PUSHSQLERR(dbc, en_S1010);
          return SQL_ERROR;
        }
        _duzavo_clear_diag(dbc);
        /* A connection that is not connected goes, its driver with it:
         * readers that do not claim it (transactions, diagnostics) are
         * waited for first, and those that come later leave it alone.
         * (The claim keeps its state as it is.) */
        bool goes = dbc->state == DBC_ALLOCATED;
        if (goes) dm_close_wait(dbc, SQL_HANDLE_DBC, DM_CLOSING_FREE, true);
        SQLRETURN rc = SQLFreeConnect_Internal(dbc);
        /* A freed connection stays claimed until its record goes. */
        if (rc != SQL_SUCCESS) {
          if (goes) dm_unclose(dbc);
          dm_release(dbc);
        }
        return rc;
      },
      [&](void *, SQLRETURN rc) {
        if (rc != SQL_SUCCESS) return;
        dm_hdbc_t *dbc = static_cast<dm_hdbc_t *>(hdbc);
        _duzavo_clear_diag(dbc);
        dm_handle_delete(dbc);
      },
      trace_args...);
}

DM_EXPORT SQLRETURN SQL_API SQLFreeConnect(SQLHDBC hdbc) {
  return free_connect<DM_FN_SQLFreeConnect>(hdbc, hdbc);
}

SQLRETURN _SQLFreeHandle_DBC(SQLSMALLINT type, SQLHANDLE handle) {
  return free_connect<DM_FN_SQLFreeHandle>(handle, type, handle);
}

/* ------------------------------------------------------------------------
 * Stored driver options.
 * --------------------------------------------------------------------- */

/* SQL_ATTR_ENLIST_IN_DTC (1207) is not among them: its value is an object
 * pointer, stored and passed on as it is. */
int _duzavo_is_text_option(SQLUSMALLINT option) {
  switch (option) {
    case SQL_OPT_TRACEFILE:
    case SQL_TRANSLATE_DLL:
    case SQL_CURRENT_QUALIFIER:
    case 1051:
    case 1212:
    case 1214:
    case 1254:
      return 1;
    default:
      return 0;
  }
}

/* An own copy of a terminated text of the width; NULL without memory. */
static void *copy_text_value(const void *text, char width) {
  if (width == 'W') {
    const SQLWCHAR *w = static_cast<const SQLWCHAR *>(text);
    size_t n = wcslen(w) + 1;
    void *copy = malloc(n * sizeof(SQLWCHAR));
    if (copy != nullptr) memcpy(copy, w, n * sizeof(SQLWCHAR));
    return copy;
  }
  return strdup(static_cast<const char *>(text));
}

int _duzavo_drvopt_store(dm_hdbc_t *hdbc, SQLUSMALLINT option, SQLULEN value,
                         char width) {
  /* A text option's value is copied: the application's buffer need not
   * live until the connect. */
  void *copy = nullptr;
  if (_duzavo_is_text_option(option) && value != 0) {
    copy = copy_text_value(reinterpret_cast<const void *>(value), width);
    if (copy == nullptr) return -1;
    value = reinterpret_cast<SQLULEN>(copy);
  }
  dm_drvopt_t *opt = hdbc->drvopt;
  while (opt != nullptr && opt->option != option) opt = opt->next;
  if (opt == nullptr) {
    opt = new (std::nothrow) dm_drvopt_t;
    if (opt == nullptr) {
      free(copy);
      return -1;
    }
    opt->option = option;
    opt->next = hdbc->drvopt;
    hdbc->drvopt = opt;
  }
  free(opt->text_copy);
  opt->text_copy = copy;
  opt->value = value;
  opt->width = width;
  return 0;
}

int _duzavo_drvopt_free(dm_hdbc_t *hdbc) {
  dm_drvopt_t *opt = hdbc->drvopt;
  while (opt != nullptr) {
    dm_drvopt_t *next = opt->next;
    free(opt->text_copy);
    delete opt;
    opt = next;
  }
  hdbc->drvopt = nullptr;
  return 0;
}
