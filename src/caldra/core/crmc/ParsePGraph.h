// Proof-graph files: which properties are proof objectives ("assert p;"),
// which are taken as assumptions ("assume p;"), and what each objective may
// assume ("using (q), r prove p;": q with unit delay, r with zero delay).
// Names are identifiers, quoted names, "name.ident" and "name[number]";
// "--" starts a comment to the end of the line, "/-- ... --/" a comment of
// any length. Statements come in any order and number.
//
//   ParsePGraph_ptr pg = ParsePGraph_create(env);
//   if (ParsePGraph_parse_from_file(pg, file)) {      // messages on failure
//     ProofGraph_ptr g = ParsePGraph2ProofGraph(env, pg);   // null after a message
//     ...
//   }
//   ParsePGraph_destroy(pg);
//
// A parse keeps its whole state in itself (no process-wide scanner or
// parser); any number of statements parses in space proportional to the
// input. A syntax error is reported as "line %d: at token \"%s\": %s" and
// ends the parse; the statements read before it stay in the record.
#pragma once

#include "tessel/core/utils/object.h"

#include <cstdio>
#include <deque>
#include <string>

struct node;
typedef node* node_ptr;
class ProofGraph;
typedef ProofGraph* ProofGraph_ptr;

class ParsePGraph : public EnvObject {
public:
  explicit ParsePGraph(TesselEnv_ptr env) : EnvObject(env) {}
  ParsePGraph(const ParsePGraph&) = delete;
  ParsePGraph& operator=(const ParsePGraph&) = delete;
  ~ParsePGraph() override;
  void clear();
  // Each most recent statement first. A proving is an unshared IMPLIES of
  // the reference list (unshared CONS cells, the last written reference
  // first; a unit-delay reference an unshared NEXT of its name) and the
  // objective's name. Names are hash-consed.
  std::deque<node_ptr> assertions;
  std::deque<node_ptr> assumptions;
  std::deque<node_ptr> provings;
};
typedef ParsePGraph* ParsePGraph_ptr;

ParsePGraph_ptr ParsePGraph_create(TesselEnv_ptr env);
void ParsePGraph_destroy(ParsePGraph_ptr pg);
// Empties the record (same environment).
void ParsePGraph_reset(ParsePGraph_ptr pg);
const std::deque<node_ptr>& ParsePGraph_get_assertions(const ParsePGraph* pg);
const std::deque<node_ptr>& ParsePGraph_get_assumptions(const ParsePGraph* pg);
const std::deque<node_ptr>& ParsePGraph_get_proving(const ParsePGraph* pg);
void parse_pgraph_add_assertion(ParsePGraph_ptr pg, node_ptr name);
void parse_pgraph_add_assumption(ParsePGraph_ptr pg, node_ptr name);
void parse_pgraph_add_proving(ParsePGraph_ptr pg, node_ptr proving);

// Parse the stream (the environment's input stream for null) or the text
// into the record: true when the whole input is a valid file. A failure is
// reported on the error stream: a syntax error as above, an illegal
// character, or (in batch mode, and for any error inside) "\nParsing error
// while reading proof graph.\n".
bool ParsePGraph_parse_from_file(ParsePGraph_ptr pg, FILE* file);
bool ParsePGraph_parse_from_string(ParsePGraph_ptr pg, const char* text);

// The proof graph of the parse, its names resolved against the property
// database; null after the message of the first inconsistency.
ProofGraph_ptr ParsePGraph2ProofGraph(TesselEnv_ptr env, ParsePGraph_ptr pg);

// A proof-graph file read and resolved, both freed with the record.
class ProofGraphReading {
public:
  explicit ProofGraphReading(TesselEnv_ptr env);
  ~ProofGraphReading();
  ProofGraphReading(const ProofGraphReading&) = delete;
  ProofGraphReading& operator=(const ProofGraphReading&) = delete;
  // Whether the stream parses (messages otherwise).
  bool parse(FILE* file);
  // The graph of the parse, or null after a message.
  ProofGraph_ptr build();

private:
  TesselEnv_ptr env_;
  ParsePGraph_ptr pg_;
  ProofGraph_ptr graph_ = nullptr;
};
