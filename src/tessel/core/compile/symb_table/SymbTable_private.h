// The symbol table's record, shared by the sources of the symbol-table
// package (the table itself, its iteration and copies). Not for other
// packages: they use the functions of SymbTable.h.
#pragma once

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/utils/PtrMap.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class OptsHandler;
class StreamMgr;
class UStringMgr;

class SymbTable : public EnvObject {
public:
  explicit SymbTable(TesselEnv_ptr env) : EnvObject(env) {}
  void finalize(void* arg) override;

  OptsHandler* opts = nullptr;
  StreamMgr* streams = nullptr;
  NodeMgr* nodemgr = nullptr;
  MasterPrinter* printer = nullptr;
  UStringMgr* strings = nullptr;

  SymbCache_ptr cache = nullptr;
  // Category of names and expressions; emptied whenever a symbol is removed.
  std::unordered_map<node_ptr, int> category_memo;
  int layer_counter = 0;
  NodeList_ptr layers = nullptr; // SymbLayer_ptr elements, in table order
  SymbLayerOrder layer_order;    // places and removes them
  // Class name to the array of its layer names (owned char* copies).
  std::unordered_map<std::string, array_t*> classes;
  // The same names as sets, for the questions of membership (a layer's
  // removal asks every class).
  std::unordered_map<std::string, std::unordered_set<std::string>> class_members;
  std::vector<std::string> class_names; // in order of creation
  std::optional<std::string> default_class;
  std::unordered_map<std::string, SymbLayer_ptr> layer_map;
  std::uint64_t det_counter = 0;
  TypeChecker_ptr type_checker = nullptr;
  ResolveSymbol_ptr resolver = nullptr;
  std::map<std::string, hash_ptr> handled_hashes; // structure kind is always 0
  // The entry-freeing function of each handled hash that has one; run on
  // the entries when the table is destroyed.
  std::map<std::string, st_foreach_t> handled_hash_destroyers;
  std::map<std::string, std::unique_ptr<PtrMap<node_ptr>>> handled_node_maps;
  Set_t non_continuous_vars = nullptr;
  bool non_continuous_trigger = false; // the remove trigger of the marks is registered
};

// Fields that SymbTable_create and the copies set up the same way.
void symb_table_init_common(SymbTable_ptr self);
