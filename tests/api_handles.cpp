// api_handles.cpp - every exported entry called with handles that are no
// valid handle of the type it takes, and the names libvuri.so exports.
//
// The entries come from the generated table odbc_entries.inc (see
// tests/odbc_entries.cmake): every ODBC function of
// tests/drivers/exports.txt in each of its forms, with one letter per
// parameter saying which parameters are handles.  Each entry is called
// with NULL, freed handles of every type, live handles of every other
// type, memory shaped like a handle (the right tag; a copy of a live
// handle's head, also in read-only memory), pointers into live handles and
// plain memory; every other argument points at a guarded scratch block or
// is 0.  Each call must give SQL_INVALID_HANDLE and touch nothing: no
// argument memory written, no record on any live handle, no driver call.
// Under AddressSanitizer a read of a freed record fails the test too.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/fixture.h"
#include "support/test_driver.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::DiagStates;

// ---------------------------------------------------------------------
// The generated table.
// ---------------------------------------------------------------------

// The arguments of one call: the handle at each handle position, the
// handle type for a T parameter, one scratch block for every other
// pointer argument and one value for every other number.
struct CallArgs {
  SQLHANDLE handle[16] = {};
  SQLSMALLINT type = 0;
  void *scratch = nullptr;
  int value = 0;
};

bool IsHandleKind(char kind) { return kind != '\0' && strchr("EDSXH", kind) != nullptr; }

template <class T>
T ArgAt(char kind, size_t i, const CallArgs &a) {
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<T>(IsHandleKind(kind) ? a.handle[i] : a.scratch);
  } else {
    return static_cast<T>(kind == 'T' ? a.type : a.value);
  }
}

// Calls F with the arguments built from the parameter letters.
template <auto F, class Fn>
struct Caller;
template <auto F, class R, class... A>
struct Caller<F, R (*)(A...)> {
  static constexpr size_t kArity = sizeof...(A);
  static SQLRETURN Call(const char *kinds, const CallArgs &a) {
    return Run(kinds, a, std::index_sequence_for<A...>{});
  }
  template <size_t... I>
  static SQLRETURN Run([[maybe_unused]] const char *kinds, [[maybe_unused]] const CallArgs &a,
                       std::index_sequence<I...>) {
    return F(ArgAt<A>(kinds[I], I, a)...);
  }
};

// The caller of one entry, once its letters are known to match its
// prototype's parameter count.
template <size_t Letters, class C>
constexpr SQLRETURN (*Checked())(const char *, const CallArgs &) {
  static_assert(Letters == C::kArity, "parameter letters do not match the prototype");
  static_assert(C::kArity <= 16, "more parameters than CallArgs holds");
  return &C::Call;
}

struct Entry {
  const char *name;
  const char *kinds;
  SQLRETURN (*call)(const char *, const CallArgs &);
};

const Entry kEntries[] = {
#define VURI_ODBC_ENTRY(fn, kinds) \
  {#fn, kinds, Checked<sizeof(kinds) - 1, Caller<&fn, decltype(&fn)>>()},
#define VURI_INSTALLER_ENTRY(fn, kinds)
#include "odbc_entries.inc"
#undef VURI_ODBC_ENTRY
#undef VURI_INSTALLER_ENTRY
};

struct InstallerEntry {
  const char *name;
  const char *kinds;
};
const InstallerEntry kInstallerEntries[] = {
#define VURI_ODBC_ENTRY(fn, kinds)
#define VURI_INSTALLER_ENTRY(fn, kinds) {#fn, kinds},
#include "odbc_entries.inc"
#undef VURI_ODBC_ENTRY
#undef VURI_INSTALLER_ENTRY
};

SQLSMALLINT KindType(char kind) {
  switch (kind) {
    case 'E': return SQL_HANDLE_ENV;
    case 'D': return SQL_HANDLE_DBC;
    case 'S': return SQL_HANDLE_STMT;
    case 'X': return SQL_HANDLE_DESC;
  }
  return 0;
}

// ---------------------------------------------------------------------
// The handles: live ones of every type, freed ones, and memory that is
// no handle.
// ---------------------------------------------------------------------

constexpr SQLSMALLINT kTypes[] = {SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT, SQL_HANDLE_DESC};
constexpr size_t kBlock = 4096;
// Bytes of a live record copied into the look-alikes: the head and what
// follows it, well inside every record.
constexpr size_t kHeadCopy = 64;

struct Bad {
  std::string what;
  SQLHANDLE h;
};

struct Live {
  std::string what;
  SQLSMALLINT type;
  SQLHANDLE h;
};

// One block of memory that must stay as it was.
struct Guarded {
  std::vector<unsigned char> bytes;  // what the block held
  unsigned char *at;
  bool Same() const { return memcmp(at, bytes.data(), bytes.size()) == 0; }
};

class HandleTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    AddDataSource("DS", "narrow3");
    driver_ = &Driver("narrow3");

    env_ = app_.Env();
    idle_dbc_ = app_.Dbc(env_);
    dbc_ = app_.Dbc(env_);
    ASSERT_EQ(SQL_SUCCESS, vuri_test::Connect(dbc_, 'A', "DS"));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, dbc_, &desc_));
    ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(stmt_, SQL_ATTR_APP_ROW_DESC, &implicit_desc_, 0, nullptr));
    live_ = {{"live environment", SQL_HANDLE_ENV, env_},
             {"live idle connection", SQL_HANDLE_DBC, idle_dbc_},
             {"live connection", SQL_HANDLE_DBC, dbc_},
             {"live statement", SQL_HANDLE_STMT, stmt_},
             {"live descriptor", SQL_HANDLE_DESC, desc_},
             {"live implicit descriptor", SQL_HANDLE_DESC, implicit_desc_}};

    // The scratch block behind every other pointer argument: a pattern
    // that ends in zero bytes, so that a text read through it ends.
    scratch_.resize(kBlock, 0xA5);
    memset(scratch_.data() + kBlock - 16, 0, 16);
    scratch_copy_ = scratch_;

    // Look-alikes of each type, made before anything is freed so that no
    // later allocation of the test can land on a freed record.
    for (SQLSMALLINT t : kTypes) {
      SQLHANDLE model = t == SQL_HANDLE_ENV ? env_ : t == SQL_HANDLE_DBC ? dbc_
                        : t == SQL_HANDLE_STMT ? stmt_ : desc_;
      std::string n = std::to_string(t);
      unsigned char *tagged = Block();
      int32_t tag = t;
      memcpy(tagged, &tag, sizeof tag);
      AddBad("tag " + n + " on zeros", tagged);
      unsigned char *copy = Block();
      memcpy(copy, model, kHeadCopy);
      AddBad("copy of a live head of type " + n, copy);
      AddBad("copy of a live head of type " + n + " in read-only memory", ReadOnlyCopy(model));
      AddBad("inside a live handle of type " + n + " (+8)", (unsigned char *)model + 8);
      AddBad("inside a live handle of type " + n + " (+1)", (unsigned char *)model + 1);
    }
    unsigned char *pattern = Block();
    memset(pattern, 0x5A, kBlock);
    AddBad("patterned memory", pattern);
    for (Guarded &g : guarded_) g.bytes.assign(g.at, g.at + g.bytes.size());

    // Freed handles of every type, last of all: freed by their own free
    // calls, a statement dropped by its connection's disconnect, and the
    // implicit descriptors of both statements.
    SQLHENV env2 = SQL_NULL_HENV;
    SQLHDBC dbc2 = SQL_NULL_HDBC;
    SQLHSTMT stmt2 = SQL_NULL_HSTMT, stmt3 = SQL_NULL_HSTMT;
    SQLHDESC desc2 = SQL_NULL_HDESC, ard2 = SQL_NULL_HDESC, ard3 = SQL_NULL_HDESC;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt2));
    ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(stmt2, SQL_ATTR_APP_ROW_DESC, &ard2, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, dbc_, &desc2));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc2));
    ASSERT_EQ(SQL_SUCCESS, vuri_test::Connect(dbc2, 'A', "DS"));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc2, &stmt3));
    ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(stmt3, SQL_ATTR_APP_ROW_DESC, &ard3, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env2));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, stmt2));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, desc2));
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc2));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, dbc2));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env2));
    bad_.push_back({"freed environment", env2});
    bad_.push_back({"freed connection", dbc2});
    bad_.push_back({"freed statement", stmt2});
    bad_.push_back({"statement dropped by a disconnect", stmt3});
    bad_.push_back({"freed descriptor", desc2});
    bad_.push_back({"implicit descriptor of a freed statement", ard2});
    bad_.push_back({"implicit descriptor of a dropped statement", ard3});
    bad_.push_back({"NULL", nullptr});
  }

  void TearDown() override {
    for (void *page : pages_) munmap(page, kBlock);
    if (stmt_ != SQL_NULL_HSTMT) {
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, stmt_));
    }
    if (desc_ != SQL_NULL_HDESC) {
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, desc_));
    }
    DriverFixture::TearDown();
  }

  unsigned char *Block() {
    blocks_.emplace_back(new unsigned char[kBlock]());
    unsigned char *b = blocks_.back().get();
    guarded_.push_back({std::vector<unsigned char>(kBlock), b});
    return b;
  }
  unsigned char *ReadOnlyCopy(SQLHANDLE model) {
    void *page = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(MAP_FAILED, page);
    memcpy(page, model, kHeadCopy);
    mprotect(page, kBlock, PROT_READ);
    pages_.push_back(page);
    return static_cast<unsigned char *>(page);
  }
  void AddBad(const std::string &what, void *h) { bad_.push_back({what, h}); }

  // One call of an entry; SQL_INVALID_HANDLE and the scratch block
  // untouched are required.
  void Expect(const Entry &e, const CallArgs &a, const std::string &what) {
    SQLRETURN rc = e.call(e.kinds, a);
    calls_++;
    // SQLAllocConnect on an invalid environment and SQLFreeHandle with an
    // unknown handle type call no tracer.
    bool known = a.type >= SQL_HANDLE_ENV && a.type <= SQL_HANDLE_DESC;
    if (strcmp(e.name, "SQLAllocConnect") == 0 || (strcmp(e.name, "SQLFreeHandle") == 0 && !known))
      untraced_++;
    EXPECT_EQ(SQL_INVALID_HANDLE, rc) << e.name << " " << what;
    if (memcmp(scratch_.data(), scratch_copy_.data(), kBlock) != 0) {
      ADD_FAILURE() << e.name << " " << what << ": wrote through an argument";
      scratch_ = scratch_copy_;
    }
  }

  // Every handle of the call but the one under test: for a function
  // whose handles are alternatives (SQLError, SQLTransact: the most
  // specific valid one is used) the others are NULL; for one that takes
  // several handles of one kind (SQLCopyDesc) they are live.
  CallArgs Base(const Entry &e, size_t pos) {
    CallArgs a;
    a.scratch = scratch_.data();
    for (size_t i = 0; e.kinds[i] != '\0'; i++) {
      if (i != pos && e.kinds[i] == e.kinds[pos] && KindType(e.kinds[i]) == SQL_HANDLE_DESC)
        a.handle[i] = desc_;
    }
    return a;
  }

  // Every bad handle at one position.  want is the type the position
  // takes, 0 when no handle is right there (an unknown handle type).
  void Sweep(const Entry &e, size_t pos, SQLSMALLINT want, SQLSMALLINT type_arg) {
    for (int value : {0, 1}) Sweep(e, pos, want, type_arg, value);
  }
  void Sweep(const Entry &e, size_t pos, SQLSMALLINT want, SQLSMALLINT type_arg, int value) {
    CallArgs a = Base(e, pos);
    a.type = type_arg;
    a.value = value;
    std::string where = "(handle type " + std::to_string(type_arg) + ", parameter " +
                        std::to_string(pos + 1) + ", numbers " + std::to_string(value) + "): ";
    for (const Bad &b : bad_) {
      a.handle[pos] = b.h;
      Expect(e, a, where + b.what);
    }
    for (const Live &l : live_) {
      // An unknown handle type on a valid environment or connection is an
      // error on that handle (HY092), not an invalid handle.
      if (l.type == want || (want == 0 && l.type <= SQL_HANDLE_DBC)) continue;
      a.handle[pos] = l.h;
      Expect(e, a, where + l.what);
    }
  }

  void SweepAll() {
    driver_->ClearLog();
    calls_ = untraced_ = 0;
    std::set<std::string> without;
    for (const Entry &e : kEntries) {
      const char *t = strchr(e.kinds, 'T');
      bool any = false;
      for (size_t pos = 0; e.kinds[pos] != '\0'; pos++) {
        char k = e.kinds[pos];
        if (!IsHandleKind(k)) continue;
        any = true;
        if (k != 'H') {
          Sweep(e, pos, KindType(k), 0);
          continue;
        }
        ASSERT_NE(nullptr, t) << e.name << ": a SQLHANDLE without a handle type";
        // The handle types 1 to 4 and numbers that name none.  An
        // allocation's input is the parent of what it makes (an
        // environment has none: that call would succeed).
        bool alloc = strncmp(e.name, "SQLAllocHandle", 14) == 0;
        for (SQLSMALLINT type : {1, 2, 3, 4, 0, 5, -1, 99}) {
          bool known = type >= 1 && type <= 4;
          if (alloc && type == SQL_HANDLE_ENV) continue;
          SQLSMALLINT want = !known ? 0 : !alloc ? type
                             : type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
          Sweep(e, pos, want, type);
        }
      }
      if (!any) without.insert(e.name);
    }
    EXPECT_EQ(std::set<std::string>{"SQLAllocEnv"}, without);
  }

  void ExpectNothingTouched() {
    // Nothing reached the driver, no record appeared, the look-alikes are
    // as they were, and the live handles still work.
    EXPECT_EQ("", driver_->LogText());
    for (const Live &l : live_) EXPECT_TRUE(DiagStates(l.type, l.h).empty()) << l.what;
    for (const Guarded &g : guarded_) EXPECT_TRUE(g.Same()) << "a look-alike handle was written";
    SQLCHAR ver[32];
    EXPECT_EQ(SQL_SUCCESS, SQLGetInfo(dbc_, SQL_DM_VER, ver, sizeof ver, nullptr));
    EXPECT_EQ(SQL_SUCCESS, SQLExecDirect(stmt_, (SQLCHAR *)"select 1", SQL_NTS));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(stmt_, SQL_CLOSE));
  }

  AppHandles app_;
  vuri_test::TestDriver *driver_ = nullptr;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC idle_dbc_ = SQL_NULL_HDBC, dbc_ = SQL_NULL_HDBC;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  SQLHDESC desc_ = SQL_NULL_HDESC, implicit_desc_ = SQL_NULL_HDESC;
  std::vector<Live> live_;
  std::vector<Bad> bad_;
  std::vector<unsigned char> scratch_, scratch_copy_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  std::vector<Guarded> guarded_;
  std::vector<void *> pages_;
  size_t calls_ = 0, untraced_ = 0;
};

TEST_F(HandleTest, InvalidHandlesEverywhere) {
  SweepAll();
  ExpectNothingTouched();
  EXPECT_GT(calls_, 10000u);
}

// The same with tracing on: the tracers see every bad handle too, and the
// trace shows each call returning SQL_INVALID_HANDLE.
TEST_F(HandleTest, InvalidHandlesEverywhereTraced) {
  std::string file = root() + "/handles.trace";
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc_, SQL_ATTR_TRACEFILE, (SQLPOINTER)file.c_str(), SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc_, SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_ON, 0));
  SweepAll();
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc_, SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_OFF, 0));
  ExpectNothingTouched();

  std::istringstream in(vuri_test::ReadFile(file));
  size_t invalid = 0, other = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" EXIT ") == std::string::npos) continue;
    if (line.find("with return code -2 (SQL_INVALID_HANDLE)") != std::string::npos) {
      invalid++;
    } else {
      other++;
    }
  }
  // One exit record for every traced call, and no other (the call that
  // switches tracing on writes only its exit, the one that switches it
  // off only its entry).
  EXPECT_EQ(calls_ - untraced_, invalid);
  EXPECT_EQ(1u, other);
}

// The installer functions take no handles, so they have no place above.
TEST(HandleTableTest, InstallerFunctionsTakeNoHandles) {
  size_t n = 0;
  for (const InstallerEntry &e : kInstallerEntries) {
    n++;
    for (const char *k = e.kinds; *k != '\0'; k++)
      EXPECT_FALSE(IsHandleKind(*k) || *k == 'T') << e.name;
  }
  EXPECT_GT(n, 40u);
}

// ---------------------------------------------------------------------
// Exported names.
// ---------------------------------------------------------------------

// The functions a shared library exports, from its dynamic symbol table.
std::vector<std::string> ExportedFunctions(const char *path) {
  std::vector<std::string> out;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return out;
  struct stat st;
  fstat(fd, &st);
  void *map = mmap(nullptr, st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return out;
  const unsigned char *base = static_cast<const unsigned char *>(map);
  const Elf64_Ehdr *eh = reinterpret_cast<const Elf64_Ehdr *>(base);
  const Elf64_Shdr *sh = reinterpret_cast<const Elf64_Shdr *>(base + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; i++) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    const char *names = reinterpret_cast<const char *>(base + sh[sh[i].sh_link].sh_offset);
    const Elf64_Sym *sym = reinterpret_cast<const Elf64_Sym *>(base + sh[i].sh_offset);
    for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); k++) {
      if (ELF64_ST_TYPE(sym[k].st_info) == STT_FUNC && sym[k].st_shndx != SHN_UNDEF &&
          ELF64_ST_VISIBILITY(sym[k].st_other) == STV_DEFAULT)
        out.push_back(names + sym[k].st_name);
    }
  }
  munmap(map, st.st_size);
  return out;
}

// Internal functions and data that must stay hidden.
const char *const kHidden[] = {
    "SQLAllocEnv_Internal", "SQLAllocHandle_Internal", "SQLFreeEnv_Internal",
    "SQLSetEnvAttr_Internal", "SQLGetEnvAttr_Internal",
    "SQLGetDiagRec_Internal", "SQLGetDiagField_Internal", "_duzavo_sqlerror",
    "_duzavo_pushsqlerr", "_duzavo_popsqlerr", "_duzavo_handle_register",
    "_duzavo_handle_type", "_duzavo_post_error", "_duzavo_getproc",
    "_SQLFreeHandle_ENV", "Init_Vuri", "Done_Vuri", "duzavo_global_lock",
    "odbcapi_symtab", "sqlerrmsg_tab", "sqlerrhd", "_vuri_env_counter",
    "SQLConnect_Internal", "SQLFreeConnect_Internal", "_duzavo_driverload",
    "_duzavo_dllopen", "_duzavo_drvopt_store",
    "SQLDataSources_Internal", "SQLGetInfo_Internal", "FunctionNumbers",
    "SQLTables_Internal", "_duzavo_cata_state_ok",
    "SQLFetch_Internal", "_duzavo_ExtendedFetch", "_duzavo_NumResultCols",
    "SQLGetData_Internal", "_duzavo_map_sql_type",
    "SQLParamData_Internal", "SQLPutData_Internal", "SQLDescribeParam_Internal",
};

// Every ODBC entry of the table is exported, every exported SQL function
// is an ODBC entry of the table or an installer function, and the
// internals stay hidden.
TEST(ExportTest, EntriesExportedInternalsHidden) {
  void *lib = dlopen(VURI_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  std::set<std::string> known;
  for (const Entry &e : kEntries) {
    known.insert(e.name);
    EXPECT_NE(nullptr, dlsym(lib, e.name)) << e.name << " not exported";
  }
  EXPECT_EQ(154u, known.size());
  for (const InstallerEntry &e : kInstallerEntries) known.insert(e.name);
  std::vector<std::string> exported = ExportedFunctions(VURI_LIB_PATH);
  EXPECT_GT(exported.size(), 154u);
  for (const std::string &name : exported) {
    if (name.compare(0, 3, "SQL") == 0) {
      EXPECT_TRUE(known.count(name)) << name << " is exported but not in the entry table";
    }
  }
  for (const char *name : kHidden)
    EXPECT_EQ(nullptr, dlsym(lib, name)) << name << " is exported";
  dlclose(lib);
}

}  // namespace
