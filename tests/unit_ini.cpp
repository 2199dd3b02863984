// The initialisation-file image: parse rules, the rewrite layout, edits,
// lists, reloads and the atomic commit.
#include <dirent.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inifile.h"
#include "misc.h"
#include "support/fixture.h"
#include "support/ini_clock.h"
#include "vuri_error.h"

namespace {

using vuri_test::FileExists;
using vuri_test::ReadFile;
using vuri_test::WriteFile;

// Images opened through Load and Open belong to the fixture, which releases them in TearDown, so a
// test may hold several at once and must not release them itself. An image that a test opens
// directly with _duzavo_cfg_init or _duzavo_cfg_search_init stays outside this list and needs its
// own _duzavo_cfg_done.
class IniTest : public vuri_test::ConfigFixture {
 protected:
  std::string path() const { return root() + "/t.ini"; }

  // Each call overwrites the same t.ini. An image from an earlier call keeps that path too, so
  // committing it later would replace the newer text.
  cfg_t *Load(const std::string &text) {
    WriteFile(path(), text);
    return Open(path());
  }
  // The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns
  // a value. After a failed open the caller gets NULL, and nothing is added to the list.
  cfg_t *Open(const std::string &file) {
    cfg_t *cfg = nullptr;
    EXPECT_EQ(_duzavo_cfg_init(&cfg, file.c_str(), 0), 0) << file;
    if (cfg != nullptr) images_.push_back(cfg);
    return cfg;
  }
  // Writes the image back as it is and returns the file.
  std::string Rewrite(cfg_t *cfg) {
    // A commit of an unmodified image writes nothing, so the flag is set by hand to force the file
    // out in the written layout.
    cfg->modified = 1;
    EXPECT_EQ(_duzavo_cfg_commit(cfg), 0);
    return ReadFile(cfg->path);
  }
  void TearDown() override {
    // The images go before the base fixture's teardown runs, while what it set up still stands.
    for (cfg_t *cfg : images_) _duzavo_cfg_done(cfg);
    ConfigFixture::TearDown();
  }

 private:
  std::vector<cfg_t *> images_;
};

// Building a std::string from NULL is undefined, so NULL gets a text of its own. That also keeps a
// missing string apart from an empty one: "key=;x" has the value "", while a header has the value
// "(null)".
std::string Str(const char *s) { return s ? s : "(null)"; }

// ---- Parse rules and layout ----

TEST_F(IniTest, RewriteOfTheSampleFileAlignsKeysAndMovesTheBlankLine) {
  cfg_t *cfg = Load(
      "; top\n"
      "[ODBC Data Sources]\n"
      "sample=Sample driver\n"
      "\n"
      "[sample]\n"
      "Driver=/usr/lib/drv.so ;the driver\n"
      "Description = Sample data source\n");
  // Keys are padded to the longest one in their own section: Description has 11 letters, so Driver
  // gets 5 blanks of padding before the usual one, while sample in the other section gets none.
  // The blank line read from the file is not kept as such; one is written before the second
  // header.
  EXPECT_EQ(Rewrite(cfg),
            "; top\n"
            "[ODBC Data Sources]\n"
            "sample = Sample driver\n"
            "\n"
            "[sample]\n"
            "Driver      = /usr/lib/drv.so\t;the driver\n"
            "Description = Sample data source\n");
}

TEST_F(IniTest, RewriteKeepsCommentsContinuationsAndIsStable) {
  // The layout rules in one sample: "#plain" comes back with a semicolon, the blanks inside "[ S1
  // ]" go, and a trailing comment follows a tab. "a" is padded to the 8 letters of long_key, but
  // "top", above the first header, is aligned apart from them. The blank line goes above the
  // comments attached to [S2], and none is put before the first header although a key precedes it.
  const std::string golden =
      "top = 1\n"
      ";plain\n"
      "[S1]\t;hdr\n"
      "a        = 1\n"
      "  cont line\t;c\n"
      "long_key = \"q;v\"\t;cmt\n"
      "\n"
      ";\n"
      "; attached\n"
      "[S2]\n"
      "k = v\n";
  cfg_t *cfg = Load(
      "top=1\n"
      "#plain\n"
      "[ S1 ]   ;hdr\n"
      "a=1\n"
      "  cont line ;c\n"
      "long_key = \"q;v\" ;cmt\n"
      ";\n"
      "; attached\n"
      "[S2]\n"
      "k=v\n");
  EXPECT_EQ(Rewrite(cfg), golden);
  // A file in the written layout comes back unchanged.
  EXPECT_EQ(Rewrite(Load(golden)), golden);
}

// One key line and the parts expected from it. A NULL comment means that the entry has none,
// whereas "" as key or value means present but empty.
struct LineCase {
  const char *line;
  const char *key, *value, *comment;
};

// A ; or # opens a comment when it follows a blank or starts the value: "a#b" stays whole, "a #b"
// is cut after a, and "=;x" leaves an empty value. Inside quotes it is plain text, and the quotes
// stay part of the value. Blanks and tabs around key and value are dropped.
const LineCase kLineCases[] = {
    {"key=a#b", "key", "a#b", nullptr},
    {"key = a #b", "key", "a", "b"},
    {"key=;x", "key", "", "x"},
    {"key = \"a;b\" ;c", "key", "\"a;b\"", "c"},
    {"key = 'it''s' #x", "key", "'it''s'", "x"},
    {"=v", "", "v", nullptr},
    {"k\t=\tv\t ", "k", "v", nullptr},
    {"k = a\t#b c", "k", "a", "b c"},
};

TEST_F(IniTest, KeyLinesSplitIntoKeyValueAndComment) {
  for (const LineCase &c : kLineCases) {
    cfg_t *cfg = Load(std::string("[s]\n") + c.line + "\n");
    // Entry 0 is the [s] header and entry 1 the line under test. The ASSERT stops the test before
    // entries[1] is read from a shorter array.
    ASSERT_EQ(cfg->entry_count, 2u) << c.line;
    const cfg_entry_t &e = cfg->entries[1];
    EXPECT_EQ(Str(e.key), Str(c.key)) << c.line;
    EXPECT_EQ(Str(e.value), Str(c.value)) << c.line;
    EXPECT_EQ(Str(e.comment), Str(c.comment)) << c.line;
    EXPECT_EQ(e.flags, 0) << "parsed entries own nothing";
  }
}

TEST_F(IniTest, HeadersAndDroppedLines) {
  // Blanks are trimmed at the edges of a section name but kept inside it. Empty names, a header
  // without its closing bracket and a line without = give no entry at all, while text after a
  // complete header is dropped and the header stays. Six lines thus leave two entries.
  cfg_t *cfg = Load("[ a b ] ;c\n[]\n[ ]\n[x\nnovalue\n[y] junk\n");
  ASSERT_EQ(cfg->entry_count, 2u);
  EXPECT_STREQ(cfg->entries[0].section, "a b");
  EXPECT_STREQ(cfg->entries[0].comment, "c");
  EXPECT_STREQ(cfg->entries[1].section, "y");
  EXPECT_EQ(cfg->entries[1].comment, nullptr);
  EXPECT_EQ(Rewrite(cfg), "[a b]\t;c\n\n[y]\n");
}

// The literal is split after \x1a because a hex escape takes in all hex digits that follow, and
// the c of "c=3" would be one of them.
TEST_F(IniTest, LineEndsAndTheLastLine) {
  // CR LF, CR alone and 0x1A end lines; a last line without a line end
  // loses its trailing blanks like every other line, so that a rewrite,
  // which ends it, reads back the same.
  cfg_t *cfg = Load("[s]\r\na=1\rb=2\x1a" "c=3  \nd=4  ");
  ASSERT_EQ(_duzavo_cfg_find(cfg, "s", "a"), 0);
  EXPECT_STREQ(cfg->cur_value, "1");
  ASSERT_EQ(_duzavo_cfg_find(cfg, "s", "b"), 0);
  EXPECT_STREQ(cfg->cur_value, "2");
  ASSERT_EQ(_duzavo_cfg_find(cfg, "s", "c"), 0);
  EXPECT_STREQ(cfg->cur_value, "3");
  ASSERT_EQ(_duzavo_cfg_find(cfg, "s", "d"), 0);
  EXPECT_STREQ(cfg->cur_value, "4");
}

// A rewrite gives back every entry it read, whatever the file's own
// layout: kind, section, key, value and comment alike (comment lines
// aside, which move with what follows them).
TEST_F(IniTest, RewriteReadsBackAsTheSameEntries) {
  // Each text here puts a blank, an empty key or a comment where a careless rewrite could turn one
  // kind of line into another, such as an empty key padded with blanks that would then read as a
  // continuation.
  const char *const files[] = {
      "[a]\nx = tail   ",                      // a last line with trailing blanks
      "[a]\nx = 1\n   ",                        // a last line of blanks only
      "[a]\nx = 1\n\t\f ",
      "[a]\nk = v ;note \t",                    // the last line's comment
      "[a]\n  cont  ",                          // a last continuation line
      "[a]\n=empty key value\nz=1\n[b]\nk = 1\n",  // a key that is empty
      "=top\n[a]\n=\n==x\n= ;c\nlonger=2\n",
      "[a]  ",
  };
  // Flattens an image into one string per entry, with NULL and "" kept apart by Str, so that two
  // images can be compared and printed by gtest as plain vectors.
  auto entries = [](const cfg_t *cfg) {
    std::vector<std::string> out;
    for (size_t i = 0; i < cfg->entry_count; i++) {
      const cfg_entry_t &e = cfg->entries[i];
      // Comment lines are recognised by having neither section, key nor value. A continuation line
      // has a value and is therefore compared.
      if (!e.section && !e.key && !e.value) continue;  // a comment line
      out.push_back("s=" + Str(e.section) + " k=" + Str(e.key) + " v=" + Str(e.value) +
                    " c=" + Str(e.comment));
    }
    return out;
  };
  for (const char *file : files) {
    SCOPED_TRACE(file);
    cfg_t *cfg = Load(file);
    std::vector<std::string> before = entries(cfg);
    std::string written = Rewrite(cfg);
    cfg_t *again = Load(written);
    // The first comparison shows that no entry changed its meaning, the second that writing the
    // result again alters no byte.
    EXPECT_EQ(entries(again), before) << written;
    EXPECT_EQ(Rewrite(again), written) << "the written layout is stable";
  }
  cfg_t *cfg = Load("[a]\nx = tail   ");
  ASSERT_EQ(_duzavo_cfg_find(cfg, "a", "x"), 0);
  EXPECT_STREQ(cfg->cur_value, "tail");
  EXPECT_EQ(Load("[a]\nx = 1\n   ")->entry_count, 2u) << "a line of blanks is no entry";
  EXPECT_EQ(Rewrite(Load("[a]\n=v\nlong=1\n")), "[a]\n= v\nlong = 1\n")
      << "an empty key is written without the blanks that would make it a continuation";
}

TEST_F(IniTest, ZeroByteInsideTheFileEndsItsLineOnly) {
  // sizeof counts the zero that the compiler adds, and the -1 below takes it off again, so the
  // file ends in the one zero byte written out here. The length must be passed along, since a
  // string built from the bare pointer would stop at the first zero.
  const char text[] = "[s]\na=1\0junk=2\nb=3\n\0";
  cfg_t *cfg = Load(std::string(text, sizeof(text) - 1));
  ASSERT_EQ(_duzavo_cfg_find(cfg, "s", "a"), 0);
  EXPECT_STREQ(cfg->cur_value, "1");
  // What stands between the zero byte and the line end is skipped, and parsing goes on with the
  // next line, as the find of b shows.
  EXPECT_EQ(_duzavo_cfg_find(cfg, "s", "junk"), -1);
  ASSERT_EQ(_duzavo_cfg_find(cfg, "s", "b"), 0);
  EXPECT_STREQ(cfg->cur_value, "3");
}

TEST_F(IniTest, ContinuationLinesAreNeitherFoundNorListed) {
  cfg_t *cfg = Load("[s]\nk=1\n  more\nj=2\n");
  EXPECT_EQ(_duzavo_cfg_find(cfg, "s", "more"), -1);
  char buf[32];
  // Two names of one letter with their zeros make 4 bytes. The second closing zero is in the
  // buffer but not in the result, hence the comparison of 5 bytes below.
  EXPECT_EQ(_duzavo_list_entries(cfg, "s", buf, sizeof(buf)), 4);
  EXPECT_EQ(std::string(buf, 5), std::string("k\0j\0\0", 5));
  EXPECT_EQ(Rewrite(cfg), "[s]\nk = 1\n  more\nj = 2\n");
}

TEST_F(IniTest, WalkVisitsEntriesAndStaysAtTheEnd) {
  cfg_t *cfg = Load("[s]\n;c\nk=1\n  v\n[t]\n");
  // The ;c line is missing from this list because the walk passes over comment lines. The current
  // section stays set while the walk goes through the section's keys, and a header clears key and
  // value.
  struct {
    unsigned kind;
    const char *section, *key, *value;
  } want[] = {{CFG_KIND_SECTION, "s", nullptr, nullptr},
              {CFG_KIND_KEY, "s", "k", "1"},
              {CFG_KIND_VALUE_ONLY, "s", nullptr, "v"},
              {CFG_KIND_SECTION, "t", nullptr, nullptr}};
  ASSERT_EQ(_duzavo_cfg_rewind(cfg), 0);
  for (auto &w : want) {
    ASSERT_EQ(_duzavo_cfg_nextentry(cfg), 0);
    EXPECT_EQ(cfg->flags & CFG_KIND_MASK, w.kind);
    EXPECT_EQ(Str(cfg->cur_section), Str(w.section));
    EXPECT_EQ(Str(cfg->cur_key), Str(w.key));
    EXPECT_EQ(Str(cfg->cur_value), Str(w.value));
  }
  EXPECT_EQ(_duzavo_cfg_nextentry(cfg), -1);
  EXPECT_TRUE(cfg->flags & CFG_AT_END);
  // Asking again at the end gives the same failure and does not start over; only a rewind does
  // that.
  EXPECT_EQ(_duzavo_cfg_nextentry(cfg), -1);
  ASSERT_EQ(_duzavo_cfg_rewind(cfg), 0);
  // After a rewind the walk stands before the first entry, so the first call lands on [s] itself
  // and the second on [t].
  EXPECT_EQ(_duzavo_cfg_next_section(cfg), 0);
  EXPECT_EQ(_duzavo_cfg_next_section(cfg), 0);
  EXPECT_STREQ(cfg->cur_section, "t");
  EXPECT_EQ(_duzavo_cfg_next_section(cfg), -1);
  EXPECT_EQ(_duzavo_cfg_nextentry(nullptr), -1);
}

// ---- Search ----

TEST_F(IniTest, FindComparesKeysWithoutQuotesAndOnlyInTheFirstSection) {
  // [s] and [S] are the same name when case is ignored, so the second header is a duplicate hidden
  // behind the first.
  cfg_t *cfg = Load(
      "[s]\n=empty\n\"\"=quotes\n'Driver'=single\nk=1\n"
      "[S]\nlater=1\n");
  // Section and key both match in another case, and the single quotes around Driver are left out
  // of the comparison.
  EXPECT_EQ(_duzavo_cfg_find(cfg, "S", "driver"), 0);
  EXPECT_STREQ(cfg->cur_value, "single");
  // Empty keys and keys of quotes only never match anything.
  EXPECT_EQ(_duzavo_cfg_find(cfg, "s", ""), -1);
  EXPECT_EQ(_duzavo_cfg_find(cfg, "s", "\"\""), -1);
  EXPECT_EQ(_duzavo_cfg_find(cfg, "s", "later"), -1);  // second [S] never searched
  // Without a key the call asks only whether the section exists.
  EXPECT_EQ(_duzavo_cfg_find(cfg, "s", nullptr), 0);
  EXPECT_EQ(_duzavo_cfg_find(cfg, "nope", nullptr), -1);
  EXPECT_EQ(_duzavo_cfg_find(nullptr, "s", nullptr), -1);
  // Writing and deleting match keys the same way.
  EXPECT_EQ(_duzavo_cfg_write(cfg, "s", "DRIVER", "new"), 0);
  EXPECT_EQ(_duzavo_cfg_find(cfg, "s", "Driver"), 0);
  EXPECT_STREQ(cfg->cur_value, "new");
  // Deleting an empty key succeeds but removes nothing, as it matches no entry. The "= empty" line
  // is still there in the rewrite below.
  EXPECT_EQ(_duzavo_cfg_write(cfg, "s", "", nullptr), 0);
  EXPECT_EQ(_duzavo_cfg_write(cfg, "s", "driver", nullptr), 0);
  EXPECT_EQ(_duzavo_cfg_find(cfg, "s", "driver"), -1);
  // The quotes count towards the width although they are ignored in searches: the key of two
  // quotes is 2 wide, so k gets one blank of padding. The empty key is written without padding.
  EXPECT_EQ(Rewrite(cfg), "[s]\n= empty\n\"\" = quotes\nk  = 1\n\n[S]\nlater = 1\n");
}

TEST_F(IniTest, RepeatedFindsThroughTheSectionTableAgreeWithTheWalk) {
  std::string text;
  for (int i = 0; i < 50; i++)
    text += "[dsn" + std::to_string(i) + "]\nDatabase=db" + std::to_string(i) + "\n";
  text += "[dsn7]\nDatabase=shadowed\n";
  cfg_t *cfg = Load(text);
  // Later rounds repeat the same lookups after a miss has moved the walk to the end, so a result
  // that depended on the current position would show here.
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < 50; i++) {
      std::string name = "DSN" + std::to_string(i);
      ASSERT_EQ(_duzavo_cfg_find(cfg, name.c_str(), "database"), 0) << name;
      EXPECT_EQ(std::string(cfg->cur_value), "db" + std::to_string(i));
      EXPECT_EQ(Str(cfg->cur_section), "dsn" + std::to_string(i));
    }
    // A miss leaves the walk where a walk through the whole file ends.
    EXPECT_EQ(_duzavo_cfg_find(cfg, "missing", "Database"), -1);
    EXPECT_TRUE(cfg->flags & CFG_AT_END);
    // The last header in the file is the duplicate [dsn7], which is why a miss ends there, with no
    // key left from the entries passed on the way.
    EXPECT_STREQ(cfg->cur_section, "dsn7");
    EXPECT_EQ(cfg->cur_key, nullptr);
  }
  // Edits drop the table; new sections are found at once.
  ASSERT_EQ(_duzavo_cfg_write(cfg, "fresh", "k", "v"), 0);
  ASSERT_EQ(_duzavo_cfg_find(cfg, "FRESH", "k"), 0);
  EXPECT_STREQ(cfg->cur_value, "v");
  // A NULL key deletes the whole section. The section right behind it is looked up next, since its
  // place would be the first to go wrong if old positions were still in use.
  ASSERT_EQ(_duzavo_cfg_write(cfg, "dsn3", nullptr, nullptr), 0);
  EXPECT_EQ(_duzavo_cfg_find(cfg, "dsn3", nullptr), -1);
  ASSERT_EQ(_duzavo_cfg_find(cfg, "dsn4", "Database"), 0);
  EXPECT_STREQ(cfg->cur_value, "db4");
}

// ---- Edits ----

const char kEditBase[] =
    "[a]\n"
    "k1 = 1\n"
    "; note\n"
    "k2 = 2\n"
    "k3 = 3\n"
    "\n"
    "[b]\n"
    "x = 1\n"
    "\n"
    "; about c\n"
    "[c]\n"
    "y = 1\n";

// One edit of kEditBase and the whole file expected after it. The base text is already in the
// written layout, so any difference in the result comes from the edit and not from realignment.
struct EditCase {
  const char *name;
  const char *section, *key, *value;
  const char *result;  // the file after the commit
};

// A NULL value deletes the key; a NULL key deletes the section, whatever the value. Comment lines
// belong to what follows them: "; note" goes with k2 and "; about c" with [c], but the latter
// survives the deletion of [b]. A new key goes directly before the next header, so inserting z
// into [b] leaves "; about c" above z.
const EditCase kEditCases[] = {
    {"replace first", "a", "k1", "9",
     "[a]\nk1 = 9\n; note\nk2 = 2\nk3 = 3\n\n[b]\nx = 1\n\n; about c\n[c]\ny = 1\n"},
    {"replace middle, any case", "B", "X", "9",
     "[a]\nk1 = 1\n; note\nk2 = 2\nk3 = 3\n\n[b]\nx = 9\n\n; about c\n[c]\ny = 1\n"},
    {"replace last", "c", "y", "9",
     "[a]\nk1 = 1\n; note\nk2 = 2\nk3 = 3\n\n[b]\nx = 1\n\n; about c\n[c]\ny = 9\n"},
    {"insert into first", "a", "k4", "4",
     "[a]\nk1 = 1\n; note\nk2 = 2\nk3 = 3\nk4 = 4\n\n[b]\nx = 1\n\n; about c\n[c]\ny = 1\n"},
    {"insert after the next header's comment", "b", "z", "2",
     "[a]\nk1 = 1\n; note\nk2 = 2\nk3 = 3\n\n[b]\nx = 1\n; about c\nz = 2\n\n[c]\ny = 1\n"},
    {"insert into last", "c", "w", "2",
     "[a]\nk1 = 1\n; note\nk2 = 2\nk3 = 3\n\n[b]\nx = 1\n\n; about c\n[c]\ny = 1\nw = 2\n"},
    {"append a section", "d", "k", "v",
     "[a]\nk1 = 1\n; note\nk2 = 2\nk3 = 3\n\n[b]\nx = 1\n\n; about c\n[c]\ny = 1\n\n[d]\nk = v\n"},
    {"delete first key", "a", "k1", nullptr,
     "[a]\n; note\nk2 = 2\nk3 = 3\n\n[b]\nx = 1\n\n; about c\n[c]\ny = 1\n"},
    {"delete key with its comment", "a", "k2", nullptr,
     "[a]\nk1 = 1\nk3 = 3\n\n[b]\nx = 1\n\n; about c\n[c]\ny = 1\n"},
    {"delete last key", "c", "y", nullptr,
     "[a]\nk1 = 1\n; note\nk2 = 2\nk3 = 3\n\n[b]\nx = 1\n\n; about c\n[c]\n"},
    {"delete first section", "a", nullptr, nullptr,
     "[b]\nx = 1\n\n; about c\n[c]\ny = 1\n"},
    {"delete middle section, next comment stays", "b", nullptr, "ignored",
     "[a]\nk1 = 1\n; note\nk2 = 2\nk3 = 3\n\n; about c\n[c]\ny = 1\n"},
    {"delete last section with its comment", "c", nullptr, nullptr,
     "[a]\nk1 = 1\n; note\nk2 = 2\nk3 = 3\n\n[b]\nx = 1\n"},
    {"delete missing key", "a", "nokey", nullptr, kEditBase},
    {"delete key of missing section", "zz", "k", nullptr, kEditBase},
    {"delete missing section", "zz", nullptr, nullptr, kEditBase},
};

TEST_F(IniTest, EditsReplaceInsertAppendAndDelete) {
  for (const EditCase &c : kEditCases) {
    cfg_t *cfg = Load(kEditBase);
    ASSERT_EQ(_duzavo_cfg_write(cfg, c.section, c.key, c.value), 0) << c.name;
    // Deleting something that is not there succeeds but must leave the image unmodified, so the
    // commit has nothing to write. Those rows are found by their expected text being the base
    // itself.
    bool changes = strcmp(c.result, kEditBase) != 0;
    EXPECT_EQ(cfg->modified, changes ? 1 : 0) << c.name;
    ASSERT_EQ(_duzavo_cfg_commit(cfg), 0) << c.name;
    EXPECT_EQ(ReadFile(path()), c.result) << c.name;
  }
}

TEST_F(IniTest, DeletingTheFirstSectionTakesTheCommentsAboveIt) {
  // Both comment lines above [a] go with it. [b] is then the first header and gets no blank line
  // before it.
  cfg_t *cfg = Load("; c1\n;\n[a]\nk=1\n[b]\nm=2\n");
  ASSERT_EQ(_duzavo_cfg_write(cfg, "a", nullptr, nullptr), 0);
  ASSERT_EQ(_duzavo_cfg_commit(cfg), 0);
  EXPECT_EQ(ReadFile(path()), "[b]\nm = 2\n");
}

TEST_F(IniTest, EditsOfAnInvalidImageFail) {
  // A zeroed image has no CFG_IMAGE_VALID flag, and both writing and committing must refuse it.
  cfg_t blank = {};
  EXPECT_EQ(_duzavo_cfg_write(&blank, "s", "k", "v"), -1);
  EXPECT_EQ(_duzavo_cfg_commit(&blank), -1);
  cfg_t *cfg = Load("[s]\n");
  // Here the image is valid and the missing section name alone makes the edit fail.
  EXPECT_EQ(_duzavo_cfg_write(cfg, nullptr, "k", "v"), -1);
}

TEST_F(IniTest, EntryArrayGrowsByHalfItsSize) {
  cfg_t blank = {};
  char name[] = "s";
  // With 0 as the last argument nothing is copied. The 1 in the loop below asks for copies, which
  // the entry then owns.
  ASSERT_EQ(_duzavo_cfg_storeentry(&blank, name, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(blank.entry_capacity, 205u);
  for (int i = 1; i < 206; i++)
    ASSERT_EQ(_duzavo_cfg_storeentry(&blank, nullptr, name, name, nullptr, 1), 0);
  // One header and 205 keys fill the 205 slots of the first allocation and need one more. The
  // array then grows to 205 + 102 + 1 = 308, where 102 is half of 205 rounded down.
  EXPECT_EQ(blank.entry_count, 206u);
  EXPECT_EQ(blank.entry_capacity, 1u + 205 + 102);
  EXPECT_EQ(blank.entries[205].flags, ENT_OWNS_KEY | ENT_OWNS_VALUE);
  // The stored key is a copy at another address, matching the ownership flags. Freeing the image
  // must release such copies along with the array.
  EXPECT_NE(blank.entries[205].key, name);
  _duzavo_cfg_freeimage(&blank);
  EXPECT_EQ(blank.entries, nullptr);
}

// ---- Lists ----

TEST_F(IniTest, ListsAlwaysEndInTwoZeroBytes) {
  // The full list is "A", "BC" and their zeros, 5 bytes, plus the closing zero that the result
  // does not count, so 6 bytes hold it exactly.
  cfg_t *cfg = Load("[A]\nk=1\n[BC]\n");
  struct {
    int size, result;
    std::string bytes;  // the buffer's first bytes
  } cases[] = {
      {10, 5, std::string("A\0BC\0\0", 6)},
      {6, 5, std::string("A\0BC\0\0", 6)},  // exact: size-1, reported by callers
      {5, 4, std::string("A\0B\0\0", 5)},   // cut name, still ended
      {3, 2, std::string("A\0\0", 3)},
      {2, 1, std::string("\0\0", 2)},
      {1, 0, std::string("\0", 1)},
  };
  // A list that is cut reports size-1, as 5 bytes give 4. An exact fit gives 5 for 6 bytes and so
  // looks the same to the caller. With 2 bytes the two closing zeros leave no room for a name.
  for (auto &c : cases) {
    // Four bytes beyond the stated size are filled with X and checked afterwards, so a write past
    // the end shows up.
    std::vector<char> buf(c.size + 4, 'X');
    EXPECT_EQ(_duzavo_list_sections(cfg, buf.data(), c.size), c.result) << c.size;
    EXPECT_EQ(std::string(buf.data(), c.bytes.size()), c.bytes) << c.size;
    EXPECT_EQ(std::string(buf.data() + c.size, 4), "XXXX") << c.size;
  }
  char buf[16];
  // A section without keys and a section that does not exist both give 0, so the result cannot
  // tell them apart.
  EXPECT_EQ(_duzavo_list_entries(cfg, "bc", buf, sizeof(buf)), 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(_duzavo_list_entries(cfg, "none", buf, sizeof(buf)), 0);
  EXPECT_EQ(_duzavo_list_entries(cfg, "a", buf, sizeof(buf)), 2);
  EXPECT_EQ(std::string(buf, 3), std::string("k\0\0", 3));
}

// ---- Reload and commit ----

TEST_F(IniTest, RefreshReloadsChangedFilesAndDropsUncommittedEdits) {
  // A file changed a moment ago is read again by every refresh: a change
  // within the same tick of the file system's clock would not show.
  cfg_t *cfg = Load("[s]\nk=1\n");
  // Refresh returns 1 when it read the file again, 0 when the image still stands and -1 when the
  // file cannot be read.
  EXPECT_EQ(_duzavo_cfg_refresh(cfg), 1);
  // Once the file has stood still, a refresh of it costs a status call.
  vuri_test::IniClockAhead later;
  // The image at hand was read while the file was still fresh, so the first refresh under the
  // advanced clock reads once more. Only the image from that read can be kept, and the next
  // refresh returns 0.
  EXPECT_EQ(_duzavo_cfg_refresh(cfg), 1);
  EXPECT_EQ(_duzavo_cfg_refresh(cfg), 0);
  ASSERT_EQ(_duzavo_cfg_write(cfg, "s", "k", "2"), 0);
  // The file itself has not changed here; the uncommitted edit alone forces the reload, and k is
  // back to 1.
  EXPECT_EQ(_duzavo_cfg_refresh(cfg), 1);
  ASSERT_EQ(_duzavo_cfg_find(cfg, "s", "k"), 0);
  EXPECT_STREQ(cfg->cur_value, "1");
  WriteFile(path(), "[s]\nk=changed\n");
  EXPECT_EQ(_duzavo_cfg_refresh(cfg), 1);
  ASSERT_EQ(_duzavo_cfg_find(cfg, "s", "k"), 0);
  EXPECT_STREQ(cfg->cur_value, "changed");
  unlink(path().c_str());
  EXPECT_EQ(_duzavo_cfg_refresh(cfg), -1);
}

TEST_F(IniTest, InitCreatesOnlyWithTheFlag) {
  cfg_t *cfg = nullptr;
  std::string file = root() + "/new.ini";
  // Without the create flag a missing file is an error that leaves neither an image nor a file
  // behind.
  EXPECT_EQ(_duzavo_cfg_init(&cfg, file.c_str(), 0), -1);
  EXPECT_EQ(cfg, nullptr);
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(_duzavo_cfg_init(&cfg, nullptr, 1), -1);
  // A fixed umask makes the expected mode independent of the environment the tests run in.
  mode_t old = umask(022);
  ASSERT_EQ(_duzavo_cfg_init(&cfg, file.c_str(), 1), 0);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A newly created file gives an empty image that is nevertheless valid, so it can be edited and
  // committed straight away.
  EXPECT_EQ(cfg->entry_count, 0u);
  EXPECT_TRUE(cfg->flags & CFG_IMAGE_VALID);
  _duzavo_cfg_done(cfg);
}

// Lists the names in a folder without "." and "..", in whatever order readdir gives them, so
// callers here compare only the number. A folder that cannot be opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (struct dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST_F(IniTest, CommitReplacesTheFileAndKeepsItsModeAndLink) {
  std::string real = root() + "/real.ini", link = root() + "/link.ini";
  WriteFile(real, "[s]\nk=1\n");
  chmod(real.c_str(), 0640);
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  // The image is opened through the link, so the commit has to replace the file it points to.
  // Renaming a new file over the link's own name would turn the link into a plain file, which the
  // lstat below would show.
  cfg_t *cfg = Open(link);
  ASSERT_EQ(_duzavo_cfg_write(cfg, "s", "k", "2"), 0);
  ASSERT_EQ(_duzavo_cfg_commit(cfg), 0);
  EXPECT_EQ(cfg->modified, 0);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile(real), "[s]\nk = 2\n");
  EXPECT_EQ(FolderEntries(root()).size(), 5u);  // home etc dsn real link: no temp files
  // An unchanged image writes nothing.
  WriteFile(real, "[s]\nk=3\n");
  // The previous commit cleared the modified flag, so the image, which still holds 2, must not
  // overwrite the 3 written behind its back.
  EXPECT_EQ(_duzavo_cfg_commit(cfg), 0);
  EXPECT_EQ(ReadFile(real), "[s]\nk=3\n");
}

TEST_F(IniTest, FailedCommitLeavesTheOldFileWhole) {
  std::string text = "[s]\n";
  // The text has to be well over the 64 bytes allowed below, or the write would succeed.
  for (int i = 0; i < 200; i++) text += "key" + std::to_string(i) + "=value\n";
  cfg_t *cfg = Load(text);
  ASSERT_EQ(_duzavo_cfg_write(cfg, "s", "new", "v"), 0);
  // A file size limit makes the write fail the way a full disk does.
  signal(SIGXFSZ, SIG_IGN);
  // By default SIGXFSZ ends the process. With the signal ignored, a write beyond the limit returns
  // an error that the commit can handle.
  struct rlimit old, small = {64, 64};
  getrlimit(RLIMIT_FSIZE, &old);
  // The hard limit stays as it was, because an unprivileged process could not raise it again. Only
  // the soft limit drops to 64 bytes, and it is put back right after the commit.
  small.rlim_max = old.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int rc = _duzavo_cfg_commit(cfg);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(rc, -1);
  // The flag must survive the failure, otherwise the later commit would take the image as
  // unchanged and write nothing.
  EXPECT_EQ(cfg->modified, 1);
  EXPECT_EQ(ReadFile(path()), text);
  EXPECT_EQ(FolderEntries(root()).size(), 4u);  // home etc dsn t.ini
  EXPECT_EQ(_duzavo_cfg_commit(cfg), 0);  // and it can be committed later
  // The longest keys, such as key199, have 6 letters, so "new" is followed by 3 blanks of padding
  // and the usual one.
  EXPECT_NE(ReadFile(path()).find("new    = v"), std::string::npos);
}

// A section, key and value to write, and whether the commit accepts them. A value "v", line end,
// "[evil]" would read back as a new section, and a key "a=b" would split at its first =. The same
// characters are fine where the parser gives them no meaning, such as = in a section name or ] in
// a key.
struct TextCase {
  const char *section, *key, *value;
  bool ok;
};

// Text that would read back as something else is refused at commit.
const TextCase kTextCases[] = {
    {"s", "k", "v\n[evil]\nx=y", false},
    {"s", "k", "v\rx=y", false},
    {"s", "k", "a\x1a" "b", false},
    {"s", "k\nx", "v", false},
    {"s", "a=b", "v", false},
    {"s", "[x]", "v", false},
    {"s", ";k", "v", false},
    {"s", "#k", "v", false},
    {"s", " k", "v", false},
    {"s]\n[evil", "k", "v", false},
    {"x]y", "k", "v", false},
    {"a\nb", "k", "v", false},
    {"  ", "k", "v", false},
    // These come back exactly as written.
    {"a=b", "k", "v", true},
    {"s", "a]b", "v", true},
    {"s", "k", "x;y", true},
    {"s", "k", "'quoted ;text'", true},
    {"[x", "k", "v", true},
};

TEST_F(IniTest, CommitRefusesTextThatWouldNotReadBack) {
  for (const TextCase &c : kTextCases) {
    std::string label = std::string(c.section) + "|" + c.key + "|" + c.value;
    const std::string before = "[old]\nk=1\n";
    cfg_t *cfg = Load(before);
    // The edit itself succeeds even for text that will be refused, since the check is made at
    // commit.
    ASSERT_EQ(_duzavo_cfg_write(cfg, c.section, c.key, c.value), 0) << label;
    EXPECT_EQ(_duzavo_cfg_commit(cfg), c.ok ? 0 : -1) << label;
    if (!c.ok) {
      EXPECT_EQ(ReadFile(path()), before) << label;
      continue;
    }
    // The file is parsed afresh, so the comparison is with what was stored on disk and not with
    // the edited image.
    cfg_t *back = Open(path());
    ASSERT_EQ(_duzavo_cfg_find(back, c.section, c.key), 0) << label;
    EXPECT_STREQ(back->cur_value, c.value) << label;
    EXPECT_STREQ(back->cur_section, c.section) << label;
  }
}

// ---- Opening by logical name ----

TEST_F(IniTest, OnlyBareLogicalNamesMeanTheConfigurationFiles) {
  // Each file has a section and value of its own, so the value found tells which file was opened.
  WriteFile(user_ini(), "[u]\nk=user\n");
  WriteFile(sys_inst(), "[i]\nk=inst\n");
  std::string dsn = dsndir() + "/my.odbc.ini.dsn";
  WriteFile(dsn, "[ODBC]\nk=filedsn\n");
  struct {
    std::string name;
    const char *section, *value;  // NULL: the open fails
  } cases[] = {
      {"odbc.ini", "u", "user"},
      {"ODBC.INI", "u", "user"},
      {"odbcinst.ini", "i", "inst"},
      {"ODBCINST.INI", "i", "inst"},
      {".odbc.ini", "u", "user"},  // as drivers ask for it
      {".odbcinst.ini", "i", "inst"},
      {dsn, "ODBC", "filedsn"},  // a path that merely contains odbc.ini
      {"Odbc.ini", nullptr, nullptr},
      {"x/odbc.ini", nullptr, nullptr},
      {"my.odbc.ini", nullptr, nullptr},
  };
  // The logical names match in all lower or all upper case, but not mixed as in "Odbc.ini". A
  // leading dot is accepted, while a folder or other text in front makes the name an ordinary
  // path.
  for (auto &c : cases) {
    cfg_t *cfg = nullptr;
    // With the create flag at 0, a name that is not recognised fails instead of leaving a new file
    // behind.
    int rc = _duzavo_cfg_search_init(&cfg, c.name.c_str(), 0);
    if (c.value == nullptr) {
      EXPECT_EQ(rc, -1) << c.name;
      continue;
    }
    ASSERT_EQ(rc, 0) << c.name;
    EXPECT_EQ(_duzavo_cfg_find(cfg, c.section, "k"), 0) << c.name;
    EXPECT_STREQ(cfg->cur_value, c.value) << c.name;
    _duzavo_cfg_done(cfg);
  }
}

TEST_F(IniTest, NewFilesGetTheirCreationModes) {
  mode_t old = umask(022);
  // The user's own files are created with 0600, the system file and a file data source with 0644.
  // A NULL name means that the file is opened by its path.
  struct {
    const char *name;  // logical name or path
    unsigned short scope;
    std::string file;
    unsigned mode;
  } cases[] = {
      {"odbc.ini", 0, user_ini(), 0600},
      {"odbcinst.ini", 0, user_inst(), 0600},
      {"odbc.ini", 1, sys_ini(), 0644},
      {nullptr, 0, dsndir() + "/f.dsn", 0644},
  };
  for (auto &c : cases) {
    // This process-wide setting decides whether "odbc.ini" means the user's file (0) or the
    // system's (1), so it must be set before the open.
    wSystemDSN = c.scope;
    cfg_t *cfg = nullptr;
    ASSERT_EQ(_duzavo_cfg_search_init(&cfg, c.name ? c.name : c.file.c_str(), 1), 0)
        << c.file;
    ASSERT_EQ(_duzavo_cfg_write(cfg, "s", "PWD", "secret"), 0);
    ASSERT_EQ(_duzavo_cfg_commit(cfg), 0);
    _duzavo_cfg_done(cfg);
    struct stat st;
    // The mode is checked after the commit, so it must hold not only at creation but also once the
    // commit has replaced the file.
    ASSERT_EQ(stat(c.file.c_str(), &st), 0) << c.file;
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.file;
  }
  // The scope and the umask belong to the whole process and are put back for the tests that
  // follow.
  wSystemDSN = 0;
  umask(old);
}

}  // namespace
