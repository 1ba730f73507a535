// The standard term simplifier: the simplifier a solver installs in its term
// manager. Every new application goes to the functor filed under its
// symbol's tag, then through one cached rewriting step of the embedded rule
// normaliser.
//
//   qrx::StdTermSimplifier simpl(tm);   // filled with the standard table
//   tm.set_simplifier(&simpl);
//   tm.set_simplification(true);
//   tm.make_and(x, tm.make_not(x));     // the false term
//
// Functors build their results through the term manager's makers, so every
// subterm they make is simplified on the way; only a final plain term is
// made with do_make_term. A functor never answers null. The argument list
// it receives may be overwritten by any maker it calls: it takes its
// arguments out first. The simplifier holds caches of terms without keeping
// them alive: replace it by a new one after every collection of unreachable
// terms. One thread at a time.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/simplification/TermNormalizer.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermSimplifier.h"

#include <memory>
#include <vector>

namespace qrx {

class StdTermSimplifier : public TermSimplifier {
public:
  // The functor of one tag. The base answers the plain term.
  class simpl_fun {
  public:
    virtual ~simpl_fun() = default;
    // The term for s applied to args, never null. May reorder or overwrite args.
    virtual const Term_* operator()(TermManager& mgr, const Symbol* s,
                                    std::vector<const Term_*>& args) {
      return mgr.do_make_term(s, args);
    }
  };

  // Files the standard functors and rules.
  explicit StdTermSimplifier(TermManager& mgr);
  // Deletes every functor, then the normaliser with its rules.
  ~StdTermSimplifier() override;
  StdTermSimplifier(const StdTermSimplifier&) = delete;
  StdTermSimplifier& operator=(const StdTermSimplifier&) = delete;

  // Files f under tag and takes ownership. A tag that already has a functor
  // throws qrx::Exception "simplification for SymbolTag::<TAG> already
  // registered"; the first stays and f remains the caller's.
  void register_simplification(SymbolTag::tag tag, simpl_fun* f);
  // Hands a rule to the normaliser, which takes ownership.
  void register_normalization(TermNormalizer::norm_fun* r);

  // Null for a constant; otherwise the functor's answer (or the plain term
  // when the tag has none) after one cached step of the normaliser.
  const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) override;

  // The normaliser borrows logger.
  void set_logger(Logger* logger) { normalizer_.set_logger(logger); }

  TermNormalizer& get_normalizer() { return normalizer_; }
  std::size_t simplification_count() const { return table_.size(); }
  simpl_fun* get_simplification(SymbolTag::tag tag) const;

private:
  TermManager& mgr_;                    // borrowed; passed to every functor
  hsh::HashMap<int, simpl_fun*> table_; // tag -> its functor (owned)
  TermNormalizer normalizer_;           // the standard rules
  // Copies of the argument lists, one per nesting level of operator(), since
  // a functor may overwrite its list and its makers call back in.
  std::vector<std::unique_ptr<std::vector<const Term_*>>> arg_copies_;
  std::size_t depth_ = 0; // levels of operator() in progress
};

} // namespace qrx
