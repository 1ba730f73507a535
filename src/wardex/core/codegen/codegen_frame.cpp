#include "wardex/core/codegen/codegen_frame.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/codegen/codegen_c.h"
#include "wardex-lite/core/rvsynth/AutomataMonitorLoc.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvSynth.h"

#include <cstdlib>

MonitorFrame::~MonitorFrame() {
  if (!tables.empty()) RV_codegen_free_trans_table(tables.data(), sizes.data(), tables.size());
  std::free(state_cube);
  std::free(obs_cube);
}

bool MonitorFrame::prepare(RV_monitor_ptr m, bdd_ptr vars_cube, int level, bool partial) {
  monitor = m;
  if (vars_cube == nullptr) vars_cube = m->obs_cube;
  if (!RV_codegen_tables_possible(m, vars_cube, partial)) return false;
  base = partial ? 3 : 2;
  RV_get_number_of_bits(m, vars_cube, &state_cube, &nbits_all, &obs_cube, &nbits_obs);
  width_all = RV_codegen_width(nbits_all);
  width_obs = RV_codegen_width(nbits_obs);
  filter = vars_cube != m->obs_cube;
  if (RV_synthesize(m, level, false, partial) != 0 || m->monitor_automaton == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(EnvObject_get_environment(m)),
                          "Monitor synthesis failed.\n");
    return false;
  }
  Automaton_ptr automaton = m->monitor_automaton;
  I = AutomataLoc_get_id(Automaton_get_unique_init_loc(automaton));
  N = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(automaton));
  reset_table = N > 0 && level >= 3;
  resets = RV_codegen_reset_table(automaton);
  tables.assign(N + 1, nullptr);
  sizes.assign(N + 1, 0);
  Slist_ptr list = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(automaton));
  for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i)) {
    auto loc = static_cast<AutomataMonitorLoc_ptr>(Siter_element(i));
    const int id = AutomataLoc_get_id(AUTOMATA_LOC(loc));
    ids.push_back(id);
    sizes[id] = AutomataMonitorLoc_fill_table(m, &tables[id], id, loc, obs_cube, nbits_obs, base);
  }
  return true;
}

FilePtr MonitorFrame::open(const std::string& path) const {
  FilePtr f(std::fopen(path.c_str(), "w"), &std::fclose);
  if (!f)
    StreamMgr_print_error(TesselEnv_streams(EnvObject_get_environment(monitor)),
                          "Unable to open file \"%s\".\n", path.c_str());
  return f;
}

void MonitorFrame::file_header(FILE* f) const {
  RV_generate_file_header(monitor, f, nbits_all, nbits_obs, 1, 1, filter ? 1 : 0);
}

void MonitorFrame::c_family_filters(FILE* f, int indent) const {
  std::fprintf(f, "%*s// input filtering\n%*s{\n", indent, "", indent, "");
  RV_generate_input_filters(monitor, f, nullptr, RV_SYNTAX_C_FAMILY, state_cube, nbits_all,
                            obs_cube, nbits_obs, base, indent + 2);
  std::fprintf(f, "%*s}\n\n", indent, "");
}

MonitorName::MonitorName(const char* name) {
  const std::string path = name;
  const std::size_t slash = path.rfind('/');
  directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}

void frame_write_entries(FILE* f, const RV_trans_entry* table, std::size_t n,
                         const EntryStyle& style) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t row = style.per_row;
    if (i > 0 && i % row == 0) std::fputs(style.indent, f);
    const RV_trans_entry& e = table[i];
    std::fprintf(f, style.first_word, static_cast<unsigned long>(e.key[0]));
    for (std::size_t k = 1; k < e.width; ++k)
      std::fprintf(f, style.next_word, static_cast<unsigned long>(e.key[k]));
    std::fprintf(f, style.tail, e.output, e.next);
    const bool last = i + 1 == n;
    if (!last) std::fputs(style.separator, f);
    if ((i + 1) % row == 0)
      std::fprintf(f, "%s%zu%s\n", style.open, (i + 1) / row, style.close);
    else if (!last)
      std::fputc(' ', f);
    else if (i % row != 0 && style.break_after_last)
      std::fputc('\n', f);
  }
}

void MonitorFrame::property_comment(FILE* f, const char* first, const char* next) const {
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  char* text = sprint_node(TesselEnv_wff_printer(env), Prop_get_expr(monitor->property));
  std::fputs(first, f);
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    if (*p == '\n') {
      std::fputc('\n', f);
      std::fputs(next, f);
    } else {
      std::fputc(*p, f);
    }
  }
  std::fputc('\n', f);
  std::free(text);
}
