// Shared by the model tests: a term manager whose simplifier folds, a free
// coder double that names its proxies, and a model store over them.
#pragma once

#include "qrx/model/ModelStore.h"
#include "qrx/preprocessing/FreeCoder.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/term_fixture.h"

#include <set>
#include <string>

namespace qrx_test {

// The eliminator as the calculators see it: the terms put in proxies are
// the proxies of unconstrained terms.
class ProxyCoder : public qrx::FreeCoder {
public:
  ProxyCoder(qrx::TermManager& mgr, qrx::RewriteStack* stack) : FreeCoder(mgr, stack) {}
  bool is_proxy_for_unconstrained_term(const qrx::Term_* t) const override {
    return proxies.count(t) != 0;
  }
  std::set<const qrx::Term_*> proxies;
};

struct ModelTest : TermManagerTest {
  qrx::StdTermSimplifier simpl{tm};
  qrx::RewriteStack stack;
  ProxyCoder coder{tm, &stack};

  ModelTest() {
    tm.set_simplifier(&simpl);
    tm.set_simplification(true);
  }
  const qrx::Term_* fresh(const qrx::Type* t) {
    return var(("c" + std::to_string(next_++)).c_str(), t);
  }

private:
  int next_ = 0;
};

} // namespace qrx_test
