/*
 * pool.h - connection pooling: the routines behind the pool hooks of the
 * connect and disconnect bodies (declared in hdbc.h and vuri.h) and the
 * steps they are made of.
 *
 * A pool entry is a connection record (dm_hdbc_t) that the pool allocates
 * and keeps on its application environment's pool list, newest first; it
 * is never on the environment's connection list and never registered as
 * a handle.  While idle it holds a connected driver connection and the
 * match keys it was made with; while in use (cp_in_use 1) a connection
 * holds that driver connection, or connects the driver itself when the
 * entry was found dead.
 *
 * Everything here runs with duzavo_global_lock held by the caller.
 */
#ifndef VURI_POOL_H
#define VURI_POOL_H

#include "hdbc.h"

extern "C" {

/* Moves a connection's state from src into dst: the driver connection,
 * the per-driver environment, the statements, the state, the option
 * values, the current catalog, the stored driver options, the probe
 * statement, the match keys and the retry-wait time.  dst keeps its list
 * link, pool time-out and expiry time, its diagnostics, its explicit
 * descriptors and its own bookkeeping; the texts dst held before are
 * freed (the password wiped).  src gives up every pointer that moved. */
void _duzavo_pool_copy_conn(dm_hdbc_t *dst, dm_hdbc_t *src);
/* 1 when the entry's options allow the requester to take it, else 0. */
int _duzavo_pool_check_attr_match(dm_hdbc_t *req, dm_hdbc_t *entry);
/* Sends the requester's options that differ to the entry's driver
 * connection; the OR of the driver's codes. */
SQLRETURN _duzavo_pool_reset_conn_attrs(dm_hdbc_t *req, dm_hdbc_t *entry);
/* 1 when the entry's driver connection is dead, 0 when usable. */
int _duzavo_pool_conn_dead(dm_hdbc_t *entry);
/* Runs the probe statement on the entry: SQL_SUCCESS, or the code of the
 * first call that failed. */
SQLRETURN _duzavo_pool_exec_cpprobe(dm_hdbc_t *entry, const char *sql);

}  // extern "C"

#endif /* VURI_POOL_H */
