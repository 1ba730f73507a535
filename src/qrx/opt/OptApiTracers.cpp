/*
 * Writes the calls of an optimising environment as a replayable trace, either as C statements or
 * as SMT-LIB 2 commands. In both forms the terms are printed first and the call then refers to
 * them by name, so definitions stand ahead of their use. The C form names each objective by a
 * variable derived from its cost term, which lets later calls find it again without a table.
 * Output is flushed after each operation, so the trace is complete up to the last call if the
 * process dies.
 */
#include "qrx/opt/OptApiTracers.h"

#include "qrx/opt/OptSearch.h"

#include <cctype>
#include <sstream>

namespace qrx {

namespace {

// Rejects the empty text and a leading digit, then accepts letters, digits and underscores. The
// casts are needed because the character functions are undefined for negative char values.
bool is_c_identifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])) != 0) return false;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
  return true;
}

} // namespace

// ---- C program ----------------------------------------------------------------

OptCApiTracer::OptCApiTracer(const Configuration* config, TermManager* tm, std::ostream* out,
                             bool dump_config)
    : SwitchableTracer<CApiTracer>(config, tm, out, dump_config, do_get_quorix_include(),
                                   do_get_make_env()),
      label_printer_(tm, &config->printer, "", "", true, nullptr) {
  *out_ << "    qrx_term *terms;\n\n";
  // The declaration written just above gives the program one array variable, which make_list
  // reuses for each list it writes.
  out_->flush();
}

// Static, like do_get_make_env, because the constructor passes both results to the base class
// before this object's own members exist.
std::string OptCApiTracer::do_get_quorix_include() {
  return "#include \"quorix.h\"\n#include \"quorixomt.h\"\n";
}

std::string OptCApiTracer::do_get_make_env() {
  return "env = qrx_create_opt_env(cfg);\n";
}

// The name depends on the cost term alone, so each call for the same objective yields the same
// variable. A cost printed as (+ x y) leaves "+ x y)" after the cut, which is no identifier, and
// with term id 12 the label becomes o12.
std::string OptCApiTracer::get_label(const opt::OptSearch* s) {
  const Term_* cost = s->get_objective()->cost;
  std::ostringstream text;
  label_printer_.print_atom(text, cost, true);
  std::string label = text.str();
  label = label.empty() ? label : label.substr(1);
  return is_c_identifier(label) ? label : "o" + std::to_string(cost->get_id());
}

void OptCApiTracer::null_comment(const char* what, const char* kind) {
  *out_ << "// " << what << ": input " << kind << " is null\n";
}

// Writes the declaration of an objective over one term. A null term or objective leaves just a
// comment, since there would be nothing to name in the statement. For make_minimize, signed, with
// term name t5 and label cost3 the line is: qrx_objective cost3 = qrx_make_minimize_signed(env,
// t5);
void OptCApiTracer::make_single(const char* call, const opt::OptSearch* s, const Term_* t,
                                bool is_signed) {
  const std::string what = std::string("trace_") + call;
  if (t == nullptr) null_comment(what.c_str(), "term");
  if (s == nullptr) null_comment(what.c_str(), "objective");
  out_->flush();
  if (t == nullptr || s == nullptr) return;
  // Printing comes before the statement is begun, so whatever do_print_formula writes to the
  // stream lands ahead of it and not in its middle.
  const std::string name = do_print_formula(t);
  const std::string label = get_label(s);
  *out_ << "    qrx_objective " << label << " = qrx_" << call << (is_signed ? "_signed" : "")
        << "(env, " << name << ");\n"
        << "    assert(!QRX_ERROR_OBJECTIVE(" << label << "));\n";
  out_->flush();
}

// The list form fills a heap array, passes it with its length and frees it after the call. One
// null element suppresses the whole call, and is reported once however many there are.
void OptCApiTracer::make_list(const char* call, const opt::OptSearch* s,
                              const std::vector<const Term_*>& terms, bool is_signed) {
  const std::string what = std::string("trace_") + call;
  bool null_term = false;
  for (const Term_* t : terms)
    null_term = null_term || t == nullptr;
  if (s == nullptr) null_comment(what.c_str(), "objective");
  if (null_term) null_comment(what.c_str(), "term");
  out_->flush();
  if (s == nullptr || null_term) return;
  *out_ << "    terms = (qrx_term*) malloc(sizeof(qrx_term) * " << terms.size() << ");\n"
        << "    assert(terms);\n";
  // Each term is printed before its own assignment, so definitions may stand between the
  // assignments but never inside one.
  for (std::size_t i = 0; i < terms.size(); ++i) {
    const std::string name = do_print_formula(terms[i]);
    *out_ << "    terms[" << i << "] = " << name << ";\n";
  }
  const std::string label = get_label(s);
  *out_ << "    qrx_objective " << label << " = qrx_" << call << (is_signed ? "_signed" : "")
        << "(env, " << terms.size() << ", terms);\n"
        << "    assert(!QRX_ERROR_OBJECTIVE(" << label << "));\n"
        << "    free(terms);\n";
  out_->flush();
}

// The id is left unnamed here and in the three methods below: the C program does not record it.
void OptCApiTracer::trace_make_minimize(const opt::OptSearch* s, const Term_* t, const std::string&,
                                        bool is_signed) {
  make_single("make_minimize", s, t, is_signed);
}

void OptCApiTracer::trace_make_maximize(const opt::OptSearch* s, const Term_* t, const std::string&,
                                        bool is_signed) {
  make_single("make_maximize", s, t, is_signed);
}

void OptCApiTracer::trace_make_minmax(const opt::OptSearch* s,
                                      const std::vector<const Term_*>& terms, const std::string&,
                                      bool is_signed) {
  make_list("make_minmax", s, terms, is_signed);
}

void OptCApiTracer::trace_make_maxmin(const opt::OptSearch* s,
                                      const std::vector<const Term_*>& terms, const std::string&,
                                      bool is_signed) {
  make_list("make_maxmin", s, terms, is_signed);
}

// Relies on the objective's variable having been declared by make_single or make_list earlier in
// the program.
void OptCApiTracer::trace_assert_optsearch(const opt::OptSearch* s) {
  if (s == nullptr) null_comment("trace_assert_optsearch", "objective");
  out_->flush();
  if (s == nullptr) return;
  *out_ << "    qrx_assert_objective(env, " << get_label(s) << ");\n";
  out_->flush();
}

void OptCApiTracer::trace_destroy_optsearch(const opt::OptSearch* s) {
  if (s == nullptr) null_comment("trace_destroy_optsearch", "objective");
  out_->flush();
  if (s == nullptr) return;
  *out_ << "    qrx_destroy_objective(env, " << get_label(s) << ");\n";
  out_->flush();
}

// A missing formula drops the call, while a missing weight is a valid argument: it is noted in a
// comment and passed as NULL, as is an empty id.
void OptCApiTracer::trace_assert_soft_formula(const Term_* f, const Term_* w,
                                              const std::string& id) {
  if (f == nullptr) null_comment("trace_assert_soft_formula", "term");
  if (w == nullptr) null_comment("trace_assert_soft_formula", "weight");
  out_->flush();
  if (f == nullptr) return;
  const std::string formula = do_print_formula(f);
  const std::string weight = w == nullptr ? "NULL" : do_print_formula(w);
  *out_ << "    res = qrx_assert_soft_formula(env, " << formula << ", " << weight << ", "
        << (id.empty() ? "NULL" : "\"" + id + "\"") << ");\n"
        << "    assert(res == 0);\n";
  out_->flush();
}

void OptCApiTracer::trace_load_objective_model(const opt::OptSearch* s) {
  if (s == nullptr) null_comment("trace_load_objective_model", "objective");
  out_->flush();
  if (s == nullptr) return;
  *out_ << "    res = qrx_load_objective_model(env, " << get_label(s) << ");\n"
        << "    assert(res == 0);\n";
  out_->flush();
}

// ---- SMT-LIB 2 script -------------------------------------------------------------

void OptSmtLib2ApiTracer::define(const Term_* t) {
  // Declarations go first because SMT-LIB requires a symbol to be declared before a term uses it.
  // The name returned by the printing is not needed; outlabel writes the reference later.
  do_print_new_declarations(t);
  do_print_formula(t);
}

// All terms are defined before the command is opened, or their definitions would end up inside its
// parentheses. One term .5 gives (minimize .5). In a list each label is followed by a blank, so
// the terms .5 and .7 with id g give (minmax .5 .7  :id g).
void OptSmtLib2ApiTracer::objective(const char* command, const std::vector<const Term_*>& terms,
                                    const std::string& id, bool is_signed) {
  for (const Term_* t : terms)
    define(t);
  *out_ << "(" << command << " ";
  if (terms.size() == 1) {
    outlabel(terms[0]);
  } else {
    for (const Term_* t : terms)
      outlabel(t) << " ";
  }
  if (is_signed) *out_ << " :signed";
  if (!id.empty()) *out_ << " :id " << id;
  *out_ << ")\n";
  out_->flush();
}

void OptSmtLib2ApiTracer::trace_make_minimize(const opt::OptSearch*, const Term_* t,
                                              const std::string& id, bool is_signed) {
  objective("minimize", {t}, id, is_signed);
}

void OptSmtLib2ApiTracer::trace_make_maximize(const opt::OptSearch*, const Term_* t,
                                              const std::string& id, bool is_signed) {
  objective("maximize", {t}, id, is_signed);
}

void OptSmtLib2ApiTracer::trace_make_minmax(const opt::OptSearch*,
                                            const std::vector<const Term_*>& terms,
                                            const std::string& id, bool is_signed) {
  objective("minmax", terms, id, is_signed);
}

void OptSmtLib2ApiTracer::trace_make_maxmin(const opt::OptSearch*,
                                            const std::vector<const Term_*>& terms,
                                            const std::string& id, bool is_signed) {
  objective("maxmin", terms, id, is_signed);
}

// The formula appears as a label, whereas the weight is written out from its symbol. Without a
// weight or an id the attribute is left out altogether.
void OptSmtLib2ApiTracer::trace_assert_soft_formula(const Term_* f, const Term_* w,
                                                    const std::string& id) {
  define(f);
  if (w != nullptr) define(w);
  *out_ << "(assert-soft ";
  outlabel(f);
  if (w != nullptr) *out_ << " :weight " << printer().to_smtlib(w->get_symbol());
  if (!id.empty()) *out_ << " :id " << id;
  *out_ << ")\n";
  out_->flush();
}

// The script names the objective by its index, written as the caller gave it; the environment
// traces the call before it wraps the index into range.
void OptSmtLib2ApiTracer::trace_load_objective_model(int i) {
  *out_ << "(load-objective-model " << i << ")\n";
  out_->flush();
}

void OptSmtLib2ApiTracer::trace_get_objectives() {
  *out_ << "(get-objectives)\n";
  out_->flush();
}

} // namespace qrx
