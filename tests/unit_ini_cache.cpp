// The parsed images the installer keeps between reads: reused while the
// file stays as it was read, read again after any change, whoever makes
// it; bounded; shared by threads reading and writing at once; and the
// driver manager's reads, which name their mode, leave the process-wide
// mode and error stack alone.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "inicache.h"
#include "inifile.h"
#include "odbcinst.h"
#include "profile.h"
#include "support/child.h"
#include "support/fixture.h"
#include "support/ini_clock.h"
#include "support/watchdog.h"
#include "vuri_error.h"

namespace {

using vuri_test::WriteFile;

// Counts the reads from disk of one file.
std::atomic<int> g_loads{0};
char g_counted[1024];
void CountLoad(const char *path) {
  if (strcmp(path, g_counted) == 0) g_loads++;
}

class IniCacheTest : public vuri_test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    Count(file());
    _duzavo_cfg_load_hook = CountLoad;
  }
  void TearDown() override {
    _duzavo_cfg_load_hook = nullptr;
    _duzavo_cfg_clock_hook = nullptr;
    _duzavo_inst_resetmode();
    _duzavo_inst_clearerrors();
    ConfigFixture::TearDown();
  }
  std::string file() const { return root() + "/c.ini"; }
  void Count(const std::string &path) {
    snprintf(g_counted, sizeof g_counted, "%s", path.c_str());
    g_loads = 0;
  }
  // The value of [s] k of the file by the public reader, "(default)" when
  // it is not there.
  static std::string Read(const std::string &path) {
    char buf[64];
    SQLGetPrivateProfileString("s", "k", "(default)", buf, sizeof buf, path.c_str());
    return buf;
  }
};

// Replaces the file's text in place, from another process, keeping its
// inode and, when keep_mtime, its modification time to the nanosecond (a
// rewrite in the same tick of a coarse clock looks so).
void RewriteInPlaceFromChild(const std::string &path, const std::string &text, bool keep_mtime) {
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  int status = vuri_test::InChild([&] {
    int fd = open(path.c_str(), O_WRONLY);
    bool ok = fd >= 0 && ftruncate(fd, 0) == 0 &&
              pwrite(fd, text.data(), text.size(), 0) == (ssize_t)text.size();
    if (ok && keep_mtime) {
      struct timespec times[2] = {before.st_atim, before.st_mtim};
      ok = futimens(fd, times) == 0;
    }
    return ok && close(fd) == 0 ? 0 : 1;
  });
  ASSERT_EQ(status, 0);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  if (keep_mtime) {
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
}

// Puts a new file of the same size and modification time in place of the
// old one by rename: only the inode tells them apart.
void ReplaceByRename(const std::string &path, const std::string &text) {
  struct stat old;
  ASSERT_EQ(stat(path.c_str(), &old), 0);
  std::string temp = path + ".new";
  WriteFile(temp, text);
  struct timespec times[2] = {old.st_atim, old.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, temp.c_str(), times, 0), 0);
  ASSERT_EQ(rename(temp.c_str(), path.c_str()), 0);
}

// Every read after a change sees it, while an unchanged file is read
// from disk once.  The file stood still before the first read (the clock
// is ahead), so its image is kept; each change must still show.
TEST_F(IniCacheTest, EveryReadAfterAChangeSeesIt) {
  vuri_test::IniClockAhead later;
  const std::string v1 = "[s]\nk=one\n", v2 = "[s]\nk=two\n";  // one size
  struct Case {
    const char *name;
    void (*change)(const std::string &path, const std::string &text);
    const char *want;
  } cases[] = {
      {"written through the installer",
       [](const std::string &p, const std::string &) {
         ASSERT_TRUE(SQLWritePrivateProfileString("s", "k", "two", p.c_str()));
       },
       "two"},
      {"another process, in place, same size",
       [](const std::string &p, const std::string &t) { RewriteInPlaceFromChild(p, t, false); },
       "two"},
      {"another process, in place, same size and modification time",
       [](const std::string &p, const std::string &t) { RewriteInPlaceFromChild(p, t, true); },
       "two"},
      {"replaced by rename, same size and modification time", ReplaceByRename, "two"},
      {"deleted", [](const std::string &p, const std::string &) { unlink(p.c_str()); },
       "(default)"},
      {"made unreadable: a folder in its place",
       [](const std::string &p, const std::string &) {
         unlink(p.c_str());
         mkdir(p.c_str(), 0700);
       },
       "(default)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rmdir(file().c_str());
    WriteFile(file(), v1);
    g_loads = 0;
    EXPECT_EQ(Read(file()), "one");
    EXPECT_EQ(Read(file()), "one");
    EXPECT_EQ(g_loads.load(), 1) << "an unchanged file is read once";
    c.change(file(), v2);
    EXPECT_EQ(Read(file()), c.want);
    EXPECT_EQ(Read(file()), c.want);
  }
  rmdir(file().c_str());
}

// A file data source goes through the same images.
TEST_F(IniCacheTest, FileDataSourcesSeeEveryChange) {
  vuri_test::IniClockAhead later;
  std::string dsn = dsndir() + "/shop.dsn";
  Count(dsn);
  WriteFile(dsn, "[ODBC]\nDRIVER=one\n");
  char buf[64];
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(SQLReadFileDSN("shop", "ODBC", "DRIVER", buf, sizeof buf, nullptr));
    EXPECT_STREQ(buf, "one");
  }
  EXPECT_EQ(g_loads.load(), 1);
  ASSERT_TRUE(SQLWriteFileDSN("shop", "ODBC", "DRIVER", "two"));
  ASSERT_TRUE(SQLReadFileDSN("shop", "ODBC", "DRIVER", buf, sizeof buf, nullptr));
  EXPECT_STREQ(buf, "two");
  std::string text = vuri_test::ReadFile(dsn);
  ASSERT_NE(text.find("two"), std::string::npos);
  text.replace(text.find("two"), 3, "six");
  RewriteInPlaceFromChild(dsn, text, true);
  ASSERT_TRUE(SQLReadFileDSN("shop", "ODBC", "DRIVER", buf, sizeof buf, nullptr));
  EXPECT_STREQ(buf, "six");
}

// An image read soon after the file's last change is not kept: a second
// change within the same tick of the file system's clock would carry the
// same time stamps.  The clock is held 50 ms after the change for the
// first reads; then, on the real clock, the file stands still long enough
// (about 100 ms on a file system with nanosecond time stamps) and its
// image is kept.
struct timespec g_now;
void FixedClock(struct timespec *now) { *now = g_now; }

TEST_F(IniCacheTest, AnImageReadSoonAfterAChangeIsReadAgain) {
  WriteFile(file(), "[s]\nk=one\n");
  struct stat st;
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  g_now = st.st_ctim;
  g_now.tv_nsec += 50 * 1000 * 1000;
  if (g_now.tv_nsec >= 1000000000L) {
    g_now.tv_sec++;
    g_now.tv_nsec -= 1000000000L;
  }
  _duzavo_cfg_clock_hook = FixedClock;
  EXPECT_EQ(Read(file()), "one");
  EXPECT_EQ(Read(file()), "one");
  _duzavo_cfg_clock_hook = nullptr;
  EXPECT_EQ(g_loads.load(), 2);
  usleep(st.st_ctim.tv_nsec != 0 ? 300 * 1000 : 3500 * 1000);
  EXPECT_EQ(Read(file()), "one");
  EXPECT_EQ(Read(file()), "one");
  EXPECT_EQ(g_loads.load(), 3);
}

// The driver manager's reads and the public reader share one image, and
// the driver manager's name their mode: the mode another caller set for
// its next profile call, and the error stack, stay as they were.
TEST_F(IniCacheTest, TheDriverManagersReadsShareImagesAndLeaveTheModeAlone) {
  vuri_test::IniClockAhead later;
  WriteFile(user_ini(), "[s]\nk=user\n");
  WriteFile(sys_ini(), "[s]\nk=system\n[t]\nonly=system\n");
  Count(user_ini());
  char buf[64];
  ASSERT_TRUE(SQLSetConfigMode(ODBC_SYSTEM_DSN));
  _duzavo_inst_pusherror(ODBC_ERROR_GENERAL_ERR);
  EXPECT_EQ(_duzavo_config_read(ODBC_BOTH_DSN, "s", "k", buf, sizeof buf, "odbc.ini"), 4);
  EXPECT_STREQ(buf, "user");
  EXPECT_EQ(_duzavo_config_read(ODBC_BOTH_DSN, "t", "only", buf, sizeof buf, "odbc.ini"), 6);
  EXPECT_STREQ(buf, "system");
  EXPECT_EQ(_duzavo_config_read(ODBC_USER_DSN, "t", "only", buf, sizeof buf, "odbc.ini"), 0);
  EXPECT_EQ(_duzavo_config_read(ODBC_BOTH_DSN, "none", "x", buf, sizeof buf, "none.ini"), 0);
  UWORD mode = 0;
  EXPECT_EQ(configMode.load(), ODBC_SYSTEM_DSN);
  EXPECT_EQ(numerrors.load(), 0);
  EXPECT_EQ(ierror[0].load(), ODBC_ERROR_GENERAL_ERR);
  // The mode set still serves the next public read, and only that one.
  EXPECT_EQ(SQLGetPrivateProfileString("s", "k", "", buf, sizeof buf, "odbc.ini"), 6);
  EXPECT_STREQ(buf, "system");
  ASSERT_TRUE(SQLGetConfigMode(&mode));
  EXPECT_EQ(mode, ODBC_BOTH_DSN);
  EXPECT_EQ(SQLGetPrivateProfileString("s", "k", "", buf, sizeof buf, "odbc.ini"), 4);
  EXPECT_STREQ(buf, "user");
  EXPECT_EQ(g_loads.load(), 1);
}

// At most a bounded number of files is kept: the one used longest ago
// goes first.
TEST_F(IniCacheTest, KeepsABoundedNumberOfFiles) {
  vuri_test::IniClockAhead later;
  std::vector<std::string> files;
  for (int i = 0; i < 40; i++) {
    files.push_back(root() + "/f" + std::to_string(i) + ".ini");
    WriteFile(files.back(), "[s]\nk=" + std::to_string(i) + "\n");
  }
  for (size_t i = 0; i < files.size(); i++) EXPECT_EQ(Read(files[i]), std::to_string(i));
  Count(files.back());
  EXPECT_EQ(Read(files.back()), "39");
  EXPECT_EQ(g_loads.load(), 0) << "the newest is kept";
  Count(files.front());
  EXPECT_EQ(Read(files.front()), "0");
  EXPECT_EQ(g_loads.load(), 1) << "the oldest went";
}

// Threads reading while another writes: every value read is one that was
// written (never a torn or stale-after-newer one), each reader's values
// only move forward, and after the last write every reader sees it.  The
// readers use the public reader and the driver manager's; a second writer
// writes another key of the same file.
TEST_F(IniCacheTest, ThreadsReadWhileOthersWrite) {
  vuri_test::Watchdog watchdog(120);
  _duzavo_cfg_load_hook = nullptr;
  WriteFile(file(), "[s]\nk=0\nother=0\n");
  const int kWrites = 60, kReaders = 4;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < kReaders; r++) {
    threads.emplace_back([&, r] {
      int last = -1;
      while (true) {
        bool finished = done.load();
        char buf[32];
        if (r % 2 == 0)
          SQLGetPrivateProfileString("s", "k", "", buf, sizeof buf, file().c_str());
        else
          _duzavo_config_read(ODBC_BOTH_DSN, "s", "k", buf, sizeof buf, file().c_str());
        char *end = nullptr;
        long v = strtol(buf, &end, 10);
        if (end == buf || *end != '\0' || v < last || v > kWrites) failures++;
        last = (int)v;
        if (finished) {
          if (last != kWrites) failures++;
          return;
        }
      }
    });
  }
  std::thread other([&] {
    for (int i = 1; i <= kWrites; i++)
      if (!SQLWritePrivateProfileString("s", "other", std::to_string(i).c_str(), file().c_str()))
        failures++;
  });
  for (int i = 1; i <= kWrites; i++)
    ASSERT_TRUE(SQLWritePrivateProfileString("s", "k", std::to_string(i).c_str(), file().c_str()));
  other.join();
  done.store(true);
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Read(file()), std::to_string(kWrites));
}

}  // namespace
