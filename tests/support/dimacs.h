// CNF in DIMACS form for tests and benchmarks: a reader, a writer, a
// temporary-file helper and a runner of the reference SAT binaries
// (`minisat`, `cadical`), which are oracles only, never linked.
//
//   test_support::Cnf cnf = test_support::parse_dimacs(text);
//   std::string file = test_support::write_temp("x.cnf", test_support::to_dimacs(cnf));
//   int answer = test_support::run_oracle("cadical -q", file); // 10 sat, 20 unsat
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>
#include <sys/wait.h>
#include <vector>

namespace test_support {

struct Cnf {
  int vars = 0;
  std::vector<std::vector<int>> clauses; // DIMACS literals
};

// Reads "p cnf V C" and 0-terminated clauses; lines starting with 'c' are comments.
inline Cnf parse_dimacs(const std::string& text) {
  Cnf cnf;
  std::istringstream in(text);
  std::string line;
  std::vector<int> cur;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == 'c') continue;
    if (line[0] == 'p') {
      std::istringstream h(line);
      std::string p, fmt;
      std::size_t n = 0;
      h >> p >> fmt >> cnf.vars >> n;
      if (fmt != "cnf") throw std::runtime_error("not a cnf header: " + line);
      continue;
    }
    std::istringstream ls(line);
    int l;
    while (ls >> l) {
      if (l == 0) {
        cnf.clauses.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(l);
      }
    }
  }
  return cnf;
}

inline std::string to_dimacs(const Cnf& cnf) {
  std::ostringstream o;
  o << "p cnf " << cnf.vars << ' ' << cnf.clauses.size() << '\n';
  for (const auto& c : cnf.clauses) {
    for (int d : c)
      o << d << ' ';
    o << "0\n";
  }
  return o.str();
}

// Runs a reference SAT binary on a DIMACS file: 10 sat, 20 unsat, else -1.
inline int run_oracle(const std::string& command, const std::string& file) {
  std::string cmd = command + " " + file + " > /dev/null 2>&1";
  int st = std::system(cmd.c_str());
  if (st == -1 || !WIFEXITED(st)) return -1;
  int code = WEXITSTATUS(st);
  return code == 10 || code == 20 ? code : -1;
}

// The file gets a name of its own (the given name with a unique suffix), so
// test runs in parallel never write or read each other's instances.
inline std::string write_temp(const std::string& name, const std::string& text) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir ? dir : "/tmp") + "/" + name + ".XXXXXX";
  int fd = ::mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary file for " + name);
  ::close(fd);
  std::ofstream out(path);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

} // namespace test_support
