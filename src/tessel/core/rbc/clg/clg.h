// Clause graphs: sets of clauses described without writing them out. A
// leaf is a literal, a conjunction is the union of two clause sets, a
// disjunction the pairwise union of their clauses; each vertex knows how
// many clauses it stands for and how long the longest is. The compact CNF conversion builds one
// graph and enumerates it once with Clg_Extract, which drops tautologies and repeated literals. A
// manager can be cleared and used again: its vertices go, the storage for them and for the
// enumeration stays.
//
//   ClgManager_ptr m = ClgManager_create();
//   clause_graph g = Clg_Disj(m, Clg_Conj(m, Clg_Lit(m, 1), Clg_Lit(m, 2)), Clg_Lit(m, 3));
//   Clg_Extract(m, env, g, CLG_DIMACS, sink, data); // {3, 1} then {3, 2}
//   ClgManager_clear(m);                            // every vertex goes
//   ClgManager_destroy(m);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct ClgVertex {
  int label;          // a literal for a leaf; 10 conjunction, 11 disjunction
  std::int32_t width; // literals of its longest clause (saturating)
  std::int64_t size;  // number of clauses it stands for
  ClgVertex* left;    // first operand, null for a leaf
  ClgVertex* right;   // second operand, null for a leaf
};
typedef ClgVertex* clause_graph;

enum { CLG_CONJ = 10, CLG_DISJ = 11 };
// The extraction types (handled alike).
enum { CLG_DIMACS = 20, CLG_NUSMV = 22 };

// A deferred operand of the enumeration and the rest of its pending list
// (a cell index, -1 for none).
struct ClgCell {
  clause_graph car;
  int cdr;
};

// A step of the enumeration: the graph to expand (null: the end of a
// disjunction's scope), its pending list (or the cell to recycle) and the
// clause buffer's length at this point.
struct ClgFrame {
  clause_graph g;
  int pending;
  int length;
};

// The registry of every vertex made through it, in blocks that stay put
// (the vertices are never moved), and the enumeration's scratch.
struct ClgManager {
  static constexpr std::size_t kBlock = 256;
  std::vector<std::unique_ptr<ClgVertex[]>> blocks;
  std::size_t used = 0; // vertices made since the last clear
  std::vector<int> buffer;
  std::vector<ClgCell> cells;
  std::vector<ClgFrame> stack;
};
typedef ClgManager* ClgManager_ptr;

// Receives each clause: the literals (valid during the call only) and their count.
typedef void (*Clg_Commit)(void* data, int* clause, int len);

ClgManager_ptr ClgManager_create();
void ClgManager_destroy(ClgManager_ptr mgr);
// Drops every vertex made through mgr (the graphs are no longer valid),
// keeping the storage for the next ones.
void ClgManager_clear(ClgManager_ptr mgr);
// As ClgManager_clear, then gives back the storage beyond room for about
// `keep` vertices (and as many buffer literals, cells and frames).
void ClgManager_trim(ClgManager_ptr mgr, std::size_t keep);

clause_graph Clg_Lit(ClgManager_ptr mgr, int literal);
// Null a gives b, null b gives a, else a new conjunction (sizes add).
clause_graph Clg_Conj(ClgManager_ptr mgr, clause_graph a, clause_graph b);
// Null a gives b, null b gives a, else a new disjunction (sizes multiply).
clause_graph Clg_Disj(ClgManager_ptr mgr, clause_graph a, clause_graph b);
std::int64_t Clg_Size(clause_graph g);
// The number of literals of g's longest clause (before repeated literals
// are dropped), at most INT32_MAX.
std::int32_t Clg_Width(clause_graph g);

// Enumerates the clauses of g into the sink, without recursion, with the
// scratch of mgr (which need not be the manager g was made in): a
// conjunction gives its left operand's clauses, then its right's; a
// disjunction expands its smaller operand (the right one on a tie) and
// combines each of its clauses with each clause of the other. Literals stand
// in the order met, a literal met twice once; a clause holding a literal and
// its negation is dropped. An inner vertex of another label ("Clg_Extract:
// Nonsense clause graph vertex\n") or a type other than 20 and 22
// ("Clg_Extract: Bad extract type\n") is an internal error.
void Clg_Extract(ClgManager_ptr mgr, TesselEnv_ptr env, clause_graph g, int type, Clg_Commit sink,
                 void* data);
