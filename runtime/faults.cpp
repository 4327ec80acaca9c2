// Processor faults turned into run-time errors.
#include "runtime/runtime.h"

namespace {

struct FaultRow {
  std::uint32_t exceptionCode;
  std::uint16_t number;
};

constexpr FaultRow faultTable[] = {
    {os::statusAccessViolation, 216},       {os::statusIllegalInstruction, 216},
    {os::statusArrayBoundsExceeded, 201},   {os::statusFloatDivideByZero, 200},
    {os::statusIntegerDivideByZero, 200},   {os::statusFloatOverflow, 205},
    {os::statusFloatDenormalOperand, 206},  {os::statusFloatUnderflow, 206},
    {os::statusFloatInexactResult, 207},    {os::statusFloatInvalidOperation, 207},
    {os::statusFloatStackCheck, 207},       {os::statusIntegerOverflow, 215},
    {os::statusPrivilegedInstruction, 218}, {os::statusStackOverflow, 202},
    {os::statusControlCExit, 217},
};
constexpr std::uint16_t otherErrorSeverityNumber = 217;
constexpr std::uint16_t otherFaultNumber = 255;

std::uint16_t FaultNumber(std::uint32_t exceptionCode) {
  for (const FaultRow& row : faultTable) {
    if (row.exceptionCode == exceptionCode) {
      return row.number;
    }
  }
  return (exceptionCode >> 30) == 3 ? otherErrorSeverityNumber : otherFaultNumber;
}

// Faults waiting to be redirected: the faulting instruction and its error number.
struct FaultSlot {
  std::uintptr_t address;
  std::uint16_t number;
};

constexpr int faultSlotCount = 16;
FaultSlot faultSlots[faultSlotCount];
int faultSlotsInUse = 0;

// Runs on the faulting thread, with its stack and frames as they were at the fault.
[[noreturn]] void FaultRedirection(std::uintptr_t frame) {
  if (faultSlotsInUse > 0) {
    --faultSlotsInUse;
  }
  const FaultSlot slot = faultSlots[faultSlotsInUse];
  RunError(slot.number, slot.address, frame);
}

}  // namespace

os::FaultAnswer FilterFault(os::FaultRecord& record, os::ThreadContext& context) {
  const std::uint16_t number = FaultNumber(record.exceptionCode);
  if (faultSlotsInUse >= faultSlotCount) {
    return os::FaultAnswer::decline;  // the default handling ends the process, without a report
  }
  faultSlots[faultSlotsInUse++] = FaultSlot{context.instruction, number};
  context.resumeAt = FaultRedirection;
  context.argument = context.frame;
  record.exceptionCode = 0;
  return os::FaultAnswer::continueThread;
}
