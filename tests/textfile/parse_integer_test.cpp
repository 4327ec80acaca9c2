// Tokens to values: every sign, radix prefix, leading-zero and limit rule, read through
// ReadInteger from a file so the whole reading path is exercised.
#include <cstring>

#include "tests/textfile/fixture.h"

namespace {

// One row of the table below. Rows are independent, so a new rule is covered by adding a row, with
// no change to the test body.
struct TokenCase {
  // Becomes the suffix of the generated test's name, so GoogleTest needs it to be unique in the
  // table and made of letters, digits or underscores.
  const char* name;
  // A std::string because the last row builds its token at run time: 254 zeros followed by a 7.
  std::string token;
  std::int32_t value;  // expected when valid
  bool valid;
};

// Decimal tokens must fit the signed 32-bit range, but prefixed ones are read as 32-bit patterns:
// $FFFFFFFF gives -1, and a minus sign then negates that, so -$FFFFFFFF gives 1. The limit is the
// bit count, not the digit count: &37777777777 is 2^32 - 1 and passes, while &40000000000 is 2^32
// and fails. The minimum is spelled -2147483647 - 1 because 2147483648 does not fit a 32-bit int.
const TokenCase tokenCases[] = {
    {"Plain", "42", 42, true},
    {"Plus", "+5", 5, true},
    {"LeadingZeros", "00012", 12, true},
    {"MinusZero", "-0", 0, true},
    {"Zero", "0", 0, true},
    {"Max", "2147483647", 2147483647, true},
    {"Min", "-2147483648", -2147483647 - 1, true},
    {"AboveMax", "2147483648", 0, false},
    {"BelowMin", "-2147483649", 0, false},
    {"Dollar", "$1F", 31, true},
    {"LowerX", "x1F", 31, true},
    {"UpperX", "X1F", 31, true},
    {"ZeroX", "0x1F", 31, true},
    {"ZeroUpperX", "0X1F", 31, true},
    {"LowerHexDigits", "$ff", 255, true},
    // Every letter digit in both cases, and the bytes on either side of each range.
    {"UpperLetterDigits", "$ABCDEF", 0xABCDEF, true},
    {"LowerLetterDigits", "0xabcdef", 0xABCDEF, true},
    {"DollarA", "$A", 10, true},
    {"DollarLowerA", "$a", 10, true},
    {"ZeroXLowerA", "0xa", 10, true},
    {"ZeroUpperXF", "0XF", 15, true},
    {"LowerXMixedCase", "xFf", 255, true},
    {"UpperXLetterFirst", "XaB", 0xAB, true},
    {"NegatedLetterDigits", "-$Ea", -0xEA, true},
    {"AllBitsLowerHex", "$ffffffff", -1, true},
    {"ByteBelowUpperA", "$@", 0, false},
    {"ByteAfterUpperF", "$G", 0, false},
    {"ByteBelowLowerA", "$`", 0, false},
    {"ByteAfterLowerF", "$1g", 0, false},
    {"LetterDigitInBinary", "%A", 0, false},
    {"LetterDigitInOctal", "&a", 0, false},
    {"LetterDigitInDecimal", "A", 0, false},
    {"Binary", "%101", 5, true},
    {"Octal", "&17", 15, true},
    {"OctalEight", "&8", 0, false},
    {"BinaryTwo", "%2", 0, false},
    {"AllBitsHex", "$FFFFFFFF", -1, true},
    {"TopBitHex", "$80000000", -2147483647 - 1, true},
    {"AllBitsBinary", "%11111111111111111111111111111111", -1, true},
    {"AllBitsOctal", "&37777777777", -1, true},
    {"OctalOverflow", "&40000000000", 0, false},
    {"NegatedHex", "-$1", -1, true},
    {"NegatedAllBits", "-$FFFFFFFF", 1, true},
    {"HexOverflow", "$100000000", 0, false},
    {"HexLeadingZeros", "$000000000001", 1, true},
    {"LonePlus", "+", 0, false},
    {"LoneMinus", "-", 0, false},
    {"LoneDollar", "$", 0, false},
    {"LonePercent", "%", 0, false},
    {"LoneAmpersand", "&", 0, false},
    {"LoneX", "x", 0, false},
    {"LoneUpperX", "X", 0, false},
    {"LoneZeroX", "0x", 0, false},
    {"TwoSigns", "+-5", 0, false},
    {"SignAfterPrefix", "$-5", 0, false},
    {"TrailingSign", "5-", 0, false},
    {"Fraction", "1.5", 0, false},
    {"Exponent", "1e3", 0, false},
    {"HexDigitInDecimal", "1F", 0, false},
    {"ByteAbove127", "1\xE9", 0, false},
    {"LetterFirst", "abc", 0, false},
    {"DigitsThenLetters", "12abc", 0, false},
    // Long tokens are checked eight bytes at a time: the bytes next to "0" and "9" must fail
    // wherever they stand.
    {"ColonInLastEight", "1234567:9", 0, false},
    {"SlashInLastEight", "12/4567890", 0, false},
    {"ColonLastOfEight", "1234567:", 0, false},
    {"ColonInFront", ":23456789", 0, false},
    {"ManyLeadingZeros", std::string(254, '0') + "7", 7, true},
};

class TokenTest : public TextFileTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenTest, ReadsValueOrLeaves106) {
  const TokenCase& c = GetParam();
  // The space ends the token under test, and the 9 gives the second read something to find.
  OpenWith(file, c.token + " 9\n");
  // A nonzero start value that no row expects, so a failed read that left the target alone would
  // not pass for one that stored 0.
  std::int32_t target = 12345;
  ReadInteger(file, target);
  if (c.valid) {
    EXPECT_EQ(pendingIoResult, 0);
    EXPECT_EQ(target, c.value);
  } else {
    EXPECT_EQ(pendingIoResult, invalidNumber);
    EXPECT_EQ(target, 0);
  }
  // The token's bytes are taken whether or not it converts: the next read begins after them.
  pendingIoResult = 0;
  ReadInteger(file, target);
  EXPECT_EQ(pendingIoResult, 0);
  // No row yields 9, so this value can only come from the second read.
  EXPECT_EQ(target, 9);
}

INSTANTIATE_TEST_SUITE_P(Tokens, TokenTest, ::testing::ValuesIn(tokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Positions count from 1, and 0 means success. A token that ends too early reports one past its
// length: "-" gives 2 and the empty token gives 1. Overflow reports the digit that no longer fits,
// so "$100000000" gives 10, its ninth digit after the prefix.
TEST(ParseIntegerTest, ErrorPositionNamesTheFailingByte) {
  struct {
    const char* token;
    std::int32_t position;
  } cases[] = {{"12abc", 3}, {"-", 2},   {"0x", 3},          {"$100000000", 10}, {"+-5", 2},
               {"77", 0},    {"", 1},    {"$", 2},           {"-$", 3},          {"+x", 3},
               {"-0X", 4},   {"$aG", 3}, {"$FFFFFFFF0", 10}, {"1234567:9", 8},   {"12/4567890", 3}};
  for (const auto& c : cases) {
    // Neither -1 is an expected result, so an output that ParseInteger fails to write shows up as
    // a mismatch.
    std::int32_t value = -1;
    std::int32_t position = -1;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.token);
    ParseInteger(bytes, static_cast<std::int32_t>(std::strlen(c.token)), value, position);
    EXPECT_EQ(position, c.position) << c.token;
    if (position != 0) {
      EXPECT_EQ(value, 0) << c.token;
    }
  }
}

}  // namespace
