// The constraint encoder: the last rewriting pass before clause conversion.
// Operators that no theory solver decides natively (term if-then-else,
// modular congruence, floor, products with if-then-else factors, division)
// are handed to the encoder filed under their symbol tag, which adds side
// constraints about the application and may give a replacement; the side
// constraints are conjoined to the formula.
//
//   qrx::ConstraintEncoder enc(tm, qrx::ConstraintEncoder::config{}, &stack);
//   const qrx::Term_* g = enc(f);        // f with its side constraints
//   std::vector<const qrx::Term_*> side;
//   const qrx::Term_* l = enc.encode(lit, &side);   // l stays recognisable
//
// With interpolation_ite_elimination every application whose encoder keeps
// it under axioms is replaced, side constraints included, by the constant
// ".constr<id>" (with "@<group>" when an atom classifier is set), so that
// interpolants never contain it. Every replacement is recorded on the
// rewrite stack.
//
// An encoder kept from call to call remembers the subterms it found nothing
// to encode in (none of their subterms has an encoder that acts on it) and
// the if-then-else pass's images, so that formulas over subterms met before
// cost only their new part; the memos start afresh when the term manager's
// makers change (another simplifier, the switch, a collection), and the
// symbols the operators' encoders made (division by zero and the like) and
// the constants entered after a collection, which frees what no root
// reaches. One thread at a time.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <vector>

namespace qrx {

namespace itp {
class AtomClassifier;
}

class TermIteEncoder;

class ConstraintEncoder {
public:
  using TermSet = hsh::HashSet<const Term_*>;

  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  struct config {
    bool interpolation_ite_elimination = false;   // abstract kept applications by constants
    bool ite_simplification = false;              // the Term-ITE simplification passes
    bool ite_minimization = false;                // the if-then-else minimization first
    std::int32_t ite_minimization_call_limit = 0; // minimization calls per formula, 0: none
    bool bv_div_by_zero_uf = false;               // bit-vector division by zero is a function
    bool fp_minmax_zero_uf = false;               // min and max of opposite zeros are a function
    bool times_zero_line = false;                 // products also get their sign lines
    bool div_by_zero_uf = false;                  // division by zero is a function of the dividend
    bool bool_function_args = false;              // Boolean arguments of functions are encoded
    bool fp_to_bv_overflow_uf = false;            // out-of-range conversions are a function
  };

  // The encoder of one operator.
  class enc_fun {
  public:
    virtual ~enc_fun() = default;
    virtual SymbolTag::tag get_tag() const = 0;
    // Appends side constraints about t, enters every fresh constant it makes
    // into added, and may set out (null on entry) to t's replacement.
    // Answers whether t stays as an application an interpolant must not contain.
    virtual bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                            std::vector<const Term_*>& side, TermSet& added) = 0;
    // Drops what it keeps from call to call (the symbols it made): called
    // after a collection, which may have freed them.
    virtual void forget() {}
  };

  // Several encoders of one tag, run in order on the term (or on the
  // replacement the previous one gave); without apply_all the chain stops
  // after the first that answers true.
  class chain_enc : public enc_fun {
  public:
    chain_enc(SymbolTag::tag tag, bool apply_all) : tag_(tag), apply_all_(apply_all) {}
    ~chain_enc() override;
    void add(enc_fun* e) { encoders_.push_back(e); }
    SymbolTag::tag get_tag() const override { return tag_; }
    bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                    std::vector<const Term_*>& side, TermSet& added) override;
    void forget() override;

  private:
    SymbolTag::tag tag_;
    bool apply_all_;
    std::vector<enc_fun*> encoders_;
  };

  ConstraintEncoder(TermManager& mgr, const config& cfg, RewriteStack* stack);
  ~ConstraintEncoder();
  ConstraintEncoder(const ConstraintEncoder&) = delete;
  ConstraintEncoder& operator=(const ConstraintEncoder&) = delete;

  void set_termination_test(const TerminationTest* test);
  void set_classifier(const itp::AtomClassifier* classifier) { classifier_ = classifier; }
  // A new term if-then-else encoder and empty tables, on the given stack.
  void reset(RewriteStack* stack);
  // The encoded formula, with its side constraints conjoined.
  const Term_* operator()(const Term_* f);
  // The encoded literal; its side constraints are appended to v.
  // Replacements are recorded but not applied.
  const Term_* encode(const Term_* f, std::vector<const Term_*>* v);
  // The abstraction constant of t in the current interpolation group.
  const Term_* make_constr_const(const Term_* t);
  const TermSet& get_added_constants() const { return added_constants_; }
  // The constants that the last call of operator() or encode entered,
  // made then or met again, in the order a new encoder would give them.
  const TermSet& get_last_added_constants() const { return call_added_; }
  // The applications the last call replaced by their abstraction
  // constants, each with its constant (empty without
  // interpolation_ite_elimination).
  const std::vector<std::pair<const Term_*, const Term_*>>& last_abstractions() const {
    return abstracted_;
  }

private:
  void file(enc_fun* e);
  // Walks f with marks, handing each distinct subterm to its encoder,
  // except those known to need nothing.
  void walk(const Term_* f, std::vector<bool>& marks);
  // Hands t to its encoder; answers whether the encoder acted on it.
  bool visit(const Term_* t);
  // Starts a call: the memos afresh when the makers changed, the encoders'
  // symbols and the constants entered also after a collection, no constants
  // entered yet.
  void begin_call();
  // The abstraction map of the terms to abstract, with their steps pushed.
  TermManager::TermMap abstraction_map();
  const Term_* substitute(const Term_* t, const TermManager::TermMap& map);

  TermManager& mgr_;
  config config_;
  RewriteStack* stack_;
  const TerminationTest* termination_test_ = nullptr;
  std::vector<const Term_*> side_constraints_;
  TermManager::TermMap replacements_;
  hsh::HashMap<int, enc_fun*> encoders_;
  TermIteEncoder* ite_encoder_ = nullptr;
  const itp::AtomClassifier* classifier_ = nullptr;
  TermSet added_constants_;
  TermSet call_added_; // constants entered by the current or last call
  std::vector<std::pair<const Term_*, const Term_*>> abstracted_; // of the last call
  TermSet clean_;                         // subterms with nothing to encode in them
  TermSet acted_on_;                      // terms an encoder acted on in the current walk
  TermManager::MakerState clean_state_{}; // the makers' state clean_ was filled under
  std::vector<bool> marks_;               // marks of operator()'s walks
  std::vector<bool> private_marks_;       // marks of encode's walks
  std::vector<const Term_*> to_abstract_;
};

// The record of an encoded or abstracted term and its replacement.
class ConstrElimRewriteStep : public RewriteStep {
public:
  ConstrElimRewriteStep(const Term_* term, const Term_* replacement)
      : term_(term), replacement_(replacement) {}
  void retract() override {}
  const Term_* get_term() const override { return term_; }
  const Term_* get_definition() const override { return replacement_; }
  RewriteStep* clone() const override { return new ConstrElimRewriteStep(*this); }
  bool is_free_input() const override { return false; }

private:
  const Term_* term_;
  const Term_* replacement_;
};

} // namespace qrx
