// The AIGER record: building, checking, looking up and renumbering.
#include "libs/aiger/aiger_record.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace aiger_impl {

void DefinitionIndex::reset(unsigned maxvar, size_t defined) {
  // A table of maxvar + 1 entries costs five bytes a variable; take it when
  // the record defines a fair share of its variables.
  dense_ = maxvar <= 4 * defined + 1024;
  kind_.clear();
  index_.clear();
  sparse_.clear();
  if (dense_) {
    kind_.assign(size_t(maxvar) + 1, Definition::kNone);
    index_.assign(size_t(maxvar) + 1, 0);
  }
}

Definition DefinitionIndex::define(unsigned var, Definition def) {
  if (dense_) {
    if (kind_[var] != Definition::kNone) return {Definition::Kind(kind_[var]), index_[var]};
    kind_[var] = def.kind;
    index_[var] = def.index;
    return {};
  }
  auto [it, inserted] = sparse_.emplace(var, def);
  return inserted ? Definition{} : it->second;
}

bool DefinitionIndex::define_new(unsigned var, Definition def) {
  if (!dense_) return sparse_.emplace(var, def).second;
  if (kind_[var] != Definition::kNone) return false;
  kind_[var] = def.kind;
  index_[var] = def.index;
  return true;
}

bool DefinitionIndex::defined(unsigned var) const {
  if (dense_) return var < kind_.size() && kind_[var] != Definition::kNone;
  return sparse_.count(var) != 0;
}

Definition DefinitionIndex::find(unsigned var) const {
  if (dense_) {
    if (var >= kind_.size()) return {};
    return {Definition::Kind(kind_[var]), index_[var]};
  }
  auto it = sparse_.find(var);
  return it == sparse_.end() ? Definition{} : it->second;
}

const char* section_name(Section s) {
  static const char* const names[] = {"input",      "latch",   "output",   "bad state property",
                                      "constraint", "justice", "fairness", "AND gate"};
  return names[s];
}

Record::Record() : aiger() {
  sync();
}

void Record::sync() {
  aiger_symbol** arrays[] = {&inputs, &latches, &outputs, &bad, &constraints, &justice, &fairness};
  unsigned* counts[] = {&num_inputs,      &num_latches, &num_outputs, &num_bad,
                        &num_constraints, &num_justice, &num_fairness};
  for (unsigned s = 0; s < kAnds; ++s) {
    *arrays[s] = sections[s].empty() ? nullptr : sections[s].data();
    *counts[s] = unsigned(sections[s].size());
  }
  ands = and_gates.empty() ? nullptr : and_gates.data();
  num_ands = unsigned(and_gates.size());
  comments = comment_lines.data();
  index_valid = false;
}

char* Record::keep_string(const char* text, size_t len) {
  auto copy = std::make_unique<char[]>(len + 1);
  std::memcpy(copy.get(), text, len);
  copy[len] = 0;
  strings.push_back(std::move(copy));
  return strings.back().get();
}

void Record::add_symbol(Section s, unsigned lit, const char* name) {
  aiger_symbol sym{};
  sym.lit = lit;
  sym.name = name ? keep_string(name, std::strlen(name)) : nullptr;
  sections[s].push_back(sym);
  if (lit / 2 > maxvar) maxvar = lit / 2;
  sync();
}

bool Record::empty() const {
  if (maxvar != 0 || !and_gates.empty() || comment_lines.size() > 1) return false;
  for (const auto& s : sections)
    if (!s.empty()) return false;
  return true;
}

bool Record::fail(std::string text) {
  error = std::move(text);
  return false;
}

namespace {

std::string lit_text(unsigned lit) {
  return std::to_string(lit);
}

} // namespace

bool Record::check(const Locator& where) {
  error.clear();
  if (maxvar > kMaxVar)
    return fail("maximum variable index " + std::to_string(maxvar) + " is above " +
                std::to_string(kMaxVar));
  const unsigned maxlit = 2 * maxvar + 1;
  index.reset(maxvar, size_t(num_inputs) + num_latches + num_ands);
  index_valid = false;

  // Every variable is defined once, by an input, a latch or an AND gate.
  // The entry's place is only put into words when the check fails.
  auto define = [&](Section s, unsigned i, unsigned lit, Definition::Kind kind) {
    auto at = [&] { return where(s, i, 0); };
    if (lit > maxlit)
      return fail(at() + "literal " + lit_text(lit) + " is above the maximum literal " +
                  lit_text(maxlit));
    if (lit < 2)
      return fail(at() + std::string(section_name(s)) + " literal " + lit_text(lit) +
                  " is a constant");
    if (lit & 1)
      return fail(at() + std::string(section_name(s)) + " literal " + lit_text(lit) +
                  " is negated");
    Definition earlier = index.define(lit / 2, {kind, i});
    if (earlier.kind != Definition::kNone) {
      static const Section of[] = {kInputs, kInputs, kLatches, kAnds};
      return fail(at() + "variable " + std::to_string(lit / 2) + " is defined twice (also by " +
                  section_name(of[earlier.kind]) + " " + std::to_string(earlier.index) + ")");
    }
    return true;
  };
  // The sound case is tested inline; an entry at fault goes through define,
  // which words the error.
  auto defines = [&](unsigned lit, Definition::Kind kind, unsigned i) {
    return lit <= maxlit && lit >= 2 && (lit & 1) == 0 && index.define_new(lit / 2, {kind, i});
  };
  for (unsigned i = 0; i < num_inputs; ++i)
    if (!defines(inputs[i].lit, Definition::kInput, i))
      return define(kInputs, i, inputs[i].lit, Definition::kInput);
  for (unsigned i = 0; i < num_latches; ++i)
    if (!defines(latches[i].lit, Definition::kLatch, i))
      return define(kLatches, i, latches[i].lit, Definition::kLatch);
  // Whether every gate's operands come before it and the gates follow one
  // another upwards (as in every binary file): then each gate's operands
  // are gates before it, so none depends on itself and the walk below would
  // leave the gates in their own order.
  bool ascending = true;
  for (unsigned i = 0; i < num_ands; ++i) {
    const aiger_and& g = ands[i];
    if (!defines(g.lhs, Definition::kAnd, i)) return define(kAnds, i, g.lhs, Definition::kAnd);
    ascending = ascending && g.rhs0 / 2 < g.lhs / 2 && g.rhs1 / 2 < g.lhs / 2 &&
                (i == 0 || ands[i - 1].lhs / 2 < g.lhs / 2);
  }

  // Every literal used is a constant or the literal of a defined variable.
  auto use = [&](Section s, unsigned i, unsigned sub, unsigned lit) {
    if (lit > maxlit)
      return fail(where(s, i, sub) + "literal " + lit_text(lit) + " is above the maximum literal " +
                  lit_text(maxlit));
    if (lit >= 2 && index.find(lit / 2).kind == Definition::kNone)
      return fail(where(s, i, sub) + "literal " + lit_text(lit) + " is undefined");
    return true;
  };
  for (unsigned i = 0; i < num_latches; ++i) {
    const aiger_symbol& l = latches[i];
    if (!use(kLatches, i, 0, l.next)) return false;
    if (l.reset != 0 && l.reset != 1 && l.reset != l.lit)
      return fail(where(kLatches, i, 0) + "reset value " + lit_text(l.reset) + " of latch " +
                  lit_text(l.lit) + " is neither 0, 1 nor the latch itself");
  }
  const Section plain[] = {kOutputs, kBad, kConstraints, kFairness};
  for (Section s : plain)
    for (unsigned i = 0; i < sections[s].size(); ++i)
      if (!use(s, i, 0, sections[s][i].lit)) return false;
  for (unsigned i = 0; i < num_justice; ++i)
    for (unsigned k = 0; k < justice[i].size; ++k)
      if (!use(kJustice, i, k, justice[i].lits[k])) return false;
  auto used = [&](unsigned lit) { return lit < 2 || (lit <= maxlit && index.defined(lit / 2)); };
  for (unsigned i = 0; i < num_ands; ++i)
    if (!used(ands[i].rhs0) || !used(ands[i].rhs1))
      if (!use(kAnds, i, 0, ands[i].rhs0) || !use(kAnds, i, 0, ands[i].rhs1)) return false;

  // No AND gate depends on itself: a depth-first walk over the operands,
  // with an explicit stack so that deep circuits do not exhaust the stack.
  // The gates leave the walk operands first: that order is kept.
  and_order.clear();
  and_order.reserve(num_ands);
  if (ascending) {
    for (unsigned i = 0; i < num_ands; ++i)
      and_order.push_back(i);
    index_valid = true;
    return true;
  }
  std::vector<uint8_t> state(num_ands, 0); // 0 new, 1 on the path, 2 done
  std::vector<std::pair<unsigned, unsigned>> stack;
  for (unsigned root = 0; root < num_ands; ++root) {
    if (state[root]) continue;
    state[root] = 1;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      auto& [g, next] = stack.back();
      if (next == 2) {
        state[g] = 2;
        and_order.push_back(g);
        stack.pop_back();
        continue;
      }
      const unsigned operand = next++ == 0 ? ands[g].rhs0 : ands[g].rhs1;
      Definition d = index.find(operand / 2);
      if (d.kind != Definition::kAnd || state[d.index] == 2) continue;
      if (state[d.index] == 1)
        return fail(where(kAnds, d.index, 0) + "AND gate " + lit_text(ands[d.index].lhs) +
                    " depends on itself");
      state[d.index] = 1;
      stack.push_back({d.index, 0});
    }
  }
  index_valid = true;
  return true;
}

namespace {

// Makes the lookup index current; false when the record is unsound.
bool indexed(Record* r) {
  if (r->index_valid) return true;
  return r->check([](Section s, unsigned i, unsigned) {
    return std::string(section_name(s)) + " " + std::to_string(i) + ": ";
  });
}

// Copies every entry of src into the empty record dst, literals mapped by map.
void copy_record(Record* dst, const aiger* src, const std::function<unsigned(unsigned)>& map) {
  const aiger_symbol* arrays[] = {src->inputs,      src->latches, src->outputs, src->bad,
                                  src->constraints, src->justice, src->fairness};
  const unsigned counts[] = {src->num_inputs,      src->num_latches, src->num_outputs, src->num_bad,
                             src->num_constraints, src->num_justice, src->num_fairness};
  for (unsigned s = 0; s < kAnds; ++s)
    for (unsigned i = 0; i < counts[s]; ++i) {
      const aiger_symbol& from = arrays[s][i];
      if (s == kJustice) {
        std::vector<unsigned> lits(from.lits, from.lits + from.size);
        for (unsigned& l : lits)
          l = map(l);
        aiger_add_justice(dst, from.size, lits.data(), from.name);
        continue;
      }
      dst->add_symbol(Section(s), map(from.lit), from.name);
      if (s == kLatches) {
        aiger_symbol& to = dst->sections[kLatches].back();
        to.next = map(from.next);
        to.reset = from.reset == from.lit ? to.lit : map(from.reset);
      }
    }
  for (unsigned i = 0; i < src->num_ands; ++i)
    aiger_add_and(dst, map(src->ands[i].lhs), map(src->ands[i].rhs0), map(src->ands[i].rhs1));
  for (char** c = src->comments; c && *c; ++c)
    aiger_add_comment(dst, *c);
}

} // namespace

} // namespace aiger_impl

using namespace aiger_impl;

extern "C" {

aiger* aiger_init(void) {
  return new Record();
}

void aiger_reset(aiger* aig) {
  delete record(aig);
}

void aiger_add_input(aiger* aig, unsigned lit, const char* name) {
  record(aig)->add_symbol(kInputs, lit, name);
}

void aiger_add_latch(aiger* aig, unsigned lit, unsigned next, const char* name) {
  Record* r = record(aig);
  r->add_symbol(kLatches, lit, name);
  r->sections[kLatches].back().next = next;
  if (next / 2 > r->maxvar) r->maxvar = next / 2;
}

void aiger_add_reset(aiger* aig, unsigned lit, unsigned reset) {
  Record* r = record(aig);
  for (aiger_symbol& l : r->sections[kLatches])
    if (l.lit == lit) l.reset = reset;
  r->index_valid = false;
}

void aiger_add_output(aiger* aig, unsigned lit, const char* name) {
  record(aig)->add_symbol(kOutputs, lit, name);
}

void aiger_add_bad(aiger* aig, unsigned lit, const char* name) {
  record(aig)->add_symbol(kBad, lit, name);
}

void aiger_add_constraint(aiger* aig, unsigned lit, const char* name) {
  record(aig)->add_symbol(kConstraints, lit, name);
}

void aiger_add_justice(aiger* aig, unsigned size, const unsigned* lits, const char* name) {
  Record* r = record(aig);
  auto copy = std::make_unique<unsigned[]>(size ? size : 1);
  for (unsigned k = 0; k < size; ++k) {
    copy[k] = lits[k];
    if (lits[k] / 2 > r->maxvar) r->maxvar = lits[k] / 2;
  }
  r->add_symbol(kJustice, 0, name);
  aiger_symbol& j = r->sections[kJustice].back();
  j.size = size;
  j.lits = copy.get();
  r->literal_arrays.push_back(std::move(copy));
}

void aiger_add_fairness(aiger* aig, unsigned lit, const char* name) {
  record(aig)->add_symbol(kFairness, lit, name);
}

void aiger_add_and(aiger* aig, unsigned lhs, unsigned rhs0, unsigned rhs1) {
  Record* r = record(aig);
  r->and_gates.push_back({lhs, rhs0, rhs1});
  r->maxvar = std::max({r->maxvar, lhs / 2, rhs0 / 2, rhs1 / 2});
  // Only the gates changed.
  r->ands = r->and_gates.data();
  r->num_ands = unsigned(r->and_gates.size());
  r->index_valid = false;
}

void aiger_add_comment(aiger* aig, const char* comment) {
  Record* r = record(aig);
  // A comment is one line of the file: a text with newlines becomes several.
  for (;;) {
    const size_t len = std::strcspn(comment, "\n");
    r->comment_lines.back() = r->keep_string(comment, len);
    r->comment_lines.push_back(nullptr);
    if (!comment[len]) break;
    comment += len + 1;
  }
  r->sync();
}

const char* aiger_error(aiger* aig) {
  Record* r = record(aig);
  return r->error.empty() ? nullptr : r->error.c_str();
}

const char* aiger_check(aiger* aig) {
  Record* r = record(aig);
  r->index_valid = false;
  return indexed(r) ? nullptr : r->error.c_str();
}

unsigned char* aiger_coi(aiger* aig) {
  Record* r = record(aig);
  r->coi.assign(size_t(r->maxvar) + 1, 1);
  return r->coi.data();
}

aiger_symbol* aiger_is_input(aiger* aig, unsigned lit) {
  Record* r = record(aig);
  if (!indexed(r) || lit / 2 > r->maxvar) return nullptr;
  Definition d = r->index.find(lit / 2);
  return d.kind == Definition::kInput ? &r->inputs[d.index] : nullptr;
}

aiger_symbol* aiger_is_latch(aiger* aig, unsigned lit) {
  Record* r = record(aig);
  if (!indexed(r) || lit / 2 > r->maxvar) return nullptr;
  Definition d = r->index.find(lit / 2);
  return d.kind == Definition::kLatch ? &r->latches[d.index] : nullptr;
}

aiger_and* aiger_is_and(aiger* aig, unsigned lit) {
  Record* r = record(aig);
  if (!indexed(r) || lit / 2 > r->maxvar) return nullptr;
  Definition d = r->index.find(lit / 2);
  return d.kind == Definition::kAnd ? &r->ands[d.index] : nullptr;
}

const char* aiger_get_symbol(aiger* aig, unsigned lit) {
  Record* r = record(aig);
  for (Section s : {kInputs, kLatches, kOutputs})
    for (const aiger_symbol& sym : r->sections[s])
      if (sym.lit == lit) return sym.name;
  return nullptr;
}

void aiger_reencode(aiger* aig) {
  Record* r = record(aig);
  if (!indexed(r)) return;
  // New variables: inputs, then latches, then AND gates with operands first.
  // They follow from each variable's definition, so nothing is sized by
  // maxvar (which may be far above what the record defines).
  const Renumbering renumbering(*r);
  auto map = [&](unsigned lit) { return renumbering(lit); };
  const unsigned next = r->num_inputs + r->num_latches + r->num_ands;
  const std::vector<unsigned> order = r->and_order;

  auto fresh = std::make_unique<Record>();
  Record* f = fresh.get();
  aiger copy = *r;
  copy.num_ands = 0; // AND gates follow in their new order
  copy_record(f, &copy, map);
  for (unsigned g : order) {
    unsigned a = map(r->ands[g].rhs0), b = map(r->ands[g].rhs1);
    if (a < b) std::swap(a, b);
    aiger_add_and(f, map(r->ands[g].lhs), a, b);
  }
  f->maxvar = next;
  // The record keeps its address: move the renumbered contents into it.
  for (unsigned s = 0; s < kAnds; ++s)
    r->sections[s] = std::move(f->sections[s]);
  r->and_gates = std::move(f->and_gates);
  r->strings = std::move(f->strings);
  r->literal_arrays = std::move(f->literal_arrays);
  r->comment_lines = std::move(f->comment_lines);
  r->maxvar = next;
  r->sync();
}

} // extern "C"
