// The term builder of the SMT-LIB readers: it resolves an identifier
// applied to already-built arguments (the innermost let binding or
// quantifier-bound variable, then a definition, a declared symbol or a
// built-in symbol, in that order) and makes numerals, and it owns every name scope of a reader:
// definitions, nested let scopes, bound variables and a pool of fresh
// variables that definitions take their parameters from.
//
//   qrx::SmtLibTermParser b(&tm, false, nullptr);          // SMT-LIB 2 names
//   const qrx::Term_* x = b.make_number_term("ff", 8, 16); // the 8-bit 255
//   b.push_let_namespace(false);
//   b.define_let_binding("y", x, false);
//   b.make_term("bvadd", nullptr, {}, {b.make_term("y", nullptr, {}, {}), x});
//   b.pop_let_namespace(false);
//
// Every failure of the builder itself and of its symbol handlers is thrown
// as ParserInterface::error; the term manager's own errors pass unchanged.
// A failing call leaves the scopes and tables as they were. Terms are held
// as plain pointers; collect_terms_to_keep lists them for a collection of
// the term manager. One thread at a time.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/smtlib/ParserInterface.h"
#include "qrx/terms/TermManager.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class SmtLibTermParser {
public:
  // The builder of one built-in symbol. A plain symbol overrides apply, an
  // indexed one apply_indexed; the other answers null, as does a handler
  // that declines its arguments, and the builder then reports the name as
  // unknown. Handlers test the counts of arguments and indices; sorts are
  // left to the term manager.
  class SymbolHandler {
  public:
    SymbolHandler() = default;
    virtual ~SymbolHandler() = default;
    SymbolHandler(const SymbolHandler&) = delete;
    SymbolHandler& operator=(const SymbolHandler&) = delete;

    // The term of name applied to args, or null.
    virtual const Term_* apply(TermManager& tm, const std::string& name, const Type* type,
                               const std::vector<const Term_*>& args);
    // The term of (_ name indices...) applied to args, or null.
    virtual const Term_* apply_indexed(TermManager& tm, const std::string& name, const Type* type,
                                       const std::vector<QNumber>& indices,
                                       const std::vector<const Term_*>& args);

    void set_config(const Configuration* config) { config_ = config; }

  protected:
    // "<name> takes exactly|at least <n> arguments (<m> given)".
    static void check_args(const std::string& name, std::size_t n,
                           const std::vector<const Term_*>& args, bool exact);
    // "<name> takes exactly <n> index arguments (<m> given)".
    static void check_indices(const std::string& name, std::size_t n,
                              const std::vector<QNumber>& indices);
    // Index k as a 32-bit int, else "<k>-th index value of <name> must be
    // a native integer (<value> given)".
    static int int_index(const std::string& name, const std::vector<QNumber>& indices,
                         std::size_t k);

    const Configuration* config_ = nullptr; // not owned; may be null
  };

  // Registers the handlers of SMT-LIB 1 (smtlib1) or SMT-LIB 2 and defines
  // the built-in constants of that version (bit0 and bit1; the rounding
  // modes and pi). config (may be null) is handed to every handler. Names
  // of the standard the solver gives no meaning (the rounding mode RNA,
  // fp.rem, fp.fma, fp.to_real) are refused with "unsupported: <name>".
  SmtLibTermParser(TermManager* tm, bool smtlib1, const Configuration* config);
  ~SmtLibTermParser();
  SmtLibTermParser(const SmtLibTermParser&) = delete;
  SmtLibTermParser& operator=(const SmtLibTermParser&) = delete;

  bool is_builtin(const std::string& name) const;
  // Drops the built-in constant name when it is one that a script may
  // declare or define for itself (pi, which no SMT-LIB theory has), so
  // that the script's own symbol takes the name. A builder made where the
  // term manager has a symbol pi leaves pi to it from the start.
  void yield_builtin_constant(const std::string& name);

  // Defines a constant; refuses a declared, let-bound or defined name.
  void define_binding(const std::string& name, const Term_* term);
  // Defines a function of the parameter variables; same refusal.
  void define_binding(const std::string& name, const std::vector<const Term_*>& params,
                      const Term_* body);
  void undefine_binding(const std::string& name);
  const Term_* get_binding(const std::string& name) const { return do_get_binding(name, nullptr); }
  // The newest let binding of name (*params null), else its definition's
  // body (*params its parameter list, or null without one), else null.
  const Term_* do_get_binding(const std::string& name,
                              const std::vector<const Term_*>** params) const;

  // Opens and closes a let scope; with flag set on closing, the fresh
  // variables bound in the scope go back to the pool. A let binding hides
  // every declared or defined symbol of its name, and any binding of it
  // made before, inside its scope; one name twice in one scope is refused.
  void push_let_namespace(bool flag);
  void define_let_binding(const std::string& name, const Term_* term, bool flag);
  void pop_let_namespace(bool flag);

  void push_bound_variable(const std::string& name, const Term_* term);
  void pop_bound_variables(std::size_t count);
  const Term_* get_bound_variable(const std::string& name) const;

  // A pooled fresh variable of that sort, else a new one.
  const Term_* make_fresh_variable(const Type* type);
  const Term_* make_named_variable(const std::string& name, const Type* type);

  // The term of an identifier, optionally indexed and qualified by a sort,
  // applied to args.
  const Term_* make_term(const std::string& name, const Type* type,
                         const std::vector<QNumber>& indices,
                         const std::vector<const Term_*>& args);
  // A decimal integer, decimal fraction or n/d; base 10 only.
  const Term_* make_number_term(const std::string& text, int base);
  // The bit-vector of width bits whose value text is in base 2, 10 or 16.
  const Term_* make_number_term(const std::string& text, unsigned long width, int base);

  // Appends every term the builder holds.
  void collect_terms_to_keep(std::vector<const Term_*>& out) const;

  [[noreturn]] static void raise_error(const std::string& message);
  // A width given as an index: a positive int up to max_bv_width, else
  // "bit-vector width out of range: <index>".
  static unsigned long width_index(const QNumber& index);
  // The format (e, s - 1) of the floating-point sort (_ FloatingPoint e s):
  // e at least 2, s at least 3 and e + s at most max_bv_width, else
  // "floating-point format out of range: <e> <s>".
  static std::pair<unsigned long, unsigned long> fp_format(const QNumber& e, const QNumber& s);

private:
  struct Definition {
    const Term_* body = nullptr;
    bool has_params = false;          // made with a parameter list (maybe empty)
    std::vector<const Term_*> params; // the formal parameters
  };

  // A let binding and the number of the scope it was made in (1 for the
  // outermost open scope), so a name bound twice in one scope is found
  // without a walk over the scope.
  struct LetBinding {
    const Term_* term;
    std::size_t scope;
    std::size_t serial; // order of making among let bindings and bound variables
  };
  struct BoundVariable {
    std::string name;
    const Term_* term; // null: the name is left to the signature
    std::size_t serial;
  };

  void init_symbol_handlers(bool smtlib1);
  void check_undefined(const std::string& name) const;
  // The newest let binding of name, or null.
  const LetBinding* newest_let(const std::string& name) const;
  // The newest entry of name on the bound-variable stack, or null.
  const BoundVariable* newest_bound(const std::string& name) const;
  // The body of the definition of name (*params its parameter list, or
  // null without one), or null.
  const Term_* definition(const std::string& name, const std::vector<const Term_*>** params) const;
  // The term of a let binding or definition b of name applied to args.
  const Term_* apply_binding(const std::string& name, const Type* type, const Term_* b,
                             const std::vector<const Term_*>* params,
                             const std::vector<const Term_*>& args);
  void add_builtin_constant(const char* name, const Term_* term);
  // t, unless it is a bit-vector of width 0 or wider than max_bv_width.
  const Term_* checked_width(const Term_* t) const;
  // Refuses an unknown name: "unsupported: <name>" for a name of the
  // standard without a meaning here, else what followed by the name.
  [[noreturn]] void unknown(const char* what, const std::string& name) const;
  [[noreturn]] static void already_defined(const std::string& name);

  TermManager* tm_;                                                    // not owned
  const Configuration* config_;                                        // not owned; may be null
  hsh::HashMap<std::string, std::unique_ptr<SymbolHandler>> handlers_; // built-in symbols
  hsh::HashMap<std::string, std::vector<LetBinding>> lets_;            // bindings, newest last
  std::vector<std::optional<std::string>> scopes_;    // bound names; an empty entry opens a scope
  std::size_t open_scopes_ = 0;                       // empty entries of scopes_
  hsh::HashMap<std::string, Definition> definitions_; // defined names
  hsh::HashSet<const Term_*> fresh_vars_;             // every fresh variable made
  std::vector<const Term_*> fresh_pool_;              // free for reuse
  TermManager::TermMap subst_cache_;                  // scratch of one expansion
  std::vector<bool> subst_marks_;                     // scratch of one expansion
  std::string number_text_;                           // digits of (_ bvN w)
  hsh::HashSet<std::string> unsupported_;             // names refused as unsupported
  hsh::HashSet<std::string> yielding_constants_;      // built-ins a script may take
  std::size_t serial_ = 0;                            // let bindings and bound variables made
  std::vector<BoundVariable> bound_vars_;             // innermost last
  // The positions in bound_vars_ of each bound name, newest last: a lookup
  // costs the same under ten or ten thousand bound variables.
  hsh::HashMap<std::string, std::vector<std::size_t>> bound_index_;
};

} // namespace qrx
