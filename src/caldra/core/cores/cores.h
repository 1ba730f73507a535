// The cores package: core extraction of LTL properties (CoreExtractor.h)
// for one property or for every LTL property of the database, with the
// options of the command extract_core_ltlspec.
//
//   ExtractCoreLtlSpecOpts o;
//   ExtractCoreLtlSpecOpts_init(&o);
//   int r = Cores_extract_core_ltlspec(env, prop_or_null, &o);   // 0 or 1
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class Prop;
typedef Prop* Prop_ptr;

struct ExtractCoreLtlSpecOpts {
  int pick_policy;      // 0 not given; 1 LAST, 2 FIRST, 3 SMALL, 4 BIG
  int algorithm_type;   // 2 not given; 1 WEAK, 0 STR
  int rewrite_policy;   // 1 NONE, 2 IMPL, 3 IFF, 4 BOTH
  int indent_increment; // 0 not given
  int options;          // the extractor's option bits
};

void ExtractCoreLtlSpecOpts_init(ExtractCoreLtlSpecOpts* opts);

void Cores_Init(TesselEnv_ptr env);
void Cores_Quit(TesselEnv_ptr env);

// One property, or every LTL property when prop is null; 0 on success.
int Cores_extract_core_ltlspec(TesselEnv_ptr env, Prop_ptr prop,
                               const ExtractCoreLtlSpecOpts* opts);
