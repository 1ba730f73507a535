// Statistics of the difference-logic graph and its debug pictures.
#include "qrx/dl/Graph.h"

#include "qrx/infrastructure/Logger.h"

#include <ios>
#include <ostream>
#include <sstream>

namespace qrx::dl {

namespace {

// The text is built in a stream of its own, so fixed notation and the precision never reach a
// caller's stream. Two lemmas in three searches, 2/3, give "0.67".
std::string fixed2(float v) {
  std::ostringstream out;
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(2);
  out << v;
  return out.str();
}

} // namespace

// The six counters are printed whatever their values; the averages follow only once a search has
// run. do_search_lemmas counts a search as soon as the two cycles pass the overlap test, even if
// no lemma comes of it. queue_lemma counts a dropped duplicate apart, so the averages cover queued
// lemmas alone. A single short interpolant can queue two lemmas, one for each segment.
std::ostream& Graph::print_stats(std::ostream& out) const {
  out << "DL - Conflicts: " << conflicts_ << "\n";
  out << "DL - TLemma Searches: " << tlemma_searches_ << "\n";
  out << "DL - Short TLemmas: " << short_tlemmas_ << "\n";
  out << "DL - Long TLemmas: " << long_tlemmas_ << "\n";
  out << "DL - Dup Short TLemmas: " << dup_short_tlemmas_ << "\n";
  out << "DL - Dup Long TLemmas: " << dup_long_tlemmas_ << "\n";
  // The lemma averages divide by the number of searches, so zero ends the report here, before the
  // format of the stream is touched.
  if (tlemma_searches_ == 0) return out;
  const float searches = static_cast<float>(tlemma_searches_);
  // A stream object without a buffer serves purely as a store for format state. The copyfmt at the
  // end puts the caller's flags and precision back; without it, later numbers would keep two fixed
  // digits.
  std::ios saved(nullptr);
  saved.copyfmt(out);
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(2);
  out << "DL - Avg. Searches for Conflicts: "
      << static_cast<float>(tlemma_searches_) / static_cast<float>(conflicts_) << "\n";
  out << "DL - Avg. Short TLemmas for search: " << static_cast<float>(short_tlemmas_) / searches
      << "\n";
  out << "DL - Avg. Long TLemmas for search: " << static_cast<float>(long_tlemmas_) / searches
      << "\n";
  out.copyfmt(saved);
  return out;
}

// Appends to the list without clearing it. Before the first search it adds six entries, afterwards
// nine, so a reader must not rely on the averages being present.
void Graph::get_stats(std::vector<std::pair<std::string, std::string>>& out) const {
  out.emplace_back("dl conflicts", std::to_string(conflicts_));
  out.emplace_back("dl tlemma searches", std::to_string(tlemma_searches_));
  out.emplace_back("dl short tlemmas", std::to_string(short_tlemmas_));
  out.emplace_back("dl long tlemmas", std::to_string(long_tlemmas_));
  out.emplace_back("dl dup short tlemmas", std::to_string(dup_short_tlemmas_));
  out.emplace_back("dl dup long tlemmas", std::to_string(dup_long_tlemmas_));
  if (tlemma_searches_ == 0) return;
  const float searches = static_cast<float>(tlemma_searches_);
  out.emplace_back("dl avg searches for conflicts",
                   fixed2(searches / static_cast<float>(conflicts_)));
  out.emplace_back("dl avg short tlemmas for search",
                   fixed2(static_cast<float>(short_tlemmas_) / searches));
  out.emplace_back("dl avg long tlemmas for search",
                   fixed2(static_cast<float>(long_tlemmas_) / searches));
}

void Graph::dump_debug_status(std::ostream& out) const {
  out << "DL - Saved Beta:\n";
  for (std::size_t v = 0; v < saved_beta_.size(); ++v)
    if (saved_beta_.contains(static_cast<int>(v)))
      out << "saved_beta_[" << v << "]: " << saved_beta_.get(static_cast<int>(v)) << "\n";
  out << "DL - Current Beta:\n";
  for (std::size_t v = 0; v < cur_beta_.size(); ++v)
    if (cur_beta_.contains(static_cast<int>(v)))
      out << "cur_beta_[" << v << "]: " << cur_beta_.get(static_cast<int>(v)) << "\n";
  out << "DL - Graph:\n";
  // The current potentials decide which nodes are listed: a node record without a current
  // potential is not printed.
  for (std::size_t v = 0; v < cur_beta_.size(); ++v) {
    const int n = static_cast<int>(v);
    if (!cur_beta_.contains(n)) continue;
    // A node without a record (after a reset that kept the potentials)
    // prints with empty lists.
    const Node& node = nodes_.get(n);
    out << "nodes_[" << v << "] - pushed: { ";
    for (int i : node.pushed)
      out << edges_.get(i) << ", ";
    out << "}, notified: { ";
    for (int i : node.notified)
      out << edges_.get(i) << ", ";
    out << "}\n";
  }
}

// Ids 4 and 7 print as "{ 4, 7 }" when full is false. An empty list prints as "{ }", because the
// opening brace already brings the space.
void Graph::dump_edge_list(const std::vector<int>& ids, std::ostream& out, bool full) const {
  out << "{ ";
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (k > 0) out << ", ";
    // An edge retracted since it was listed prints as its id.
    if (full && edges_.contains(ids[k]))
      out << edges_.get(ids[k]);
    else
      out << ids[k];
  }
  if (!ids.empty()) out << ' ';
  out << '}';
}

void Graph::dump_conflict_sets() {
  // Tested first so that the edge texts are not built when nobody will see them.
  if (logger_ == nullptr || !logger_->enabled(log_level_, "DL")) return;
  std::ostringstream cur, prev;
  dump_edge_list(cur_conflict_, cur, true);
  dump_edge_list(prev_conflict_, prev, true);
  (*logger_)("DL") << loglevel(log_level_) << "DL(graph) - "
                   << "cur_conflict_:  " << cur.str() << endlog;
  (*logger_)("DL") << loglevel(log_level_) << "DL(graph) - "
                   << "prev_conflict_: " << prev.str() << endlog;
}

// The sign test comes first, so the maps are not asked about a negative number. After a reset that
// kept the potentials the node record can be missing, and the answer is then false.
bool Graph::var_is_known(int v) const {
  return v >= 0 && cur_beta_.contains(v) && saved_beta_.contains(v) && nodes_.contains(v);
}

} // namespace qrx::dl
