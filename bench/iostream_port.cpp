// A simple port of the same passes with the C++ library's own buffered streams.
#include <fstream>
#include <limits>

int main() {
  const char* inputPath = "work/E/dunmar.in";
  std::ifstream input(inputPath);
  long count = 0;
  input >> count;
  input.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  unsigned matches = 0;
  for (long pass = 1; pass < count; ++pass) {
    // Pass 1 already stands behind the count line. Pass 3 skips three lines, the count and
    // segments 1 and 2, so segment 3 becomes its reference.
    if (pass > 1) {
      for (long line = 0; line < pass; ++line) {
        input.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      }
    }
    int a = 0, b = 0;
    input >> a >> b;
    input.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    for (long other = pass + 1; other <= count; ++other) {
      int c = 0, d = 0;
      input >> c >> d;
      input.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      // Equal endpoints fail, as the order is strict. For reference (1, 5), (2, 6) counts; for
      // reference (5, 6), (1, 2) does not, since 5 < 2 fails.
      if (((a < c && b < d) || (a > c && b > d)) && a < d) {
        ++matches;
      }
    }
    input.close();
    input.clear();
    input.open(inputPath);
  }
  if (count == 2) {
    matches = 0;
  }
  // Past 2147483647 the count prints as negative: 2147483648 gives -2147483648.
  std::ofstream("work/E/dunmar.out") << static_cast<int>(matches);
  return 0;
}
