// The term manager's frame: construction with the standard signature,
// teardown, the general term constructor with its type check, and the small
// queries on numbers and type shapes. Types, symbols, term makers,
// substitution, collection, the theory vocabularies and copying live in the
// TermManager*.cpp and TermCopier.cpp files beside this one.
#include "qrx/terms/TermManager.h"

#include <algorithm>

namespace qrx {

TermManager::TermManager() {
  // The destructor does not run for an object whose constructor throws, so the handler frees the
  // parts itself, in the destructor's order.
  try {
    universe_ = new TypeUniverse();
    signature_ = new Signature(universe_);
    bank_ = new TermBank();
    initialize_standard_signature();
  } catch (...) {
    delete bank_;
    delete signature_;
    delete universe_;
    throw;
  }
}

TermManager::~TermManager() {
  // Freeing a term reads its symbol's arity: the bank goes first.
  delete bank_;
  // The signature points to the universe, so it is deleted before it.
  delete signature_;
  delete universe_;
}

// Types come first because the symbols below are declared over them. The order of the terms
// matters too: in the fresh bank true_ gets identifier 1 and false_ identifier 2.
void TermManager::initialize_standard_signature() {
  bool_ = universe_->make_type("Bool");
  real_ = universe_->make_type("Real");
  int_ = universe_->make_type("Int");
  array_ = universe_->make_type("Array");
  bitvec_ = universe_->make_type("BitVec");
  fprounding_ = universe_->make_type("FPRounding");
  fp_ = universe_->make_type("FP");
  universe_->set_subtype(real_, int_);

  const Type* app = universe_->get_application_type();
  // Builds a function type as the application type, then the arguments, then the result. For
  // floor, fn({real_, int_}) gives {app, Real, Int}: one argument, at index 1, and the result
  // last.
  auto fn = [&](std::initializer_list<const Type*> args_and_result) {
    std::vector<const Type*> c = {app};
    c.insert(c.end(), args_and_result);
    return universe_->make_type(c);
  };
  true_sym_ = make_interpreted_symbol("true", bool_, SymbolTag::TRUE);
  false_sym_ = make_interpreted_symbol("false", bool_, SymbolTag::FALSE);
  true_ = bank_->make_term(true_sym_, nullptr);
  false_ = bank_->make_term(false_sym_, nullptr);
  not_ = make_interpreted_symbol("not", fn({bool_, bool_}), SymbolTag::NOT);
  and_ = make_interpreted_symbol("and", fn({bool_, bool_, bool_}), SymbolTag::AND);
  or_ = make_interpreted_symbol("or", fn({bool_, bool_, bool_}), SymbolTag::OR);
  iff_ = make_interpreted_symbol("iff", fn({bool_, bool_, bool_}), SymbolTag::IFF);
  rat_plus_ = make_interpreted_symbol("+_rat", fn({real_, real_, real_}), SymbolTag::PLUS);
  rat_times_ = make_interpreted_symbol("*_rat", fn({real_, real_, real_}), SymbolTag::TIMES);
  rat_divide_ = make_interpreted_symbol("/_rat", fn({real_, real_, real_}), SymbolTag::DIVIDE);
  rat_leq_ = make_interpreted_symbol("<=_rat", fn({real_, real_, bool_}), SymbolTag::LEQ);
  rat_eq_ = make_equality_symbol(real_);
  int_plus_ = make_interpreted_symbol("+_int", fn({int_, int_, int_}), SymbolTag::PLUS);
  int_times_ = make_interpreted_symbol("*_int", fn({int_, int_, int_}), SymbolTag::TIMES);
  int_leq_ = make_interpreted_symbol("<=_int", fn({int_, int_, bool_}), SymbolTag::LEQ);
  int_eq_ = make_equality_symbol(int_);
  floor_ = make_interpreted_symbol("floor", fn({real_, int_}), SymbolTag::FLOOR);
  pi_ = make_interpreted_symbol("pi", real_, SymbolTag::PI);
  exp_ = make_interpreted_symbol("exp", fn({real_, real_}), SymbolTag::EXP);
  sin_ = make_interpreted_symbol("sin", fn({real_, real_}), SymbolTag::SIN);
  log_ = make_interpreted_symbol("log", fn({real_, real_}), SymbolTag::LOG);
  asin_ = make_interpreted_symbol("asin", fn({real_, real_}), SymbolTag::ASIN);
  pow_ = make_interpreted_symbol("pow", fn({real_, real_, real_}), SymbolTag::POW);
  const char* const modes[4] = {"fprounding_even", "fprounding_zero", "fprounding_plus_inf",
                                "fprounding_minus_inf"};
  // The modes are constants of sort FPRounding. Their tag is UNKNOWN, the same answer get_tag
  // gives for a symbol without an entry, so they cannot be told apart by tag. The index in
  // rounding_ follows the order of modes.
  for (int i = 0; i < 4; ++i)
    rounding_[i] = make_interpreted_symbol(modes[i], fprounding_, SymbolTag::UNKNOWN);
}

// Wraps the name in backquotes, so "and" is declared as `and` and does not take the plain name.
// Calling it again with the same name and type yields the same symbol and sets its tag anew. If
// add_symbol throws, no tag is recorded.
Symbol* TermManager::make_interpreted_symbol(const char* name, const Type* type,
                                             SymbolTag::tag tag) {
  scratch_name_.assign(1, '`');
  scratch_name_ += name;
  scratch_name_ += '`';
  Symbol* s = signature_->add_symbol(scratch_name_.c_str(), type);
  tags_[s] = tag;
  return s;
}

// Symbols without an entry, such as those declared straight through the signature, count as
// UNKNOWN.
SymbolTag::tag TermManager::get_tag(const Symbol* s) const {
  auto it = tags_.find(s);
  return it == tags_.end() ? SymbolTag::UNKNOWN : static_cast<SymbolTag::tag>(it->second);
}

// Gives the spelling used in operator names, as in +_rat and +_int; other types use their own
// text.
std::string TermManager::type_part(const Type* t) const {
  if (t == real_) return "rat";
  if (t == int_) return "int";
  return t->to_str();
}

// ---- the general term constructor ------------------------------------------

const Term_* TermManager::make_term(const Symbol* f, const std::vector<const Term_*>& args) {
  // Checked before the simplifier runs, so the simplifier sees only arguments that passed, unless
  // checking is switched off.
  typecheck(f, args);
  if (simplification_ && simplifier_ != nullptr) {
    const Term_* r = (*simplifier_)(f, args);
    // Null means that the simplifier has nothing to offer, and the plain term is built below.
    if (r != nullptr) return r;
  }
  return bank_->make_term(f, args.empty() ? nullptr : args.data());
}

const Term_* TermManager::do_make_term(const Symbol* f, const std::vector<const Term_*>& args) {
  // Neither checks nor simplifies. The caller must pass as many arguments as the symbol's arity,
  // because the bank reads that many from the array.
  return bank_->make_term(f, args.empty() ? nullptr : args.data());
}

namespace {
// The failures of the symbol check, kept off its frame.
[[noreturn, gnu::noinline, gnu::cold]] void wrong_arity(const Symbol* f, std::size_t got) {
  throw TermManager::error("wrong arity for symbol ")
      << f->get_name() << ". expected " << f->get_arity() << ", got " << got;
}

[[noreturn, gnu::noinline, gnu::cold]] void type_error(const Term_* t, const Type* expected,
                                                       const char* context) {
  throw TermManager::error("type error. term ")
      << t->to_shallow_str() << " has type " << TermManager::type_of(t)->to_str() << ", but "
      << expected->to_str() << " was expected. (" << context << ")";
}
} // namespace

void TermManager::argument_type_error(const Symbol* f, const Term_* arg, const Type* expected,
                                      const char* context) const {
  // Kept in a local because get_name returns a fresh string, and its c_str has to last through the
  // call.
  const std::string name = f->get_name();
  type_error(arg, expected, context[0] != '\0' ? context : name.c_str());
}

void TermManager::typecheck(const Symbol* f, const std::vector<const Term_*>& args) {
  // The context serves one check only. It is taken and cleared before the switch is tested, so
  // that a context set by make_app cannot turn up in the message of a later, unrelated make_term.
  const char* context = context_;
  context_ = "";
  if (!typecheck_) return;
  const std::uint64_t n = f->get_arity();
  // Must precede the loop, which indexes args up to the arity.
  if (args.size() != n) wrong_arity(f, args.size());
  // A constant's type is its sort, not a function type, so there are no argument types to compare.
  if (n == 0) return;
  const std::vector<const Type*>& declared = f->get_type()->get_components();
  for (std::uint64_t i = 0; i < n; ++i) {
    const Type* actual = type_of(args[i]);
    // Component 0 is the application type, hence the shift by one. For <=_int, {app, Int, Int,
    // Bool}, argument 0 is compared with component 1 and argument 1 with component 2; the result
    // Bool is not looked at. Equal pointers settle the usual case before the subtype query.
    if (actual != declared[i + 1] && !universe_->is_subtype(actual, declared[i + 1]))
      argument_type_error(f, args[i], declared[i + 1], context);
  }
}

// Unlike the check of a whole application, this one ignores the typecheck_ switch and leaves
// context_ alone.
void TermManager::typecheck(const Term_* t, const Type* expected, const char* context) const {
  const Type* actual = type_of(t);
  if (actual == expected || universe_->is_subtype(actual, expected)) return;
  throw error("type error. term ")
      << t->to_shallow_str() << " has type " << actual->to_str() << ", but " << expected->to_str()
      << " was expected. (" << context << ")";
}

// Collects the arguments in the member args_, which is overwritten by the next make_app. The
// context must not be null; an empty one makes a type error name the symbol instead.
const Term_* TermManager::make_app(const char* context, const Symbol* f,
                                   std::initializer_list<const Term_*> args) {
  args_.clear();
  for (const Term_* a : args)
    args_.push_back(a);
  context_ = context;
  return make_term(f, args_);
}

// ---- numbers and type shapes -------------------------------------------------

const Term_* TermManager::make_number(int value) {
  return make_number(QNumber(value));
}

const Term_* TermManager::make_bv_number(int value, unsigned long width) {
  return make_bv_number(QNumber(static_cast<long>(value)), width);
}

// Goes by the table of values, not by the look of the name. Pass null to ask only whether s is a
// number; on false, value is left untouched.
bool TermManager::is_number(const Symbol* s, QNumber* value) const {
  auto it = number_values_.find(s);
  if (it == number_values_.end()) return false;
  if (value != nullptr) *value = it->second;
  return true;
}

bool TermManager::is_bv_type(const Type* t, unsigned long* width) const {
  const std::vector<const Type*>& c = t->get_components();
  // The size is tested first because simple types have no components, and c[0] would not exist.
  if (c.size() != 2 || c[0] != bitvec_) return false;
  if (width != nullptr) *width = get_width_from_type(c[1]);
  return true;
}

bool TermManager::is_fp_type(const Type* t, unsigned long* e, unsigned long* s) const {
  const std::vector<const Type*>& c = t->get_components();
  if (c.size() != 2 || c[0] != fp_) return false;
  // A caller that wants no widths gets its answer before the lookup, so only a request for a width
  // can throw on an unregistered format.
  if (e == nullptr && s == nullptr) return true;
  auto it = fp_type_widths_.find(c[1]);
  if (it == fp_type_widths_.end()) throw error(c[1]->to_str() + " is not a floating-point format");
  if (e != nullptr) *e = it->second.first;
  if (s != nullptr) *s = it->second.second;
  return true;
}

bool TermManager::is_array_type(const Type* t, const Type** index, const Type** element) const {
  const std::vector<const Type*>& c = t->get_components();
  // Size alone does not decide: a function type of one argument, such as {app, Real, Int}, has
  // three components as well, so the head must be Array.
  if (c.size() != 3 || c[0] != array_) return false;
  if (index != nullptr) *index = c[1];
  if (element != nullptr) *element = c[2];
  return true;
}

// Answers by the term's type; w may be null, as in is_bv_type.
bool TermManager::is_bv_term(const Term_* t, unsigned long* w) const {
  return is_bv_type(type_of(t), w);
}

// With e or m given, this throws in the same case as is_fp_type.
bool TermManager::is_fp_term(const Term_* t, unsigned long* e, unsigned long* m) const {
  return is_fp_type(type_of(t), e, m);
}

} // namespace qrx
