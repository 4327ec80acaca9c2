// Writes an input file: the count N, then N lines of two random integers.
//   generate N big|small lf|crlf SEED > dunmar.in
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: generate N big|small lf|crlf SEED\n");
    return 64;
  }
  const long count = std::atol(argv[1]);
  const bool big = std::strcmp(argv[2], "big") == 0;
  const char* lineEnd = std::strcmp(argv[3], "crlf") == 0 ? "\r\n" : "\n";
  std::mt19937 random(static_cast<unsigned>(std::atol(argv[4])));
  // "big": 10-digit values; "small": 5-digit values.
  std::uniform_int_distribution<long> value(big ? 1000000000L : 10000L, big ? 2147483647L : 99999L);
  std::printf("%ld%s", count, lineEnd);
  for (long i = 0; i < count; ++i) {
    const long first = value(random);
    const long second = value(random);
    std::printf("%ld %ld%s", first, second, lineEnd);
  }
  return 0;
}
