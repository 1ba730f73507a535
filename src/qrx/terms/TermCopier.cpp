// Copying terms, symbols and types between term managers: the copier's
// walk step, its translations of symbols (by operator and parameters, else
// by name) and of types (by shape), and the destination manager's copy
// operations built on it.
#include "qrx/terms/TermCopier.h"

#include "qrx/terms/TermWalk.h"

namespace qrx {

// Keeps subst by reference, not by copy, so the map must outlive the copier. The same goes for
// both managers, which are held as plain pointers.
TermCopier::TermCopier(TermManager* dest, const TermManager* src, const TermManager::TermMap& subst)
    : dest_(dest), dest_universe_(dest->universe_), src_(src), src_universe_(src->universe_),
      subst_(subst) {
  // These pairs end the recursion of copy_type. The application type has to be among them because
  // it is the first component of a function type: {app, Int, Bool} is copied component by
  // component and finds its head here.
  types_.insert({src->bool_, dest->bool_});
  types_.insert({src->real_, dest->real_});
  types_.insert({src->int_, dest->int_});
  types_.insert({src->fprounding_, dest->fprounding_});
  types_.insert({src_universe_->get_application_type(), dest_universe_->get_application_type()});
}

const Term_* TermCopier::copy(const Term_* t, std::vector<bool>& marks) {
  TermWalk walk(marks);
  // The walk goes into the arguments of a term only when the first step answers 2; the second step
  // then builds the copy from the finished arguments.
  walk.run(
      t, [this](const Term_* s) { return visit(s, true) == 2; },
      [this](const Term_* s) { visit(s, false); });
  // The root has an entry by now, either its substitution image or the term rebuilt after its
  // arguments.
  return terms_.find(t)->second;
}

int TermCopier::visit(const Term_* t, bool before) {
  auto image = subst_.empty() ? subst_.end() : subst_.find(t);
  if (before) {
    if (image == subst_.end()) return 2;
    // The image is taken as it stands, so it must already be a term of the destination. Nothing
    // below t is copied on its account.
    terms_[t] = image->second;
    return 1;
  }
  // A substituted term got its entry in the step before; rebuilding it would overwrite the image
  // and look up arguments that may never have been copied.
  if (image != subst_.end()) return 2;
  const Symbol* s = copy_symbol(t->get_symbol());
  const std::uint64_t n = t->get_arity();
  // One buffer serves all terms, which works because visit never calls itself: the arguments were
  // copied in earlier steps and are only looked up here.
  args_.clear();
  for (std::uint64_t i = 0; i < n; ++i)
    args_.push_back(terms_.find(t->get_child(i))->second);
  // The destination may check and simplify, so the copy can have another head symbol than t.
  terms_[t] = dest_->make_term(s, args_);
  return 2;
}

// Tries the operator first and the name second. The result is recorded only once a maker has
// succeeded, so a throw leaves no entry behind.
const Symbol* TermCopier::copy_symbol(const Symbol* s) {
  auto known = symbols_.find(s);
  if (known != symbols_.end()) return known->second;
  const Symbol* r = copy_operator(s);
  if (r == nullptr) r = copy_by_name(s);
  symbols_.insert({s, r});
  return r;
}

// Null sends the symbol to copy_by_name. A type that belongs to the operator is translated first:
// equality over a source type becomes equality over that type's copy.
const Symbol* TermCopier::copy_operator(const Symbol* s) {
  const SymbolTag::tag tag = src_->get_tag(s);
  const Type* a = nullptr;
  const Type* b = nullptr;
  QNumber modulus;
  switch (tag) {
  case SymbolTag::EQ:
    return src_->is_equality(s, &a) ? dest_->make_equality_symbol(copy_type(a)) : nullptr;
  case SymbolTag::ITE:
    return src_->is_term_ite(s, &a) ? dest_->make_term_ite_symbol(copy_type(a)) : nullptr;
  case SymbolTag::INT_MOD_CONGR:
    return src_->is_int_modular_congruence(s, &modulus)
               ? dest_->make_int_modular_congruence_symbol(modulus)
               : nullptr;
  case SymbolTag::FORALL:
  case SymbolTag::EXISTS:
    return src_->is_quantifier(tag, s, &a) ? dest_->make_quantifier_symbol(tag, copy_type(a))
                                           : nullptr;
  case SymbolTag::ARRAY_READ:
  case SymbolTag::ARRAY_WRITE:
  case SymbolTag::ARRAY_CONST:
    if (!src_->is_array_symbol(tag, s, &a, &b)) return nullptr;
    // Copied in its own statement because C++ leaves the evaluation order of call arguments open;
    // this way the index type is always made before the element type.
    a = copy_type(a);
    return dest_->make_array_symbol(tag, a, copy_type(b));
  default:
    break;
  }
  if (!TermManager::is_parametric_tag(tag)) return nullptr;
  const TermManager::ParamKey* key = src_->param_key(s);
  return key == nullptr ? nullptr : dest_->make_param_symbol(*key);
}

const Symbol* TermCopier::copy_by_name(const Symbol* s) {
  const std::string name = s->get_name();
  const Symbol* found = dest_->signature_->get_symbol(name.c_str());
  if (found != nullptr) return found;
  // A bound variable keeps its name, which is free here: declared directly,
  // so that fresh variables ('1, '2, ...) copy as well as named ones.
  if (s->get_arity() == 0 && !name.empty() && name[0] == '\'')
    return dest_->signature_->add_symbol(name.c_str(), copy_type(s->get_type()));
  // A number absent from the destination is made from its value and its sort, with the widths read
  // from the source type. The makers return terms, hence get_symbol.
  QNumber value;
  if (src_->is_number(s, &value)) {
    const Type* t = s->get_output_type();
    unsigned long w = 0, e = 0, m = 0;
    if (src_->is_bv_type(t, &w)) return dest_->make_bv_number(value, w)->get_symbol();
    if (src_->is_fp_type(t, &e, &m)) return dest_->make_fp_bits_number(value, e, m)->get_symbol();
    return dest_->make_number(value)->get_symbol();
  }
  return dest_->make_symbol(name, copy_type(s->get_type()));
}

const Type* TermCopier::copy_type(const Type* t) {
  auto known = types_.find(t);
  if (known != types_.end()) return known->second;
  const std::vector<const Type*>& c = t->get_components();
  const Type* r;
  std::vector<const Symbol*> values;
  unsigned long w = 0, e = 0, m = 0;
  // The shapes with a maker of their own come before the general case, which would otherwise
  // rebuild them as bare component lists without going through that maker.
  if (src_->is_bv_type(t, &w)) {
    r = dest_->get_bv_type(w);
  } else if (c.size() == 3 && c[0] == src_->array_) {
    const Type* index = copy_type(c[1]);
    r = dest_->get_array_type(index, copy_type(c[2]));
  } else if (src_->is_fp_type(t, &e, &m)) {
    r = dest_->get_fp_type(e, m);
  } else if (src_->is_enum_type(t, &values)) {
    std::vector<std::string> names;
    for (const Symbol* v : values)
      names.push_back(v->get_name());
    r = dest_->get_enum_type(t->get_name(), names);
  } else if (!c.empty()) {
    std::vector<const Type*> copies;
    // Recursion follows the nesting of the type, and component order is kept: arguments stay
    // before the result.
    for (const Type* component : c)
      copies.push_back(copy_type(component));
    r = dest_universe_->make_type(copies);
  } else {
    r = dest_->get_simple_type(t->get_name());
  }
  types_.insert({t, r});
  return r;
}

// ---- the destination manager's copy operations --------------------------------

const Term_* TermManager::copy_term(const TermManager* src, const Term_* t) {
  // A named map, since the copier refers to it until the copy is done.
  const TermMap none;
  return copy_term_with_subst(src, t, none);
}

const Term_* TermManager::copy_term_with_subst(const TermManager* src, const Term_* t,
                                               const TermMap& subst) {
  TermCopier copier(this, src, subst);
  std::vector<bool> marks;
  return copier.copy(t, marks);
}

void TermManager::copy_terms(const TermManager* src, const std::vector<const Term_*>& in,
                             std::vector<const Term_*>& out, bool use_own_marks) {
  if (in.empty()) return;
  const TermMap none;
  // One copier for the whole list, so symbols and types shared between terms are translated once.
  // Copies are appended to out in the order of in, duplicates included; what out held before
  // stays.
  TermCopier copier(this, src, none);
  std::vector<bool> walk_marks;
  for (const Term_* t : in)
    out.push_back(copier.copy(t, use_own_marks ? marks_ : walk_marks));
}

void TermManager::copy_symbols(const TermManager* src, const std::vector<const Symbol*>& in,
                               std::vector<const Symbol*>& out) {
  // An empty list returns before a copier is set up, and out is left as it was.
  if (in.empty()) return;
  const TermMap none;
  TermCopier copier(this, src, none);
  for (const Symbol* s : in)
    out.push_back(copier.copy_symbol(s));
}

void TermManager::copy_types(const TermManager* src, const std::vector<const Type*>& in,
                             std::vector<const Type*>& out) {
  if (in.empty()) return;
  const TermMap none;
  TermCopier copier(this, src, none);
  // Appends one type per entry, so the copy of in[i] lands i places after the old end of out.
  for (const Type* t : in)
    out.push_back(copier.copy_type(t));
}

} // namespace qrx
