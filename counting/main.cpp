// dunmar takes no argument, reads no environment variable and no configuration.
#include "counting/body.h"
#include "runtime/runtime.h"

int main() {
  RunProgram(ProgramBody);
}
