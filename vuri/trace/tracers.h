/*
 * tracers.h - plugs the function tracers into the entries.
 *
 * Included by entry.h after DM_TRACER is defined.  Every function named
 * in the lists of tracer_sigs.h gets its tracer: the plain tracer for the
 * plain and A entries, the W tracer for the W entry.  The functions not
 * listed (SQLBindParam, SQLSetParam) keep the generic tracer.
 */
#ifndef VURI_TRACERS_H
#define VURI_TRACERS_H

#include "tracer_sigs.h"

#define TRACER_PLUG(N) DM_TRACER(DM_FN_##N, trace_##N)
#define TRACER_PLUG_TWIN(N) TRACER_PLUG(N) DM_TRACER(DM_FN_##N##W, trace_##N##W)
TRACED_PLAIN(TRACER_PLUG)
TRACED_TWINS(TRACER_PLUG_TWIN)
#undef TRACER_PLUG
#undef TRACER_PLUG_TWIN

#endif /* VURI_TRACERS_H */
