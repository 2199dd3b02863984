/*
 * stmt_hooks.cpp - placeholders for the two statement steps of the entry
 * discipline: freeing a statement's conversion slots before the body, and
 * widening its wide column bindings after a fetch.
 *
 * Both are weak: the statement module defines them in its own file and
 * that definition wins.  Delete this file once both are in.
 */
#include "vuri.h"

__attribute__((weak)) void _duzavo_FreeStmtVars(dm_hstmt_t *stmt) {
  stmt->vars_inserted = 0;
}

__attribute__((weak)) void _duzavo_ConvBindData(dm_hstmt_t *stmt) {
  (void)stmt;
}
