// Conjunct sets of the inlining: the replacement rule, copying, flattening
// (an explicit stack over the dependency lists) and the conjunction.
#include "tessel/core/rbc/ConjSet.h"

#include "tessel/core/rbc/rbcInt.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Calls f on each variable the circuit depends on.
template <class F> void for_each_dependency(Rbc_Manager_t* rbcm, Rbc_t* circuit, F&& f) {
  Slist_ptr deps = RbcUtils_get_dependencies(rbcm, circuit, false);
  for (Siter i = Slist_first(deps); !Siter_is_end(i); i = Siter_next(i))
    f(static_cast<Rbc_t*>(Siter_element(i)));
  Slist_destroy(deps);
}

std::size_t dependency_count(Rbc_Manager_t* rbcm, Rbc_t* circuit) {
  std::size_t n = 0;
  for_each_dependency(rbcm, circuit, [&](Rbc_t*) { ++n; });
  return n;
}

// A second assignment of a variable replaces the first when its circuit
// depends on no more variables.
void add_entry(ConjSet_ptr self, Rbc_t* var, const ConjSetEntry& entry) {
  auto it = self->assignments.find(var);
  if (it == self->assignments.end()) {
    self->assignments.emplace(var, entry);
    self->variables.push_back(var);
    return;
  }
  if (it->second.assigned == entry.assigned) return;
  if (dependency_count(self->rbcm, it->second.assigned) >=
      dependency_count(self->rbcm, entry.assigned))
    it->second = entry;
}

} // namespace

ConjSet_ptr ConjSet_create(Rbc_Manager_t* rbcm) {
  auto* s = new ConjSet();
  s->rbcm = rbcm;
  return s;
}

void ConjSet_destroy(ConjSet_ptr self) {
  delete self;
}

ConjSet_ptr ConjSet_copy(const ConjSet* self) {
  return new ConjSet(*self);
}

void ConjSet_add_var_assign(ConjSet_ptr self, Rbc_t* var, Rbc_t* circuit) {
  add_entry(self, var, ConjSetEntry{circuit, nullptr});
}

void ConjSet_inherit_from(ConjSet_ptr self, const ConjSet* other) {
  for (Rbc_t* v : other->variables)
    add_entry(self, v, other->assignments.at(v));
}

namespace {

// The images of a set written into the manager's table of images for the
// life of the scope (sized to every variable there is), and taken out again
// whichever way the scope ends.
class PatchedImages {
public:
  explicit PatchedImages(Rbc_Manager_t* rbcm) : table_(rbcm->inliningImages) {
    const auto n = static_cast<std::size_t>(Rbc_ManagerCapacity(rbcm));
    if (table_.size() < n) table_.resize(n, nullptr);
  }
  ~PatchedImages() {
    for (int i : patched_)
      table_[static_cast<std::size_t>(i)] = nullptr;
  }
  PatchedImages(const PatchedImages&) = delete;
  PatchedImages& operator=(const PatchedImages&) = delete;
  void set(int index, Rbc_t* image) {
    table_[static_cast<std::size_t>(index)] = image;
    patched_.push_back(index);
  }
  Rbc_t* const* data() const { return table_.data(); }
  int size() const { return static_cast<int>(table_.size()); }

private:
  std::vector<Rbc_t*>& table_;
  std::vector<int> patched_;
};

} // namespace

namespace {

// The images of every assigned variable by one walk over all the circuits
// with one image per vertex, when no definition reaches its own variable
// and every assigned variable is a plain vertex (false otherwise, and the
// set is left as it was). Each image is what flattening the variables one
// at a time gives, in any order: the circuit with each assigned variable
// replaced by its image, rebuilt by the same constructors. Flattening one
// at a time substitutes each circuit afresh, which over an unrolled
// circuit walks every latch's cone at every step.
bool flatten_in_one_walk(ConjSet_ptr self) {
  Rbc_Manager_t* rbcm = self->rbcm;
  for (Rbc_t* v : self->variables)
    if (Dag_VertexIsSet(v) || Dag_VertexGetRef(v) != v) return false;
  std::unordered_map<Rbc_t*, Rbc_t*> image; // plain vertex -> its image
  std::unordered_set<Rbc_t*> open;          // assigned variables being walked
  std::vector<std::pair<int, Rbc_t*>> images;
  std::vector<std::pair<ConjSetEntry*, Rbc_t*>> flattened;
  auto image_of = [&](Rbc_t* edge) {
    return Dag_VertexNotIf(image.at(Dag_VertexGetRef(edge)), Dag_VertexIsSet(edge) ? 1 : 0);
  };
  struct Item {
    Rbc_t* v;
    bool expanded;
  };
  std::vector<Item> todo;
  auto push = [&](Rbc_t* edge) {
    Rbc_t* v = Dag_VertexGetRef(edge);
    if (image.count(v) == 0) todo.push_back({v, false});
  };
  for (Rbc_t* root : self->variables) {
    push(root);
    while (!todo.empty()) {
      const std::size_t at = todo.size() - 1;
      Rbc_t* v = todo[at].v;
      if (image.count(v) != 0) {
        todo.pop_back();
        continue;
      }
      ConjSetEntry* entry = nullptr;
      if (v->symbol == RBCVAR) {
        auto it = self->assignments.find(v);
        if (it != self->assignments.end()) entry = &it->second;
      }
      if (!todo[at].expanded) {
        todo[at].expanded = true;
        switch (v->symbol) {
        case RBCVAR:
          if (entry == nullptr) break;
          if (!open.insert(v).second) return false; // a definition reaches its own variable
          if (!Rbc_IsConstant(rbcm, entry->assigned)) push(entry->assigned);
          continue;
        case RBCAND:
        case RBCIFF:
          push(v->outList[1]);
          push(v->outList[0]);
          continue;
        case RBCITE:
          push(v->outList[2]);
          push(v->outList[1]);
          push(v->outList[0]);
          continue;
        default:
          return false;
        }
      }
      todo.pop_back();
      Rbc_t* img = nullptr;
      switch (v->symbol) {
      case RBCVAR:
        if (entry == nullptr) {
          img = Rbc_GetIthVar(rbcm, Rbc_GetVarIndex(v));
          break;
        }
        img = Rbc_IsConstant(rbcm, entry->assigned) ? entry->assigned : image_of(entry->assigned);
        open.erase(v);
        flattened.emplace_back(entry, img);
        images.emplace_back(Rbc_GetVarIndex(v), img);
        break;
      case RBCAND:
        img = Rbc_MakeAnd(rbcm, image_of(v->outList[0]), image_of(v->outList[1]), RBC_FALSE);
        break;
      case RBCIFF:
        img = Rbc_MakeIff(rbcm, image_of(v->outList[0]), image_of(v->outList[1]), RBC_FALSE);
        break;
      default:
        img = Rbc_MakeIte(rbcm, image_of(v->outList[0]), image_of(v->outList[1]),
                          image_of(v->outList[2]), RBC_FALSE);
        break;
      }
      image.emplace(v, img);
    }
  }
  for (auto& [entry, img] : flattened)
    entry->flattened = img;
  self->images = std::move(images);
  return true;
}

} // namespace

void ConjSet_flattenize(ConjSet_ptr self) {
  Rbc_Manager_t* rbcm = self->rbcm;
  self->images.clear();
  // Without definitions the substitution is the identity: substituting
  // leaves the circuit as it is.
  if (self->variables.empty()) return;
  if (flatten_in_one_walk(self)) return;
  PatchedImages table(rbcm);
  std::unordered_set<Rbc_t*> visited;
  // A frame lists the assigned variables among its circuit's dependencies
  // (in dependency order; the others have nothing to flatten).
  struct Frame {
    Rbc_t* var;
    ConjSetEntry* entry;
    std::vector<Rbc_t*> deps;
    bool constant;    // the circuit depends on no variable
    std::size_t next; // the dependency to flatten next
  };
  std::vector<Frame> stack;
  auto open = [&](Rbc_t* v) {
    if (!visited.insert(v).second) return;
    auto it = self->assignments.find(v);
    if (it == self->assignments.end()) return;
    Frame f{v, &it->second, {}, true, 0};
    for_each_dependency(rbcm, it->second.assigned, [&](Rbc_t* d) {
      f.constant = false;
      if (self->assignments.count(d) != 0) f.deps.push_back(d);
    });
    stack.push_back(std::move(f));
  };
  for (Rbc_t* root : self->variables) {
    open(root);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next < f.deps.size()) {
        open(f.deps[f.next++]);
        continue;
      }
      ConjSetEntry* e = f.entry;
      Rbc_t* v = f.var;
      const bool constant = f.constant;
      stack.pop_back();
      e->flattened = constant ? e->assigned
                              : Rbc_SubstRbcSparse(rbcm, e->assigned, table.data(), table.size());
      table.set(Rbc_GetVarIndex(v), e->flattened);
      self->images.emplace_back(Rbc_GetVarIndex(v), e->flattened);
    }
  }
}

Rbc_t* ConjSet_substitute(ConjSet_ptr self, Rbc_t* f) {
  if (self->images.empty()) return f;
  PatchedImages table(self->rbcm);
  for (const auto& [index, image] : self->images)
    table.set(index, image);
  return Rbc_SubstRbcSparse(self->rbcm, f, table.data(), table.size());
}

Rbc_t* ConjSet_conjoin(ConjSet_ptr self, Rbc_t* f) {
  for (Rbc_t* v : self->variables) {
    const ConjSetEntry& e = self->assignments.at(v);
    Rbc_t* a = e.flattened ? e.flattened : e.assigned;
    f = Rbc_MakeAnd(self->rbcm, f,
                    Rbc_MakeIff(self->rbcm, v, Dag_VertexGetRef(a), Dag_VertexIsSet(a) ? 1 : 0),
                    RBC_FALSE);
  }
  return f;
}

void ConjSet_print(ConjSet_ptr self, FILE* stream) {
  std::fputs("ConjSet:\n", stream);
  for (Rbc_t* v : self->variables) {
    const ConjSetEntry& e = self->assignments.at(v);
    Rbc_OutputSexpr(self->rbcm, v, stream);
    std::fputs(" := ", stream);
    Rbc_OutputSexpr(self->rbcm, e.assigned, stream);
    std::fputc('\n', stream);
    if (e.flattened) {
      std::fputs("(flat) := ", stream);
      Rbc_OutputSexpr(self->rbcm, e.flattened, stream);
      std::fputc('\n', stream);
    }
  }
}
