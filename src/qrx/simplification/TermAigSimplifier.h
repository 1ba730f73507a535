// Simplifies the Boolean skeleton of a term through an AIG: AND, OR, NOT
// and IFF become gates (so they meet the AIG's local rules and sharing),
// every other Boolean subterm becomes an AIG variable, and the graph is
// turned back into AND, OR and NOT over those subterms.
//
//   qrx::TermAigSimplifier simp(tm);
//   const qrx::Term_* g = simp(f);
//
// Variables are handed out from 1 and kept for the simplifier's life, so
// several calls share variables and nodes. One thread at a time; a shared
// AIG manager must not be used concurrently.
#pragma once

#include "qrx/simplification/AigManager.h"
#include "qrx/terms/TermManager.h"

#include <string>

namespace qrx {

class TermAigSimplifier {
public:
  using Lit = AigManager::Lit;

  // With a null aig the simplifier makes and owns its own manager.
  explicit TermAigSimplifier(TermManager& mgr, AigManager* aig = nullptr);
  ~TermAigSimplifier();
  TermAigSimplifier(const TermAigSimplifier&) = delete;
  TermAigSimplifier& operator=(const TermAigSimplifier&) = delete;

  // The literal of t's Boolean skeleton.
  Lit term2aig(const Term_* t);
  // The plain literal of t's variable, numbering t on first use.
  Lit aig_var(const Term_* t);
  // The term of a variable number handed out before.
  const Term_* aig_term(int n) const;
  // The term of a literal whose variables this simplifier handed out.
  const Term_* aig2term(Lit l);
  const Term_* operator()(const Term_* t) { return aig2term(term2aig(t)); }
  // The AIG's text of l, then "n --> term" per variable.
  std::string aig2str(Lit l) const;
  AigManager& get_aig_manager() { return *aig_; }

private:
  TermManager& mgr_;
  hsh::HashMap<int, const Term_*> var_to_term_;
  hsh::HashMap<const Term_*, int> term_to_var_;
  AigManager* aig_;
  int next_var_ = 1;
  bool owns_aig_;
};

} // namespace qrx
