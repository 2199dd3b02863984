// inifile_install.cpp - registering a driver or translator in an
// odbcinst.ini image, from a setup file or from a list of key=value
// strings, and creating the data sources a driver asks for in an odbc.ini
// image (see inifile.h).
//
// The functions edit images that the caller opened and commit nothing.
// Every failure returns 0 at once; what was written before it stays in
// the images, and the caller decides whether to commit them.
#include <string.h>

#include <string>

#include "inifile.h"
#include "odbcinst.h"

namespace {

const char kDataSources[] = "ODBC Data Sources";

// The names one kind of component is registered under.
struct Kind {
  const char *list;          // the section that lists installed components
  const char *library;       // the key of the library path
  const char *quoted_library;  // the same key as a setup file quotes it
};

const Kind kDriver = {"ODBC Drivers", "Driver", "\"Driver\""};
const Kind kTranslator = {"ODBC Translators", "Translator", "\"Translator\""};

// Writes key = value into the section, refusing text that would not read
// back as that one entry: a line end anywhere, a ']' in the section name,
// a key that is empty, holds '=' or would begin a header, comment or
// continuation line.  Such text would otherwise add sections or keys of
// its own to the file (or make the caller's commit fail).
bool put(cfg_t *cfg, const char *section, const char *key, const char *value) {
  if (section == nullptr || key == nullptr || key[0] == '\0' || value == nullptr)
    return false;
  if (!_duzavo_cfg_section_ok(section) || !_duzavo_cfg_key_ok(key) ||
      !_duzavo_cfg_value_ok(value))
    return false;
  return _duzavo_cfg_write(cfg, section, key, value) == 0;
}

// A component name is a section name and a key of the list section.
bool name_ok(const char *name) {
  return name != nullptr && name[0] != '\0' && _duzavo_cfg_section_ok(name) &&
         _duzavo_cfg_key_ok(name);
}

// The second comma-separated field of a setup file value: the text after
// the first comma up to the second one (or the end).  False when the value
// has no comma.
bool second_field(const char *value, std::string *out) {
  out->clear();
  const char *start = value != nullptr ? strchr(value, ',') : nullptr;
  if (start == nullptr) return false;
  start++;
  const char *end = strchr(start, ',');
  out->assign(start, end != nullptr ? (size_t)(end - start) : strlen(start));
  return true;
}

// The text between the first two double quotes of a setup file key; false
// when there is no such non-empty quoted part.
bool quoted_part(const char *key, std::string *out) {
  const char *open = strchr(key, '"');
  if (open == nullptr) return false;
  const char *close = strchr(open + 1, '"');
  if (close == nullptr || close == open + 1) return false;
  out->assign(open + 1, (size_t)(close - open - 1));
  return true;
}

// Whether the walk stands on a key line (and so goes on).
bool next_key_line(cfg_t *cfg) {
  return _duzavo_cfg_nextentry(cfg) == 0 &&
         (cfg->flags & CFG_KIND_MASK) == CFG_KIND_KEY;
}

const char *value_or_empty(const char *value) { return value != nullptr ? value : ""; }

// Copies the component's description from the setup image into the
// installation image; 1 when every step succeeded.
int install_setup(cfg_t *inst, cfg_t *dsn, cfg_t *setup, const char *name,
                  const Kind &kind, bool driver) {
  if (_duzavo_cfg_find(setup, kind.list, name) != 0) return 0;
  if (!put(inst, kind.list, name, "Installed")) return 0;

  // The library path, and the setup library when there is one: both must
  // have a non-empty second field.
  std::string library, field;
  if (_duzavo_cfg_find(setup, name, kind.library) != 0) return 0;
  if (!second_field(setup->cur_value, &library) || library.empty()) return 0;
  if (!put(inst, name, kind.library, library.c_str())) return 0;
  if (_duzavo_cfg_find(setup, name, "Setup") == 0) {
    if (!second_field(setup->cur_value, &field) || field.empty()) return 0;
    if (!put(inst, name, "Setup", field.c_str())) return 0;
  }

  // The other keys of the section, up to the first line that is not a key
  // line: the key is its quoted part, the value its second field.
  if (_duzavo_cfg_find(setup, name, nullptr) != 0) return 0;
  std::string key;
  while (next_key_line(setup)) {
    const char *stored = setup->cur_key;
    if (strcmp(stored, kind.quoted_library) == 0 || strcmp(stored, "\"Setup\"") == 0)
      continue;
    if (!quoted_part(stored, &key)) continue;
    second_field(setup->cur_value, &field);  // no field: the empty string
    if (!put(inst, name, key.c_str(), field.c_str())) return 0;
  }

  // A driver's "<name>-Keys" section: keys copied as they stand, and
  // CreateDSN naming the data sources to create.
  if (!driver) return 1;
  std::string keys = std::string(name) + "-Keys";
  if (_duzavo_cfg_find(setup, keys.c_str(), nullptr) != 0) return 1;
  while (next_key_line(setup)) {
    const char *value = value_or_empty(setup->cur_value);
    if (strcmp(setup->cur_key, "CreateDSN") == 0) {
      if (!do_create_dsns(dsn, inst, library.c_str(), value, name)) return 0;
    } else if (!put(inst, name, setup->cur_key, value)) {
      return 0;
    }
  }
  return 1;
}

}  // namespace

extern "C" {

int install_from_ini(cfg_t *inst, cfg_t *dsn, const char *setup_path,
                     const char *name, int driver) {
  if (inst == nullptr || setup_path == nullptr || !name_ok(name)) return 0;
  const Kind &kind = driver ? kDriver : kTranslator;
  if (_duzavo_cfg_write(inst, name, nullptr, nullptr) != 0) return 0;
  cfg_t *setup = nullptr;
  if (_duzavo_cfg_init(&setup, setup_path, 0) != 0) return 0;
  int ok = install_setup(inst, dsn, setup, name, kind, driver != 0);
  _duzavo_cfg_done(setup);
  return ok;
}

int install_from_string(cfg_t *inst, cfg_t *dsn, const char *strings, int driver) {
  if (inst == nullptr || strings == nullptr || !name_ok(strings)) return 0;
  const Kind &kind = driver ? kDriver : kTranslator;
  const char *name = strings;
  if (_duzavo_cfg_write(inst, name, nullptr, nullptr) != 0) return 0;
  if (!put(inst, kind.list, name, "Installed")) return 0;

  std::string library, key;
  bool have_library = false;
  for (const char *s = name + strlen(name) + 1; *s != '\0'; s += strlen(s) + 1) {
    const char *eq = strchr(s, '=');
    if (eq == nullptr) return 0;
    key.assign(s, (size_t)(eq - s));
    const char *value = eq + 1;
    if (key == kind.library) {
      library = value;
      have_library = true;
    }
    if (driver && key == "CreateDSN") {
      // Data sources need the library path: one named before it fails.
      if (!have_library || !do_create_dsns(dsn, inst, library.c_str(), value, name))
        return 0;
    } else if (!put(inst, name, key.c_str(), value)) {
      return 0;
    }
  }
  return have_library ? 1 : 0;
}

int do_create_dsns(cfg_t *dsn, cfg_t *inst, const char *driver_path,
                   const char *names, const char *driver_name) {
  (void)inst;  // every data source gets its own section (see inifile.h)
  if (dsn == nullptr || driver_path == nullptr || names == nullptr ||
      driver_name == nullptr)
    return 0;
  std::string dsn_name;
  for (const char *p = names;;) {
    const char *comma = strchr(p, ',');
    size_t len = comma != nullptr ? (size_t)(comma - p) : strlen(p);
    // The blanks around a name are not part of it, so "a, b" names a and
    // b; an empty item (two commas, a trailing comma) names nothing and
    // is passed over.
    const char *start = p;
    while (len > 0 && (*start == ' ' || *start == '\t')) {
      start++;
      len--;
    }
    while (len > 0 && (start[len - 1] == ' ' || start[len - 1] == '\t')) len--;
    dsn_name.assign(start, len);
    if (!dsn_name.empty()) {
      const char *n = dsn_name.c_str();
      if (!put(dsn, kDataSources, n, driver_name)) return 0;
      if (!ValidDSN(n)) return 0;  // the list entry stays
      if (_duzavo_cfg_write(dsn, n, nullptr, nullptr) != 0) return 0;
      if (!put(dsn, n, "Driver", driver_path)) return 0;
    }
    if (comma == nullptr) break;
    p = comma + 1;
  }
  return 1;
}

}  // extern "C"
