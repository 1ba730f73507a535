// The term constructors of the core theories: Boolean connectives,
// equality and term if-then-else, arithmetic and transcendental functions,
// numbers, integer congruences, bound variables and quantifiers. Each picks
// its symbol from the argument types and hands the application to the
// virtual make_term; none rewrites its arguments.
#include "qrx/terms/TermManager.h"

#include <cctype>

namespace qrx {

const Term_* TermManager::make_and(const Term_* a, const Term_* b) {
  return make_app("make_and", and_, {a, b});
}

const Term_* TermManager::make_or(const Term_* a, const Term_* b) {
  return make_app("make_or", or_, {a, b});
}

const Term_* TermManager::make_iff(const Term_* a, const Term_* b) {
  return make_app("make_iff", iff_, {a, b});
}

const Term_* TermManager::make_not(const Term_* a) {
  return make_app("make_not", not_, {a});
}

// Two integers compare with int_eq_, while an integer first operand with a real second takes
// rat_eq_. For non-arithmetic operands the symbol follows the type of a alone.
const Term_* TermManager::make_equal(const Term_* a, const Term_* b) {
  const Type* ta = type_of(a);
  const Symbol* f;
  if (is_subtype(ta, real_))
    f = ta == int_ && type_of(b) == int_ ? int_eq_ : rat_eq_;
  else
    f = make_equality_symbol(ta);
  return make_app("make_equal", f, {a, b});
}

// The result is an integer only if both branches are; an integer beside a real makes the branch
// type real. Any other type is taken from a unchanged.
const Term_* TermManager::make_term_ite(const Term_* c, const Term_* a, const Term_* b) {
  const Type* ta = type_of(a);
  const Type* branch = ta;
  if (ta == int_ && type_of(b) == int_)
    branch = int_;
  else if (is_subtype(ta, real_))
    branch = real_;
  return make_app("make_term_ite", make_term_ite_symbol(branch), {c, a, b});
}

const Term_* TermManager::make_leq(const Term_* a, const Term_* b) {
  // One real operand is enough to select the rational symbol; the same rule holds for sums and
  // products.
  const bool ints = type_of(a) == int_ && type_of(b) == int_;
  return make_app("make_leq", ints ? int_leq_ : rat_leq_, {a, b});
}

const Term_* TermManager::make_plus(const Term_* a, const Term_* b) {
  const bool ints = type_of(a) == int_ && type_of(b) == int_;
  return make_app("make_plus", ints ? int_plus_ : rat_plus_, {a, b});
}

const Term_* TermManager::make_times(const Term_* a, const Term_* b) {
  const bool ints = type_of(a) == int_ && type_of(b) == int_;
  return make_app("make_times", ints ? int_times_ : rat_times_, {a, b});
}

const Term_* TermManager::make_divide(const Term_* a, const Term_* b) {
  // There is no integer variant: dividing two integers also uses the rational symbol.
  return make_app("make_divide", rat_divide_, {a, b});
}

const Term_* TermManager::make_floor(const Term_* a) {
  return make_app("make_floor", floor_, {a});
}

const Term_* TermManager::make_pi() {
  // args_ is a shared buffer that may still hold the operands of an earlier application, so it is
  // cleared before a constant is built from it.
  args_.clear();
  return make_term(pi_, args_);
}

const Term_* TermManager::make_exp(const Term_* a) {
  return make_app("make_exp", exp_, {a});
}

const Term_* TermManager::make_sin(const Term_* a) {
  return make_app("make_sin", sin_, {a});
}

const Term_* TermManager::make_log(const Term_* a) {
  return make_app("make_log", log_, {a});
}

const Term_* TermManager::make_asin(const Term_* a) {
  return make_app("make_asin", asin_, {a});
}

const Term_* TermManager::make_pow(const Term_* a, const Term_* b) {
  return make_app("make_pow", pow_, {a, b});
}

const Term_* TermManager::make_int_modular_congruence(const QNumber& modulus, const Term_* a,
                                                      const Term_* b) {
  // The modulus belongs to the symbol rather than the arguments, so congruences with different
  // moduli use different symbols.
  const Symbol* f = make_int_modular_congruence_symbol(modulus);
  return make_app("make_int_modular_congruence", f, {a, b});
}

const Term_* TermManager::make_uninterpreted_function(const Symbol* f,
                                                      const std::vector<const Term_*>& args) {
  context_ = "make_uninterpreted_function";
  return make_term(f, args);
}

const Symbol* TermManager::number_symbol(const std::string& name, const Type* type,
                                         const QNumber& value) {
  // The signature is searched by name first, because a number shares its namespace with user
  // symbols.
  const Symbol* s = signature_->get_symbol(name.c_str());
  if (s == nullptr) {
    s = signature_->add_symbol(name.c_str(), type);
    number_values_.insert({s, value});
    return s;
  }
  // An arithmetic number accepts any arithmetic symbol of its name (a user
  // constant, or the number's own after a collection emptied the cache).
  const bool arithmetic = type == real_ || type == int_;
  // Arithmetic is lenient: asking for 3 as an integer accepts an existing real symbol 3. Any other
  // number requires exactly the requested type.
  if (arithmetic ? !is_subtype(s->get_type(), real_) : s->get_type() != type)
    throw error("a symbol for ") << name << " already exists, but it has the wrong type: "
                                 << s->get_type()->to_str();
  // A reused symbol may lack a value; recording it here makes it count as a number from now on.
  if (number_values_.find(s) == number_values_.end()) number_values_.insert({s, value});
  return s;
}

const Term_* TermManager::make_number(const QNumber& value) {
  // A collection empties this cache, after which the term is rebuilt through number_symbol, which
  // can find a surviving symbol.
  auto cached = number_terms_.find(value);
  if (cached != number_terms_.end()) return cached->second;
  const std::string name = value.to_str();
  // The printed form decides the type: 1/2 contains a slash and becomes real, 3 becomes an
  // integer.
  const Symbol* s = number_symbol(name, name.find('/') != std::string::npos ? real_ : int_, value);
  const Term_* t = bank_->make_term(s, nullptr);
  number_terms_.insert({value, t});
  return t;
}

const Term_* TermManager::make_fresh_variable(const Type* t) {
  std::string name(1, '\'');
  // The counter advances before the name is tested, so if '5 is taken and this call throws, the
  // next call tries '6.
  name += std::to_string(fresh_counter_++);
  if (signature_->get_symbol(name.c_str()) != nullptr)
    throw error("impossible to create variable ")
        << name << ", because there's already a symbol with the same name";
  if (is_function_type(t)) throw error("Higher-order variables are not supported");
  return bank_->make_term(signature_->add_symbol(name.c_str(), t), nullptr);
}

const Term_* TermManager::make_named_variable(const std::string& name, const Type* t) {
  // Refusing a leading digit keeps these names apart from the quote-and-number names of fresh
  // variables. The cast is needed because isdigit is undefined for negative char values.
  if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
    throw error("Variable names can't start with a number");
  if (is_function_type(t)) throw error("Higher-order variables are not supported");
  std::string quoted(1, '\'');
  quoted += name;
  // If the quoted name is taken, another is chosen, so the variable's name can differ from the one
  // requested.
  const std::string unused = get_unused_symbol_name(quoted);
  return bank_->make_term(signature_->add_symbol(unused.c_str(), t), nullptr);
}

const Term_* TermManager::make_forall(const Term_* var, const Term_* body) {
  context_ = "make_forall";
  return make_quantifier(SymbolTag::FORALL, var, body);
}

const Term_* TermManager::make_exists(const Term_* var, const Term_* body) {
  context_ = "make_exists";
  return make_quantifier(SymbolTag::EXISTS, var, body);
}

const Term_* TermManager::make_quantifier(SymbolTag::tag kind, const Term_* var,
                                          const Term_* body) {
  // The context survives only into make_term: a refusal here leaves it empty.
  const char* context = context_;
  context_ = "";
  if (!is_variable(var->get_symbol()))
    throw error("type error. term ") << var->to_shallow_str() << " is not a variable";
  // The quantifier symbol depends on the variable's type; the variable itself becomes the first
  // argument, ahead of the body.
  const Symbol* f = make_quantifier_symbol(kind, type_of(var));
  args_.assign({var, body});
  context_ = context;
  return make_term(f, args_);
}

namespace {
// The literal text at a depth: abbreviated connectives, constants in full,
// applications down to ten levels.
class LiteralText {
public:
  LiteralText(const TermManager& tm, const Symbol* and_sym, const Symbol* or_sym,
              const Symbol* iff_sym)
      : tm_(tm), and_(and_sym), or_(or_sym), iff_(iff_sym) {}
  void write(const Term_* t, int depth) {
    const Symbol* s = t->get_symbol();
    // Connectives are abbreviated at any depth, even at the root, and their operands are not
    // visited.
    if (s == and_ || s == or_ || s == iff_) {
      text += t->to_shallow_str();
      return;
    }
    const std::uint64_t n = s->get_arity();
    // Tested before the depth limit, so a constant at level ten is still written in full.
    if (n == 0) {
      text += t->to_str();
      return;
    }
    // The root is depth 0, so applications at depths 0 to 9 are opened and those at depth 10 are
    // shortened. The limit also bounds the recursion.
    if (depth == 10) {
      text += t->to_shallow_str();
      return;
    }
    text += '(';
    text += s->get_name();
    // An if-then-else shows its identifier and three blanks instead of its children: a term with
    // identifier 42 ends in <42> _ _ _ before the closing parenthesis.
    if (tm_.is_term_ite(s)) {
      text += '<';
      text += std::to_string(t->get_id());
      text += "> _ _ _";
    } else {
      for (std::uint64_t i = 0; i < n; ++i) {
        text += ' ';
        write(t->get_child(i), depth + 1);
      }
    }
    text += ')';
  }
  std::string text;

private:
  const TermManager& tm_;
  const Symbol* and_;
  const Symbol* or_;
  const Symbol* iff_;
};
} // namespace

std::string TermManager::to_shallow_str_literal(const Term_* t) const {
  // A new writer for each call, since its text accumulates over the recursion.
  LiteralText out(*this, and_, or_, iff_);
  out.write(t, 0);
  return out.text;
}

} // namespace qrx
