// A CORBA peer of the monitor service, for the tests and the benchmark: it
// finds Wardex/Monitor/<instance> in the naming service and runs the
// operations its words name, one verdict line each.
//
//   monitor_client -ORBInitRef NameService=corbaloc::127.0.0.1:2809/NameService T1
//       'hb:long:0:x = 1' 'hb:string:p:x = 1' 'hb:double:1.5:x = 1' 'reset:long:0:hard'
//       'bench:1000:long:0:x = 1' 'hbfile:long:0:state.txt'
//
// hb prints the verdict's name (RV_True, RV_False, RV_Unknown, RV_Error);
// hbfile does the same with the state read from the file (for states longer
// than a command-line word may be);
// reset prints "reset"; bench runs the heartbeat that many times and prints
// "<n> <seconds>". Exit status 0, or 2 after a CORBA exception (its
// repository id on the error stream).
#include "Monitor.hh"

#include <omniORB4/Naming.hh>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* verdict_name(Monitor::Verdict v) {
  switch (v) {
  case Monitor::RV_True:
    return "RV_True";
  case Monitor::RV_False:
    return "RV_False";
  case Monitor::RV_Unknown:
    return "RV_Unknown";
  default:
    return "RV_Error";
  }
}

// "a:b:c:rest" as its first three fields and the rest (which may hold ':').
std::vector<std::string> fields(const std::string& word, int n) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (int i = 0; i < n - 1; ++i) {
    const std::size_t colon = word.find(':', pos);
    if (colon == std::string::npos) break;
    out.push_back(word.substr(pos, colon - pos));
    pos = colon + 1;
  }
  out.push_back(word.substr(pos));
  return out;
}

CORBA::Any index_any(const std::string& type, const std::string& value) {
  CORBA::Any any;
  if (type == "long")
    any <<= static_cast<CORBA::Long>(std::atol(value.c_str()));
  else if (type == "string")
    any <<= value.c_str();
  else
    any <<= static_cast<CORBA::Double>(std::atof(value.c_str()));
  return any;
}

} // namespace

int main(int argc, char** argv) {
  try {
    CORBA::ORB_var orb = CORBA::ORB_init(argc, argv, "omniORB4");
    if (argc < 2) {
      std::fprintf(stderr, "usage: monitor_client [-ORB...] instance operation...\n");
      return 1;
    }
    CORBA::Object_var obj = orb->resolve_initial_references("NameService");
    CosNaming::NamingContext_var ns = CosNaming::NamingContext::_narrow(obj);
    CosNaming::Name name;
    name.length(3);
    const char* ids[] = {"Wardex", "Monitor", argv[1]};
    for (CORBA::ULong i = 0; i < 3; ++i) {
      name[i].id = CORBA::string_dup(ids[i]);
      name[i].kind = CORBA::string_dup("");
    }
    CORBA::Object_var target = ns->resolve(name);
    Monitor::MonitorService_var service = Monitor::MonitorService::_narrow(target);
    for (int a = 2; a < argc; ++a) {
      const std::string word = argv[a];
      if (word.rfind("hb:", 0) == 0) {
        const std::vector<std::string> f = fields(word.substr(3), 3);
        std::printf("%s\n", verdict_name(service->heartbeat(index_any(f[0], f[1]), f[2].c_str())));
      } else if (word.rfind("hbfile:", 0) == 0) {
        const std::vector<std::string> f = fields(word.substr(7), 3);
        std::ifstream in(f[2], std::ios::binary);
        const std::string state((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::printf("%s\n", verdict_name(service->heartbeat(index_any(f[0], f[1]), state.c_str())));
      } else if (word.rfind("reset:", 0) == 0) {
        const std::vector<std::string> f = fields(word.substr(6), 3);
        service->reset(index_any(f[0], f[1]), f[2] == "hard");
        std::printf("reset\n");
      } else if (word.rfind("bench:", 0) == 0) {
        const std::vector<std::string> f = fields(word.substr(6), 4);
        const long n = std::atol(f[0].c_str());
        const CORBA::Any index = index_any(f[1], f[2]);
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < n; ++i)
          service->heartbeat(index, f[3].c_str());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%ld %.6f\n", n, took.count());
      } else {
        std::fprintf(stderr, "monitor_client: unknown operation %s\n", word.c_str());
        return 1;
      }
      std::fflush(stdout);
    }
    orb->destroy();
  } catch (const CORBA::Exception& e) {
    std::fprintf(stderr, "monitor_client: %s\n", e._rep_id());
    return 2;
  }
  return 0;
}
