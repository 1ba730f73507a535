// Shared by the tests of the co-simulation units: a temporary directory, a
// hand-made unit description over the stub monitor of stub/monitor.h, file
// and command helpers, and a loaded unit library.
#pragma once

#include "wardex/core/codegen/codegen_fmu.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fmu_test {

namespace fs = std::filesystem;

// A fresh directory, removed with everything in it.
class TempDir {
public:
  TempDir() {
    std::string tpl = (fs::temp_directory_path() / "wardex-fmu-XXXXXX").string();
    path = mkdtemp(tpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  fs::path path;
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The exit status of a shell command (its output goes to the test's log).
inline int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The unit over the stub monitor: x, s, w and the three elements of arr.
// Constants a = 0, b = 1, a hole at 2, c = 3.
inline FmuUnit stub_unit(const std::string& identifier) {
  FmuUnit u;
  u.identifier = identifier;
  char uuid[37];
  fmu_generate_uuid(uuid);
  u.uuid = uuid;
  u.inputs = {
      {.name = "x", .kind = FmuInputKind::BOOLEAN},
      {.name = "s", .kind = FmuInputKind::SYMBOLIC_ENUM},
      {.name = "w", .kind = FmuInputKind::UNSIGNED_WORD, .width = 8},
      {.name = "arr[0]", .kind = FmuInputKind::BOOLEAN, .array_element = true},
      {.name = "arr[1]", .kind = FmuInputKind::BOOLEAN, .array_element = true},
      {.name = "arr[2]", .kind = FmuInputKind::BOOLEAN, .array_element = true},
  };
  u.constants.by_value = {"a", "b", std::nullopt, "c"};
  u.constants.in_order = {{"a", 0}, {"b", 1}, {"c", 3}};
  return u;
}

// Copies the stub monitor into dir/sources.
inline void copy_stub_monitor(const fs::path& unit_dir) {
  fs::create_directories(unit_dir / "sources");
  for (const char* f : {"monitor.h", "monitor.c"})
    fs::copy_file(fs::path(FMU_STUB_DIR) / f, unit_dir / "sources" / f,
                  fs::copy_options::overwrite_existing);
}

// The value of an XPath expression over the document, as a string.
inline std::string xpath(xmlDocPtr doc, const std::string& expr) {
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
  xmlXPathObjectPtr obj = xmlXPathEvalExpression(BAD_CAST expr.c_str(), ctx);
  xmlChar* s = xmlXPathCastToString(obj);
  std::string out = reinterpret_cast<const char*>(s);
  xmlFree(s);
  xmlXPathFreeObject(obj);
  xmlXPathFreeContext(ctx);
  return out;
}

// A unit library opened with its own symbols.
class Library {
public:
  explicit Library(const fs::path& so) : handle(dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) ADD_FAILURE() << dlerror();
  }
  ~Library() {
    if (handle != nullptr) dlclose(handle);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  template <typename F> F* get(const char* name) const {
    void* sym = handle != nullptr ? dlsym(handle, name) : nullptr;
    if (sym == nullptr) ADD_FAILURE() << "missing " << name;
    return reinterpret_cast<F*>(sym);
  }
  void* handle;
};

} // namespace fmu_test
