// Writing AIGER files: the ASCII and binary encodings with their symbol
// tables and comments, to callbacks, memory, files and gzip files.
#include "libs/aiger/aiger_record.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace aiger_impl {
namespace {

void put_number(std::string& out, unsigned long long n) {
  out += std::to_string(n);
}

// True when the record is numbered as the binary encoding needs it.
bool binary_ready_impl(const aiger* a) {
  if (a->maxvar != (unsigned long long)a->num_inputs + a->num_latches + a->num_ands) return false;
  for (unsigned i = 0; i < a->num_inputs; ++i)
    if (a->inputs[i].lit != 2 * (i + 1)) return false;
  for (unsigned i = 0; i < a->num_latches; ++i)
    if (a->latches[i].lit != 2 * (a->num_inputs + i + 1)) return false;
  for (unsigned i = 0; i < a->num_ands; ++i) {
    const aiger_and& g = a->ands[i];
    if (g.lhs != 2 * (a->num_inputs + a->num_latches + i + 1) || g.rhs0 >= g.lhs || g.rhs1 > g.rhs0)
      return false;
  }
  return true;
}

void put_delta(std::string& out, unsigned x) {
  while (x & ~0x7fu) {
    out += char((x & 0x7f) | 0x80);
    x >>= 7;
  }
  out += char(x);
}

// The file text of a sound record that, in binary mode, is binary-ready.
void render(const aiger* a, aiger_mode mode, std::string& out) {
  const bool binary = mode == aiger_binary_mode;
  out += binary ? "aig " : "aag ";
  const unsigned counts[] = {a->maxvar,          a->num_inputs,  a->num_latches,
                             a->num_outputs,     a->num_ands,    a->num_bad,
                             a->num_constraints, a->num_justice, a->num_fairness};
  // The optional counts B, C, J, F are written up to the last nonzero one.
  unsigned shown = 9;
  while (shown > 5 && counts[shown - 1] == 0)
    --shown;
  for (unsigned k = 0; k < shown; ++k) {
    if (k) out += ' ';
    put_number(out, counts[k]);
  }
  out += '\n';
  if (!binary)
    for (unsigned i = 0; i < a->num_inputs; ++i) {
      put_number(out, a->inputs[i].lit);
      out += '\n';
    }
  for (unsigned i = 0; i < a->num_latches; ++i) {
    const aiger_symbol& l = a->latches[i];
    if (!binary) {
      put_number(out, l.lit);
      out += ' ';
    }
    put_number(out, l.next);
    if (l.reset) {
      out += ' ';
      put_number(out, l.reset);
    }
    out += '\n';
  }
  auto lines = [&](const aiger_symbol* syms, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      put_number(out, syms[i].lit);
      out += '\n';
    }
  };
  lines(a->outputs, a->num_outputs);
  lines(a->bad, a->num_bad);
  lines(a->constraints, a->num_constraints);
  for (unsigned j = 0; j < a->num_justice; ++j) {
    put_number(out, a->justice[j].size);
    out += '\n';
  }
  for (unsigned j = 0; j < a->num_justice; ++j)
    for (unsigned k = 0; k < a->justice[j].size; ++k) {
      put_number(out, a->justice[j].lits[k]);
      out += '\n';
    }
  lines(a->fairness, a->num_fairness);
  for (unsigned i = 0; i < a->num_ands; ++i) {
    const aiger_and& g = a->ands[i];
    if (binary) {
      put_delta(out, g.lhs - g.rhs0);
      put_delta(out, g.rhs0 - g.rhs1);
    } else {
      put_number(out, g.lhs);
      out += ' ';
      put_number(out, g.rhs0);
      out += ' ';
      put_number(out, g.rhs1);
      out += '\n';
    }
  }
  const aiger_symbol* arrays[] = {a->inputs,      a->latches, a->outputs, a->bad,
                                  a->constraints, a->justice, a->fairness};
  const unsigned sizes[] = {a->num_inputs,      a->num_latches, a->num_outputs, a->num_bad,
                            a->num_constraints, a->num_justice, a->num_fairness};
  const char kinds[] = "ilobcjf";
  for (unsigned s = 0; s < kAnds; ++s)
    for (unsigned i = 0; i < sizes[s]; ++i)
      if (arrays[s][i].name) {
        out += kinds[s];
        put_number(out, i);
        out += ' ';
        out += arrays[s][i].name;
        out += '\n';
      }
  if (a->comments && a->comments[0]) {
    out += "c\n";
    for (char** c = a->comments; *c; ++c) {
      out += *c;
      out += '\n';
    }
  }
}

// The text of the record in mode; false (with the record's error set) when
// the record is unsound.
bool text_of(aiger* aig, aiger_mode mode, std::string& out) {
  if (aiger_check(aig)) return false;
  if (mode == aiger_binary_mode && !aiger_is_reencoded(aig)) {
    aiger* copy = reencoded_copy(aig);
    render(copy, mode, out);
    aiger_reset(copy);
  } else {
    render(aig, mode, out);
  }
  return true;
}

} // namespace
} // namespace aiger_impl

using namespace aiger_impl;

extern "C" int aiger_is_reencoded(const aiger* aig) {
  return binary_ready_impl(aig) ? 1 : 0;
}

extern "C" {

int aiger_write_generic(aiger* aig, aiger_mode mode, void* state, aiger_put put) {
  std::string text;
  if (!text_of(aig, mode, text)) return 0;
  for (char c : text)
    if (put(c, state) == EOF) return record(aig)->fail("cannot write the file"), 0;
  return 1;
}

int aiger_write_to_file(aiger* aig, aiger_mode mode, FILE* file) {
  std::string text;
  if (!text_of(aig, mode, text)) return 0;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0)
    return record(aig)->fail(std::string("cannot write the file: ") + std::strerror(errno)), 0;
  return 1;
}

int aiger_write_to_string(aiger* aig, aiger_mode mode, char* str, size_t len) {
  std::string text;
  if (!text_of(aig, mode, text)) return 0;
  if (text.size() >= len) return record(aig)->fail("the buffer is too short"), 0;
  std::memcpy(str, text.data(), text.size());
  str[text.size()] = 0;
  return 1;
}

int aiger_open_and_write_to_file(aiger* aig, const char* file_name) {
  Record* r = record(aig);
  const std::string name = file_name;
  const bool gz = ends_with(name, ".gz");
  const aiger_mode mode =
      ends_with(name, gz ? ".aag.gz" : ".aag") ? aiger_ascii_mode : aiger_binary_mode;
  std::string text;
  if (!text_of(aig, mode, text)) return 0;
  if (gz) {
    gzFile file = gzopen(file_name, "wb");
    if (!file)
      return r->fail("cannot open '" + name +
                     "' for writing: " + (errno ? std::strerror(errno) : "out of memory")),
             0;
    bool written = true;
    for (size_t at = 0; written && at < text.size();) {
      const unsigned chunk = unsigned(std::min<size_t>(text.size() - at, 1u << 30));
      written = gzwrite(file, text.data() + at, chunk) == int(chunk);
      at += chunk;
    }
    if (gzclose(file) != Z_OK || !written) return r->fail("cannot write '" + name + "'"), 0;
    return 1;
  }
  FILE* file = std::fopen(file_name, "wb");
  if (!file) return r->fail("cannot open '" + name + "' for writing: " + std::strerror(errno)), 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written)
    return r->fail("cannot write '" + name + "': " + std::strerror(errno)), 0;
  return 1;
}

} // extern "C"
