/*
 * diag.cpp - diagnostic retrieval (being written).
 */
#include "entry.h"

void _duzavo_free_drvrec(dm_drvrec_t *rec) { (void)rec; }
