/*
 * env_hooks.cpp - placeholders for the tracing switches run when the first
 * environment is made and when the last one is freed.
 *
 * Both are weak: the tracing-switch module defines them in its own file
 * and that definition wins.  Delete this file once both are in.
 */
#include "vuri.h"

__attribute__((weak)) void _duzavo_env_settracing(dm_henv_t *env) {
  (void)env;
}

__attribute__((weak)) void _duzavo_env_stoptracing(void) {}
