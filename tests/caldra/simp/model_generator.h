// Generated models for the simplifier oracles: Boolean, enumeration, range
// and word variables, inputs, frozen variables, INVAR and TRANS equalities
// and assignments (some nondeterministic), and named CTL, LTL and invariant
// properties. With ranges set, the words are wider and the models also have
// sums, differences and shifts, relational INVAR bounds and input bounds;
// with free inputs, inputs that only a few next assignments read.
#pragma once

#include <random>
#include <sstream>
#include <string>
#include <vector>

// A generated model: variables of a few types, their assignments and
// constraints, and named properties.
class ModelGenerator {
public:
  // The seed fixes the whole sequence of models, not just the first, since each call of model()
  // goes on drawing from the same generator.
  explicit ModelGenerator(unsigned seed, bool ranges = false) : rng_(seed), ranges_(ranges) {}
  // Adds inputs that only a few next assignments read (once or twice,
  // under operators that pass freedom on or not), with properties over
  // what they drive, branching ones among them.
  ModelGenerator& with_free_inputs() {
    // Only the flag is set here; it takes effect at the next model(). Returning the object lets
    // the call be chained onto the constructor.
    free_inputs_ = true;
    return *this;
  }

  // Fills the variable list, writes the declarations, then gathers assignments and constraints in
  // two separate streams, so that all assignments can stand under one ASSIGN heading with the
  // constraints and properties after them.
  std::string model() {
    vars_.clear();
    const int width = ranges_ ? pick(3, 4) : pick(2, 3);
    // This text must be set before any declaration or word constant is produced, because
    // type_text() and word_const() both read it.
    word_ = "unsigned word[" + std::to_string(width) + "]";
    // The largest value of the word type: a width of 3 gives 7.
    wmax_ = (1 << width) - 1;
    add("b0", kBool, kState);
    add("b1", kBool, kState);
    add("e0", kEnum, kState);
    add("n0", kRange, kState);
    add("w0", kWord, kState);
    add("w1", kWord, kState);
    add("f0", pick(0, 1) ? kRange : kBool, kFrozen);
    add("i0", kBool, kInput);
    add("j0", kWord, kInput);

    std::ostringstream m;
    m << "MODULE main\n";
    for (const Var& v : vars_) {
      m << (v.kind == kState    ? "VAR "
            : v.kind == kFrozen ? "FROZENVAR "
                                : "IVAR ")
        << v.name << " : " << type_text(v.type) << ";\n";
    }
    // These variables are written out directly and not put in vars_, so the random expressions
    // cannot pick them. Just free_input_parts() and the extra properties below mention them.
    if (free_inputs_) {
      m << "IVAR k0 : " << word_ << ";\nIVAR k1 : boolean;\nIVAR k2 : " << word_ << ";\n"
        << "VAR a0 : " << word_ << ";\nVAR d0 : boolean;\n";
    }
    // Each state variable: a plain assignment over earlier ones, init and
    // next assignments, an INVAR or TRANS equality, or nothing.
    std::ostringstream assigns;
    std::ostringstream constraints;
    // Holds pointers into vars_, so nothing may be added to vars_ while the loop runs.
    std::vector<const Var*> earlier;
    for (const Var& v : vars_) {
      if (v.kind == kInput) {
        // One input in four is tied to an expression. Inputs are left out of that expression, so
        // an input is not equated with itself. The continue also keeps inputs out of the earlier
        // list, and so out of plain assignments and INVAR equalities.
        if (pick(0, 3) == 0)
          constraints << "TRANS " << v.name << " = " << expr(v.type, false, false) << "\n";
        continue;
      }
      // A frozen variable gets a constant through INIT, a constant through init(), or no
      // constraint, each one time in three. It has no next assignment because its value cannot
      // change.
      if (v.kind == kFrozen) {
        const int r = pick(0, 2);
        if (r == 0) constraints << "INIT " << v.name << " = " << constant(v.type) << "\n";
        if (r == 1) assigns << "init(" << v.name << ") := " << constant(v.type) << ";\n";
        continue;
      }
      // Seven equally likely draws: init and next assignments take two of them, and 6 leaves the
      // variable unconstrained. The first variable has no earlier ones, so a draw of 0 also writes
      // nothing for it.
      switch (pick(0, 6)) {
      case 0:
        if (!earlier.empty()) {
          // For b1 this may give b1 := b0 or b1 := !b0. A variable with no earlier one of its own
          // type gets a constant from expr_over().
          const Var* y =
              earlier[static_cast<std::size_t>(pick(0, static_cast<int>(earlier.size()) - 1))];
          const std::string rhs =
              y->type == v.type && pick(0, 1) ? y->name : expr_over(v.type, earlier);
          assigns << v.name << " := " << rhs << ";\n";
        }
        break;
      case 1:
      case 2:
        assigns << "init(" << v.name << ") := " << (pick(0, 2) ? constant(v.type) : choice(v.type))
                << ";\n";
        // In one case of four there is no next assignment, so the variable has a start value but
        // may then change freely.
        if (pick(0, 3)) {
          assigns << "next(" << v.name
                  << ") := " << (pick(0, 4) ? expr(v.type, true, false) : choice(v.type)) << ";\n";
        }
        break;
      case 3:
        // Only earlier variables are used, so two INVAR equalities cannot define each other in a
        // circle.
        constraints << "INVAR " << v.name << " = " << expr_over(v.type, earlier) << "\n";
        break;
      case 4:
        // Over current values and inputs: every state keeps a successor.
        constraints << "TRANS next(" << v.name << ") = " << expr(v.type, true, false) << "\n";
        constraints << "INIT " << v.name << " = " << constant(v.type) << "\n";
        break;
      case 5:
        constraints << "INIT " << v.name << " = " << constant(v.type) << "\n";
        break;
      default:
        break;
      }
      // Added after its own constraints are written, so a variable's definition cannot refer to
      // itself.
      earlier.push_back(&v);
    }
    if (ranges_) {
      // Relational bounds: on state variables in INVAR, on inputs in TRANS.
      if (pick(0, 2) == 0)
        constraints << "INVAR w1 " << (pick(0, 1) ? "<" : ">=") << " " << constant(kWord) << "\n";
      if (pick(0, 3) == 0) constraints << "INVAR n0 != " << constant(kRange) << "\n";
      // Zero satisfies any such bound, so j0 keeps at least one value. A drawn constant of 0 pins
      // it there, and the largest word leaves it unbounded.
      if (pick(0, 2) == 0) constraints << "TRANS j0 <= " << constant(kWord) << "\n";
    }
    // Must come before the stream is turned into text below, or the assignments of a0 and d0 would
    // be lost.
    if (free_inputs_) free_input_parts(assigns);
    const std::string a = assigns.str();
    if (!a.empty()) m << "ASSIGN\n" << a;
    m << constraints.str();
    m << "CTLSPEC NAME c0 := " << ctl() << "\n";
    m << "LTLSPEC NAME l0 := " << ltl() << "\n";
    // The second invariant is guarded by the input i0, so one of the two ranges over an input
    // while the other reads only state and frozen variables.
    for (int k = 0; k < 2; ++k) {
      m << "INVARSPEC NAME s" << k << " := " << (k == 1 ? "i0 -> " : "") << atom(false) << "\n";
    }
    if (free_inputs_) {
      // One constant serves both l1 and s2, so both properties speak about a0 reaching the same
      // value.
      const std::string c = constant(kWord);
      m << "LTLSPEC NAME l1 := G (d0 -> F a0 = " << c << ")\n";
      m << "INVARSPEC NAME s2 := a0 != " << c << " | d0\n";
      m << "CTLSPEC NAME c1 := " << (pick(0, 1) ? "AG EX d0" : "EX d0 & EX !d0") << "\n";
    }
    return m.str();
  }

private:
  void free_input_parts(std::ostringstream& assigns) {
    const std::string c = constant(kWord);
    // The forms differ in how much of k0's freedom reaches a0. With 3-bit words a0 + k0 can take
    // all eight values, whereas k0 << 1 gives just 0, 2, 4 and 6.
    const char* next_a[] = {"a0 + k0",      "k0",      "case k1 : a0; TRUE : a0 + k0; esac",
                            "a0 + k0 + k0", "a0 - k0", "k0 << 1"};
    // A capital C marks where a random word constant goes. Each form has at most one, so a single
    // replacement below is enough. If the constant is 0, k2 < C cannot hold and d0 stays FALSE.
    const char* next_d[] = {"k2 = C | k1", "k2 < C & k1",       "(k2 = C) = d0",
                            "k1 xor d0",   "k2 = C & k2 != a0", "!(k2 = C) & k2 != a0"};
    std::string d = next_d[pick(0, 5)];
    if (d.find('C') != std::string::npos) d.replace(d.find('C'), 1, c);
    assigns << "init(a0) := " << constant(kWord) << ";\nnext(a0) := " << next_a[pick(0, 5)]
            << ";\ninit(d0) := FALSE;\nnext(d0) := " << d << ";\n";
  }

  enum Type { kBool, kEnum, kRange, kWord };
  enum Kind { kState, kFrozen, kInput };
  struct Var {
    std::string name;
    Type type;
    Kind kind;
  };

  // Both ends are included, so pick(0, 3) == 0 is true one time in four. Adding or moving a draw
  // changes everything generated after it for the same seed.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  void add(const char* name, Type t, Kind k) { vars_.push_back({name, t, k}); }
  std::string type_text(Type t) const {
    switch (t) {
    case kBool:
      return "boolean";
    case kEnum:
      return "{red, green, blue}";
    case kRange:
      // The bounds here have to agree with constant(), choice() and the mod 4 in expr().
      return "0..3";
    default:
      return word_;
    }
  }
  // Takes the width from between the brackets of the type text: for unsigned word[3] and 5 the
  // result is 0ud3_5.
  std::string word_const(int v) const {
    return "0ud" + word_.substr(word_.find('[') + 1, word_.find(']') - word_.find('[') - 1) + "_" +
           std::to_string(v);
  }
  std::string constant(Type t) {
    switch (t) {
    case kBool:
      return pick(0, 1) ? "TRUE" : "FALSE";
    case kEnum: {
      const char* c[] = {"red", "green", "blue"};
      return c[pick(0, 2)];
    }
    case kRange:
      return std::to_string(pick(0, 3));
    default:
      return word_const(pick(0, wmax_));
    }
  }
  // A set or a range of values.
  std::string choice(Type t) {
    switch (t) {
    case kBool:
      return "{TRUE, FALSE}";
    case kEnum:
      return "{red, blue}";
    case kRange:
      return pick(0, 1) ? "0..2" : "{1, 3}";
    default: // words have no sets
      return constant(t);
    }
  }
  // The pointers lead into vars_ and last only until it changes. Without inputs, frozen variables
  // are still included.
  std::vector<const Var*> of_type(Type t, bool inputs) const {
    std::vector<const Var*> r;
    for (const Var& v : vars_) {
      if (v.type == t && (inputs || v.kind != kInput)) r.push_back(&v);
    }
    return r;
  }
  std::string var_of(Type t, bool inputs, bool nexts) {
    std::vector<const Var*> c = of_type(t, inputs);
    if (c.empty()) return constant(t);
    const Var* v = c[static_cast<std::size_t>(pick(0, static_cast<int>(c.size()) - 1))];
    if (nexts && v->kind != kInput && pick(0, 3) == 0) return "next(" + v->name + ")";
    return v->name;
  }
  // An expression of the type that stays within its range.
  std::string expr(Type t, bool inputs, bool nexts) {
    // Drawn before the form is chosen, so it uses up random numbers even when the result is a
    // plain constant.
    const std::string a = var_of(t, inputs, nexts);
    switch (pick(0, 3)) {
    case 0:
      return a;
    case 1:
      return constant(t);
    case 2:
      return "case " + atom(inputs) + " : " + a + "; TRUE : " + constant(t) + "; esac";
    default:
      switch (t) {
      case kBool:
        return "!" + a;
      case kEnum:
        return "case " + a + " = red : green; TRUE : red; esac";
      case kRange:
        // The modulus brings 3 + 1 back to 0, so the value stays in 0..3.
        return "(" + a + " + 1) mod 4";
      default:
        if (ranges_) {
          // A draw of 3 falls through to the sum below. Word arithmetic wraps, so in 3 bits 2 - 5
          // is 5, and the shift of at most 2 stays under the narrowest width used here, 3.
          switch (pick(0, 3)) {
          case 0:
            return a + " - " + var_of(t, inputs, false);
          case 1:
            return a + " << " + std::to_string(pick(0, 2));
          case 2:
            return a + " >> 1";
          default:
            break;
          }
        }
        return a + " + " + var_of(t, inputs, false);
      }
    }
  }
  // An expression over the given variables only (no cycles of definitions).
  std::string expr_over(Type t, const std::vector<const Var*>& vars) {
    std::vector<const Var*> same;
    for (const Var* v : vars) {
      if (v->type == t) same.push_back(v);
    }
    if (same.empty()) return constant(t);
    const std::string a =
        same[static_cast<std::size_t>(pick(0, static_cast<int>(same.size()) - 1))]->name;
    switch (t) {
    case kBool:
      return pick(0, 1) ? "!" + a : a;
    case kRange:
      // a + 1 may leave 0..3: the equality then bounds a too.
      switch (pick(0, 2)) {
      case 0:
        return "(" + a + " + 1) mod 4";
      case 1:
        return a + " + 1";
      default:
        return a;
      }
    case kWord:
      // Unlike a range, a word wraps: the largest value plus 1 is 0, so this equality excludes no
      // value of the earlier variable.
      return pick(0, 1) ? a + " + " + word_const(1) : a;
    default:
      return a;
    }
  }
  // A Boolean condition for guards and properties. Only the disjunction is put in parentheses,
  // because a temporal operator placed before it would otherwise apply to its first operand alone.
  std::string atom(bool inputs) {
    switch (pick(0, 4)) {
    case 0:
      return var_of(kBool, inputs, false);
    case 1:
      return var_of(kEnum, inputs, false) + " = " + constant(kEnum);
    case 2:
      // Limits of 1 to 3 keep the comparison from being constant over 0..3, as < 0 or < 4 would
      // be.
      return var_of(kRange, inputs, false) + " < " + std::to_string(pick(1, 3));
    case 3:
      return var_of(kWord, inputs, false) + " != " + constant(kWord);
    default:
      return "(" + var_of(kBool, inputs, false) + " | " + var_of(kRange, inputs, false) + " = " +
             constant(kRange) + ")";
    }
  }
  // Mixes universal and existential path properties, all over state and frozen variables, since
  // inputs are left out of the atoms.
  std::string ctl() {
    switch (pick(0, 3)) {
    case 0:
      return "AG " + atom(false);
    case 1:
      return "EF " + atom(false);
    case 2:
      return "AG (" + atom(false) + " -> AX " + atom(false) + ")";
    default:
      return "EG " + atom(false);
    }
  }
  std::string ltl() {
    switch (pick(0, 3)) {
    case 0:
      return "G " + atom(false);
    case 1:
      return "F " + atom(false);
    case 2:
      return "G (" + atom(false) + " -> X " + atom(false) + ")";
    default:
      return "G F " + atom(false);
    }
  }

  std::mt19937 rng_;
  bool free_inputs_ = false;
  bool ranges_ = false;
  std::vector<Var> vars_;
  std::string word_;
  int wmax_ = 0;
};
