// The circuit dumps: a daVinci graph term, a GDL graph and an s-expression.
// The graph writers name each vertex when they first reach it (kept in its
// scratch pointer for the rest of the dump), so a shared vertex is written
// once and referenced afterwards; the s-expression writes every occurrence
// in full.
#include "tessel/core/rbc/rbcInt.h"

#include <deque>
#include <string>

namespace {

struct Names {
  std::deque<std::string> storage; // the names, pointed to by the vertices
  int edges = 0;                   // edge counter
  FILE* out;
  const char* parent = nullptr; // GDL: the vertex whose children are being written
};

Names* D(char* arg) {
  return reinterpret_cast<Names*>(arg);
}
const char* name_of(Rbc_t* f) {
  return f->gRef ? static_cast<std::string*>(f->gRef)->c_str() : nullptr;
}

const char* give_name(Names* d, Rbc_t* f) {
  char buf[20];
  switch (f->symbol) {
  case RBCIFF:
    std::snprintf(buf, sizeof buf, "iff_%d", d->edges);
    break;
  case RBCAND:
    std::snprintf(buf, sizeof buf, "and_%d", d->edges);
    break;
  case RBCVAR:
    std::snprintf(buf, sizeof buf, "x%d", static_cast<int>(f->data));
    break;
  default:
    std::snprintf(buf, sizeof buf, "err");
  }
  d->storage.emplace_back(buf);
  f->gRef = &d->storage.back();
  return d->storage.back().c_str();
}

// ---- daVinci

int dv_set(Rbc_t* f, char* arg, int sign) {
  Names* d = D(arg);
  ++d->edges;
  if (sign)
    std::fprintf(d->out,
                 "l(\"e_%d\",e(\"\",[a(\"EDGECOLOR\",\"#e0e0e0\"),a(\"EDGEPATTERN\",\"dashed\")],",
                 d->edges);
  else
    std::fprintf(d->out, "l(\"e_%d\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],", d->edges);
  if (const char* n = name_of(f)) {
    std::fprintf(d->out, "r(\"%s\")))", n);
    return 1;
  }
  const char* n = give_name(d, f);
  if (f->symbol == RBCVAR) {
    std::fprintf(d->out,
                 "l(\"%s\",n(\"\",[a(\"OBJECT\",\"%s\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\","
                 "\"double\"),a(\"_GO\",\"box\")],[]))))",
                 n, n);
    return 1;
  }
  const char* label = "";
  const char* colour = "#CCCCCC";
  if (f->symbol == RBCAND) {
    label = "/\\\\";
    colour = "#EEEEFF";
  } else if (f->symbol == RBCIFF) {
    label = "<-->";
    colour = "#CCCCD7";
  } else if (f->symbol == RBCITE) {
    label = "ITE";
    colour = "#DDEEDD";
  }
  std::fprintf(d->out,
               "l(\"%s\",n(\"\",[a(\"OBJECT\",\"%s\"),a(\"COLOR\",\"%s\"),a(\"FONTFAMILY\","
               "\"lucida\"),a(\"_GO\",\"ellipse\")],[",
               n, label, colour);
  return 0;
}
void dv_first(Rbc_t* f, char*, int) {
  f->iRef = static_cast<int>(f->outDim);
}
void dv_back(Rbc_t* f, char* arg, int) {
  if (f->iRef >= 2) {
    std::fputc(',', D(arg)->out);
    --f->iRef;
  }
}
void dv_last(Rbc_t*, char* arg, int) {
  std::fputs("]))))", D(arg)->out);
}

// ---- GDL

void gdl_edge(Names* d, const char* target) {
  if (d->parent)
    std::fprintf(d->out, "edge: { sourcename: \"%s\" targetname: \"%s\" }\n", d->parent, target);
}

int gdl_set(Rbc_t* f, char* arg, int) {
  Names* d = D(arg);
  ++d->edges;
  if (const char* n = name_of(f)) {
    gdl_edge(d, n);
    return 1;
  }
  const char* n = give_name(d, f);
  gdl_edge(d, n);
  std::fprintf(d->out, "    node: { title: \"%s\" }\n", n);
  return f->symbol == RBCVAR ? 1 : 0;
}
void gdl_first(Rbc_t* f, char* arg, int) {
  D(arg)->parent = name_of(f);
}
void gdl_nothing(Rbc_t*, char*, int) {}

// ---- s-expression

int sx_set(Rbc_t*, char*, int) {
  return -1;
}
void sx_first(Rbc_t* f, char* arg, int sign) {
  Names* d = D(arg);
  if (sign) std::fputs("(NOT ", d->out);
  switch (f->symbol) {
  case RBCVAR:
    std::fprintf(d->out, "X%d", static_cast<int>(f->data));
    break;
  case RBCAND:
    std::fputs("(AND ", d->out);
    break;
  case RBCIFF:
    std::fputs("(IFF ", d->out);
    break;
  case RBCITE:
    std::fputs("(ITE ", d->out);
    break;
  default:
    std::fputs("TRUE", d->out);
  }
  f->iRef = static_cast<int>(f->outDim);
}
void sx_back(Rbc_t* f, char* arg, int) {
  // Scratch integers count the operands still to write; shared vertices are
  // written once per occurrence, so the count is reset on each entry.
  if (--f->iRef > 0) std::fputc(' ', D(arg)->out);
}
void sx_last(Rbc_t* f, char* arg, int sign) {
  Names* d = D(arg);
  if (f->outDim > 0) std::fputc(')', d->out);
  if (sign) std::fputc(')', d->out);
}

// One dump: the opener, the traversal with the writer's callbacks, the
// closer; the scratch slots are cleaned before and after.
void dump(Rbc_Manager_t* rbcm, Rbc_t* f, FILE* stream, const char* opener,
          const Dag_DfsFunctions& fun, const char* closer) {
  Rbc_Dfs_clean_exported(f, rbcm);
  Names d;
  d.out = stream;
  std::fputs(opener, stream);
  Dag_Dfs(f, &fun, reinterpret_cast<char*>(&d));
  std::fputs(closer, stream);
  Rbc_Dfs_clean_exported(f, rbcm);
}

} // namespace

void Rbc_OutputDaVinci(Rbc_Manager_t* rbcm, Rbc_t* f, FILE* stream) {
  dump(rbcm, f, stream, "[ l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ ",
       {dv_set, dv_first, dv_back, dv_last}, "])) ]");
}

void Rbc_OutputGdl(Rbc_Manager_t* rbcm, Rbc_t* f, FILE* stream) {
  dump(rbcm, f, stream, "graph: {\n", {gdl_set, gdl_first, gdl_first, gdl_nothing}, "}");
}

void Rbc_OutputSexpr(Rbc_Manager_t* rbcm, Rbc_t* f, FILE* stream) {
  dump(rbcm, f, stream, "", {sx_set, sx_first, sx_back, sx_last}, "");
}
