/*
 * conn_hooks.cpp - defaults for what connecting and freeing need from
 * other modules: the per-data-source trace switch, and dropping
 * statements and explicit descriptors.
 *
 * Every definition here is weak: the module that owns a function defines
 * it in its own file and that definition wins.  They live in a file of
 * their own so that no caller can have a default inlined into it.
 */
#include "connopt.h"
#include "hdbc.h"

#define DM_WEAK __attribute__((weak))

/* The trace keys of the data source's section. */
DM_WEAK SQLRETURN _duzavo_trace_dsn_switch(const char *dsn) {
  return _duzavo_con_settracing(nullptr, dsn, SQL_NTS, 'A');
}

/* Unlinks the statement from its connection and frees the record. */
DM_WEAK void _duzavo_dropstmt(dm_hstmt_t *stmt) {
  dm_hdbc_t *dbc = stmt->hdbc;
  for (dm_hstmt_t **pp = &dbc->hstmt; *pp != nullptr; pp = &(*pp)->next) {
    if (*pp == stmt) {
      *pp = stmt->next;
      break;
    }
  }
  _duzavo_handle_unregister(stmt);
  stmt->type = 0;
  _duzavo_clear_diag(stmt);
  delete stmt;
}

/* Unlinks and frees every explicit descriptor of the connection. */
DM_WEAK void _duzavo_drop_explicit_descs(dm_hdbc_t *hdbc) {
  while (hdbc->hdesc != nullptr) {
    dm_hdesc_t *d = hdbc->hdesc;
    hdbc->hdesc = d->next;
    _duzavo_handle_unregister(d);
    d->type = 0;
    _duzavo_clear_diag(d);
    delete d;
  }
}
