/*
 * privlib.h - the driver manager's private library folder.
 *
 * The libraries that only the driver manager opens live in a folder of
 * their own, <libdir>/vuri, where the loader's search never offers them to
 * anything else: the installer that drivers load as libodbcinst.so.2
 * (instlib.cpp) and the connect dialog libdavovur.so.2 (drvconn.cpp).  The
 * driver manager finds them by full path relative to its own object, the
 * way the loader resolves $ORIGIN, so that the build tree and every
 * installed prefix work alike:
 *   libvuri.so in <libdir>             <libdir>/vuri/NAME
 *   a program (velktest) in <bindir>   <bindir>/<bindir to libdir>/vuri/NAME
 * The build tree has the same shape (the top CMakeLists.txt places the
 * libraries so).
 */
#ifndef VURI_PRIVLIB_H
#define VURI_PRIVLIB_H

#include <string>

/* The full path of the library file NAME in the private folder of the
 * object holding the driver manager, whether or not the file is there;
 * "" when the folder cannot be told, and in a set-user-id or set-group-id
 * process, where (as for $ORIGIN) the program's folder may be the
 * caller's to choose.  Throws std::bad_alloc. */
std::string _duzavo_private_library_path(const char *name);

#endif /* VURI_PRIVLIB_H */
