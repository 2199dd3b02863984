/*
 * davovur.h - the connect dialog library, libdavovur.so.2.
 *
 * SQLDriverConnect loads this library when it must prompt the user for
 * connection details and calls the function of the caller's width:
 *
 *   hwnd         the application's window handle, passed unchanged
 *   buf          on entry the connect string, terminated; on return 0 the
 *                new connect string, terminated, in the same width
 *   size         size of buf in characters of that width
 *   err          where a failure stores its row of the driver manager's
 *                SQLSTATE table
 *   completion   the SQLDriverConnect completion argument
 *   config_mode  the installer's configuration mode as the call began;
 *                the dialog may change it
 *
 * and returns 0 when the user confirmed, SQL_NO_DATA (100) when the user
 * cancelled, and any other value (SQL_ERROR) on failure, with *err set.
 *
 * This implementation asks on the controlling terminal for the data
 * source, user and password the connect string lacks, the password
 * without echo, and cancels when there is no terminal.
 */
#ifndef DAVOVUR_H
#define DAVOVUR_H

#include <sqltypes.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

int duzavo_drvconn_dialbox(SQLHWND hwnd, SQLCHAR *buf, int size, int *err,
                           SQLUSMALLINT completion, UWORD *config_mode);
int duzavo_drvconn_dialboxw(SQLHWND hwnd, SQLWCHAR *buf, int size, int *err,
                            SQLUSMALLINT completion, UWORD *config_mode);

#pragma GCC visibility pop

/* The two functions as the driver manager finds them with dlsym. */
typedef int (*duzavo_dialbox_fn)(SQLHWND, SQLCHAR *, int, int *, SQLUSMALLINT,
                                 UWORD *);
typedef int (*duzavo_dialboxw_fn)(SQLHWND, SQLWCHAR *, int, int *,
                                  SQLUSMALLINT, UWORD *);

#ifdef __cplusplus
}
#endif

#endif /* DAVOVUR_H */
