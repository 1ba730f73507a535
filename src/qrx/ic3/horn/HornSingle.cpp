// Reduction toward a transition system: bodies of three or more relation
// applications split into binary steps through fresh relations
// "..bin{P,Q}", and every relation replaced by the single relation
// ".{rel}", whose typed data slots the relations share and whose Boolean
// location bits tell which relation an application stands for. A relation
// that no clause defines is empty: the clauses that apply it in their
// body never fire and are dropped first.
#include "qrx/ic3/horn/HornRewriter.h"

#include <map>
#include <utility>

namespace qrx::ic3 {

namespace {

// A relation without arguments is a Boolean constant, in line with relation_type, so no
// application term is built for it.
const Term_* apply(TermManager* tm, const Symbol* s, const std::vector<const Term_*>& args) {
  return args.empty() ? tm->make_constant(s) : tm->make_term(s, args);
}

// The components list the marker, the argument types and the result type, so both ends are cut
// off. A relation without arguments has no such function type and is handled before.
std::vector<const Type*> arg_types(const Symbol* s) {
  if (s->get_arity() == 0) return {};
  const auto& c = s->get_type()->get_components();
  return {c.begin() + 1, c.end() - 1}; // after the application marker
}

const Type* relation_type(TermManager* tm, const std::vector<const Type*>& args) {
  return args.empty() ? tm->get_bool_type() : tm->get_function_type(args, tm->get_bool_type());
}

} // namespace

// The new relation takes the arguments of the first application followed by those of the second,
// the same order in which make_binary builds its argument list; the two must change together.
// Fewer than two applications make at() throw.
const Symbol* HornRewriter::get_binary_symbol(const std::vector<const Term_*>& apps) {
  const Symbol* a = apps.at(0)->get_symbol();
  const Symbol* b = apps.at(1)->get_symbol();
  std::vector<const Type*> types = arg_types(a);
  const std::vector<const Type*> tb = arg_types(b);
  types.insert(types.end(), tb.begin(), tb.end());
  return tm_->make_symbol("..bin{" + a->get_name() + "," + b->get_name() + "}",
                          relation_type(tm_, types));
}

bool HornRewriter::make_binary(const Clauses& in, Clauses& out) {
  out.clear();
  std::map<std::pair<std::uint64_t, std::uint64_t>, const Symbol*> cache;
  Clauses defs;
  bool any = false;
  for (const HornClause& c : in) {
    if (c.body.size() <= 2) {
      out.push_back(c);
      continue;
    }
    any = true;
    std::vector<const Term_*> work = c.body;
    // Folds from the end: the body P, Q, R, S first becomes P, Q, ..bin{R,S} and then P,
    // ..bin{Q,..bin{R,S}}. Each round shortens the list by one, so two applications remain.
    while (work.size() > 2) {
      const Term_* b = work.back();
      work.pop_back();
      const Term_* a = work.back();
      work.pop_back();
      // The pair is ordered, so P, Q and Q, P get different relations, matching their different
      // argument orders.
      const auto key = std::make_pair(a->get_symbol()->get_id(), b->get_symbol()->get_id());
      auto it = cache.find(key);
      const bool made = it == cache.end();
      if (made) it = cache.emplace(key, get_binary_symbol({a, b})).first;
      std::vector<const Term_*> args;
      for (std::uint64_t i = 0; i < a->get_arity(); ++i)
        args.push_back(a->get_child(i));
      for (std::uint64_t i = 0; i < b->get_arity(); ++i)
        args.push_back(b->get_child(i));
      const Term_* w = apply(tm_, it->second, args);
      work.push_back(w);
      if (made) defs.push_back({tm_->get_true_term(), w, {a, b}});
    }
    out.push_back({c.constraint, c.head, work});
  }
  // The definitions have two body applications each and so need no splitting themselves.
  out.insert(out.end(), defs.begin(), defs.end());
  if (any)
    QRX_LOG(*logger_, "IC3", 3) << "reduced " << in.size() << " general clauses to " << out.size()
                                << " binary clauses" << endlog;
  return any;
}

// Spells out index in binary, lowest bit first. Example: index 5 over three locations gives
// locs[0], not locs[1], locs[2]. The test b < 64 avoids an invalid shift, and an empty list gives
// true.
const Term_* HornRewriter::make_loc_val(const std::vector<const Term_*>& locs,
                                        unsigned long index) {
  const Term_* t = tm_->get_true_term();
  for (std::size_t b = 0; b < locs.size(); ++b) {
    const bool bit = b < 64 && ((index >> b) & 1UL) != 0;
    t = tm_->make_and(t, bit ? locs[b] : tm_->make_not(locs[b]));
  }
  return t;
}

bool HornRewriter::make_single(const Clauses& all, Clauses& out) {
  out.clear();
  SymbolSet defined;
  for (const HornClause& c : all)
    if (c.head != nullptr) defined.insert(c.head->get_symbol());
  Clauses in;
  for (const HornClause& c : all) {
    bool fires = true;
    for (const Term_* b : c.body)
      fires = fires && defined.count(b->get_symbol());
    if (fires) in.push_back(c);
  }
  const bool dropped = in.size() != all.size();

  std::vector<const Symbol*> order;
  get_topo_order(in, order, nullptr);
  // A single relation needs no location bits to tell it apart, so its clauses keep their symbol
  // and arguments.
  if (order.size() == 1) {
    out = std::move(in);
    return dropped;
  }
  std::vector<const Type*> slots;
  hsh::HashMap<const Symbol*, std::vector<std::size_t>> slot_of;
  hsh::HashMap<const Symbol*, unsigned long> index;
  for (const Symbol* r : order) {
    // The right side of an assignment is evaluated first in C++17, so size() does not count r yet
    // and the numbers run from 0 in the order of the relations.
    index[r] = static_cast<unsigned long>(index.size());
    std::vector<std::size_t>& pos = slot_of[r];
    std::size_t next = 0;
    for (const Type* t : arg_types(r)) {
      // Each argument takes the first slot of its type after the slot of the previous argument, or
      // a new one at the end, so a relation never uses a slot twice. Example: P(Int, Int) takes
      // slots 0 and 1; Q(Bool, Int) then finds no Bool, opens slot 2, and must open slot 3 for its
      // Int because the search does not go back.
      std::size_t s = next;
      while (s < slots.size() && slots[s] != t)
        ++s;
      if (s == slots.size()) slots.push_back(t);
      pos.push_back(s);
      next = s + 1;
    }
  }
  // Taken before the location bits are appended, so that k counts the data slots only.
  const std::size_t k = slots.size();
  std::size_t m = 64;
  if (!order.empty()) {
    m = 1;
    // Finds the fewest bits that can hold the largest index: two relations need 1 bit, three need
    // 2, five need 3.
    while (m < 64 && ((order.size() - 1) >> m) != 0)
      ++m;
  }
  for (std::size_t i = 0; i < m; ++i)
    slots.push_back(tm_->get_bool_type());
  const Symbol* rel = tm_->make_symbol(".{rel}", relation_type(tm_, slots));

  // Both factories live across all clauses, so no two applications share a filler or a location
  // bit.
  FreshVarFactory locs(tm_, "loc"), fillers(tm_, "y");
  for (const HornClause& c : in) {
    HornClause d{c.constraint, nullptr, {}};
    // Returns the new application and also adds its location value to d.constraint, so it has to
    // run once per application. Example: with the slots of P and Q above and Q at index 1, the
    // first application encoded, Q(a, b), becomes .{rel}(.y{1}, .y{2}, a, b, .loc{1}) together
    // with the conjunct .loc{1}.
    const auto encode = [&](const Term_* a) {
      const Symbol* p = a->get_symbol();
      const std::vector<std::size_t>& pos = slot_of[p];
      std::vector<const Term_*> args(k, nullptr);
      for (std::size_t j = 0; j < pos.size(); ++j)
        args[pos[j]] = a->get_child(j);
      // Slots the relation does not use get fresh variables that occur nowhere else, so their
      // values stay unconstrained.
      for (std::size_t s = 0; s < k; ++s)
        if (args[s] == nullptr) args[s] = fillers.make_var(slots[s]);
      std::vector<const Term_*> bits;
      for (std::size_t b = 0; b < m; ++b)
        bits.push_back(locs.make_var(tm_->get_bool_type()));
      d.constraint = tm_->make_and(d.constraint, make_loc_val(bits, index[p]));
      args.insert(args.end(), bits.begin(), bits.end());
      return apply(tm_, rel, args);
    };
    for (const Term_* b : c.body)
      d.body.push_back(encode(b));
    if (c.head != nullptr) d.head = encode(c.head);
    out.push_back(std::move(d));
  }
  QRX_LOG(*logger_, "IC3", 3) << "combined " << order.size() << " relations into a single one "
                              << "(with " << slots.size() << " arguments)" << endlog;
  return true;
}

} // namespace qrx::ic3
