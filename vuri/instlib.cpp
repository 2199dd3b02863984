/*
 * instlib.cpp - loading the private libodbcinst.so.2 (see instlib.h).
 *
 * Before the first driver library is opened, the driver manager loads its
 * thin installer library by full path and hands it the table of its own
 * installer functions.  The loader then gives that library to every
 * driver that names libodbcinst.so.2, as a NEEDED entry or through dlopen,
 * so no LD_LIBRARY_PATH and no link made by hand is needed.
 *
 * The library is found relative to the object this code is linked into,
 * the way the loader resolves $ORIGIN, so that the build tree and every
 * installed prefix work alike:
 *   libvuri.so in <libdir>             <libdir>/vuri/libodbcinst.so.2
 *   a program (velktest) in <bindir>   <bindir>/<bindir to libdir>/vuri/...
 * The build tree has the same shape (tests/CMakeLists.txt and the top
 * CMakeLists.txt place the library so).  Like $ORIGIN, this is not used in
 * a set-user-id or set-group-id process, where the program's folder may be
 * the caller's to choose.
 *
 * A library that is missing, or that does not take the table, changes
 * nothing: drivers are then left to the loader's own search.
 */
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/auxv.h>

#include <string>

#include "instlib.h"
#include "misc.h"

namespace {

const dm_installer_table kTable = {
    sizeof(dm_installer_table),
#define DM_INSTALLER_ENTRY(ret, name, params, args) &name,
    DM_INSTALLER_FUNCTIONS(DM_INSTALLER_ENTRY)
#undef DM_INSTALLER_ENTRY
};

/* The full path of the private library for the object holding this code,
 * or "" when it cannot be told. */
std::string private_library_path() {
  Dl_info info;
  struct link_map *map = nullptr;
  if (dladdr1(reinterpret_cast<void *>(&_duzavo_instlib_load), &info,
              reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr)
    return "";
  /* The main program's map has an empty name. */
  bool program = map->l_name == nullptr || map->l_name[0] == '\0';
  char real[PATH_MAX];
  if (realpath(program ? "/proc/self/exe" : info.dli_fname, real) == nullptr)
    return "";
  std::string dir(real);
  size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return "";
  dir.resize(slash);
  if (program) dir += "/" VURI_BIN_TO_LIBDIR;
  return dir + "/" VURI_PRIVATE_LIBDIR "/" DM_INSTALLER_SONAME;
}

/* The loaded library and its binding; the binding is given back when this
 * object goes (libvuri.so unloaded, or the process ending), so that the
 * library, which stays loaded with the drivers, never calls into code
 * that is gone. */
class PrivateInstaller {
 public:
  PrivateInstaller() {
    if (getauxval(AT_SECURE) != 0) return;
    std::string path = private_library_path();
    if (path.empty()) return;
    lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib_ == nullptr) return;
    bind_ = reinterpret_cast<dm_installer_bind_fn *>(dlsym(lib_, DM_INSTALLER_BIND));
    bound_ = bind_ != nullptr && bind_(nullptr, &kTable) != 0;
    if (!bound_) {
      /* Another driver manager in this process got there first (its
       * table stays), or not our library: keep nothing of it. */
      dlclose(lib_);
      lib_ = nullptr;
    }
  }
  ~PrivateInstaller() {
    if (bound_) bind_(&kTable, nullptr);
  }
  PrivateInstaller(const PrivateInstaller &) = delete;
  PrivateInstaller &operator=(const PrivateInstaller &) = delete;

 private:
  void *lib_ = nullptr;
  dm_installer_bind_fn *bind_ = nullptr;
  bool bound_ = false;
};

}  // namespace

void _duzavo_instlib_load(void) {
  static PrivateInstaller instance;
  (void)instance;
}
