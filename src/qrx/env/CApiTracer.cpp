/*
 * Writes a running C program to the stream, piece by piece. The constructor emits the includes,
 * the helper functions and the start of main, each trace method appends the statements for one
 * call, and the destructor closes main. A method that needs a term or type first has it turned
 * into C variables: do_print_formula walks the subterms not yet defined, do_get_str picks the
 * constructor call for each symbol, and do_get_type queues type declarations in pending_. The sets
 * defined_, declared_ and type_names_ last as long as the tracer, so a variable is not declared
 * twice in main. The queued type lines must reach the stream before any statement that uses them.
 */
#include "qrx/env/CApiTracer.h"

#include "qrx/infrastructure/os.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace qrx {

namespace {

// One level of indentation, the body of main; it matches the four spaces written out literally in
// the call methods.
const char* const kIndent = "    ";

// Matches by prefix, so any longer key that starts with this text counts too. A shorter key such
// as "debug" is compared whole against the prefix and does not match.
bool is_trace_key(const std::string& key) {
  static const std::string prefix = "debug.api_call_trace";
  return key.compare(0, prefix.size(), prefix) == 0;
}

// Orders the collected definitions by term id; do_print_formula sorts with it before writing.
bool id_less(const std::pair<const Term_*, std::string>& a,
             const std::pair<const Term_*, std::string>& b) {
  return a.first->get_id() < b.first->get_id();
}

// The local date and time in the locale's form, or "".
std::string now_text() {
  const long when = static_cast<long>(std::time(nullptr));
  struct tm local = get_local_time(&when);
  char buf[256];
  // strftime returns 0 when the text does not fit and then leaves the buffer unspecified. Building
  // the string from the returned length turns that case into an empty string, and print_header
  // then omits the date line.
  const std::size_t n = std::strftime(buf, 255, "%c", &local);
  return std::string(buf, n);
}

// The constructor calls of the operators whose makers take the operands
// alone: left open for the operands, closed for the constants.
struct PlainMaker {
  int tag;
  // An open call gets its operands and the closing parenthesis from do_print_formula: for operands
  // t3 and t4, "qrx_make_and(env" becomes "qrx_make_and(env, t3, t4);". An entry for a constant
  // must be closed here, because nothing is appended to it.
  const char* call;
};
constexpr PlainMaker kPlainMakers[] = {
    {SymbolTag::TRUE, "qrx_make_true(env)"},
    {SymbolTag::FALSE, "qrx_make_false(env)"},
    {SymbolTag::AND, "qrx_make_and(env"},
    {SymbolTag::OR, "qrx_make_or(env"},
    {SymbolTag::NOT, "qrx_make_not(env"},
    {SymbolTag::IFF, "qrx_make_iff(env"},
    {SymbolTag::PLUS, "qrx_make_plus(env"},
    {SymbolTag::TIMES, "qrx_make_times(env"},
    {SymbolTag::DIVIDE, "qrx_make_divide(env"},
    {SymbolTag::FLOOR, "qrx_make_floor(env"},
    {SymbolTag::LEQ, "qrx_make_leq(env"},
    {SymbolTag::EQ, "qrx_make_equal(env"},
    {SymbolTag::ITE, "qrx_make_term_ite(env"},
    {SymbolTag::BV_CONCAT, "qrx_make_bv_concat(env"},
    {SymbolTag::BV_NOT, "qrx_make_bv_not(env"},
    {SymbolTag::BV_AND, "qrx_make_bv_and(env"},
    {SymbolTag::BV_OR, "qrx_make_bv_or(env"},
    {SymbolTag::BV_XOR, "qrx_make_bv_xor(env"},
    {SymbolTag::BV_ULT, "qrx_make_bv_ult(env"},
    {SymbolTag::BV_SLT, "qrx_make_bv_slt(env"},
    {SymbolTag::BV_ULE, "qrx_make_bv_uleq(env"},
    {SymbolTag::BV_SLE, "qrx_make_bv_sleq(env"},
    {SymbolTag::BV_COMP, "qrx_make_bv_comp(env"},
    {SymbolTag::BV_NEG, "qrx_make_bv_neg(env"},
    {SymbolTag::BV_ADD, "qrx_make_bv_plus(env"},
    {SymbolTag::BV_SUB, "qrx_make_bv_minus(env"},
    {SymbolTag::BV_MUL, "qrx_make_bv_times(env"},
    {SymbolTag::BV_UDIV, "qrx_make_bv_udiv(env"},
    {SymbolTag::BV_SDIV, "qrx_make_bv_sdiv(env"},
    {SymbolTag::BV_UREM, "qrx_make_bv_urem(env"},
    {SymbolTag::BV_SREM, "qrx_make_bv_srem(env"},
    {SymbolTag::BV_LSHL, "qrx_make_bv_lshl(env"},
    {SymbolTag::BV_LSHR, "qrx_make_bv_lshr(env"},
    {SymbolTag::BV_ASHR, "qrx_make_bv_ashr(env"},
    {SymbolTag::ARRAY_READ, "qrx_make_array_read(env"},
    {SymbolTag::ARRAY_WRITE, "qrx_make_array_write(env"},
    // The operators below have makers of the C API too: calling them (rather
    // than declaring a function of the same name) keeps the replay's answers.
    {SymbolTag::FP_EQ, "qrx_make_fp_equal(env"},
    {SymbolTag::FP_LT, "qrx_make_fp_lt(env"},
    {SymbolTag::FP_LE, "qrx_make_fp_leq(env"},
    {SymbolTag::FP_NEG, "qrx_make_fp_neg(env"},
    {SymbolTag::FP_ADD, "qrx_make_fp_plus(env"},
    {SymbolTag::FP_SUB, "qrx_make_fp_minus(env"},
    {SymbolTag::FP_MUL, "qrx_make_fp_times(env"},
    {SymbolTag::FP_DIV, "qrx_make_fp_div(env"},
    {SymbolTag::FP_SQRT, "qrx_make_fp_sqrt(env"},
    {SymbolTag::FP_ABS, "qrx_make_fp_abs(env"},
    {SymbolTag::FP_MIN, "qrx_make_fp_min(env"},
    {SymbolTag::FP_MAX, "qrx_make_fp_max(env"},
    {SymbolTag::FP_ROUND_TO_INT, "qrx_make_fp_round_to_int(env"},
    {SymbolTag::FP_AS_IEEEBV, "qrx_make_fp_as_ieeebv(env"},
    {SymbolTag::FP_ISNAN, "qrx_make_fp_isnan(env"},
    {SymbolTag::FP_ISINF, "qrx_make_fp_isinf(env"},
    {SymbolTag::FP_ISZERO, "qrx_make_fp_iszero(env"},
    {SymbolTag::FP_ISSUBNORMAL, "qrx_make_fp_issubnormal(env"},
    {SymbolTag::FP_ISNORMAL, "qrx_make_fp_isnormal(env"},
    {SymbolTag::FP_ISNEG, "qrx_make_fp_isneg(env"},
    {SymbolTag::FP_ISPOS, "qrx_make_fp_ispos(env"},
    {SymbolTag::INT_FROM_SBV, "qrx_make_int_from_sbv(env"},
    {SymbolTag::INT_FROM_UBV, "qrx_make_int_from_ubv(env"},
    {SymbolTag::PI, "qrx_make_pi(env)"},
    {SymbolTag::EXP, "qrx_make_exp(env"},
    {SymbolTag::SIN, "qrx_make_sin(env"},
    {SymbolTag::LOG, "qrx_make_log(env"},
    {SymbolTag::POW, "qrx_make_pow(env"},
    {SymbolTag::ASIN, "qrx_make_asin(env"},
    {SymbolTag::FORALL, "qrx_make_forall(env"},
    {SymbolTag::EXISTS, "qrx_make_exists(env"},
};

// Scans the table in order and returns the first match. Null tells do_get_str to go on to the
// operators with indices and then to declared symbols.
const char* plain_maker(int tag) {
  for (const PlainMaker& m : kPlainMakers)
    if (m.tag == tag) return m.call;
  return nullptr;
}

} // namespace

// Works byte by byte, so bytes from 0x80 up, such as those of UTF-8 text, pass through unchanged.
std::string c_string_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Plain char may be signed. Without the cast a byte such as 0xC3 would be negative, pass the
    // test for control characters and be escaped by mistake.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      char buf[8];
      // Three octal digits are the most a C escape takes, so a digit that follows stays separate:
      // byte 1 followed by '2' gives \0012, read as \001 and then '2'. The text needs five bytes
      // with its terminator.
      std::snprintf(buf, sizeof(buf), "\\%03o", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// ---- configuration lines ---------------------------------------------------------

void TraceConfigPrinter::line(std::ostream& out, const std::string& key,
                              const std::string& value) const {
  // Tested before the form is chosen, so the trace's own options are left out of both the C and
  // the SMT-LIB output.
  if (is_trace_key(key)) return;
  // Here key and value share one string literal: key a with value true gives (set-option :config
  // "a=true").
  if (smtlib_) {
    std::string quoted;
    for (char c : key + "=" + value) {
      if (c == '"') quoted += '\\';
      quoted += c;
    }
    out << indent_ << "(set-option :config \"" << quoted << "\")\n";
    return;
  }
  out << indent_ << "qrx_set_option(cfg, \"" << c_string_escape(key) << "\", \""
      << c_string_escape(value) << "\");\n";
}

void TraceConfigPrinter::print_bool(std::ostream& out, const std::string& key, bool value) const {
  line(out, key, value ? "true" : "false");
}
void TraceConfigPrinter::print_int(std::ostream& out, const std::string& key, int value) const {
  line(out, key, std::to_string(value));
}
void TraceConfigPrinter::print_unsigned(std::ostream& out, const std::string& key,
                                        unsigned int value) const {
  line(out, key, std::to_string(value));
}
void TraceConfigPrinter::print_double(std::ostream& out, const std::string& key,
                                      double value) const {
  // A stream switches to exponent form for small values: 1e-9 prints as 1e-09, where
  // std::to_string would give 0.000000.
  std::ostringstream text;
  text << value;
  line(out, key, text.str());
}
void TraceConfigPrinter::print_string(std::ostream& out, const std::string& key,
                                      const std::string& value) const {
  line(out, key, value);
}

// ---- frame ---------------------------------------------------------------------

CApiTracer::CApiTracer(const Configuration* config, TermManager* tm, std::ostream* out,
                       bool dump_config)
    : CApiTracer(config, tm, out, dump_config, do_get_quorix_include(), do_get_make_env()) {}

CApiTracer::CApiTracer(const Configuration* config, TermManager* tm, std::ostream* out,
                       bool dump_config, const std::string& include, const std::string& make_env)
    : ApiTracer(config, tm, out) {
  // A null configuration makes the header leave a placeholder comment in set_config instead of the
  // settings.
  print_header(dump_config ? config : nullptr, include, make_env);
}

// The program has no end of main until this runs, so the output stream must outlive the tracer.
CApiTracer::~CApiTracer() {
  print_footer();
}

// The text carries its own newline, since print_header adds none after it; an include text passed
// to the protected constructor needs one too.
std::string CApiTracer::do_get_quorix_include() {
  return "#include \"quorix.h\"\n";
}

// Written after a single indent and ending in a newline. A replacement must assign the variable
// env and may use cfg, which is destroyed in the generated program right after this statement.
std::string CApiTracer::do_get_make_env() {
  return "env = qrx_create_env(cfg);\n";
}

// The names declared here are a contract with the other methods: their statements use res, status,
// out, num, tps, args, important, formula, val and env without declaring them. The three array
// pointers start as NULL so that the first "free if set" before an allocation, and the footer's,
// do nothing.
void CApiTracer::print_header(const Configuration* config, const std::string& include,
                              const std::string& make_env) {
  std::ostream& out = *out_;
  out << "/* C API trace generated by Quorix */\n";
  const std::string when = now_text();
  if (!when.empty()) out << "/* on " << when << " */\n";
  out << "#include <stdio.h>\n"
         "#include <stdlib.h>\n"
         "#include <assert.h>\n"
         "#include <gmp.h>\n"
      << include
      << "\n"
         "static int allsat_callback(qrx_term *model, int size, void *user_data)\n"
         "{\n"
         "    static int numcalls = 0;\n"
         "    int i;\n"
         "    FILE *out = (FILE *)user_data;\n"
         "    fprintf(out, \"allsat_callback(%d): \", ++numcalls);\n"
         "    for (i = 0; i < size; ++i) {\n"
         "        fprintf(out, \"%lu \", (unsigned long)qrx_term_id(model[i]));\n"
         "    }\n"
         "    fprintf(out, \"\\n\");\n"
         "    fflush(out);\n"
         "    return 1;\n"
         "}\n"
         "\n"
         "static void set_config(qrx_config cfg)\n"
         "{\n";
  if (config == nullptr) {
    out << kIndent << "/* set config settings here */\n";
  } else {
    ConfigurationSetter setter;
    // The printer gets the indent of a function body, because these lines land inside set_config.
    setter.dump(config, out, TraceConfigPrinter(kIndent));
  }
  out << "}\n"
         "\n"
         "static void get_model(qrx_env env)\n"
         "{\n"
         "    qrx_model_iterator it = qrx_create_model_iterator(env);\n"
         "    assert(it != QRX_ERROR_MODEL_ITERATOR);\n"
         "    while (qrx_model_iterator_has_next(it)) {\n"
         "        qrx_term t, v;\n"
         "        int res;\n"
         "        res = qrx_model_iterator_next(it, &t, &v);\n"
         "        assert(res == 0);\n"
         "    }\n"
         "    qrx_destroy_model_iterator(it);\n"
         "}\n"
         "\n"
         "static void print_term(FILE *out, qrx_term t)\n"
         "{\n"
         "    char *text = qrx_term_repr(t);\n"
         "    fprintf(out, \"%s\\n\", text ? text : \"(error)\");\n"
         "    qrx_free(text);\n"
         "    fflush(out);\n"
         "}\n"
         "\n"
         "static void print_terms(FILE *out, const char *what, qrx_term *terms, size_t size)\n"
         "{\n"
         "    size_t i;\n"
         "    if (!terms) {\n"
         "        fprintf(out, \"%s: (error)\\n\", what);\n"
         "        fflush(out);\n"
         "        return;\n"
         "    }\n"
         "    fprintf(out, \"%s: %lu\\n\", what, (unsigned long)size);\n"
         "    for (i = 0; i < size; ++i) {\n"
         "        print_term(out, terms[i]);\n"
         "    }\n"
         "    qrx_free(terms);\n"
         "}\n"
         "\n"
         "static void print_result(FILE *out, qrx_result res)\n"
         "{\n"
         "    switch (res) {\n"
         "    case QRX_SAT: fprintf(out, \"sat\\n\"); break;\n"
         "    case QRX_UNSAT: fprintf(out, \"unsat\\n\"); break;\n"
         "    default: fprintf(out, \"unknown\\n\"); break;\n"
         "    }\n"
         "    fflush(out);\n"
         "}\n"
         "\n"
         "int main(int argc, const char **argv)\n"
         "{\n"
         "    int res;\n"
         "    qrx_result status;\n"
         "    FILE *out;\n"
         "    mpz_t num;\n"
         "    qrx_type *tps;\n"
         "    qrx_term *args;\n"
         "    qrx_term *important;\n"
         "    qrx_config cfg;\n"
         "    qrx_env env;\n"
         "    qrx_term formula;\n"
         "    qrx_term val;\n"
         "\n"
         "    out = stdout;\n"
         "    mpz_init(num);\n"
         "    tps = NULL;\n"
         "    args = NULL;\n"
         "    important = NULL;\n"
         "\n"
         "    cfg = qrx_create_config();\n"
         "    set_config(cfg);\n"
      << kIndent << make_env
      << "    qrx_destroy_config(cfg);\n"
         "\n";
  out.flush();
}

// Each reuse of tps, args and important frees the previous array first, so at most one array of
// each is left to free here.
void CApiTracer::print_footer() {
  *out_ << "    if (tps) { free(tps); }\n"
           "    if (args) { free(args); }\n"
           "    if (important) { free(important); }\n"
           "    qrx_destroy_env(env);\n"
           "    mpz_clear(num);\n"
           "    return 0;\n"
           "}\n";
  out_->flush();
}

// ---- types ---------------------------------------------------------------------

const std::string& CApiTracer::do_get_type(const Type* t) {
  auto known = type_names_.find(t);
  if (known != type_names_.end()) return known->second;
  // An explicit stack replaces recursion. A type stays on it until its components are named, then
  // is written. In a new tracer an array type from Int to Bool is visited first, then Bool, then
  // Int, then the array again, so the lines come out in the order Bool, Int, array.
  std::vector<const Type*> work{t};
  while (!work.empty()) {
    const Type* top = work.back();
    // A component can be pushed twice, for example when index and element are the same type. The
    // second copy is dropped here, which prevents a second declaration.
    if (type_names_.find(top) != type_names_.end()) {
      work.pop_back();
      continue;
    }
    // A number is taken on every visit, also on one that only pushes components, so the names have
    // gaps. In the array example tp1 is used up without being written, Bool is tp2, Int tp3 and
    // the array tp4.
    const std::string name = "tp" + std::to_string(next_type_++);
    const Type* index = nullptr;
    const Type* element = nullptr;
    std::vector<const Type*> args;
    const Type* result = nullptr;
    // The array test fills index and element; the function test is made only when it fails, so at
    // most one of the two flags is set.
    const bool array = tm_->is_array_type(top, &index, &element);
    const bool function = !array && tm_->is_function_type(top, &args, &result);
    auto unnamed = [&](const Type* c) { return type_names_.find(c) == type_names_.end(); };
    bool pushed = false;
    if (array) {
      if (unnamed(index)) work.push_back(index), pushed = true;
      if (unnamed(element)) work.push_back(element), pushed = true;
    } else if (function) {
      for (const Type* a : args)
        if (unnamed(a)) work.push_back(a), pushed = true;
      if (unnamed(result)) work.push_back(result), pushed = true;
    }
    // The type itself is still below its components on the stack and is looked at again once they
    // are done.
    if (pushed) continue;
    // str("") empties the shared buffer, while clear() resets only the stream's error state, so
    // both are needed for a fresh start.
    scratch_.str("");
    scratch_.clear();
    unsigned long w = 0, e = 0, m = 0;
    std::vector<const Symbol*> values;
    if (function) {
      // The argument types go through the shared tps array, refilled for each function type. The
      // lines stay together in one pending entry, so no other type's filling can come between them
      // and the call.
      scratch_ << kIndent << "if (tps) { free(tps); }\n"
               << kIndent << "tps = (qrx_type *)malloc(sizeof(qrx_type) * " << args.size()
               << ");\n";
      for (std::size_t i = 0; i < args.size(); ++i)
        scratch_ << kIndent << "tps[" << i << "] = " << type_names_[args[i]] << ";\n";
    }
    // This beginning of the declaration is shared by the branches below, each of which completes
    // it; the enum branch discards it and starts over.
    scratch_ << kIndent << "qrx_type " << name;
    if (top == tm_->get_bool_type()) {
      scratch_ << " = qrx_get_bool_type(env);";
    } else if (top == tm_->get_real_type()) {
      scratch_ << " = qrx_get_rational_type(env);";
    } else if (top == tm_->get_int_type()) {
      scratch_ << " = qrx_get_integer_type(env);";
    } else if (tm_->is_bv_type(top, &w)) {
      scratch_ << " = qrx_get_bv_type(env, " << w << ");";
    } else if (array) {
      scratch_ << " = qrx_get_array_type(env, " << type_names_[index] << ", "
               << type_names_[element] << ");";
    } else if (function) {
      scratch_ << " = qrx_get_function_type(env, tps, " << args.size() << ", "
               << type_names_[result] << ");";
    } else if (tm_->is_fp_type(top, &e, &m)) {
      scratch_ << " = qrx_get_fp_type(env, " << e << ", " << m << ");";
    } else if (tm_->is_enum_type(top, &values)) {
      // The values as a static array, so that the replayed type has them.
      scratch_.str("");
      scratch_.clear();
      // The array of names has to stand before the declaration that uses it, which is why the
      // beginning already in the buffer was thrown away. The type's own name makes the array's
      // name unique, as in tp5_values.
      scratch_ << kIndent << "static const char *" << name << "_values[] = {";
      for (std::size_t i = 0; i < values.size(); ++i)
        scratch_ << (i == 0 ? "\"" : ", \"") << c_string_escape(values[i]->get_name()) << "\"";
      // Standard C before C23 does not allow an empty initializer, so an enum without values gets
      // a single null entry; the count passed below is still 0.
      if (values.empty()) scratch_ << "0";
      scratch_ << "};\n"
               << kIndent << "qrx_type " << name << " = qrx_get_enum_type(env, \""
               << c_string_escape(top->get_name()) << "\", " << values.size() << ", " << name
               << "_values);";
    } else {
      // Any type that none of the tests recognised is recreated from its name alone.
      scratch_ << " = qrx_get_simple_type(env, \"" << c_string_escape(top->get_name()) << "\");";
    }
    scratch_ << "\n";
    pending_.push_back(scratch_.str());
    // From here on the type counts as declared although its line is only queued. A caller must
    // write the pending lines, or later statements would use a variable the program does not have.
    type_names_[top] = name;
    work.pop_back();
  }
  return type_names_[t];
}

// Keeps the queue's order, which has components ahead of the types built from them.
void CApiTracer::write_pending() {
  for (const std::string& line : pending_)
    *out_ << line;
  pending_.clear();
}

void CApiTracer::trace_type_declaration(const Type* t) {
  pending_.clear();
  do_get_type(t);
  write_pending();
  out_->flush();
}

// With id 12, name f and type variable tp3 this gives: qrx_decl d12 = qrx_declare_function(env,
// "f", tp3);
std::string CApiTracer::declaration_line(const Symbol* s, const std::string& type_name) const {
  return std::string(kIndent) + "qrx_decl d" + std::to_string(s->get_id()) +
         " = qrx_declare_function(env, \"" + c_string_escape(s->get_name()) + "\", " + type_name +
         ");\n";
}

void CApiTracer::trace_symbol_declaration(const Symbol* s) {
  pending_.clear();
  // The set is shared with do_get_str, so whichever meets the symbol first declares it. A repeat
  // returns here, because a second d<id> in main would not compile.
  if (!declared_.insert(s).second) return;
  const std::string type_name = do_get_type(s->get_type());
  // The type lines go out first, as the declaration names the type's variable.
  write_pending();
  *out_ << declaration_line(s, type_name);
}

// ---- terms ---------------------------------------------------------------------

std::string CApiTracer::indexed_maker(const Symbol* s, int tag) {
  QNumber value;
  unsigned long w = 0, e = 0, m = 0, i = 0, j = 0;
  switch (tag) {
  case SymbolTag::INT_MOD_CONGR:
    tm_->is_int_modular_congruence(s, &value);
    // The modulus may exceed any C integer, so the program passes it as a GMP number in the shared
    // variable num. The assignment is a pre-line and ends up directly ahead of the term's own
    // call, so a later congruence can overwrite num.
    pre_lines_.push_back(std::string(kIndent) + "mpz_set_str(num, \"" + value.to_str() +
                         "\", 10);\n");
    return "qrx_make_int_modular_congruence(env, num";
  case SymbolTag::BV_EXTRACT:
    // The two indices come before the operand: 7 and 0 give "qrx_make_bv_extract(env, 7, 0", and
    // do_print_formula adds the term and the parenthesis.
    tm_->is_bv_extract(s, &i, &j);
    return "qrx_make_bv_extract(env, " + std::to_string(i) + ", " + std::to_string(j);
  case SymbolTag::BV_ROL:
    tm_->is_bv_rotate_left(s, &i);
    return "qrx_make_bv_rol(env, " + std::to_string(i);
  case SymbolTag::BV_ROR:
    tm_->is_bv_rotate_right(s, &i);
    return "qrx_make_bv_ror(env, " + std::to_string(i);
  case SymbolTag::BV_ZEXT:
    tm_->is_bv_zero_extend(s, &i);
    return "qrx_make_bv_zext(env, " + std::to_string(i);
  case SymbolTag::BV_SEXT:
    tm_->is_bv_sign_extend(s, &i);
    return "qrx_make_bv_sext(env, " + std::to_string(i);
  case SymbolTag::ARRAY_CONST:
    // The operand gives only the element, so the call needs the whole array type; naming it may
    // queue new type lines.
    return "qrx_make_array_const(env, " + do_get_type(s->get_output_type());
  case SymbolTag::FP_CAST:
    tm_->is_fp_cast(s, nullptr, nullptr, &e, &m);
    return "qrx_make_fp_cast(env, " + std::to_string(e) + ", " + std::to_string(m);
  case SymbolTag::FP_FROM_SBV:
    tm_->is_fp_from_sbv(s, nullptr, &e, &m);
    return "qrx_make_fp_from_sbv(env, " + std::to_string(e) + ", " + std::to_string(m);
  case SymbolTag::FP_FROM_UBV:
    tm_->is_fp_from_ubv(s, nullptr, &e, &m);
    return "qrx_make_fp_from_ubv(env, " + std::to_string(e) + ", " + std::to_string(m);
  case SymbolTag::FP_FROM_IEEEBV:
    tm_->is_fp_from_ieeebv(s, &e, &m);
    return "qrx_make_fp_from_ieeebv(env, " + std::to_string(e) + ", " + std::to_string(m);
  case SymbolTag::FP_TO_SBV:
    tm_->is_fp_to_sbv(s, nullptr, nullptr, &w);
    return "qrx_make_fp_to_sbv(env, " + std::to_string(w);
  case SymbolTag::FP_TO_UBV:
    tm_->is_fp_to_ubv(s, nullptr, nullptr, &w);
    return "qrx_make_fp_to_ubv(env, " + std::to_string(w);
  case SymbolTag::INT_TO_BV:
    tm_->is_int_to_bv(s, &w);
    return "qrx_make_int_to_bv(env, " + std::to_string(w);
  default:
    return "";
  }
}

std::string CApiTracer::do_get_str(const Symbol* s) {
  // The tests run from special to general: numbers, rounding modes, variables and enum values are
  // settled before the operator tables, and a symbol that nothing else claims is treated as a
  // declared one.
  QNumber value;
  unsigned long w = 0, e = 0, m = 0;
  const Type* out_type = s->get_output_type();
  // The output type selects the maker. The value 5 of width 8 becomes qrx_make_bv_number(env, "5",
  // 8, 10), where the last argument is the base; a number of neither bit-vector nor floating-point
  // type takes the plain maker.
  if (tm_->is_number(s, &value)) {
    if (tm_->is_bv_type(out_type, &w))
      return "qrx_make_bv_number(env, \"" + value.to_str() + "\", " + std::to_string(w) + ", 10)";
    if (tm_->is_fp_type(out_type, &e, &m))
      return "qrx_make_fp_bits_number(env, \"" + value.to_str() + "\", " + std::to_string(e) +
             ", " + std::to_string(m) + ")";
    return "qrx_make_number(env, \"" + value.to_str() + "\")";
  }
  // Rounding modes are recognised by comparing with the term manager's own symbols, not by tag or
  // name.
  if (s == tm_->get_fprounding_even()) return "qrx_make_fp_roundingmode_nearest_even(env)";
  if (s == tm_->get_fprounding_zero()) return "qrx_make_fp_roundingmode_zero(env)";
  if (s == tm_->get_fprounding_plus_inf()) return "qrx_make_fp_roundingmode_plus_inf(env)";
  if (s == tm_->get_fprounding_minus_inf()) return "qrx_make_fp_roundingmode_minus_inf(env)";
  if (tm_->is_variable(s))
    return "qrx_make_variable(env, \"" + c_string_escape(s->get_name().substr(1)) + "\", " +
           do_get_type(s->get_type()) + ")";
  if (tm_->is_enum_value(s)) {
    // Called only for its effect: the enum type must exist in the program before one of its values
    // can be found by name in the next statement.
    do_get_type(out_type);
    return "qrx_make_constant(env, qrx_find_decl(env, \"" + c_string_escape(s->get_name()) + "\"))";
  }
  const int tag = tm_->get_tag(s);
  if (const char* call = plain_maker(tag)) return call;
  if (std::string call = indexed_maker(s, tag); !call.empty()) return call;
  // First use of a symbol that was not announced through trace_symbol_declaration: its declaration
  // becomes a pre-line of the term being built.
  if (declared_.insert(s).second) {
    const std::string type_name = do_get_type(s->get_type());
    pre_lines_.push_back(declaration_line(s, type_name));
  }
  const std::string d = "d" + std::to_string(s->get_id());
  // A function is left open after its declaration, ready for the args array; a symbol without
  // arguments gives a complete call.
  return s->get_arity() > 0 ? "qrx_make_uf(env, " + d : "qrx_make_constant(env, " + d + ")";
}

// Collects the text of each new subterm, then writes type lines and definitions straight to the
// stream. Callers must therefore finish this call before they begin a statement of their own, or
// the definitions would land in the middle of it.
std::string CApiTracer::do_print_formula(const Term_* t) {
  pre_lines_.clear();
  definitions_.clear();
  pending_.clear();
  define_new_subterms(t, defined_, stack_, [&](const Term_* u) {
    pre_lines_.clear();
    const Symbol* s = u->get_symbol();
    // Must come before the scratch buffer is emptied: do_get_str can reach do_get_type, which
    // builds its lines in the same buffer and would wipe out a half-written definition.
    const std::string ctor = do_get_str(s);
    scratch_.str("");
    scratch_.clear();
    // The pre-lines become part of this term's text, so sorting the definitions cannot part an
    // assignment to num from the call that reads it.
    for (const std::string& line : pre_lines_)
      scratch_ << line;
    const std::string id = std::to_string(u->get_id());
    if (u->get_arity() == 0) {
      scratch_ << kIndent << "qrx_term t" << id << " = " << ctor << ";\n";
    } else if (tm_->is_uninterpreted_function(s)) {
      // Uninterpreted functions take their arguments as an array. Child t4 of a unary function d9
      // gives args[0] = t4; and then qrx_make_uf(env, d9, args).
      scratch_ << kIndent << "if (args) { free(args); }\n"
               << kIndent << "args = (qrx_term *)malloc(sizeof(qrx_term) * " << u->get_arity()
               << ");\n";
      for (std::uint64_t k = 0; k < u->get_arity(); ++k)
        scratch_ << kIndent << "args[" << k << "] = t" << u->get_child(k)->get_id() << ";\n";
      scratch_ << kIndent << "qrx_term t" << id << " = " << ctor << ", args);\n";
    } else {
      // Operators of the C API take their operands one by one, appended to the open call.
      scratch_ << kIndent << "qrx_term t" << id << " = " << ctor;
      for (std::uint64_t k = 0; k < u->get_arity(); ++k)
        scratch_ << ", t" << u->get_child(k)->get_id();
      scratch_ << ");\n";
    }
    definitions_.emplace_back(u, scratch_.str());
  });
  // Types first, since the definitions below refer to the tp variables queued while they were
  // built.
  write_pending();
  // A definition names the variables of its children, so the order by id has to place children
  // ahead of their parents: t9 built from t4 and t7 comes after both.
  std::sort(definitions_.begin(), definitions_.end(), id_less);
  for (const auto& [u, text] : definitions_)
    *out_ << text;
  definitions_.clear();
  // The name is returned also when nothing new was written, since the variable from an earlier
  // call is still in scope in main.
  return "t" + std::to_string(t->get_id());
}

// ---- calls ---------------------------------------------------------------------

void CApiTracer::trace_push_backtrack_point() {
  *out_ << "    res = qrx_push_backtrack_point(env);\n    assert(res == 0);\n\n";
  // Flushing after the call keeps the trace so far in the output even if the process ends before
  // the footer is written.
  out_->flush();
}

void CApiTracer::trace_pop_backtrack_point() {
  *out_ << "    res = qrx_pop_backtrack_point(env);\n    assert(res == 0);\n\n";
  out_->flush();
}

void CApiTracer::trace_assert_formula(const Term_* f) {
  // The definitions are written by this call, so it stands as a statement of its own ahead of the
  // line that assigns formula.
  const std::string name = do_print_formula(f);
  *out_ << "    formula = " << name << ";\n"
        << "    assert(formula != QRX_ERROR_TERM);\n"
        << "    res = qrx_assert_formula(env, formula);\n"
        << "    assert(res == 0);\n\n";
  out_->flush();
}

void CApiTracer::trace_check() {
  *out_ << "    status = qrx_solve(env);\n    print_result(out, status);\n\n";
  out_->flush();
}

void CApiTracer::trace_check_allsat(const std::vector<const Term_*>& important) {
  // All definitions go out before the array is filled; the returned names are dropped and rebuilt
  // from the ids below.
  for (const Term_* t : important)
    do_print_formula(t);
  std::ostream& out = *out_;
  out << "    if (important) { free(important); }\n"
      << "    important = (qrx_term *)malloc(sizeof(qrx_term) * " << important.size() << ");\n";
  for (std::size_t i = 0; i < important.size(); ++i)
    out << "    important[" << i << "] = t" << important[i]->get_id() << ";\n";
  // The generated program takes -1 as failure and 0 as unsat, and prints sat for any other result.
  out << "    res = qrx_all_sat(env, important, " << important.size()
      << ", (qrx_all_sat_model_callback)allsat_callback, out);\n"
      << "    assert(res != -1);\n"
      << "    if (res == 0) {\n"
      << "        fprintf(out, \"unsat\\n\");\n"
      << "    } else {\n"
      << "        fprintf(out, \"sat\\n\");\n"
      << "    }\n"
      << "    fflush(out);\n\n";
  out.flush();
}

void CApiTracer::trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions) {
  // Only the atoms are defined as variables; a negated literal gets its negation inside the array
  // assignment below.
  for (const TheoryLit& l : assumptions)
    do_print_formula(l.atom());
  std::ostream& out = *out_;
  out << "    if (important) { free(important); }\n"
      << "    important = (qrx_term *)malloc(sizeof(qrx_term) * " << assumptions.size() << ");\n";
  for (std::size_t i = 0; i < assumptions.size(); ++i) {
    const std::string atom = "t" + std::to_string(assumptions[i].atom()->get_id());
    // A negated assumption on atom t8 is written as qrx_make_not(env, t8), a positive one as t8.
    // The array is the one all-sat uses, freed and allocated anew each time.
    out << "    important[" << i
        << "] = " << (assumptions[i].negated() ? "qrx_make_not(env, " + atom + ")" : atom) << ";\n";
  }
  out << "    status = qrx_solve_with_assumptions(env, important, " << assumptions.size() << ");\n"
      << "    print_result(out, status);\n\n";
  out.flush();
}

void CApiTracer::trace_reset_assertions() {
  *out_ << "    res = qrx_reset_env(env);\n    assert(res == 0);\n\n";
  out_->flush();
}

// The result is checked with >= 0, not == 0 as for the other calls, because it is the number of
// the new group.
void CApiTracer::trace_new_interpolation_group() {
  *out_ << "    res = qrx_create_itp_group(env);\n    assert(res >= 0);\n\n";
  out_->flush();
}

// The group is written as a literal number, not as a variable, so the replay depends on its groups
// being numbered as in the traced run.
void CApiTracer::trace_set_interpolation_group(int group) {
  *out_ << "    res = qrx_set_itp_group(env, " << group << ");\n    assert(res == 0);\n\n";
  out_->flush();
}

void CApiTracer::trace_get_interpolant(const std::vector<int>& groups) {
  std::ostream& out = *out_;
  // The braces give each request its own scope. Without them a second interpolant in the same main
  // would declare groups_of_a and itp again and fail to compile.
  out << "    {\n"
      << "        int groups_of_a[" << groups.size() << "] = {\n";
  // Groups 1 and 3 are written as "1," and "3": the comma follows every element but the last.
  for (std::size_t i = 0; i < groups.size(); ++i)
    out << "            " << groups[i] << (i + 1 < groups.size() ? ",\n" : "\n");
  out << "        };\n"
      << "        qrx_term itp = qrx_get_interpolant(env, groups_of_a, " << groups.size() << ");\n"
      << "        assert(itp != QRX_ERROR_TERM);\n"
      << "    }\n\n";
  out.flush();
}

// The block scope again allows repeated requests. The helper print_terms reports a null array as
// "(error)" instead of asserting, and frees the array otherwise.
void CApiTracer::trace_get_unsat_core() {
  *out_ << "    {\n"
           "        qrx_term *unsatcore;\n"
           "        size_t core_size;\n"
           "        unsatcore = qrx_get_unsat_core(env, &core_size);\n"
           "        print_terms(out, \"unsat core\", unsatcore, core_size);\n"
           "    }\n\n";
  out_->flush();
}

// Uses the same helper as the unsat core, with a different label in the output.
void CApiTracer::trace_get_unsat_assumptions() {
  *out_ << "    {\n"
           "        qrx_term *unsat_assumptions;\n"
           "        size_t assumps_size;\n"
           "        unsat_assumptions = qrx_get_unsat_assumptions(env, &assumps_size);\n"
           "        print_terms(out, \"unsat assumptions\", unsat_assumptions, assumps_size);\n"
           "    }\n\n";
  out_->flush();
}

// The helper written in the header walks the whole model and asserts each step, but prints none of
// the values.
void CApiTracer::trace_get_model() {
  *out_ << "    get_model(env);\n\n";
  out_->flush();
}

void CApiTracer::trace_get_model_value(const Term_* t) {
  // The term may be one that was never asserted, so its definition is written here if it is new.
  const std::string name = do_print_formula(t);
  *out_ << "    val = qrx_get_model_value(env, " << name << ");\n"
        << "    assert(val != QRX_ERROR_TERM);\n"
        << "    print_term(out, val);\n\n";
  out_->flush();
}

} // namespace qrx
