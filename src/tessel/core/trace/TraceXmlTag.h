// The element names of the XML trace format, shared by the XML printers and
// the XML loader:
//
//   <counter-example type="0" id="1" desc="...">   the trace
//     <rigid-functions> <value function="f(1)">3</value> </rigid-functions>
//     <node>                                        one step and the transition leaving it
//       <state id="1"> <value variable="x">0</value> </state>
//       <combinatorial id="2"> ... </combinatorial>  transitional defines of step 2
//       <input id="2"> ... </input>                 inputs of step 2
//     </node>
//     <loops> 1 </loops>                            the loopback steps
//   </counter-example>
//
//   int tag = TraceXmlTag_from_string("st");     // TRACE_XML_TAG_STATE: a prefix matches
#pragma once

enum TraceXmlTag {
  TRACE_XML_TAG_INVALID = -1,
  TRACE_XML_TAG_TRACE = 0,
  TRACE_XML_TAG_NODE = 1,
  TRACE_XML_TAG_STATE = 2,
  TRACE_XML_TAG_COMBINATORIAL = 3,
  TRACE_XML_TAG_INPUT = 4,
  TRACE_XML_TAG_VALUE = 5,
  TRACE_XML_TAG_LOOPS = 6,
  TRACE_XML_TAG_RIGID_FUNCTIONS = 7,
};

// The first tag whose name starts with the given name (the empty name
// included), or TRACE_XML_TAG_INVALID.
int TraceXmlTag_from_string(const char* name);
// The name of a tag (0 to 7).
const char* TraceXmlTag_to_string(int tag);
