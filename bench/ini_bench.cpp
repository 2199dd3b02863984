// ini_bench.cpp - reading one key from an odbc.ini of many data sources:
// cold (the installer API: open, read, parse, search, close for every
// call) and with the image cached (one status call and a search), and the
// cost of parsing and editing as the file grows.
//
//   ini_bench [--benchmark_filter=...]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "inifile.h"
#include "odbcinst.h"

namespace {

// A private folder with one odbc.ini per size, removed at exit.
class Files {
 public:
  Files() {
    char templ[] = "/tmp/vuri-bench-XXXXXX";
    dir_ = mkdtemp(templ) ? templ : "/tmp";
    setenv("HOME", dir_.c_str(), 1);
    setenv("SYSODBCINI", (dir_ + "/sys-odbc.ini").c_str(), 1);
    setenv("SYSODBCINSTINI", (dir_ + "/sys-odbcinst.ini").c_str(), 1);
  }
  ~Files() {
    for (const std::string &f : made_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }
  // The path of an odbc.ini with n data sources, written once.
  const std::string &Ini(int n) {
    std::string path = dir_ + "/odbc-" + std::to_string(n) + ".ini";
    for (const std::string &f : made_)
      if (f == path) return f;
    std::string text = "[ODBC Data Sources]\n";
    for (int i = 0; i < n; i++) text += "dsn" + std::to_string(i) + " = SQLite3\n";
    for (int i = 0; i < n; i++) {
      std::string id = std::to_string(i);
      text += "\n; data source " + id + "\n[dsn" + id + "]\n" +
              "Driver      = /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n" +
              "Description = benchmark data source " + id + "\n" +
              "Database    = /var/lib/db/db" + id + ".sqlite\n" + "Trace       = No\n";
    }
    FILE *f = fopen(path.c_str(), "w");
    if (f) {
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
    made_.push_back(path);
    return made_.back();
  }

 private:
  std::string dir_;
  std::vector<std::string> made_;
};

Files &files() {
  static Files f;
  return f;
}

const int kSources = 10000;

// A data source name spread over the file, so no run reads one place only.
std::string Pick(int64_t i, int n) { return "dsn" + std::to_string((i * 7919) % n); }

// The installer API as the driver manager calls it: a fresh image each call.
void BM_ColdRead(benchmark::State &state) {
  setenv("ODBCINI", files().Ini(kSources).c_str(), 1);
  char buf[256];
  int64_t i = 0;
  for (auto _ : state) {
    std::string dsn = Pick(i++, kSources);
    int n = SQLGetPrivateProfileString(dsn.c_str(), "Database", "", buf, sizeof(buf), "odbc.ini");
    if (n <= 0) state.SkipWithError("key not found");
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_ColdRead)->Unit(benchmark::kMicrosecond);

// One image kept open: a reload check (one status call) and a search.
void BM_CachedRead(benchmark::State &state) {
  cfg_t *cfg = nullptr;
  if (_duzavo_cfg_init(&cfg, files().Ini(kSources).c_str(), 0) != 0) {
    state.SkipWithError("cannot open");
    return;
  }
  int64_t i = 0;
  for (auto _ : state) {
    std::string dsn = Pick(i++, kSources);
    _duzavo_cfg_refresh(cfg);
    if (_duzavo_cfg_find(cfg, dsn.c_str(), "Database") != 0) state.SkipWithError("not found");
    benchmark::DoNotOptimize(cfg->cur_value);
  }
  _duzavo_cfg_done(cfg);
}
BENCHMARK(BM_CachedRead);

// The search alone, without the status call.
void BM_CachedFindOnly(benchmark::State &state) {
  cfg_t *cfg = nullptr;
  if (_duzavo_cfg_init(&cfg, files().Ini(kSources).c_str(), 0) != 0) {
    state.SkipWithError("cannot open");
    return;
  }
  int64_t i = 0;
  for (auto _ : state) {
    std::string dsn = Pick(i++, kSources);
    if (_duzavo_cfg_find(cfg, dsn.c_str(), "Database") != 0) state.SkipWithError("not found");
    benchmark::DoNotOptimize(cfg->cur_value);
  }
  _duzavo_cfg_done(cfg);
}
BENCHMARK(BM_CachedFindOnly);

// Load and parse as the file grows: linear in its size.
void BM_LoadAndParse(benchmark::State &state) {
  int n = (int)state.range(0);
  const std::string &path = files().Ini(n);
  for (auto _ : state) {
    cfg_t *cfg = nullptr;
    if (_duzavo_cfg_init(&cfg, path.c_str(), 0) != 0) state.SkipWithError("cannot open");
    benchmark::DoNotOptimize(cfg->entry_count);
    _duzavo_cfg_done(cfg);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_LoadAndParse)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// Insert a key into a middle section and delete it again, in memory: each
// edit moves the entries after it once, so it is linear too.
void BM_EditInMemory(benchmark::State &state) {
  int n = (int)state.range(0);
  cfg_t *cfg = nullptr;
  if (_duzavo_cfg_init(&cfg, files().Ini(n).c_str(), 0) != 0) {
    state.SkipWithError("cannot open");
    return;
  }
  std::string dsn = "dsn" + std::to_string(n / 2);
  for (auto _ : state) {
    _duzavo_cfg_write(cfg, dsn.c_str(), "Port", "5432");
    _duzavo_cfg_write(cfg, dsn.c_str(), "Port", nullptr);
  }
  state.SetComplexityN(n);
  _duzavo_cfg_done(cfg);
}
BENCHMARK(BM_EditInMemory)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// Writing the whole image back (layout, temporary file, fsync, rename).
void BM_Commit(benchmark::State &state) {
  cfg_t *cfg = nullptr;
  std::string copy = files().Ini(kSources) + ".commit";
  {
    std::string cmd = "cp " + files().Ini(kSources) + " " + copy;
    if (system(cmd.c_str()) != 0 || _duzavo_cfg_init(&cfg, copy.c_str(), 0) != 0) {
      state.SkipWithError("cannot copy");
      return;
    }
  }
  for (auto _ : state) {
    cfg->modified = 1;
    if (_duzavo_cfg_commit(cfg) != 0) state.SkipWithError("commit failed");
  }
  _duzavo_cfg_done(cfg);
  unlink(copy.c_str());
}
BENCHMARK(BM_Commit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
