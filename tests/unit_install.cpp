// Driver and translator installation into odbcinst.ini and odbc.ini
// images: from a string list and from a setup file, the data sources a
// driver creates, the failures, and text that would add lines of its own.
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inifile.h"
#include "misc.h"
#include "odbcinst.h"
#include "support/fixture.h"
#include "vuri_error.h"

namespace {

using vuri_test::FileExists;
using vuri_test::ReadFile;
using vuri_test::WriteFile;

// Terminated strings one after another, ended by an empty one.
std::string List(const std::vector<std::string> &items) {
  std::string out;
  for (const std::string &s : items) {
    out += s;
    out += '\0';
  }
  out += '\0';
  return out;
}

class InstallTest : public vuri_test::ConfigFixture {
 protected:
  // Opens odbcinst.ini or odbc.ini of a scope (created when missing), as a
  // setup program does before it installs.
  cfg_t *OpenScope(unsigned short scope, const char *name) {
    wSystemDSN = scope;
    cfg_t *cfg = nullptr;
    EXPECT_EQ(_duzavo_cfg_search_init(&cfg, name, 1), 0) << name;
    wSystemDSN = DSN_SCOPE_USER;
    Keep(cfg);
    return cfg;
  }
  cfg_t *Open(const std::string &path) {
    cfg_t *cfg = nullptr;
    EXPECT_EQ(_duzavo_cfg_init(&cfg, path.c_str(), 1), 0) << path;
    Keep(cfg);
    return cfg;
  }
  cfg_t *Inst() { return inst_ != nullptr ? inst_ : (inst_ = Open(root() + "/inst.ini")); }
  cfg_t *Dsn() { return dsn_ != nullptr ? dsn_ : (dsn_ = Open(root() + "/dsn.ini")); }

  // The value of a key, "-" when the key is missing, "[none]" when the
  // section is.
  static std::string Val(cfg_t *cfg, const char *section, const char *key) {
    if (_duzavo_cfg_find(cfg, section, nullptr) != 0) return "[none]";
    if (_duzavo_cfg_find(cfg, section, key) != 0) return "-";
    return cfg->cur_value != nullptr ? cfg->cur_value : "";
  }
  static std::string Commit(cfg_t *cfg) {
    EXPECT_EQ(_duzavo_cfg_commit(cfg), 0) << cfg->path;
    return ReadFile(cfg->path);
  }
  std::string SetupFile(const std::string &text) {
    std::string path = root() + "/setup.ini";
    WriteFile(path, text);
    return path;
  }
  void TearDown() override {
    for (cfg_t *cfg : images_) _duzavo_cfg_done(cfg);
    wSystemDSN = DSN_SCOPE_USER;
    configMode = ODBC_BOTH_DSN;
    ConfigFixture::TearDown();
  }

 private:
  void Keep(cfg_t *cfg) {
    if (cfg != nullptr) images_.push_back(cfg);
  }
  std::vector<cfg_t *> images_;
  cfg_t *inst_ = nullptr;
  cfg_t *dsn_ = nullptr;
};

// ---- String lists ----

TEST_F(InstallTest, StringListInstallsDriverAndDataSourcesInEitherScope) {
  struct Case {
    unsigned short scope;
    UWORD mode;
    std::string inst, ini, other_inst, other_ini;
  } cases[] = {
      {DSN_SCOPE_USER, ODBC_USER_DSN, user_inst(), user_ini(), sys_inst(), sys_ini()},
      {DSN_SCOPE_SYSTEM, ODBC_SYSTEM_DSN, sys_inst(), sys_ini(), user_inst(), user_ini()},
  };
  const std::string list = List({"drv", "Driver=/opt/x.so", "CreateDSN=a,b"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scope);
    for (const std::string &f : {user_inst(), user_ini(), sys_inst(), sys_ini()}) unlink(f.c_str());
    cfg_t *inst = OpenScope(c.scope, "odbcinst.ini");
    cfg_t *dsn = OpenScope(c.scope, "odbc.ini");
    ASSERT_TRUE(inst != nullptr && dsn != nullptr);
    EXPECT_EQ(inst->path, c.inst);
    EXPECT_EQ(dsn->path, c.ini);
    EXPECT_EQ(install_from_string(inst, dsn, list.data(), 1), 1);

    EXPECT_EQ(Commit(inst),
              "[ODBC Drivers]\n"
              "drv = Installed\n"
              "\n"
              "[drv]\n"
              "Driver = /opt/x.so\n");
    EXPECT_EQ(Commit(dsn),
              "[ODBC Data Sources]\n"
              "a = drv\n"
              "b = drv\n"
              "\n"
              "[a]\n"
              "Driver = /opt/x.so\n"
              "\n"
              "[b]\n"
              "Driver = /opt/x.so\n");
    EXPECT_FALSE(FileExists(c.other_inst));
    EXPECT_FALSE(FileExists(c.other_ini));

    // The driver manager finds the data source in that scope, and the
    // mode lasts for the one read.
    char buf[64];
    ASSERT_TRUE(SQLSetConfigMode(c.mode));
    EXPECT_EQ(SQLGetPrivateProfileString("b", "Driver", "", buf, sizeof(buf), "odbc.ini"), 9);
    EXPECT_STREQ(buf, "/opt/x.so");
    UWORD mode = 99;
    ASSERT_TRUE(SQLGetConfigMode(&mode));
    EXPECT_EQ(mode, ODBC_BOTH_DSN);
    EXPECT_EQ(wSystemDSN, DSN_SCOPE_USER);
  }
}

TEST_F(InstallTest, StringListResults) {
  struct Case {
    std::vector<std::string> items;
    int driver, result;
    const char *section, *key, *value;  // one thing the list left behind
  } cases[] = {
      // No library path: 0, but what was written stays.
      {{"drv", "Description=d"}, 1, 0, "drv", "Description", "d"},
      {{"drv", "Description=d"}, 1, 0, "ODBC Drivers", "drv", "Installed"},
      {{"drv"}, 1, 0, "ODBC Drivers", "drv", "Installed"},
      // A string without '=' fails where it stands.
      {{"drv", "Driver=/x.so", "junk", "After=1"}, 1, 0, "drv", "After", "-"},
      // A later library path replaces an earlier one; the value runs past
      // a second '='.
      {{"drv", "Driver=/a.so", "Driver=/b.so"}, 1, 1, "drv", "Driver", "/b.so"},
      {{"drv", "Driver=/x.so", "Options=a=b"}, 1, 1, "drv", "Options", "a=b"},
      // The key compares exactly.
      {{"drv", "driver=/x.so"}, 1, 0, "drv", "Driver", "/x.so"},
      // Translators: their own list and key; CreateDSN is a key like any.
      {{"tr", "Translator=/t.so", "CreateDSN=a"}, 0, 1, "tr", "CreateDSN", "a"},
      {{"tr", "Translator=/t.so"}, 0, 1, "ODBC Translators", "tr", "Installed"},
      {{"tr", "Driver=/t.so"}, 0, 0, "tr", "Driver", "/t.so"},
      // A driver's data sources need the library path named before them.
      {{"drv", "CreateDSN=a", "Driver=/x.so"}, 1, 0, "drv", "Driver", "[none]"},
  };
  for (const Case &c : cases) {
    std::string list = List(c.items);
    SCOPED_TRACE(c.items.back());
    cfg_t *inst = Open(root() + "/i" + std::to_string(&c - cases) + ".ini");
    cfg_t *dsn = Open(root() + "/d" + std::to_string(&c - cases) + ".ini");
    EXPECT_EQ(install_from_string(inst, dsn, list.data(), c.driver), c.result);
    EXPECT_EQ(Val(inst, c.section, c.key), c.value);
  }
  // A data source named before the library path creates nothing.
  cfg_t *dsn = Dsn();
  EXPECT_EQ(install_from_string(Inst(), dsn, List({"drv", "CreateDSN=a"}).data(), 1), 0);
  EXPECT_EQ(dsn->entry_count, 0u);
}

TEST_F(InstallTest, ReinstallReplacesTheComponentsSection) {
  WriteFile(root() + "/inst.ini",
            "[ODBC Drivers]\n"
            "drv = Installed\n"
            "\n"
            "[drv]\n"
            "Driver = /old.so\n"
            "Stale = 1\n"
            "\n"
            "[other]\n"
            "Driver = /other.so\n");
  cfg_t *inst = Inst();
  EXPECT_EQ(install_from_string(inst, Dsn(), List({"drv", "Driver=/new.so"}).data(), 1), 1);
  EXPECT_EQ(Commit(inst),
            "[ODBC Drivers]\n"
            "drv = Installed\n"
            "\n"
            "[other]\n"
            "Driver = /other.so\n"
            "\n"
            "[drv]\n"
            "Driver = /new.so\n");
}

// ---- Data sources ----

TEST_F(InstallTest, CreateDsnNames) {
  WriteFile(root() + "/dsn.ini",
            "[ODBC Data Sources]\n"
            "old = drv\n"
            "\n"
            "[old]\n"
            "Driver = /old.so\n"
            "Database = /var/db\n");
  WriteFile(root() + "/inst.ini", "[shared]\nDriver = /s.so\n");
  cfg_t *dsn = Dsn(), *inst = Inst();

  struct Look {
    const char *section, *key, *value;
  };
  struct Case {
    const char *what, *names;
    int result;
    std::vector<Look> after;
  } cases[] = {
      {"empty items name nothing", "a,b,,", 1,
       {{"a", "Driver", "/x.so"}, {"b", "Driver", "/x.so"}, {"ODBC Data Sources", "", "-"}}},
      // Blanks around a name are not part of it ("a, b" names a and b).
      {"blank after the comma", "a2, b2", 1,
       {{"a2", "Driver", "/x.so"}, {"b2", "Driver", "/x.so"}, {"ODBC Data Sources", "b2", "drv"}}},
      {"trailing blank", "c2 ", 1, {{"c2", "Driver", "/x.so"}}},
      {"tabs and blanks", " a3 ,\tb3\t, ", 1,
       {{"a3", "Driver", "/x.so"}, {"b3", "Driver", "/x.so"}, {"ODBC Data Sources", "a3", "drv"}}},
      {"existing data source made anew", "old", 1,
       {{"old", "Driver", "/x.so"}, {"old", "Database", "-"}}},
      // A name that is also a section of odbcinst.ini still gets its
      // section, so that it can be connected to.
      {"named like a driver", "shared", 1, {{"shared", "Driver", "/x.so"}}},
      // A name ValidDSN refuses fails after its list entry was written.
      {"invalid name", "c,x@y,d", 0,
       {{"ODBC Data Sources", "x@y", "drv"}, {"x@y", "Driver", "[none]"},
        {"c", "Driver", "/x.so"}, {"ODBC Data Sources", "d", "-"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(do_create_dsns(dsn, inst, "/x.so", c.names, "drv"), c.result);
    for (const Look &l : c.after) EXPECT_EQ(Val(dsn, l.section, l.key), l.value) << l.section;
  }
  EXPECT_EQ(Val(inst, "shared", "Driver"), "/s.so");
  // The image commits; the names are written without their blanks.
  std::string committed = Commit(dsn);
  EXPECT_NE(committed.find("[c2]\n"), std::string::npos) << committed;
  EXPECT_NE(committed.find("[b2]\n"), std::string::npos) << committed;

  // Missing arguments fail without touching the image.
  size_t before = dsn->entry_count;
  EXPECT_EQ(do_create_dsns(nullptr, inst, "/x.so", "e", "drv"), 0);
  EXPECT_EQ(do_create_dsns(dsn, inst, nullptr, "e", "drv"), 0);
  EXPECT_EQ(do_create_dsns(dsn, inst, "/x.so", nullptr, "drv"), 0);
  EXPECT_EQ(do_create_dsns(dsn, inst, "/x.so", "e", nullptr), 0);
  EXPECT_EQ(dsn->entry_count, before);
  // Without an installation image the data source is made all the same.
  EXPECT_EQ(do_create_dsns(dsn, nullptr, "/x.so", "e", "drv"), 1);
  EXPECT_EQ(Val(dsn, "e", "Driver"), "/x.so");
}

// ---- Setup files ----

const char kSetupFile[] =
    "[ODBC Drivers]\n"
    "\"sample\" = any value\n"
    "\n"
    "[ODBC Translators]\n"
    "tr = 1\n"
    "\n"
    "[sample]\n"
    "\"Driver\" = 1,/usr/lib/libsample.so,extra\n"
    "\"Setup\" = 1,/usr/lib/libsampleS.so\n"
    "\"Description\" = 1,Sample driver\n"
    "\"APILevel\" = 1\n"
    "Unquoted = 1,passed over\n"
    "\"\" = 1,passed over\n"
    "\"FileUsage\" = 1,1,\n"
    "  a continuation ends the walk\n"
    "\"After\" = 1,never read\n"
    "\n"
    "[sample-Keys]\n"
    "UsageCount = 1\n"
    "CreateDSN = sampledsn\n"
    "\"Quoted\" = as,it,stands\n"
    "\n"
    "[tr]\n"
    "\"Translator\" = 1,/usr/lib/libtr.so\n"
    "\"Note\" = 1,a translator\n"
    "\n"
    "[tr-Keys]\n"
    "CreateDSN = never\n";

TEST_F(InstallTest, SetupFileInstallsDriverWithItsKeysAndDataSources) {
  WriteFile(user_inst(),
            "[ODBC Drivers]\n"
            "other = Installed\n"
            "\n"
            "[other]\n"
            "Driver = /usr/lib/other.so\n");
  cfg_t *inst = OpenScope(DSN_SCOPE_USER, "odbcinst.ini");
  cfg_t *dsn = OpenScope(DSN_SCOPE_USER, "odbc.ini");
  EXPECT_EQ(install_from_ini(inst, dsn, SetupFile(kSetupFile).c_str(), "sample", 1), 1);
  EXPECT_EQ(Commit(inst),
            "[ODBC Drivers]\n"
            "other  = Installed\n"
            "sample = Installed\n"
            "\n"
            "[other]\n"
            "Driver = /usr/lib/other.so\n"
            "\n"
            "[sample]\n"
            "Driver      = /usr/lib/libsample.so\n"
            "Setup       = /usr/lib/libsampleS.so\n"
            "Description = Sample driver\n"
            "APILevel    = \n"
            "FileUsage   = 1\n"
            "UsageCount  = 1\n"
            "\"Quoted\"    = as,it,stands\n");
  EXPECT_EQ(Commit(dsn),
            "[ODBC Data Sources]\n"
            "sampledsn = sample\n"
            "\n"
            "[sampledsn]\n"
            "Driver = /usr/lib/libsample.so\n");
}

TEST_F(InstallTest, SetupFileInstallsTranslator) {
  cfg_t *inst = Inst(), *dsn = Dsn();
  EXPECT_EQ(install_from_ini(inst, dsn, SetupFile(kSetupFile).c_str(), "tr", 0), 1);
  EXPECT_EQ(Commit(inst),
            "[ODBC Translators]\n"
            "tr = Installed\n"
            "\n"
            "[tr]\n"
            "Translator = /usr/lib/libtr.so\n"
            "Note       = a translator\n");
  EXPECT_EQ(dsn->entry_count, 0u);  // a translator's -Keys are not read
}

TEST_F(InstallTest, SetupFileFailures) {
  struct Case {
    const char *what, *setup, *name;
    int driver;
  } cases[] = {
      {"not listed", "[ODBC Drivers]\nx = 1\n[d]\nDriver = 1,/d.so\n", "d", 1},
      {"listed as the other kind", "[ODBC Translators]\nd = 1\n[d]\nDriver = 1,/d.so\n", "d", 1},
      {"no section", "[ODBC Drivers]\nd = 1\n", "d", 1},
      {"no library key", "[ODBC Drivers]\nd = 1\n[d]\n\"Setup\" = 1,/s.so\n", "d", 1},
      {"library without a comma", "[ODBC Drivers]\nd = 1\n[d]\n\"Driver\" = /d.so\n", "d", 1},
      {"empty library field", "[ODBC Drivers]\nd = 1\n[d]\n\"Driver\" = 1,,/d.so\n", "d", 1},
      {"empty setup field", "[ODBC Drivers]\nd = 1\n[d]\n\"Driver\" = 1,/d.so\n\"Setup\" = 1\n",
       "d", 1},
      {"translator key", "[ODBC Translators]\nt = 1\n[t]\n\"Driver\" = 1,/t.so\n", "t", 0},
      {"bad data source", "[ODBC Drivers]\nd = 1\n[d]\n\"Driver\" = 1,/d.so\n"
                          "[d-Keys]\nCreateDSN = ok,(bad)\n", "d", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cfg_t *inst = Open(root() + "/i" + std::to_string(&c - cases) + ".ini");
    cfg_t *dsn = Open(root() + "/d" + std::to_string(&c - cases) + ".ini");
    EXPECT_EQ(install_from_ini(inst, dsn, SetupFile(c.setup).c_str(), c.name, c.driver), 0);
  }
  // A missing setup file fails after the old section was deleted (the
  // caller decides whether to commit).
  WriteFile(root() + "/inst.ini", "[d]\nDriver = /old.so\n");
  cfg_t *inst = Inst();
  EXPECT_EQ(install_from_ini(inst, Dsn(), (root() + "/missing.ini").c_str(), "d", 1), 0);
  EXPECT_EQ(Val(inst, "d", "Driver"), "[none]");
  EXPECT_EQ(ReadFile(root() + "/inst.ini"), "[d]\nDriver = /old.so\n");
}

// ---- Arguments and text that would add lines ----

TEST_F(InstallTest, MissingArgumentsFailWithoutTouchingTheImages) {
  WriteFile(root() + "/inst.ini", "[d]\nDriver = /old.so\n");
  cfg_t *inst = Inst(), *dsn = Dsn();
  std::string setup = SetupFile(kSetupFile);
  std::string list = List({"d", "Driver=/x.so"});
  EXPECT_EQ(install_from_ini(nullptr, dsn, setup.c_str(), "d", 1), 0);
  EXPECT_EQ(install_from_ini(inst, dsn, nullptr, "d", 1), 0);
  EXPECT_EQ(install_from_ini(inst, dsn, setup.c_str(), nullptr, 1), 0);
  EXPECT_EQ(install_from_ini(inst, dsn, setup.c_str(), "", 1), 0);
  EXPECT_EQ(install_from_string(nullptr, dsn, list.data(), 1), 0);
  EXPECT_EQ(install_from_string(inst, dsn, nullptr, 1), 0);
  EXPECT_EQ(install_from_string(inst, dsn, List({""}).data(), 1), 0);
  EXPECT_FALSE(inst->modified);
  EXPECT_EQ(Val(inst, "d", "Driver"), "/old.so");
  // A driver whose setup file names data sources needs a data source image.
  EXPECT_EQ(install_from_ini(inst, nullptr, setup.c_str(), "sample", 1), 0);
}

TEST_F(InstallTest, TextThatWouldAddSectionsOrKeysIsRefused) {
  struct Case {
    const char *what;
    std::vector<std::string> items;
  } cases[] = {
      {"name closing its header", {"x][evil", "Driver=/x.so"}},
      {"name with a line end", {"x\n[evil]", "Driver=/x.so"}},
      {"name that is a comment", {";x", "Driver=/x.so"}},
      {"key with a line end", {"x", "Driver=/x.so", "K\n[evil]\nDriver=/e.so"}},
      {"key that is a header", {"x", "Driver=/x.so", "[evil]=1"}},
      {"key that is a continuation", {"x", "Driver=/x.so", " Driver=/e.so"}},
      {"empty key", {"x", "Driver=/x.so", "=1"}},
      {"value with a line end", {"x", "Driver=/x.so\n[evil]\nDriver=/e.so"}},
      {"value with a carriage return", {"x", "Driver=/x.so", "D=1\r[evil]"}},
      {"data source with a line end", {"x", "Driver=/x.so", "CreateDSN=a\n[evil]"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string n = std::to_string(&c - cases);
    cfg_t *inst = Open(root() + "/i" + n + ".ini");
    cfg_t *dsn = Open(root() + "/d" + n + ".ini");
    EXPECT_EQ(install_from_string(inst, dsn, List(c.items).data(), 1), 0);
    // Nothing unreadable reached the images: they commit, and the files
    // hold no section but those written on purpose.
    EXPECT_EQ(Commit(inst).find("evil"), std::string::npos);
    EXPECT_EQ(Commit(dsn).find("evil"), std::string::npos);
  }

  // The driver path and name that data sources are given.
  cfg_t *dsn = Dsn();
  EXPECT_EQ(do_create_dsns(dsn, nullptr, "/x.so\n[evil]", "a", "drv"), 0);
  EXPECT_EQ(do_create_dsns(dsn, nullptr, "/x.so", "b", "drv\r[evil]"), 0);
  EXPECT_EQ(Commit(dsn).find("evil"), std::string::npos);

  // A setup file's quoted key that would begin a header or comment.
  for (const char *key : {"\"[evil]\"", "\"#evil\"", "\";evil\""}) {
    SCOPED_TRACE(key);
    cfg_t *inst = Open(root() + "/s.ini");
    std::string setup = SetupFile(std::string("[ODBC Drivers]\nd = 1\n[d]\n\"Driver\" = 1,/d.so\n") +
                              key + " = 1,x\n");
    EXPECT_EQ(install_from_ini(inst, Dsn(), setup.c_str(), "d", 1), 0);
    EXPECT_EQ(Commit(inst).find("evil"), std::string::npos);
  }
  // A component name with ']' for a setup file.
  cfg_t *inst = Inst();
  EXPECT_EQ(install_from_ini(inst, Dsn(), SetupFile(kSetupFile).c_str(), "sample]", 1), 0);
  EXPECT_FALSE(inst->modified);
}

}  // namespace
