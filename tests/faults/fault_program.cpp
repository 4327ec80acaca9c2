// A test program that links the run-time frame and runs the body its first argument names:
// a failing check, a processor fault, or a chain of frames, some of them damaged on purpose.
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "runtime/runtime.h"

namespace {

int chosenNumber = 0;
int chosenDepth = 0;
std::uint32_t chosenCode = 0;
const char* chosenDamage = "";
volatile int zero = 0;
volatile int seven = 7;
volatile int lowest = -2147483647 - 1;
volatile int minusOne = -1;

// The fault the bodies below take where a fault is not itself the point: an integer division by
// zero (200), or on 64-bit ARM, whose division by zero gives 0 and does not fault, a write to a
// bad address (216).
__attribute__((noinline, no_sanitize("undefined"))) void IncidentalFault() {
#if defined(__aarch64__)
  *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(16 + zero)) = 1;
#else
  chosenNumber = seven / zero;
#endif
}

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
void FaultWhilePendingBody() {
  StartProgram();
  pendingIoResult = 5;
  IncidentalFault();
  EndProgram();
}

// A fault before the standard files are attached: the report has nowhere to go.
void FaultBeforeStartBody() {
  IncidentalFault();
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

// Processor faults that x86 processors raise the same way under every system, and their
// counterparts on 64-bit ARM.
void IllegalBody() {
  StartProgram();
#if defined(__aarch64__)
  asm volatile("udf #0");
#else
  asm volatile("ud2");
#endif
  EndProgram();
}

// An instruction only the system kernel may run (on 64-bit ARM, a read of a register of the
// kernel's exception level).
void PrivilegedBody() {
  StartProgram();
#if defined(__aarch64__)
  asm volatile("mrs x0, ttbr0_el1" ::: "x0");
#else
  asm volatile("hlt");
#endif
  EndProgram();
}

// The one quotient that does not fit: the lowest integer divided by -1.
__attribute__((no_sanitize("undefined"))) void QuotientOverflowBody() {
  StartProgram();
  chosenNumber = lowest / minusOne;
  EndProgram();
}

#if defined(__x86_64__) || defined(__i386__)
// Floating-point faults of the x87 unit: one exception is unmasked in the control word (bit 0
// invalid operation, 1 denormal operand, 2 division by zero, 3 overflow, 4 underflow, 5 inexact
// result), an operation raises it, and the next waiting instruction takes the fault.
volatile double floatOperand = 0;
volatile float floatResult = 0;

void UnmaskX87(int exceptionBit) {
  std::uint16_t control;
  asm volatile("fninit\n\tfnstcw %0" : "=m"(control));
  control = static_cast<std::uint16_t>(control & ~(1u << exceptionBit));
  asm volatile("fldcw %0" : : "m"(control));
}

// Stores the operand as a single-precision number, which overflows, underflows or rounds. Each
// fault is a body of its own, so that it is the body that faults.
template <int exceptionBit, double operand>
void FloatStoreBody() {
  StartProgram();
  floatOperand = operand;
  UnmaskX87(exceptionBit);
  asm volatile("fldl %1\n\tfstps %0\n\tfwait" : "=m"(floatResult) : "m"(floatOperand));
  EndProgram();
}

// Divides 1 or 0 by the operand.
template <int exceptionBit, bool dividendOne, double divisor>
void FloatDivideBody() {
  StartProgram();
  floatOperand = divisor;
  UnmaskX87(exceptionBit);
  if (dividendOne) {
    asm volatile("fld1\n\tfdivl %0\n\tfwait\n\tfstp %%st(0)" : : "m"(floatOperand));
  } else {
    asm volatile("fldz\n\tfdivl %0\n\tfwait\n\tfstp %%st(0)" : : "m"(floatOperand));
  }
  EndProgram();
}

constexpr double doubleDenormal = 4.9406564584124654e-324;

// Nine values pushed on the eight registers of the x87 stack.
void FloatStackBody() {
  StartProgram();
  UnmaskX87(0);
  asm volatile(
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\t"
      "fwait" ::
          : "memory");
  EndProgram();
}
#endif

// The fault filter handed a fault with the chosen exception code, as the platform hands it
// one, and the thread resumed where the filter says: every row of the fault table, also the
// codes no processor fault of this system raises.
void FaultCodeBody() {
  StartProgram();
  os::FaultRecord record{chosenCode};
  os::ThreadContext context{reinterpret_cast<std::uintptr_t>(&FaultCodeBody),
                            reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)), nullptr,
                            0};
  if (FilterFault(record, context) == os::FaultAnswer::continueThread &&
      context.resumeAt != nullptr) {
    context.resumeAt(context.argument);
  }
  EndProgram();
}

// `chosenNumber` faults are waiting to be redirected, as if each had come while the one before
// was being handled, when a real fault comes: with 15 it takes the last slot and is reported;
// with 16 it finds every slot in use and is declined, and the system's own handling ends the
// process without a report.
void WaitingFaultsBody() {
  StartProgram();
  for (int i = 0; i < chosenNumber; ++i) {
    os::FaultRecord record{os::statusAccessViolation};
    os::ThreadContext context{0x1000, 0, nullptr, 0};
    FilterFault(record, context);
  }
  IncidentalFault();
  EndProgram();
}

#ifdef _WIN32
// The system's own exception raised with the chosen code.
void RaiseBody() {
  StartProgram();
  RaiseException(chosenCode, 0, 0, nullptr);
  EndProgram();
}
#else
// The chosen signal with the chosen code, sent to this thread itself, as the kernel sends it
// for a processor fault: the codes of faults that this processor cannot raise here.
int chosenSignal = 0;
int chosenSignalCode = 0;
bool faultAtStack = false;  // the fault's address just below the stack pointer, else 0

void SignalBody() {
  StartProgram();
  siginfo_t info{};
  info.si_signo = chosenSignal;
  info.si_code = chosenSignalCode;
  volatile char local = 0;
  if (faultAtStack) {
    info.si_addr = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&local) - 256);
  }
  syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), chosenSignal, &info);
  EndProgram();
}

// A bus error: a mapped page past the end of its file.
void BusBody() {
  StartProgram();
  char path[] = "/tmp/fault-program-XXXXXX";
  const int fd = mkstemp(path);
  unlink(path);
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  if (page != MAP_FAILED) {
    chosenNumber = *static_cast<volatile char*>(page);
  }
  EndProgram();
}
#endif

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
    // Above every frame, and no readable address: the system's part of the address space.
    frame[0] = std::uintptr_t{1} << (sizeof(std::uintptr_t) == 8 ? 47 : 31);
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
    {"pending", PendingBody},
    {"clean", CleanBody},
    {"divide", DivideBody},
    {"pointer", PointerBody},
    {"recurse", RecurseBody},
    {"fault-while-pending", FaultWhilePendingBody},
    {"null-call", NullCallBody},
    {"fault-before-start", FaultBeforeStartBody},
    {"chain", ChainBody},
    {"fault-in-report", FaultInReportBody},
    {"illegal", IllegalBody},
    {"privileged", PrivilegedBody},
    {"quotient-overflow", QuotientOverflowBody},
#if defined(__x86_64__) || defined(__i386__)
    {"float-divide", FloatDivideBody<2, true, 0.0>},
    {"float-invalid", FloatDivideBody<0, false, 0.0>},
    {"float-inexact", FloatDivideBody<5, true, 3.0>},
    {"float-denormal", FloatDivideBody<1, true, doubleDenormal>},
    {"float-overflow", FloatStoreBody<3, 1e300>},
    {"float-underflow", FloatStoreBody<4, 1e-300>},
    {"float-stack", FloatStackBody},
#endif
    {"code", FaultCodeBody},
    {"waiting-faults", WaitingFaultsBody},
#ifdef _WIN32
    {"raise", RaiseBody},
#else
    {"bus", BusBody},
    {"signal", SignalBody},
#endif
};

}  // namespace

// fault_program pending NUMBER | chain DEPTH [DAMAGE] | code HEX | raise HEX |
//               signal NUMBER CODE | waiting-faults COUNT | clean | divide | pointer | ...
int main(int argc, char** argv) {
  if (argc < 2) {
    return 64;
  }
  chosenNumber = 2;
  if (argc > 2) {
    chosenNumber = std::atoi(argv[2]);
    chosenDepth = std::atoi(argv[2]);
    chosenCode = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16));
  }
  if (argc > 3) {
    chosenDamage = argv[3];
#ifndef _WIN32
    chosenSignal = std::atoi(argv[2]);
    chosenSignalCode = std::atoi(argv[3]);
    faultAtStack = argc > 4 && std::strcmp(argv[4], "at-stack") == 0;
#endif
  }
  for (const Choice& choice : choices) {
    if (std::strcmp(argv[1], choice.name) == 0) {
      RunProgram(choice.body);
    }
  }
  return 64;
}
