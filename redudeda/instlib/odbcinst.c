/*
 * odbcinst.c - libodbcinst.so.2, the installer library drivers load.
 *
 * Every installer function here passes its call on to the driver manager
 * that loaded this library, through the table it was handed (instlib.h):
 * the configuration mode, the error stack and the files a driver works
 * with are the application's own.  The library keeps no other state, so
 * it is the same library for an application linked with libvuri.so and
 * for a program that holds the driver manager itself (velktest).
 *
 * The table is bound once, before the first driver is loaded, and may be
 * read by any thread a driver calls from; it is held in an atomic pointer.
 * Until a driver manager binds it (the library loaded by some other road),
 * and after the driver manager that bound it has gone, every call fails:
 * 0 for a length, FALSE for a result, NULL for a found string.
 */
#include <stdatomic.h>
#include <stddef.h>

#include "instlib.h"

#define EXPORT __attribute__((visibility("default")))

static const dm_installer_table *_Atomic bound_table;

EXPORT int _duzavo_odbcinst_bind(const dm_installer_table *expected,
                                 const dm_installer_table *desired);

int _duzavo_odbcinst_bind(const dm_installer_table *expected,
                          const dm_installer_table *desired) {
  if (desired != NULL && desired->size != sizeof(dm_installer_table)) return 0;
  return atomic_compare_exchange_strong(&bound_table, &expected, desired);
}

/* Each function: the bound table's, or the failure value of its result. */
#define FORWARD(ret, name, params, args)                         \
  EXPORT ret INSTAPI name params {                               \
    const dm_installer_table *t =                                \
        atomic_load_explicit(&bound_table, memory_order_acquire); \
    return t != NULL ? t->name args : (ret)0;                    \
  }
DM_INSTALLER_FUNCTIONS(FORWARD)
#undef FORWARD
