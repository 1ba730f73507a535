/* Test-only FMI 3.0 function declarations, written from the standard's
   published signatures. A unit that includes this header has every
   definition checked against them. */
#ifndef fmi3Functions_h
#define fmi3Functions_h

#include "fmi3FunctionTypes.h"
#include "fmi3PlatformTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A string literal, not a number, so preprocessor conditions cannot compare it and code has to use
   strcmp. */
#define fmi3Version "3.0"

#if defined(_WIN32)
/* Puts the function in the DLL's export table, so an importer can look it up by name without a
   separate definition file. */
#define FMI3_Export __declspec(dllexport)
#else
/* Keeps the symbol in the dynamic symbol table even when the unit is built with
   -fvisibility=hidden. Otherwise dlsym would not find it, and sym in fmu_loader.h would print
   "missing" with the name and exit. */
#define FMI3_Export __attribute__((visibility("default")))
#endif

/* Pastes TYPE onto the name to get the typedef of its signature: FMI3_DECLARE(fmi3DoStep) becomes
   FMI3_Export fmi3DoStepTYPE fmi3DoStep; with the semicolon included, so the uses below carry
   none. The typedef must be a function type, since a pointer type would make this a variable. */
#define FMI3_DECLARE(name) FMI3_Export name##TYPE name;
/* A definition that follows these declarations takes over their export attribute, and one with
   other parameters or another result fails to compile. A function that is declared but never
   defined still compiles; it shows up only when something links to it or looks it up. A new entry
   needs a matching TYPE typedef. */
FMI3_DECLARE(fmi3GetVersion)
FMI3_DECLARE(fmi3SetDebugLogging)
FMI3_DECLARE(fmi3InstantiateModelExchange)
FMI3_DECLARE(fmi3InstantiateCoSimulation)
FMI3_DECLARE(fmi3InstantiateScheduledExecution)
FMI3_DECLARE(fmi3FreeInstance)
FMI3_DECLARE(fmi3EnterInitializationMode)
FMI3_DECLARE(fmi3ExitInitializationMode)
FMI3_DECLARE(fmi3EnterEventMode)
FMI3_DECLARE(fmi3Terminate)
FMI3_DECLARE(fmi3Reset)
FMI3_DECLARE(fmi3GetFloat32)
FMI3_DECLARE(fmi3GetFloat64)
FMI3_DECLARE(fmi3GetInt8)
FMI3_DECLARE(fmi3GetUInt8)
FMI3_DECLARE(fmi3GetInt16)
FMI3_DECLARE(fmi3GetUInt16)
FMI3_DECLARE(fmi3GetInt32)
FMI3_DECLARE(fmi3GetUInt32)
FMI3_DECLARE(fmi3GetInt64)
FMI3_DECLARE(fmi3GetUInt64)
FMI3_DECLARE(fmi3GetBoolean)
FMI3_DECLARE(fmi3GetString)
FMI3_DECLARE(fmi3GetBinary)
FMI3_DECLARE(fmi3GetClock)
FMI3_DECLARE(fmi3SetFloat32)
FMI3_DECLARE(fmi3SetFloat64)
FMI3_DECLARE(fmi3SetInt8)
FMI3_DECLARE(fmi3SetUInt8)
FMI3_DECLARE(fmi3SetInt16)
FMI3_DECLARE(fmi3SetUInt16)
FMI3_DECLARE(fmi3SetInt32)
FMI3_DECLARE(fmi3SetUInt32)
FMI3_DECLARE(fmi3SetInt64)
FMI3_DECLARE(fmi3SetUInt64)
FMI3_DECLARE(fmi3SetBoolean)
FMI3_DECLARE(fmi3SetString)
FMI3_DECLARE(fmi3SetBinary)
FMI3_DECLARE(fmi3SetClock)
FMI3_DECLARE(fmi3GetNumberOfVariableDependencies)
FMI3_DECLARE(fmi3GetVariableDependencies)
FMI3_DECLARE(fmi3GetFMUState)
FMI3_DECLARE(fmi3SetFMUState)
FMI3_DECLARE(fmi3FreeFMUState)
FMI3_DECLARE(fmi3SerializedFMUStateSize)
FMI3_DECLARE(fmi3SerializeFMUState)
FMI3_DECLARE(fmi3DeserializeFMUState)
FMI3_DECLARE(fmi3GetDirectionalDerivative)
FMI3_DECLARE(fmi3GetAdjointDerivative)
FMI3_DECLARE(fmi3EnterConfigurationMode)
FMI3_DECLARE(fmi3ExitConfigurationMode)
FMI3_DECLARE(fmi3GetIntervalDecimal)
FMI3_DECLARE(fmi3GetIntervalFraction)
FMI3_DECLARE(fmi3GetShiftDecimal)
FMI3_DECLARE(fmi3GetShiftFraction)
FMI3_DECLARE(fmi3SetIntervalDecimal)
FMI3_DECLARE(fmi3SetIntervalFraction)
FMI3_DECLARE(fmi3SetShiftDecimal)
FMI3_DECLARE(fmi3SetShiftFraction)
FMI3_DECLARE(fmi3EvaluateDiscreteStates)
FMI3_DECLARE(fmi3UpdateDiscreteStates)
FMI3_DECLARE(fmi3EnterContinuousTimeMode)
FMI3_DECLARE(fmi3CompletedIntegratorStep)
FMI3_DECLARE(fmi3SetTime)
FMI3_DECLARE(fmi3SetContinuousStates)
FMI3_DECLARE(fmi3GetContinuousStateDerivatives)
FMI3_DECLARE(fmi3GetEventIndicators)
FMI3_DECLARE(fmi3GetContinuousStates)
FMI3_DECLARE(fmi3GetNominalsOfContinuousStates)
FMI3_DECLARE(fmi3GetNumberOfEventIndicators)
FMI3_DECLARE(fmi3GetNumberOfContinuousStates)
FMI3_DECLARE(fmi3EnterStepMode)
FMI3_DECLARE(fmi3GetOutputDerivatives)
FMI3_DECLARE(fmi3DoStep)
FMI3_DECLARE(fmi3ActivateModelPartition)
#undef FMI3_DECLARE

#ifdef __cplusplus
}
#endif

#endif
