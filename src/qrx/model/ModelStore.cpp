#include "qrx/model/ModelStore.h"

#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/simplification/BoolArithSimplifications.h"

#include <vector>

namespace qrx {

using namespace adhoccalculator;

ModelStore::ModelStore(TermManager& mgr, FreeCoder* coder) : mgr_(mgr), coder_(coder) {}

ModelStore::~ModelStore() = default;

void ModelStore::register_ad_hoc_rule(SymbolTag::tag tag, AdHocCalculator* calc) {
  std::unique_ptr<AdHocCalculator> owned(calc);
  auto [it, fresh] = calculators_.emplace(static_cast<int>(tag), nullptr);
  if (!fresh)
    throw error("AdHoc calculations for " + SymbolTag::to_str(tag) + " already registered");
  it->second = std::move(owned);
}

void ModelStore::register_ad_hoc_rules() {
  TermManager* m = &mgr_;
  auto reg = [&](SymbolTag::tag tag, auto* calc) { register_ad_hoc_rule(tag, calc); };
  reg(SymbolTag::AND, new AndAdHocCalculator(m, this, coder_));
  reg(SymbolTag::OR, new OrAdHocCalculator(m, this, coder_));
  reg(SymbolTag::NOT, new NotAdHocCalculator(m, this, coder_));
  reg(SymbolTag::IFF, new IffAdHocCalculator(m, this, coder_));
  reg(SymbolTag::EQ, new EqAdHocCalculator(m, this, coder_));
  reg(SymbolTag::ITE, new IteAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_CONCAT, new BVConcatAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_EXTRACT, new BVSelectAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_NOT, new BVNotAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_AND, new BVAndAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_OR, new BVOrAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_XOR, new BVXorAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ULT, new BVUltAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SLT, new BVSltAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ULE, new BVUleAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SLE, new BVSleAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_COMP, new BVCompAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_NEG, new BVNegAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ADD, new BVAddAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SUB, new BVSubAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_MUL, new BVMulAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_UDIV, new BVUdivAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SDIV, new BVSdivAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_UREM, new BVUremAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SREM, new BVSremAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_LSHL, new BVLslAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_LSHR, new BVLsrAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ASHR, new BVAsrAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ROL, new BVRolAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ROR, new BVRorAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ZEXT, new BVZextAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SEXT, new BVSextAdHocCalculator(m, this, coder_));
}

AdHocCalculator* ModelStore::get_calculator(SymbolTag::tag tag) const {
  auto it = calculators_.find(static_cast<int>(tag));
  return it == calculators_.end() ? nullptr : it->second.get();
}

bool ModelStore::is_good_model_value(const Term_* t) const {
  return termsimpl::is_value(mgr_, t, true);
}

const Term_* ModelStore::get_normalized(const Term_* t, bool) {
  // Iterative post-order rebuild; the cache holds the normal forms of this call.
  std::unordered_map<const Term_*, const Term_*> done;
  std::vector<const Term_*> stack{t};
  std::vector<const Term_*> args;
  while (!stack.empty()) {
    const Term_* cur = stack.back();
    if (done.count(cur)) {
      stack.pop_back();
      continue;
    }
    unsigned long n = cur->get_arity();
    if (n == 0) {
      auto it = values_.find(cur);
      done[cur] = it == values_.end() ? cur : it->second;
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (unsigned long i = 0; i < n; ++i)
      if (!done.count(cur->get_child(i))) {
        ready = false;
        stack.push_back(cur->get_child(i));
      }
    if (!ready) continue;
    args.clear();
    for (unsigned long i = 0; i < n; ++i)
      args.push_back(done[cur->get_child(i)]);
    done[cur] = mgr_.make_term(cur->get_symbol(), args);
    stack.pop_back();
  }
  return done[t];
}

void ModelStore::bind(const Term_* constant, const Term_* value) {
  values_[constant] = value;
}

bool ModelStore::add_model_constraint(const Term_* atom, bool polarity) {
  const Symbol* s = atom->get_symbol();
  SymbolTag::tag tag = mgr_.get_tag(s);
  bool is_eq = tag == SymbolTag::EQ || tag == SymbolTag::IFF;
  if (is_eq && polarity) {
    const Term_* a = get_normalized(atom->get_child(0), false);
    const Term_* b = get_normalized(atom->get_child(1), false);
    if (a == b) return check_pending();
    if (a->get_arity() == 0 && !is_good_model_value(a)) {
      bind(a, b);
      return check_pending();
    }
    if (b->get_arity() == 0 && !is_good_model_value(b)) {
      bind(b, a);
      return check_pending();
    }
  } else if (atom->get_arity() == 0 && !is_good_model_value(atom) && !values_.count(atom)) {
    bind(atom, polarity ? mgr_.get_true_term() : mgr_.get_false_term());
    return check_pending();
  }
  const Term_* n = get_normalized(atom, false);
  if (n == (polarity ? mgr_.get_false_term() : mgr_.get_true_term())) throw error("Invalid model");
  if (n != (polarity ? mgr_.get_true_term() : mgr_.get_false_term()))
    pending_.push_back({atom, polarity});
  return true;
}

bool ModelStore::check_pending() {
  // A constraint that no value decides yet stays pending; each later
  // constraint checks it again.
  std::size_t kept = 0;
  for (const auto& [atom, polarity] : pending_) {
    const Term_* n = get_normalized(atom, false);
    if (n == (polarity ? mgr_.get_false_term() : mgr_.get_true_term()))
      throw error("Invalid model");
    if (n != (polarity ? mgr_.get_true_term() : mgr_.get_false_term()))
      pending_[kept++] = {atom, polarity};
  }
  pending_.resize(kept);
  return true;
}

void ModelStore::replay(const RewriteStack& stack) {
  std::vector<const RewriteStep*> steps;
  for (const RewriteStep* step : stack)
    steps.push_back(step);
  int counter = 0;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const RewriteStep* step = *it;
    if (!step->is_active()) continue;
    const Term_* term = step->get_term();
    const Term_* def = step->get_definition();
    if (step->is_free_input()) {
      const Term_* v = get_normalized(term, false);
      if (!is_good_model_value(v)) {
        int k = 0;
        assign_free_constants(term, &k);
        v = get_normalized(term, false);
      }
      if (v == get_normalized(def, false)) continue;
      AdHocCalculator* calc = get_calculator(mgr_.get_tag(def->get_symbol()));
      if (calc == nullptr)
        throw error("No AdHoc calculations for " + def->get_symbol()->get_name());
      (*calc)(def, v);
      continue;
    }
    const Term_* n = get_normalized(def, false);
    bool boolean = term->get_symbol()->get_output_type() == mgr_.get_bool_type();
    if (boolean && term->get_arity() == 0) {
      if (!is_good_model_value(n)) n = assign_free_constants(n, &counter);
      values_[term] = n;
      check_pending();
    } else if (boolean) {
      if (n == mgr_.get_true_term() || n == mgr_.get_false_term())
        add_model_constraint(term, n == mgr_.get_true_term());
    } else {
      if (!is_good_model_value(n)) n = assign_free_constants(n, &counter);
      add_model_constraint(mgr_.make_equal(term, n), true);
    }
  }
}

const Term_* ModelStore::default_value(const Type* t, int* counter) {
  if (t == mgr_.get_bool_type()) return mgr_.get_false_term();
  unsigned long w = 0;
  if (mgr_.is_bv_type(t, &w)) return mgr_.make_bv_number(0, w);
  if (t == mgr_.get_int_type() || t == mgr_.get_real_type()) return mgr_.make_number(0);
  const Type* element = nullptr;
  if (mgr_.is_array_type(t, nullptr, &element)) {
    const Term_* e = default_value(element, counter);
    return e == nullptr ? nullptr : mgr_.make_array_const(t, e);
  }
  std::vector<const Symbol*> enum_values;
  if (mgr_.is_enum_type(t, &enum_values) && !enum_values.empty())
    return mgr_.make_constant(enum_values.front());
  // Any other sort: the abstract constant "@n" of the sort, the first n
  // whose name is free or already names a constant of this sort.
  auto known = abstract_.find(t);
  if (known != abstract_.end()) return known->second;
  for (unsigned long n = 0;; ++n) {
    std::string name = "@" + std::to_string(n);
    const Symbol* s = mgr_.get_signature()->get_symbol(name.c_str());
    if (s != nullptr && s->get_output_type() != t) continue;
    const Term_* c = mgr_.make_constant(s != nullptr ? s : mgr_.make_symbol(name, t));
    abstract_[t] = c;
    return c;
  }
}

const Term_* ModelStore::assign_free_constants(const Term_* t, int* counter) {
  std::vector<const Term_*> stack{t};
  std::unordered_map<const Term_*, bool> seen;
  while (!stack.empty()) {
    const Term_* cur = stack.back();
    stack.pop_back();
    if (seen[cur]) continue;
    seen[cur] = true;
    if (cur->get_arity() == 0) {
      if (!values_.count(cur) && !is_good_model_value(cur)) {
        const Term_* v = default_value(cur->get_symbol()->get_output_type(), counter);
        if (v) bind(cur, v);
      }
      continue;
    }
    for (unsigned long i = 0; i < cur->get_arity(); ++i)
      stack.push_back(cur->get_child(i));
  }
  return get_normalized(t, false);
}

void ModelStore::log(int level, const std::string& line) {
  if (log_out_ && level <= log_level_) *log_out_ << line << '\n';
}

} // namespace qrx
