// instlib_check.h - the installer a driver gets is the application's own.
//
// Drivers load the installer by the name libodbcinst.so.2.  The driver
// manager loads its private library of that name before its first driver,
// and that library passes every call on to the driver manager's installer.
// The check is shared by the two ways the driver manager is used: linked
// as libvuri.so (the API tests) and linked into the program itself, as
// velktest is (the unit tests).
#ifndef VURI_TESTS_INSTLIB_CHECK_H
#define VURI_TESTS_INSTLIB_CHECK_H

#include <string>

namespace vuri_test {

// Connects through the driver manager to a test driver given by path, so
// that the driver manager loads its installer library; returns the
// library the loader gives for the name libodbcinst.so.2 (RTLD_NOLOAD, so
// nothing else is loaded), or nullptr.
void *LoadADriverAndGetTheInstaller();

// The path with every symbolic link resolved; "" when it does not exist.
std::string RealPath(const std::string &path);
// The real path of the library behind a handle.
std::string LibraryPath(void *lib);

// Checks, through the library the loader gives a driver, that the
// configuration mode, the error stack (read the way a driver reads it:
// the exported numerrors and ierror) and the user's odbc.ini, at the path
// given, are the application's.  The caller's configuration world must be
// private (ConfigFixture).
void ExpectTheDriversInstallerIsTheApplications(void *lib, const std::string &user_ini);

}  // namespace vuri_test

#endif  // VURI_TESTS_INSTLIB_CHECK_H
