// Helpers of the code-generation tests: running a command, a scratch
// folder, and the reference packing of digits into 30-digit words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace codegen_test {

// What the command writes on its output (and error output when asked with
// 2>&1), with "<status N>" appended when it does not succeed.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "<popen failed>";
  char buf[512];
  while (std::fgets(buf, sizeof(buf), p) != nullptr)
    out += buf;
  const int status = pclose(p);
  if (status != 0) out += "<status " + std::to_string(status) + ">";
  return out;
}

// A fresh folder under /tmp, removed with the object.
class ScratchDir {
public:
  ScratchDir() {
    char tmpl[] = "/tmp/wardex_codegen_XXXXXX";
    const char* d = mkdtemp(tmpl);
    path = d != nullptr ? d : "/tmp";
  }
  ~ScratchDir() { run("rm -rf '" + path + "'"); }
  std::string file(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name)) << text;
  }
  std::string path;
};

// The k-th digit adds digit * base^(k mod 30) to word k / 30.
inline std::vector<std::int64_t> pack(const std::vector<int>& digits, int base) {
  std::vector<std::int64_t> words((digits.size() + 29) / 30, 0);
  std::int64_t weight = 1;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k % 30 == 0) weight = 1;
    words[k / 30] += digits[k] * weight;
    weight *= base;
  }
  return words;
}

inline std::string words_text(const std::vector<std::int64_t>& words) {
  std::string s;
  for (std::int64_t w : words)
    s += std::to_string(w) + " ";
  return s + "\n";
}

} // namespace codegen_test
