// The standard simplifier's table of functors by tag and its one-step
// answer: functor (or plain term), then the normaliser's cached step. The
// table is filled by register_standard_simplifications.
#include "qrx/simplification/StdTermSimplifier.h"

#include "qrx/infrastructure/Exception.h"
#include "qrx/simplification/StandardSimplifications.h"

namespace qrx {

StdTermSimplifier::StdTermSimplifier(TermManager& mgr) : mgr_(mgr), normalizer_(mgr) {
  termsimpl::register_standard_simplifications(mgr, *this);
}

StdTermSimplifier::~StdTermSimplifier() {
  for (auto& entry : table_)
    delete entry.second;
}

void StdTermSimplifier::register_simplification(SymbolTag::tag tag, simpl_fun* f) {
  auto [it, fresh] = table_.insert({tag, f});
  if (!fresh)
    throw Exception("simplification for ") << SymbolTag::to_str(tag) << " already registered";
}

void StdTermSimplifier::register_normalization(TermNormalizer::norm_fun* r) {
  normalizer_.register_rule(r);
}

StdTermSimplifier::simpl_fun* StdTermSimplifier::get_simplification(SymbolTag::tag tag) const {
  auto it = table_.find(tag);
  return it == table_.end() ? nullptr : it->second;
}

namespace {
// Counts one level of nested simplification for the lifetime of a call.
struct DepthScope {
  explicit DepthScope(std::size_t& d) : depth(d) { ++depth; }
  ~DepthScope() { --depth; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
  std::size_t& depth; // the simplifier's nesting counter
};
} // namespace

const Term_* StdTermSimplifier::operator()(const Symbol* s, const std::vector<const Term_*>& args) {
  if (args.empty()) return nullptr;
  if (arg_copies_.size() <= depth_)
    arg_copies_.push_back(std::make_unique<std::vector<const Term_*>>());
  std::vector<const Term_*>& own = *arg_copies_[depth_];
  own.assign(args.begin(), args.end());
  DepthScope scope(depth_);
  simpl_fun* f = get_simplification(mgr_.get_tag(s));
  const Term_* t = f != nullptr ? (*f)(mgr_, s, own) : mgr_.do_make_term(s, own);
  return normalizer_.norm_single(t);
}

} // namespace qrx
