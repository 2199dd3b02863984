/*
 * alloc_stubs.cpp - placeholders left for modules still to come;
 * none is left now.
 *
 * Every definition here is weak: the module that owns a function defines
 * it in its own file and that definition wins.  Delete a placeholder once
 * its real definition is in.
 */
#include "entry.h"

#define DM_WEAK __attribute__((weak))
