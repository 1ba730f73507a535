// Named and annotated lists through the C interface: scripts read into
// arrays and written back, from texts and from streams, and the readers'
// failures, which leave a count of 0 and null arrays behind.
#include "qrx/api/quorix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds one environment for the length of a scope, so an ASSERT that returns early from a test
// still destroys it. Copying is deleted because two copies would destroy the same handle twice.
struct Env {
  qrx_env env;
  Env() {
    qrx_config cfg = qrx_create_config();
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
  }
  ~Env() { qrx_destroy_env(env); }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
};

// A list as a reader gives it: the terms and their texts (a name per term,
// or a keyword and a value per term), each text copied and freed.
struct List {
  int result = 0;
  std::vector<qrx_term> terms;
  std::vector<std::string> texts;
};

// Turns a reader's raw output into a List and frees what the reader allocated. The count is of
// terms, so the text array holds count times texts_per_term strings. After a failure the count is
// 0, both loops are skipped and only the two array pointers go to qrx_free. The terms themselves
// are not released, just the array that listed them.
List take(int result, size_t count, char** texts, qrx_term* terms, size_t texts_per_term) {
  List list;
  list.result = result;
  for (size_t i = 0; i < count; ++i)
    list.terms.push_back(terms[i]);
  // For an annotated list of 3 terms this runs over 6 strings: texts 2*i and 2*i+1 are the keyword
  // and the value of term i.
  for (size_t i = 0; i < count * texts_per_term; ++i) {
    list.texts.push_back(texts[i]);
    qrx_free(texts[i]);
  }
  // The array goes last, since the loop above still reads the string pointers from it.
  qrx_free(texts);
  qrx_free(terms);
  return list;
}

List read_named(qrx_env env, const std::string& script) {
  size_t count = 0;
  char** names = nullptr;
  qrx_term* terms = nullptr;
  const int result = qrx_named_list_from_smtlib2(env, script.c_str(), &count, &names, &terms);
  return take(result, count, names, terms, 1);
}

// The annotated reader takes the terms before the texts, the reverse of the named one, while take
// expects the texts first in both cases.
List read_annotated(qrx_env env, const std::string& script) {
  size_t count = 0;
  char** annotations = nullptr;
  qrx_term* terms = nullptr;
  const int result =
      qrx_annotated_list_from_smtlib2(env, script.c_str(), &count, &terms, &annotations);
  return take(result, count, annotations, terms, 2);
}

// The pointers are borrowed from the strings: they hold only while the given vector lives
// unchanged, so a temporary must not be passed here if the result is kept.
std::vector<const char*> pointers(const std::vector<std::string>& texts) {
  std::vector<const char*> out;
  for (const std::string& t : texts)
    out.push_back(t.c_str());
  return out;
}

// The text of a file writer.
template <class Write> std::string written(Write write) {
  // The writer fills a temporary stream, which is then read back from its start. A non-zero result
  // is recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
  FILE* f = std::tmpfile();
  EXPECT_EQ(write(f), 0);
  std::string text;
  // After writing, the position is at the end; without the rewind the loop would read nothing of
  // the text.
  std::rewind(f);
  // The character is kept as an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(f)) != EOF;)
    text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

// The stream comes back positioned at the start of the text, and the caller has to close it.
FILE* file_with(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}

// A failed print becomes a visible marker instead of a std::string built from null, which would be
// undefined.
std::string term_text(qrx_env env, qrx_term t) {
  char* text = qrx_to_smtlib2_term(env, t);
  std::string out = text == nullptr ? "<null>" : text;
  qrx_free(text);
  return out;
}

// Each name of a named list with the text of its term, by name.
std::map<std::string, std::string> named_texts(qrx_env env, const List& list) {
  // Texts stand in for terms here because handles of two environments cannot be compared with each
  // other.
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < list.terms.size(); ++i)
    out[list.texts.at(i)] = term_text(env, list.terms[i]);
  return out;
}

// The names sit at three kinds of place: on a whole assertion, on the body of a definition, and on
// a subformula inside a conjunction. The expected order is that of their appearance in the text.
const char* const kNamed = "(declare-fun x () Int) (declare-fun p () Bool)"
                           "(assert (! (> x 0) :named first))"
                           "(define-fun d () Bool (! (or p (< x 5)) :named second))"
                           "(assert (and d (! p :named third)))";

TEST(CApiLists, NamedListsReadAndWriteBack) {
  Env e;
  const List list = read_named(e.env, kNamed);
  ASSERT_EQ(list.result, 0) << qrx_last_error_message(e.env);
  EXPECT_EQ(list.texts, (std::vector<std::string>{"first", "second", "third"}));
  ASSERT_EQ(list.terms.size(), 3u);
  // These compare handles, not texts: parsing the same formula again in one environment has to
  // give the identical term, without its annotation.
  EXPECT_EQ(list.terms[0], qrx_from_string(e.env, "(> x 0)"));
  EXPECT_EQ(list.terms[1], qrx_from_string(e.env, "(or p (< x 5))"));
  EXPECT_EQ(list.terms[2], qrx_from_string(e.env, "p"));

  // The stream reader gives the same list.
  Env other;
  // This environment has seen no declaration yet, so the script must bring x and p with it, as it
  // did for the first reader.
  size_t count = 0;
  char** names = nullptr;
  qrx_term* terms = nullptr;
  FILE* f = file_with(kNamed);
  const int result = qrx_named_list_from_smtlib2_file(other.env, f, &count, &names, &terms);
  const List from_file = take(result, count, names, terms, 1);
  std::fclose(f);
  EXPECT_EQ(from_file.result, 0) << qrx_last_error_message(other.env);
  EXPECT_EQ(from_file.texts, list.texts);
  EXPECT_EQ(named_texts(other.env, from_file), named_texts(e.env, list));

  // Written back: text and stream writers agree.
  std::vector<const char*> given = pointers(list.texts);
  // The writer wants a non-const array while list is const, hence the copy. The name pointers stay
  // good because list.texts is not changed afterwards.
  std::vector<qrx_term> list_terms = list.terms;
  char* script = qrx_named_list_to_smtlib2(e.env, 3, given.data(), list_terms.data());
  ASSERT_NE(script, nullptr) << qrx_last_error_message(e.env);
  EXPECT_EQ(written([&](FILE* out) {
              return qrx_named_list_to_smtlib2_file(e.env, 3, given.data(), list_terms.data(), out);
            }),
            script);
  // Read back, the script names the very terms it was written from.
  const List back = read_named(e.env, script);
  ASSERT_EQ(back.result, 0) << qrx_last_error_message(e.env) << "\n" << script;
  // Pairing by name makes the comparison independent of the order in which the written script
  // lists the formulas. The at calls throw if fewer entries came back.
  std::map<std::string, qrx_term> want, got;
  for (size_t i = 0; i < list.terms.size(); ++i) {
    want[list.texts[i]] = list.terms[i];
    got[back.texts.at(i)] = back.terms.at(i);
  }
  EXPECT_EQ(got, want) << script;
  qrx_free(script);
}

TEST(CApiLists, AnnotatedListsReadAndWriteBack) {
  Env e;
  const std::string script = "(declare-fun x () Int) (declare-fun p () Bool)"
                             "(assert (! (> x 0) :named a1 :origin (from here)))"
                             "(assert (! p :mark))";
  const List list = read_annotated(e.env, script);
  ASSERT_EQ(list.result, 0) << qrx_last_error_message(e.env);
  // Two annotations of one formula: listed at indices 0 and 1; keywords
  // lose their colon, values come as written.
  const qrx_term gt = qrx_from_string(e.env, "(> x 0)");
  EXPECT_EQ(list.terms, (std::vector<qrx_term>{gt, gt, qrx_from_string(e.env, "p")}));
  EXPECT_EQ(list.texts,
            (std::vector<std::string>{"named", "a1", "origin", "(from here)", "mark", ""}));

  std::vector<const char*> given = pointers(list.texts);
  std::vector<qrx_term> list_terms = list.terms;
  // The count is of term and annotation pairs: 3 terms go with 6 texts.
  char* printed = qrx_annotated_list_to_smtlib2(e.env, 3, list_terms.data(), given.data());
  ASSERT_NE(printed, nullptr) << qrx_last_error_message(e.env);
  EXPECT_EQ(written([&](FILE* out) {
              return qrx_annotated_list_to_smtlib2_file(e.env, 3, list_terms.data(), given.data(),
                                                        out);
            }),
            printed);
  // Read back: the same annotations on the very same terms.
  const List back = read_annotated(e.env, printed);
  ASSERT_EQ(back.result, 0) << qrx_last_error_message(e.env) << "\n" << printed;
  EXPECT_EQ(back.texts, list.texts) << printed;
  // Unlike the named list, this one must come back in the same order too, since the vectors are
  // compared index by index.
  EXPECT_EQ(back.terms, list.terms) << printed;
  qrx_free(printed);

  // An empty list is an empty script of its own.
  char* empty = qrx_annotated_list_to_smtlib2(e.env, 0, nullptr, nullptr);
  // Null arrays are accepted with a count of 0, whereas a null name array with a count of 1 is
  // refused as a null list further down.
  ASSERT_NE(empty, nullptr);
  const List none = read_annotated(e.env, empty);
  EXPECT_EQ(none.result, 0);
  EXPECT_TRUE(none.terms.empty());
  qrx_free(empty);
}

TEST(CApiLists, FailedReadersLeaveNothingBehind) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"(declare-fun p () Bool) (assert (! p :named a)) (assert (and p",
       "syntax error, unexpected $end (line: 1)"},
      {"(declare-fun p () Bool) (assert (! p :named a)) (assert (! q :named b))",
       "unknown symbol: q (line: 1)"},
      {"(declare-fun p () Bool) (assert (! p :named a))\n(assert (! (not p) :named a))",
       "name `a' already used (line: 2)"},
  };
  for (const auto& c : cases) {
    // Odd kinds read from a stream and even ones from text; 0 and 1 are the named readers, 2 and 3
    // the annotated ones.
    for (int kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(std::string(c.script) + " / reader " + std::to_string(kind));
      Env e;
      // Outputs that hold something other than a list before the call.
      size_t count = 99;
      // Invalid non-null addresses: the reader must overwrite them with null, or the frees at the
      // end of the round would receive them.
      char** texts = reinterpret_cast<char**>(0x1);
      qrx_term* terms = reinterpret_cast<qrx_term*>(0x1);
      FILE* f = kind % 2 == 1 ? file_with(c.script) : nullptr;
      int result = 0;
      switch (kind) {
      case 0:
        result = qrx_named_list_from_smtlib2(e.env, c.script, &count, &texts, &terms);
        break;
      case 1:
        result = qrx_named_list_from_smtlib2_file(e.env, f, &count, &texts, &terms);
        break;
      case 2:
        result = qrx_annotated_list_from_smtlib2(e.env, c.script, &count, &terms, &texts);
        break;
      default:
        result = qrx_annotated_list_from_smtlib2_file(e.env, f, &count, &terms, &texts);
      }
      if (f != nullptr) std::fclose(f);
      EXPECT_EQ(result, -1);
      EXPECT_EQ(count, 0u);
      EXPECT_EQ(texts, nullptr);
      EXPECT_EQ(terms, nullptr);
      EXPECT_STREQ(qrx_last_error_message(e.env), c.message);
      // What a caller frees after a failure is nothing.
      qrx_free(texts);
      qrx_free(terms);
    }
  }

  Env e;
  size_t count = 5;
  char** names = nullptr;
  qrx_term* terms = nullptr;
  EXPECT_EQ(qrx_named_list_from_smtlib2(e.env, nullptr, &count, &names, &terms), -1);
  EXPECT_STREQ(qrx_last_error_message(e.env), "null text");
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(qrx_annotated_list_from_smtlib2_file(e.env, nullptr, &count, &terms, &names), -1);
  EXPECT_STREQ(qrx_last_error_message(e.env), "null file");
  // The script is valid here, so the refusal is due to the missing place for the count.
  EXPECT_EQ(qrx_named_list_from_smtlib2(e.env, "(assert true)", nullptr, &names, &terms), -1);
  EXPECT_EQ(names, nullptr);
}

TEST(CApiLists, WritersRefuseMissingTexts) {
  Env e;
  qrx_term t = qrx_make_true(e.env);
  qrx_term terms[] = {t, t};
  // The null stands in the second entry, behind a good one, so a writer that looked at the first
  // text alone would miss it.
  const char* names[] = {"a", nullptr};
  const char* annotations[] = {"k", "v", "named", nullptr};
  EXPECT_EQ(qrx_named_list_to_smtlib2(e.env, 2, names, terms), nullptr);
  EXPECT_STREQ(qrx_last_error_message(e.env), "null text");
  EXPECT_EQ(qrx_annotated_list_to_smtlib2(e.env, 2, terms, annotations), nullptr);
  EXPECT_EQ(qrx_named_list_to_smtlib2(e.env, 1, nullptr, terms), nullptr);
  EXPECT_STREQ(qrx_last_error_message(e.env), "null list");
  // With a count of 1 the null name at index 1 is outside the list, which leaves the null stream
  // as the one thing to refuse.
  EXPECT_EQ(qrx_named_list_to_smtlib2_file(e.env, 1, names, terms, nullptr), -1);
  EXPECT_STREQ(qrx_last_error_message(e.env), "null file");
  EXPECT_EQ(qrx_annotated_list_to_smtlib2_file(e.env, 2, terms, annotations, stdout), -1);
  EXPECT_STREQ(qrx_last_error_message(e.env), "null text");
}

TEST(CApiLists, FormulaScriptsToStreams) {
  Env e;
  qrx_term f = qrx_from_smtlib2(e.env, "(declare-fun x () Int) (declare-fun y () Int)"
                                       "(assert (and (> (+ x y) 2) (< (+ x y) 9)))");
  ASSERT_NE(f, nullptr) << qrx_last_error_message(e.env);
  for (int defines : {0, 1}) {
    // The cast gives both list elements the type const char*; a bare nullptr beside a string
    // literal would not compile here.
    for (const char* logic : {static_cast<const char*>(nullptr), "QF_LIA"}) {
      char* text = qrx_to_smtlib2_ext(e.env, f, logic, defines);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(written([&](FILE* out) {
                  return qrx_to_smtlib2_ext_file(e.env, f, logic, defines, out);
                }),
                text);
      // The plain stream writer takes neither a logic nor a defines flag, so it is compared just
      // where the extended one is given null and 0.
      if (logic == nullptr && defines == 0) {
        EXPECT_EQ(written([&](FILE* out) { return qrx_to_smtlib2_file(e.env, f, out); }), text);
      }
      qrx_free(text);
    }
  }
  EXPECT_EQ(qrx_to_smtlib2_file(e.env, f, nullptr), -1);
  EXPECT_STREQ(qrx_last_error_message(e.env), "null file");
}

} // namespace
