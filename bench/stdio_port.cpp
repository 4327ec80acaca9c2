// A simple port of the same passes with the C library's own buffered streams.
#include <cstdio>

namespace {

void SkipLine(std::FILE* file) {
  // An int, so that EOF stays distinct from every byte value.
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n') {
  }
}

}  // namespace

int main() {
  const char* inputPath = "work/E/dunmar.in";
  std::FILE* input = std::fopen(inputPath, "r");
  if (input == nullptr) {
    return 2;
  }
  long count = 0;
  if (std::fscanf(input, "%ld", &count) != 1) {
    // With no readable count, no pass runs and 0 is written.
    count = 0;
  }
  SkipLine(input);
  unsigned matches = 0;
  for (long pass = 1; pass < count; ++pass) {
    // Pass 2 skips the count line and segment 1, and takes segment 2 as its reference.
    if (pass > 1) {
      for (long line = 0; line < pass; ++line) {
        SkipLine(input);
      }
    }
    int a = 0, b = 0;
    if (std::fscanf(input, "%d %d", &a, &b) != 2) {
      // A half-read pair is dropped whole: "7 x" gives 0 and 0, not 7 and 0.
      a = b = 0;
    }
    SkipLine(input);
    for (long other = pass + 1; other <= count; ++other) {
      int c = 0, d = 0;
      if (std::fscanf(input, "%d %d", &c, &d) != 2) {
        c = d = 0;
      }
      SkipLine(input);
      if (((a < c && b < d) || (a > c && b > d)) && a < d) {
        ++matches;
      }
    }
    std::fclose(input);
    // Reopened after the last pass too, for the close behind the loop.
    input = std::fopen(inputPath, "r");
  }
  std::fclose(input);
  // Two segments give 0 whatever their one comparison found.
  if (count == 2) {
    matches = 0;
  }
  std::FILE* output = std::fopen("work/E/dunmar.out", "w");
  std::fprintf(output, "%d", static_cast<int>(matches));
  std::fclose(output);
  return 0;
}
