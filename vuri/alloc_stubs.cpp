/*
 * alloc_stubs.cpp - placeholders for the descriptor
 * constructor and free call and the pool drop, so that SQLAllocHandle and SQLFreeHandle can dispatch by
 * type before those modules exist.
 *
 * Every definition here is weak: the module that owns a function defines
 * it in its own file and that definition wins.  Delete a placeholder once
 * its real definition is in.
 */
#include "entry.h"

#define DM_WEAK __attribute__((weak))

DM_WEAK SQLRETURN _duzavo_AllocDesc(dm_hdbc_t *hdbc, SQLHDESC *phdesc) {
  if (phdesc != nullptr) *phdesc = SQL_NULL_HDESC;
  PUSHSQLERR(hdbc, en_HYC00);
  return SQL_ERROR;
}

/* With no constructor there is no live handle of these types, so the
 * discipline alone answers: SQL_INVALID_HANDLE, traced. */
template <class H>
static SQLRETURN free_placeholder(SQLSMALLINT type, SQLHANDLE handle) {
  return dm_run<dm_fn_desc<H, DM_FN_SQLFreeHandle, DM_HELD>>(
      [](H *h) {
        PUSHSQLERR(h, en_HYC00);
        return (SQLRETURN)SQL_ERROR;
      },
      handle, type);
}

DM_WEAK SQLRETURN _SQLFreeHandle_DESC(SQLSMALLINT type, SQLHANDLE handle) {
  return free_placeholder<dm_hdesc_t>(type, handle);
}

/* Unlinks the entry so that SQLFreeEnv's loop ends. */
DM_WEAK void _duzavo_pool_drop_conn(dm_hdbc_t *entry, dm_hdbc_t *prev) {
  if (prev != nullptr)
    prev->next = entry->next;
  else
    entry->henv->pdbc_pool = entry->next;
}

