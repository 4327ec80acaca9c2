// Names of drive C: mapped onto the current directory.
#include <gtest/gtest.h>

#include "platform/posix/posix.h"

namespace {

// One row: a Windows name and the exact text it must map to. The comparison is on spelling, so an
// equivalent path written differently fails.
struct PathCase {
  const char* name;
  const char* hostPath;  // null: names no existing path
};

// Creates no folders or files, so the expected paths need not exist on the host.
class PathMappingTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathMappingTest, MapsOntoTheCurrentDirectory) {
  char hostPath[os::posix::hostPathSize];
  const bool mapped = os::posix::MapHostPath(GetParam().name, hostPath);
  if (GetParam().hostPath == nullptr) {
    EXPECT_FALSE(mapped) << GetParam().name;
  } else {
    // Stops the test here on a refusal, because hostPath starts uninitialised and the comparison
    // below would read it.
    ASSERT_TRUE(mapped) << GetParam().name;
    EXPECT_STREQ(hostPath, GetParam().hostPath) << GetParam().name;
  }
}

// A ".." removes the part before it, so work, X, "..", E gives ./work/E; at the root it has
// nothing to remove, so "C:\..\..\etc\passwd" stays below the current directory as ./etc/passwd.
// Tests are named by row index, since paths hold characters that gtest names don't allow; a row
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Names, PathMappingTest,
    ::testing::Values(PathCase{"C:\\work\\E\\dunmar.in", "./work/E/dunmar.in"},
                      PathCase{"c:\\work\\E\\dunmar.in", "./work/E/dunmar.in"},
                      PathCase{"\\work\\E\\dunmar.in", "./work/E/dunmar.in"},
                      PathCase{"work\\E\\dunmar.in", "./work/E/dunmar.in"},
                      PathCase{"C:work\\E\\dunmar.in", "./work/E/dunmar.in"},
                      PathCase{"C:/work/E/dunmar.in", "./work/E/dunmar.in"},
                      PathCase{"C:\\work\\.\\E\\\\dunmar.in", "./work/E/dunmar.in"},
                      PathCase{"C:\\work\\X\\..\\E\\dunmar.in", "./work/E/dunmar.in"},
                      PathCase{"C:\\..\\..\\etc\\passwd", "./etc/passwd"}, PathCase{"..\\a", "./a"},
                      PathCase{"C:\\a\\..\\..", "."}, PathCase{"C:\\", "."}, PathCase{"C:", "."},
                      // Parts of one and two bytes that are neither "." nor "..".
                      PathCase{"a", "./a"}, PathCase{"C:\\b\\c", "./b/c"},
                      PathCase{"\\x\\.a", "./x/.a"}, PathCase{"\\x\\a.", "./x/a."},
                      PathCase{"C:\\.a\\..\\b", "./b"}, PathCase{"C:\\a.\\.\\b", "./a./b"},
                      PathCase{"..a\\...", "./..a/..."},
                      PathCase{"D:\\work\\E\\dunmar.in", nullptr}, PathCase{"d:x", nullptr},
                      PathCase{"\\\\server\\share\\f", nullptr},
                      PathCase{"//server/share/f", nullptr}),
    [](const auto& info) { return "Name" + std::to_string(info.index); });

}  // namespace
