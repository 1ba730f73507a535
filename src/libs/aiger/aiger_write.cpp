// Writing AIGER files: the ASCII and binary encodings with their symbol
// tables and comments, to callbacks, memory, files and gzip files.
#include "libs/aiger/aiger_record.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>

namespace aiger_impl {
namespace {

void put_number(std::string& out, unsigned long long n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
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

// Writes every literal as it is and the AND gates in their order.
struct AsItIs {
  unsigned operator()(unsigned lit) const { return lit; }
};

// The file text of a sound record whose literals map gives (the gates in
// the order of `order` when not null, with the larger operand first) and
// whose maximum variable is maxvar; in binary mode the mapped record is
// binary-ready.
template <class Map>
void render(const aiger* a, aiger_mode mode, std::string& out, unsigned maxvar, const Map& map,
            const unsigned* order) {
  const bool binary = mode == aiger_binary_mode;
  out.reserve(out.size() + (binary ? 4 : 16) * (size_t(a->num_ands) + a->num_latches) + 64);
  out += binary ? "aig " : "aag ";
  const unsigned counts[] = {maxvar,         a->num_inputs, a->num_latches,     a->num_outputs,
                             a->num_ands,    a->num_bad,    a->num_constraints, a->num_justice,
                             a->num_fairness};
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
      put_number(out, map(a->inputs[i].lit));
      out += '\n';
    }
  for (unsigned i = 0; i < a->num_latches; ++i) {
    const aiger_symbol& l = a->latches[i];
    if (!binary) {
      put_number(out, map(l.lit));
      out += ' ';
    }
    put_number(out, map(l.next));
    if (l.reset) {
      out += ' ';
      put_number(out, map(l.reset));
    }
    out += '\n';
  }
  auto lines = [&](const aiger_symbol* syms, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      put_number(out, map(syms[i].lit));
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
      put_number(out, map(a->justice[j].lits[k]));
      out += '\n';
    }
  lines(a->fairness, a->num_fairness);
  for (unsigned i = 0; i < a->num_ands; ++i) {
    const aiger_and& g = a->ands[order != nullptr ? order[i] : i];
    const unsigned lhs = map(g.lhs);
    unsigned rhs0 = map(g.rhs0), rhs1 = map(g.rhs1);
    if (order != nullptr && rhs0 < rhs1) std::swap(rhs0, rhs1);
    if (binary) {
      put_delta(out, lhs - rhs0);
      put_delta(out, rhs0 - rhs1);
    } else {
      put_number(out, lhs);
      out += ' ';
      put_number(out, rhs0);
      out += ' ';
      put_number(out, rhs1);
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
    // The binary form of the record as aiger_reencode would number it,
    // from the index the check left (the record itself is not changed).
    const Record* r = record(aig);
    render(aig, mode, out, r->num_inputs + r->num_latches + r->num_ands, Renumbering(*r),
           r->and_order.data());
  } else {
    render(aig, mode, out, aig->maxvar, AsItIs{}, nullptr);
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
