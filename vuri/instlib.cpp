/*
 * instlib.cpp - loading the private libodbcinst.so.2 (see instlib.h).
 *
 * Before the first driver library is opened, the driver manager loads its
 * thin installer library by full path and hands it the table of its own
 * installer functions.  The loader then gives that library to every
 * driver that names libodbcinst.so.2, as a NEEDED entry or through dlopen,
 * so no LD_LIBRARY_PATH and no link made by hand is needed.
 *
 * The library is found by full path in the driver manager's private
 * folder (privlib.h), so that the build tree and every installed prefix
 * work alike; in a set-user-id or set-group-id process it is not loaded.
 *
 * A library that is missing, or that does not take the table, changes
 * nothing: drivers are then left to the loader's own search.
 */
#include <dlfcn.h>

#include <new>
#include <string>

#include "instlib.h"
#include "misc.h" /* _duzavo_check_for_string, in the installer's table */
#include "privlib.h"

namespace {

const dm_installer_table kTable = {
    sizeof(dm_installer_table),
#define DM_INSTALLER_ENTRY(ret, name, params, args) &name,
    DM_INSTALLER_FUNCTIONS(DM_INSTALLER_ENTRY)
#undef DM_INSTALLER_ENTRY
};

/* The loaded library and its binding; the binding is given back when this
 * object goes (libvuri.so unloaded, or the process ending), so that the
 * library, which stays loaded with the drivers, never calls into code
 * that is gone. */
class PrivateInstaller {
 public:
  PrivateInstaller() {
    std::string path;
    try {
      path = _duzavo_private_library_path(DM_INSTALLER_SONAME);
    } catch (const std::bad_alloc &) {
      return;
    }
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
