// A test program that links the run-time frame and runs the body its first argument names:
// a failing check, a processor fault, or a chain of frames, some of them damaged on purpose.
#include <cstdlib>
#include <cstring>

#include "runtime/runtime.h"

namespace {

int chosenNumber = 0;
int chosenDepth = 0;
const char* chosenDamage = "";
volatile int zero = 0;
volatile int seven = 7;

void PendingBody() {
  StartProgram();
  pendingIoResult = static_cast<std::uint16_t>(chosenNumber);
  CheckIo();  // the failing check
  EndProgram();
}

void CleanBody() {
  StartProgram();
  CheckIo();
  EndProgram();
}

// The division by zero is the point: the sanitizer must let it reach the processor.
__attribute__((no_sanitize("undefined"))) void DivideBody() {
  StartProgram();
  chosenNumber = seven / zero;
  EndProgram();
}

void PointerBody() {
  StartProgram();
  *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(16 + zero)) = 1;
  EndProgram();
}

// A number is pending when the fault comes: none of the report can be written.
__attribute__((no_sanitize("undefined"))) void FaultWhilePendingBody() {
  StartProgram();
  pendingIoResult = 5;
  chosenNumber = seven / zero;
  EndProgram();
}

// A fault before the standard files are attached: the report has nowhere to go.
__attribute__((no_sanitize("undefined"))) void FaultBeforeStartBody() {
  chosenNumber = seven / zero;
  StartProgram();
  EndProgram();
}

// The report's hand-over faults, inside the exit sequence: the process ends at once with the
// first error's code, and the report is not started again.
void FaultingHandOver(TextFile&) {
  *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(16 + zero)) = 1;
}

void FaultInReportBody() {
  StartProgram();
  reportOutput.inOutHandler = FaultingHandOver;
  pendingIoResult = 2;
  CheckIo();  // fails, and the report's hand-over faults
  EndProgram();
}

void NullCallBody() {
  StartProgram();
  auto* nowhere = reinterpret_cast<void (*)()>(static_cast<std::uintptr_t>(zero));
  nowhere();
  EndProgram();
}

__attribute__((noinline)) int Recurse(int depth) {
  volatile char pad[512];
  pad[depth & 511] = static_cast<char>(depth);
  if (depth == -1) {
    return pad[0];
  }
  const int deeper = Recurse(depth + 1);
  asm volatile("" ::: "memory");
  return deeper + pad[(depth + 1) & 511];
}

void RecurseBody() {
  StartProgram();
  chosenNumber = Recurse(0);
  EndProgram();
}

// Damages the links of the calling frame as the chosen kind says.
__attribute__((noinline)) void Damage(std::uintptr_t* frame) {
  if (std::strcmp(chosenDamage, "empty-link") == 0) {
    frame[0] = 0;
  } else if (std::strcmp(chosenDamage, "zero-return") == 0) {
    frame[1] = 0;
  } else if (std::strcmp(chosenDamage, "downward") == 0) {
    frame[0] = reinterpret_cast<std::uintptr_t>(frame) - 64;
  } else if (std::strcmp(chosenDamage, "loop") == 0) {
    frame[0] = reinterpret_cast<std::uintptr_t>(frame);
  } else if (std::strcmp(chosenDamage, "unreadable") == 0) {
    frame[0] = std::uintptr_t{1} << 47;  // above every frame, and no readable address
  }
}

// A chain of `level` + 1 frames; the failing check runs in the deepest. The frame at level 5
// is damaged on the way down when a damage is chosen.
__attribute__((noinline)) void Chain(int level) {
  if (level == 5) {
    Damage(static_cast<std::uintptr_t*>(__builtin_frame_address(0)));
  }
  if (level > 0) {
    Chain(level - 1);
    asm volatile("" ::: "memory");
    return;
  }
  pendingIoResult = 2;
  CheckIo();
}

void ChainBody() {
  StartProgram();
  Chain(chosenDepth);
  EndProgram();
}

struct Choice {
  const char* name;
  Body body;
};

constexpr Choice choices[] = {
    {"pending", PendingBody},    {"clean", CleanBody},
    {"divide", DivideBody},      {"pointer", PointerBody},
    {"recurse", RecurseBody},    {"fault-while-pending", FaultWhilePendingBody},
    {"null-call", NullCallBody}, {"fault-before-start", FaultBeforeStartBody},
    {"chain", ChainBody},        {"fault-in-report", FaultInReportBody},
};

}  // namespace

// fault_program pending NUMBER | chain DEPTH [DAMAGE] | clean | divide | pointer | recurse | ...
int main(int argc, char** argv) {
  if (argc < 2) {
    return 64;
  }
  chosenNumber = 2;
  if (argc > 2) {
    chosenNumber = std::atoi(argv[2]);
    chosenDepth = std::atoi(argv[2]);
  }
  if (argc > 3) {
    chosenDamage = argv[3];
  }
  for (const Choice& choice : choices) {
    if (std::strcmp(argv[1], choice.name) == 0) {
      RunProgram(choice.body);
    }
  }
  return 64;
}
