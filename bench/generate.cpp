// Writes an input file: the count N, then N lines of two random integers laid out as KIND says.
//   generate N KIND SEED > dunmar.in
//
// Kinds:
//   unsigned10   10-digit values, one blank, LF
//   signed9      values in -999999999 to 999999999, one blank, LF
//   signed10     10-digit values of either sign, up to -2147483648 and 2147483647, LF
//   unsigned5    5-digit values, one blank, LF
//   signed5      5-digit values of either sign, one blank, LF
//   signed9crlf  9-digit values of either sign, one blank, CR LF
//   signed9tab   9-digit values of either sign, a tab between them, LF
//   mixed        values of either sign, some with "+" and some with leading zeros, runs of
//                blanks and tabs before and between them, text after the second one, and LF
//                and CR LF line ends mixed
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

struct Kind {
  const char* name;
  long lowest;  // magnitudes are drawn from lowest to highest
  long highest;
  bool signs;  // a random sign in front of each value
  const char* between;
  const char* lineEnd;
};

const Kind kinds[] = {
    {"unsigned10", 1000000000L, 2147483647L, false, " ", "\n"},
    {"signed9", 0L, 999999999L, true, " ", "\n"},
    {"signed10", 1000000000L, 2147483648L, true, " ", "\n"},
    {"unsigned5", 10000L, 99999L, false, " ", "\n"},
    {"signed5", 10000L, 99999L, true, " ", "\n"},
    {"signed9crlf", 100000000L, 999999999L, true, " ", "\r\n"},
    {"signed9tab", 100000000L, 999999999L, true, "\t", "\n"},
    {"mixed", 0L, 99999999L, true, nullptr, nullptr},
};

// One value of the kind: a magnitude with its sign. 2147483648 has only the minus sign.
std::string Value(const Kind& kind, std::mt19937& random) {
  std::uniform_int_distribution<long> magnitude(kind.lowest, kind.highest);
  const long m = magnitude(random);
  const bool negative = kind.signs && (m == 2147483648L || (random() & 1) != 0);
  return (negative ? "-" : "") + std::to_string(m);
}

// The mixed kind's decorations around a value: sometimes a "+" on a positive one, sometimes up
// to three leading zeros.
std::string Decorated(std::string value, std::mt19937& random) {
  const unsigned choice = random() % 8;
  const bool negative = value[0] == '-';
  std::string digits = negative ? value.substr(1) : value;
  if (choice == 1 || choice == 2) {
    digits = std::string(1 + random() % 3, '0') + digits;
  }
  if (negative) {
    return "-" + digits;
  }
  return (choice == 2 || choice == 3 ? "+" : "") + digits;
}

// A run of one to three blanks and tabs.
std::string Blanks(std::mt19937& random) {
  std::string run;
  const unsigned length = 1 + random() % 3;
  for (unsigned i = 0; i < length; ++i) {
    run += (random() % 4 == 0) ? '\t' : ' ';
  }
  return run;
}

std::string MixedLine(const Kind& kind, std::mt19937& random) {
  std::string line;
  if (random() % 4 == 0) {
    line += Blanks(random);
  }
  line += Decorated(Value(kind, random), random);
  line += Blanks(random);
  line += Decorated(Value(kind, random), random);
  if (random() % 3 == 0) {
    line += Blanks(random) + "note " + std::to_string(random() % 1000);
  } else if (random() % 3 == 0) {
    line += Blanks(random);
  }
  line += random() % 2 == 0 ? "\r\n" : "\n";
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const Kind* kind = nullptr;
  if (argc == 4) {
    for (const Kind& k : kinds) {
      if (std::strcmp(argv[2], k.name) == 0) {
        kind = &k;
      }
    }
  }
  if (kind == nullptr) {
    std::fprintf(stderr, "usage: generate N KIND SEED, KIND one of:");
    for (const Kind& k : kinds) {
      std::fprintf(stderr, " %s", k.name);
    }
    std::fprintf(stderr, "\n");
    return 64;
  }
  const long count = std::atol(argv[1]);
  std::mt19937 random(static_cast<unsigned>(std::atol(argv[3])));
  const bool mixed = kind->between == nullptr;
  std::printf("%ld%s", count, mixed ? "\n" : kind->lineEnd);
  for (long i = 0; i < count; ++i) {
    std::string line;
    if (mixed) {
      line = MixedLine(*kind, random);
    } else {
      line = Value(*kind, random);
      line += kind->between;
      line += Value(*kind, random);
      line += kind->lineEnd;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}
