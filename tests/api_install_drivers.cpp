// The driver and translator installation functions are exported by both
// libraries, for setup programs and drivers; the image engine they work
// on stays inside.
#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

TEST(InstallDriverExports, BothLibrariesExportTheInstallFunctions) {
  for (const char *lib : {VURI_REDUDEDA_LIB_PATH, VURI_LIB_PATH}) {
    void *h = dlopen(lib, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char *name : {"install_from_ini", "install_from_string", "do_create_dsns"})
      EXPECT_NE(dlsym(h, name), nullptr) << lib << " " << name;
    EXPECT_EQ(dlsym(h, "_duzavo_cfg_write"), nullptr) << lib;
    dlclose(h);
  }
}

}  // namespace
