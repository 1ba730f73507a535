// The C interface's named and annotated lists: the `:named` and `!`
// annotations of SMT-LIB 2 scripts read into C arrays, and scripts written
// from such arrays.
//
// A list reader hands its arrays over only when every block is made: on a
// failure it frees what it made and leaves a count of 0 and null arrays,
// so a caller that frees after a failure frees nothing it does not own.
#include "qrx/api/Records.h"
#include "qrx/env/Streams.h"
#include "qrx/smtlib/SmtLib2Parser.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using qrx::api::env_guarded;
using qrx::api::guarded;
using qrx::api::malloc_array;
using qrx::api::malloc_copy;
using qrx::api::term_arg;

namespace {

using Annotation = qrx::Environment::Annotation;

// What a reader found: the texts (one name per term, or a keyword and a
// value per term) and the terms.
struct Found {
  std::vector<std::string> texts;
  std::vector<const qrx::Term_*> terms;
};

void free_texts(char** texts, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    std::free(texts[i]);
  std::free(texts);
}

// Runs read on the text, or on the stream when from_file is set, and hands
// what it found to the out arguments: 0, or -1 with the message kept and
// the out arguments empty.
template <class Read>
int read_list(qrx_env env, const char* data, FILE* f, bool from_file, size_t* out_count,
              char*** out_texts, qrx_term** out_terms, Read read) {
  if (out_count != nullptr) *out_count = 0;
  if (out_texts != nullptr) *out_texts = nullptr;
  if (out_terms != nullptr) *out_terms = nullptr;
  return env_guarded<int>(env, -1, [&] {
    if (out_count == nullptr || out_texts == nullptr || out_terms == nullptr)
      throw qrx::Exception("null output argument");
    Found found;
    if (from_file) {
      if (f == nullptr) throw qrx::Exception("null file");
      qrx::file_istream in(f);
      read(in, found);
    } else {
      if (data == nullptr) throw qrx::Exception("null text");
      std::istringstream in{std::string(data)};
      read(in, found);
    }
    qrx_term* terms = qrx::api::malloc_terms(found.terms, nullptr);
    char** texts = nullptr;
    std::size_t made = 0;
    try {
      texts = malloc_array<char*>(found.texts.size());
      for (; made < found.texts.size(); ++made)
        texts[made] = malloc_copy(found.texts[made]);
    } catch (...) {
      if (texts != nullptr) free_texts(texts, made);
      std::free(terms);
      throw;
    }
    *out_count = found.terms.size();
    *out_texts = texts;
    *out_terms = terms;
    return 0;
  });
}

void read_named(qrx_env env, std::istream& in, Found& found) {
  qrx::SmtLib2Parser reader(env->environment->get_term_manager(), true,
                            &env->environment->get_config());
  for (const auto& [name, t] : reader.parse_named(in)) {
    found.texts.push_back(name);
    found.terms.push_back(t);
  }
}

void read_annotated(qrx_env env, std::istream& in, Found& found) {
  std::vector<Annotation> annotations;
  env->environment->from_smt2_script(in, found.terms, annotations);
  for (const auto& [key, value] : annotations) {
    found.texts.push_back(key);
    found.texts.push_back(value);
  }
}

const char* checked_text(const char* text) {
  if (text == nullptr) throw qrx::Exception("null text");
  return text;
}

enum class ListKind { named, annotated };

// Writes the script of a named list (one name per term) or an annotated
// list (a keyword and a value per term) to out.
void write_list(qrx_env env, ListKind kind, size_t count, const char** texts, qrx_term* terms,
                std::ostream& out) {
  std::vector<const qrx::Term_*> term_list;
  std::vector<Annotation> pairs;
  if (count > 0 && (terms == nullptr || texts == nullptr)) throw qrx::Exception("null list");
  for (size_t i = 0; i < count; ++i) {
    term_list.push_back(term_arg(env, terms[i]));
    if (kind == ListKind::named)
      pairs.emplace_back("named", checked_text(texts[i]));
    else
      pairs.emplace_back(checked_text(texts[2 * i]), checked_text(texts[2 * i + 1]));
  }
  env->environment->to_smt2_script(out, term_list, pairs);
}

char* list_text(qrx_env env, ListKind kind, size_t count, const char** texts, qrx_term* terms) {
  return env_guarded<char*>(env, nullptr, [&] {
    std::ostringstream out;
    write_list(env, kind, count, texts, terms, out);
    return malloc_copy(out.str());
  });
}

int list_file(qrx_env env, ListKind kind, size_t count, const char** texts, qrx_term* terms,
              FILE* f) {
  return env_guarded<int>(env, -1, [&] {
    if (f == nullptr) throw qrx::Exception("null file");
    qrx::file_ostream out(f);
    write_list(env, kind, count, texts, terms, out);
    return 0;
  });
}

} // namespace

int qrx_named_list_from_smtlib2(qrx_env env, const char* data, size_t* out_count, char*** out_names,
                                qrx_term** out_terms) {
  return read_list(env, data, nullptr, false, out_count, out_names, out_terms,
                   [&](std::istream& in, Found& found) { read_named(env, in, found); });
}

int qrx_named_list_from_smtlib2_file(qrx_env env, FILE* f, size_t* out_count, char*** out_names,
                                     qrx_term** out_terms) {
  return read_list(env, nullptr, f, true, out_count, out_names, out_terms,
                   [&](std::istream& in, Found& found) { read_named(env, in, found); });
}

int qrx_annotated_list_from_smtlib2(qrx_env env, const char* data, size_t* out_count,
                                    qrx_term** out_terms, char*** out_annotations) {
  return read_list(env, data, nullptr, false, out_count, out_annotations, out_terms,
                   [&](std::istream& in, Found& found) { read_annotated(env, in, found); });
}

int qrx_annotated_list_from_smtlib2_file(qrx_env env, FILE* f, size_t* out_count,
                                         qrx_term** out_terms, char*** out_annotations) {
  return read_list(env, nullptr, f, true, out_count, out_annotations, out_terms,
                   [&](std::istream& in, Found& found) { read_annotated(env, in, found); });
}

char* qrx_named_list_to_smtlib2(qrx_env env, size_t count, const char** names, qrx_term* terms) {
  return list_text(env, ListKind::named, count, names, terms);
}

int qrx_named_list_to_smtlib2_file(qrx_env env, size_t count, const char** names, qrx_term* terms,
                                   FILE* f) {
  return list_file(env, ListKind::named, count, names, terms, f);
}

char* qrx_annotated_list_to_smtlib2(qrx_env env, size_t count, qrx_term* terms,
                                    const char** annotations) {
  return list_text(env, ListKind::annotated, count, annotations, terms);
}

int qrx_annotated_list_to_smtlib2_file(qrx_env env, size_t count, qrx_term* terms,
                                       const char** annotations, FILE* f) {
  return list_file(env, ListKind::annotated, count, annotations, terms, f);
}
