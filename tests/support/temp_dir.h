// A directory of the test process's own for the files a test writes.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/subprocess.h"

namespace test_support {

// A directory of this test process's own for files a test writes, ending in
// '/', named after the running test and the process id and removed when the
// process ends, so that two test runs at once on one machine never meet in
// their files (testing::TempDir() is one directory for every process).
inline const std::string& process_temp_dir() {
  // Removed at exit by the process that made it only: a forked child that
  // exits must not take its parent's files with it.
  struct Dir {
    std::string path;
    pid_t owner = getpid();
    Dir() {
      std::string name = "wardex";
      if (const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info())
        name += std::string("-") + info->test_suite_name() + "." + info->name();
      if (name.size() > 160) name.resize(160);
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
      std::string tmpl = "/tmp/" + name + "-" + std::to_string(owner) + "-XXXXXX";
      path = mkdtemp(tmpl.data()) ? tmpl + "/" : testing::TempDir();
    }
    ~Dir() {
      if (getpid() == owner && path != testing::TempDir()) run_program({"/bin/rm", "-rf", path});
    }
  };
  static const Dir dir;
  return dir.path;
}

} // namespace test_support
