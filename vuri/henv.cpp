/*
 * henv.cpp - environments: allocation and release of all handle types
 * (SQLAllocEnv, SQLAllocHandle, SQLAllocHandleStd, SQLFreeEnv,
 * SQLFreeHandle) and the environment attributes.
 *
 * Everything here runs under duzavo_global_lock, held from entry to exit,
 * but the allocation of statements and descriptors, which takes no
 * process-wide lock (alloc_child); only the dropping of pooled
 * connections releases it, around each driver disconnect, which is why
 * an environment being freed is marked closing first.
 */
#include "entry.h"

int _vuri_env_counter = 0;
int _duzavo_attr_connection_pooling = 0;

/* SQL_ATTR_OUTPUT_NTS, and the attribute 1056 that only SQLGetEnvAttr
 * knows (it answers 4). */
static const SQLINTEGER kAttrOutputNts = 10001;
static const SQLINTEGER kAttr1056 = 1056;

SQLRETURN SQLAllocEnv_Internal(SQLHENV *phenv, int version) {
  if (phenv == nullptr) return SQL_ERROR;
  dm_henv_t *env = dm_handle_new<dm_henv_t>();
  if (env == nullptr) {
    *phenv = SQL_NULL_HENV;
    return SQL_ERROR;
  }
  env->type = SQL_HANDLE_ENV;
  env->odbc_ver = version;
  env->connection_pooling = _duzavo_attr_connection_pooling;
  _duzavo_handle_register(env, SQL_HANDLE_ENV);
  *phenv = env;

  if (++_vuri_env_counter == 1) _duzavo_env_settracing(env);
  return SQL_SUCCESS;
}

/*
 * The three environment allocations: Init_Vuri before the lock, the
 * constructor, and only then the tracer, twice, with the constructor's
 * result (the first environment may just have switched tracing on).
 */
template <int FN, class... A>
static SQLRETURN alloc_env(SQLHENV *phenv, int version, A... trace_args) {
  Init_Vuri();
  DM_LOCK();
  SQLRETURN rc = SQLAllocEnv_Internal(phenv, version);
  if (ODBCSharedTraceFlag) dm_tracer<FN>::call(0, rc, trace_args...);
  if (ODBCSharedTraceFlag) dm_tracer<FN>::call(1, rc, trace_args...);
  DM_UNLOCK();
  return rc;
}

DM_EXPORT SQLRETURN SQL_API SQLAllocEnv(SQLHENV *phenv) {
  return alloc_env<DM_FN_SQLAllocEnv>(phenv, SQL_OV_ODBC2, phenv);
}

/*
 * The connection behind input, pinned and held, without the process-wide
 * lock; NULL when input is no live connection.  A call inside it is
 * waited for, with the pin let go meanwhile (a disconnect or free that is
 * inside waits for the connection's pins before it goes on), and the
 * handle is looked at again after each wait.  The hold, not a claim: a
 * call of the application on the connection that comes meanwhile waits
 * for the allocation rather than being refused.  While the connection is
 * held no call can claim it, so no connect, disconnect or free changes
 * its driver or ends it; the pin keeps the record for the caller's
 * dm_unpin.
 */
static dm_hdbc_t *hold_waiting(SQLHANDLE input) {
  for (unsigned round = 0;; round++) {
    if (dm_cell_type(input) != SQL_HANDLE_DBC) return nullptr;
    dm_hdbc_t *dbc = static_cast<dm_hdbc_t *>(input);
    if (!dm_pin(dbc, SQL_HANDLE_DBC)) return nullptr;
    if (dm_try_hold(dbc)) return dbc;
    dm_unpin(dbc, SQL_HANDLE_DBC);
    _duzavo_backoff(round);
  }
}

/*
 * The statement and descriptor branches of SQLAllocHandle, without the
 * process-wide lock: a new statement or descriptor changes only the
 * connection's lists (under its list_lock) and takes a cell, and asks the
 * driver for a handle of its connection.  The allocation tests no busy
 * flag: while another call is inside the connection (a disconnect, a
 * SQLGetInfo), it waits for that call to leave, so that it neither
 * changes a list under a running disconnect nor clears or posts on the
 * records of the other call; then it holds the connection for its own
 * work, and its records are its own.
 */
static SQLRETURN alloc_child(SQLSMALLINT type, SQLHANDLE input,
                             SQLHANDLE *output) {
  dm_hdbc_t *dbc = hold_waiting(input);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  _duzavo_clear_diag(dbc);
  SQLRETURN rc = type == SQL_HANDLE_STMT ? SQLAllocStmt_Internal(dbc, output)
                                         : _duzavo_AllocDesc(dbc, output);
  dm_release(dbc);
  dm_unpin(dbc, SQL_HANDLE_DBC);
  return rc;
}

/*
 * The dispatch of SQLAllocHandle for connections and types out of range,
 * with the lock held.  Each branch checks and clears its input handle; a
 * type out of range is posted on a valid environment or connection.
 */
SQLRETURN SQLAllocHandle_Internal(SQLSMALLINT type, SQLHANDLE input,
                                  SQLHANDLE *output) {
  switch (type) {
    case SQL_HANDLE_DBC: {
      dm_henv_t *env = dm_check<dm_henv_t>(input);
      if (env == nullptr) return SQL_INVALID_HANDLE;
      _duzavo_clear_diag(env);
      if (env->odbc_ver == 0 || env->closing) {
        PUSHSQLERR(env, en_HY010);
        return SQL_ERROR;
      }
      return SQLAllocConnect_Internal(env, output);
    }
    default: {
      dm_handle_t *h = dm_check<dm_henv_t>(input);
      if (h == nullptr) h = dm_check<dm_hdbc_t>(input);
      if (h == nullptr) return SQL_INVALID_HANDLE;
      PUSHSQLERR(h, en_HY092);
      return SQL_ERROR;
    }
  }
}

/* SQLAllocHandle and SQLAllocHandleStd differ only in the version a new
 * environment gets; both trace as SQLAllocHandle. */
static SQLRETURN alloc_handle(SQLSMALLINT type, SQLHANDLE input,
                              SQLHANDLE *output, int env_version) {
  if (type == SQL_HANDLE_ENV)
    return alloc_env<DM_FN_SQLAllocHandle>(output, env_version, type, input,
                                           output);
  if (type == SQL_HANDLE_STMT || type == SQL_HANDLE_DESC)
    return dm_entry<dm_fn_desc<void, DM_FN_SQLAllocHandle, DM_RELEASED>,
                    alloc_child>(type, input, output);
  return dm_entry<dm_fn_desc<void, DM_FN_SQLAllocHandle, DM_HELD>,
                  SQLAllocHandle_Internal>(type, input, output);
}

DM_EXPORT SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input,
                                           SQLHANDLE *output) {
  return alloc_handle(type, input, output, 0);
}

DM_EXPORT SQLRETURN SQL_API SQLAllocHandleStd(SQLSMALLINT type,
                                              SQLHANDLE input,
                                              SQLHANDLE *output) {
  return alloc_handle(type, input, output, SQL_OV_ODBC3);
}

/*
 * The destructor's checks and work.  The environment is marked closing
 * while its idle pooled connections are dropped, because each drop
 * releases the lock around the driver's disconnect; afterwards it is
 * checked again, and only an environment that is still empty is retired.
 */
SQLRETURN SQLFreeEnv_Internal(SQLHENV henv) {
  dm_henv_t *env = dm_check<dm_henv_t>(henv);
  if (env == nullptr) return SQL_INVALID_HANDLE;
  _duzavo_clear_diag(env);
  if (env->hdbc != nullptr || env->closing) {
    PUSHSQLERR(env, en_S1010);
    return SQL_ERROR;
  }
  env->closing = 1;
  while (env->pdbc_pool != nullptr) _duzavo_pool_drop_conn(env->pdbc_pool, nullptr);
  env->closing = 0;
  if (env->hdbc != nullptr || env->pdbc_pool != nullptr) {
    PUSHSQLERR(env, en_S1010);
    return SQL_ERROR;
  }
  _duzavo_handle_unregister(env);
  env->type = 0;
  return SQL_SUCCESS;
}

/* SQLFreeEnv and SQLFreeHandle (SQL_HANDLE_ENV): the record goes only
 * after a successful free, and with the last environment the trace
 * stops. */
template <int FN, class... A>
static SQLRETURN free_env(SQLHENV henv, A... trace_args) {
  return dm_run_after<dm_fn_desc<void, FN, DM_HELD>>(
      [&](void *) { return SQLFreeEnv_Internal(henv); },
      [&](void *, SQLRETURN rc) {
        if (rc != SQL_SUCCESS) return;
        dm_henv_t *env = static_cast<dm_henv_t *>(henv);
        _duzavo_clear_diag(env);
        dm_handle_delete(env);
        if (--_vuri_env_counter == 0) _duzavo_env_stoptracing();
      },
      trace_args...);
}

DM_EXPORT SQLRETURN SQL_API SQLFreeEnv(SQLHENV henv) {
  return free_env<DM_FN_SQLFreeEnv>(henv, henv);
}

SQLRETURN _SQLFreeHandle_ENV(SQLSMALLINT type, SQLHANDLE handle) {
  return free_env<DM_FN_SQLFreeHandle>(handle, type, handle);
}

DM_EXPORT SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  switch (type) {
    case SQL_HANDLE_ENV:
      return _SQLFreeHandle_ENV(type, handle);
    case SQL_HANDLE_DBC:
      return _SQLFreeHandle_DBC(type, handle);
    case SQL_HANDLE_STMT:
      return _SQLFreeHandle_STMT(type, handle);
    case SQL_HANDLE_DESC:
      return _SQLFreeHandle_DESC(type, handle);
    default:
      break;
  }
  /* A type out of range: decided under the lock, without a trace. */
  DM_LOCK();
  SQLRETURN rc = SQL_INVALID_HANDLE;
  dm_handle_t *h = dm_check<dm_henv_t>(handle);
  if (h == nullptr) h = dm_check<dm_hdbc_t>(handle);
  if (h != nullptr) {
    PUSHSQLERR(h, en_HY092);
    rc = SQL_ERROR;
  }
  DM_UNLOCK();
  return rc;
}

/* ------------------------------------------------------------------------
 * Environment attributes.  SQL_ATTR_CONNECTION_POOLING is process-wide:
 * its entries take a NULL handle, and clear no records.  A handle given
 * with it must still be a live environment.
 * --------------------------------------------------------------------- */

SQLRETURN SQLSetEnvAttr_Internal(dm_henv_t *env, SQLINTEGER attr,
                                 SQLPOINTER value) {
  SQLULEN v = (SQLULEN)(uintptr_t)value;
  if (env != nullptr && env->hdbc != nullptr) {
    PUSHSQLERR(env, en_HY010);
    return SQL_ERROR;
  }
  int err;
  switch (attr) {
    case SQL_ATTR_ODBC_VERSION:
      if (v != SQL_OV_ODBC2 && v != SQL_OV_ODBC3) {
        err = en_HY024;
        break;
      }
      env->odbc_ver = (int32_t)v;
      return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_POOLING:
      if (v > 2) {
        if (env == nullptr) return SQL_ERROR;
        err = en_HY024;
        break;
      }
      _duzavo_attr_connection_pooling = (int)v;
      return SQL_SUCCESS;
    case SQL_ATTR_CP_MATCH:
      if (v > 1) {
        err = en_HY024;
        break;
      }
      env->cp_match = (int32_t)v;
      return SQL_SUCCESS;
    case kAttrOutputNts:
      if (v == 1) return SQL_SUCCESS;
      err = v == 0 ? en_HYC00 : en_HY024;
      break;
    default:
      err = en_HY092;
      break;
  }
  PUSHSQLERR(env, err);
  return SQL_ERROR;
}

SQLRETURN SQLGetEnvAttr_Internal(dm_henv_t *env, SQLINTEGER attr,
                                 SQLPOINTER value, SQLINTEGER buflen,
                                 SQLINTEGER *plen) {
  (void)buflen;
  (void)plen;
  SQLINTEGER answer;
  switch (attr) {
    case SQL_ATTR_ODBC_VERSION:
      answer = env->odbc_ver;
      break;
    case SQL_ATTR_CONNECTION_POOLING:
      answer = _duzavo_attr_connection_pooling;
      break;
    case SQL_ATTR_CP_MATCH:
      answer = env->cp_match;
      break;
    case kAttrOutputNts:
      answer = 1;
      break;
    case kAttr1056:
      answer = 4;
      break;
    default:
      PUSHSQLERR(env, en_HY092);
      return SQL_ERROR;
  }
  if (value != nullptr) *(SQLINTEGER *)value = answer;
  return SQL_SUCCESS;
}

/* The pooling attribute takes a NULL handle and clears nothing. */
template <int FN, class Body, class... A>
static SQLRETURN env_attr_entry(SQLINTEGER attr, Body &&body, A... args) {
  if (attr == SQL_ATTR_CONNECTION_POOLING)
    return dm_run<dm_fn_desc<dm_henv_t, FN, DM_NULLOK | DM_NOCLEAR>>(body,
                                                                     args...);
  return dm_run<dm_fn_desc<dm_henv_t, FN, DM_HELD>>(body, args...);
}

DM_EXPORT SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV henv, SQLINTEGER attr,
                                          SQLPOINTER value, SQLINTEGER len) {
  return env_attr_entry<DM_FN_SQLSetEnvAttr>(
      attr,
      [&](dm_henv_t *env) { return SQLSetEnvAttr_Internal(env, attr, value); },
      henv, attr, value, len);
}

DM_EXPORT SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV henv, SQLINTEGER attr,
                                          SQLPOINTER value, SQLINTEGER buflen,
                                          SQLINTEGER *plen) {
  return env_attr_entry<DM_FN_SQLGetEnvAttr>(
      attr,
      [&](dm_henv_t *env) {
        return SQLGetEnvAttr_Internal(env, attr, value, buflen, plen);
      },
      henv, attr, value, buflen, plen);
}
