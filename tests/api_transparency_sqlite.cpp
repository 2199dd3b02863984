// api_transparency_sqlite.cpp - the driver manager is transparent.  One
// program of ordinary application steps (support/transparency_steps.h:
// inserts with parameter arrays, status and operation arrays and with
// parameters bound once and executed again; bound rowsets column-wise and
// row-wise behind bind offsets, scrolled and short; SQLExtendedFetch;
// bindings changed between fetches; SQLSetPos and SQLBulkOperations;
// SQLGetData in pieces, of columns in turn; descriptions, row counts,
// errors) runs three times on the real SQLite driver:
//
//   - against the driver loaded directly with dlopen, in a program of its
//     own (support/transparency_direct.cpp): in a process that also holds
//     the driver manager, the driver's calls to its own exported entries
//     would reach the driver manager's;
//   - through the driver manager, narrow;
//   - through the driver manager, wide (the W entries, SQL_C_WCHAR).
//
// The narrow run through the driver manager must see exactly the bytes the
// direct run sees; the wide run the same values, widened: the same text
// and the same lengths counted in characters.
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/sqlite_fixture.h"
#include "support/transparency_steps.h"

namespace {

using namespace vuri_test::transparency;

Api DriverManagerApi() {
  Api a;
#define API_DM(name) a.name = &::name;
  API_FNS(API_DM)
  return a;
}

class TransparencyTest : public vuri_test::SqliteFixture {};

TEST_F(TransparencyTest, DriverManagerAddsNothingAndTakesNothing) {
  // The direct run: its transcripts on standard output, "E " and "S "
  // lines.
  std::string cmd = std::string(VURI_TRANSPARENCY_DIRECT) + " " VURI_SQLITE_DRIVER " 'Database=" + root() +
                    "/direct.db;SyncPragma=off'";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(nullptr, p);
  Ctx direct;
  char line[4096];
  while (fgets(line, sizeof line, p) != nullptr) {
    std::string l(line);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    if (l.compare(0, 2, "E ") == 0) direct.exact.push_back(l.substr(2));
    if (l.compare(0, 2, "S ") == 0) direct.same.push_back(l.substr(2));
  }
  ASSERT_EQ(0, pclose(p)) << cmd;
  ASSERT_FALSE(direct.exact.empty());

  Ctx narrow;
  narrow.api = DriverManagerApi();
  ASSERT_TRUE(RunAll(narrow, std::string("DSN=") + kDsn));
  unlink(db().c_str());
  Ctx wide;
  wide.api = DriverManagerApi();
  wide.wide = true;
  ASSERT_TRUE(RunAll(wide, std::string("DSN=") + kDsn));

  // Line by line, so that the first difference shows where it arose.
  auto compare = [](const std::vector<std::string> &want, const std::vector<std::string> &got) {
    for (size_t i = 0; i < want.size() && i < got.size(); i++) {
      ASSERT_EQ(want[i], got[i]) << "line " << i;
    }
    EXPECT_EQ(want.size(), got.size());
  };
  compare(direct.exact, narrow.exact);
  compare(direct.same, wide.same);
}

}  // namespace
