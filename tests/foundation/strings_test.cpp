/*
 * Exercises the string helpers: splitting on one separator or a set of them, reading integers and
 * doubles, trimming, replacing, and escaping text for the log. Most tests run a table of cases in
 * a loop and stream the input into each failure message. Integer reading is held to std::stoi, and
 * double reading is held bit for bit to std::from_chars, both on a fixed table and on 300000 texts
 * drawn from a fixed seed, so every run tests the same texts. Results go into a list the caller
 * passes in, and the tests check that earlier entries survive.
 */
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

using Pieces = std::vector<std::string>;

// Empty pieces are kept, so in every case here n separators give n+1 pieces and the empty text
// gives one empty piece, not none.
TEST(StringsTest, SplitKeepsEmptyPieces) {
    struct Case {
        const char* text;
        Pieces expected;
    };
    const Case cases[] = {
        {"", {""}},
        {"abc", {"abc"}},
        {";", {"", ""}},
        {"a;;b;", {"a", "", "b", ""}},
        {";a", {"", "a"}},
        {" a ; b ", {" a ", " b "}},  // no trimming
    };
    for (const Case& c : cases) {
        Pieces pieces;
        SplitBySemicolon(c.text, pieces);
        // The quotes make empty and blank inputs visible when a case fails.
        EXPECT_EQ(pieces, c.expected) << '"' << c.text << '"';
    }
}

// The splitter appends to the list it is given and does not clear it, so "kept" stays first.
TEST(StringsTest, SplitAppendsToTheList) {
    Pieces pieces{"kept"};
    SplitByComma("1,2", pieces);
    EXPECT_EQ(pieces, (Pieces{"kept", "1", "2"}));
}

// The text holds each separator once, so each splitter must cut it into exactly two pieces at its
// own character and leave the others inside the pieces.
TEST(StringsTest, EachSplitterUsesItsSeparator) {
    const std::string text = "a:b=c-d;e,f#g";
    struct Case {
        // One function-pointer type fits all six splitters, so a single table can drive them.
        void (*split)(const std::string&, Pieces&);
        Pieces expected;
    };
    const Case cases[] = {
        {SplitByColon, {"a", "b=c-d;e,f#g"}},  {SplitByEquals, {"a:b", "c-d;e,f#g"}},
        {SplitByDash, {"a:b=c", "d;e,f#g"}},   {SplitBySemicolon, {"a:b=c-d", "e,f#g"}},
        {SplitByComma, {"a:b=c-d;e", "f#g"}},  {SplitByHash, {"a:b=c-d;e,f", "g"}},
    };
    for (const Case& c : cases) {
        Pieces pieces;
        c.split(text, pieces);
        EXPECT_EQ(pieces, c.expected);
    }
    Pieces range;
    // With '-' as the separator, the colons of the times stay inside the two pieces.
    SplitString("08:00-17:30", '-', range);
    EXPECT_EQ(range, (Pieces{"08:00", "17:30"}));
}

// Leading blanks and a '+' are accepted, trailing junk is ignored ("42abc" gives 42), and "007"
// reads as decimal 7. The 99 already in the list stays in front of the results.
TEST(StringsTest, ParseIntListFollowsStoi) {
    std::vector<int> numbers{99};
    ParseIntList({"1", " -2", "+3", "42abc", "2147483647", "-2147483648", "007"}, numbers);
    EXPECT_EQ(numbers, (std::vector<int>{99, 1, -2, 3, 42, 2147483647, -2147483648, 7}));
}

TEST(StringsTest, ParseIntListRaisesConversionErrors) {
    std::vector<int> numbers;
    // The conversion errors are std::stoi's own exception types, passed up unchanged.
    EXPECT_THROW(ParseIntList({"1", "abc", "3"}, numbers), std::invalid_argument);
    // What came before the bad text is kept.
    EXPECT_EQ(numbers, (std::vector<int>{1}));

    // None of these texts starts with a digit, with or without a sign, after the blanks.
    for (const char* text : {"", " ", "-", "x1", "#1"}) {
        std::vector<int> none;
        EXPECT_THROW(ParseIntList({text}, none), std::invalid_argument) << '"' << text << '"';
    }
    // Each is one past the int range on its side, or too long even for 64 bits, so the failure is
    // out_of_range and not invalid_argument.
    for (const char* text : {"2147483648", "-2147483649", "99999999999999999999"}) {
        std::vector<int> none;
        EXPECT_THROW(ParseIntList({text}, none), std::out_of_range) << text;
    }
}

// Each text is first run through std::stoi, and ParseLeadingInt must agree with it on success and
// on the value. "0x10" succeeds as 0 because base 10 stops at the 'x', and "+-1" fails.
TEST(StringsTest, ParseLeadingIntAgreesWithStoi) {
    for (const char* text : {"1", " -2", "+3", "42abc", "2147483647", "-2147483648", "007", "\t\n5;6", "",
                             " ", "-", "+", "+-1", "-+1", "++1", "+ 1", "x1", "#1", "2147483648", "-2147483649",
                             "99999999999999999999", "0x10"}) {
        bool stoiOk = true;
        int expected = 0;
        try {
            expected = std::stoi(text);
        } catch (const std::exception&) {
            stoiOk = false;
        }
        // Starts at -7 so the test can tell whether a failed parse left the output untouched.
        int32_t value = -7;
        EXPECT_EQ(ParseLeadingInt(text, value), stoiOk) << '"' << text << '"';
        EXPECT_EQ(value, stoiOk ? expected : -7) << '"' << text << '"';
    }
    // The text ends where the view does, not at a terminator.
    int32_t value = 0;
    // Only "12" is inside the view; the parse stops there even though more digits follow in
    // memory.
    EXPECT_TRUE(ParseLeadingInt(std::string_view("1234", 2), value));
    EXPECT_EQ(value, 12);
}

// With a one-character separator set, ForEachPiece must hand the callback the same pieces
// SplitString produces, empty ones included.
TEST(StringsTest, ForEachPieceSplitsAsSplitString) {
    for (const char* text : {"a;;b;", "", ";", "one", "a;b,c"}) {
        Pieces split;
        SplitString(text, ';', split);
        Pieces walked;
        ForEachPiece(text, ";", [&walked](std::string_view piece) { walked.emplace_back(piece); });
        EXPECT_EQ(walked, split) << '"' << text << '"';
    }
    Pieces walked;
    // Every character of the set cuts the text; ':' is not in ";,", so "c:d" stays whole.
    ForEachPiece("a;b,c:d", ";,", [&walked](std::string_view piece) { walked.emplace_back(piece); });
    EXPECT_EQ(walked, (Pieces{"a", "b", "c:d"}));
}

// Trimmed must equal TrimLeft followed by TrimRight on a copy; an all-blank text becomes empty.
TEST(StringsTest, TrimmedAgreesWithTrimLeftAndRight) {
    for (const char* text : {"", " ", " \t\r\n\v\f", "a", "  a b \t", "\na\n"}) {
        std::string trimmed = text;
        TrimLeft(trimmed);
        TrimRight(trimmed);
        EXPECT_EQ(Trimmed(text), trimmed) << '"' << text << '"';
    }
}

TEST(StringsTest, ReplaceAll) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    // An empty search text leaves the text unchanged. "aaa" with "aa" gives "ba" because matches
    // are taken left to right without overlap, and the first case shows that inserted text is not
    // searched again.
    const Case cases[] = {
        {"aa", "a", "aa", "aaaa"},  // inserted text is not searched again
        {"abc", "", "x", "abc"},
        {"a.b.c", ".", "\\", "a\\b\\c"},
        {"abcabc", "bc", "", "aa"},
        {"aaa", "aa", "b", "ba"},
        {"", "a", "b", ""},
        {"%s and %s", "%s", "X", "X and X"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.from << " / " << c.to;
    }
}

// Only the blanks at one end are removed (space, \t, \n, \v, \f, \r); the blank inside "a b"
// stays.
TEST(StringsTest, Trim) {
    struct Case {
        const char* text;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"  abc  ", "abc  ", "  abc"},
        {"\t\n\v\f\r x \t\n\v\f\r", "x \t\n\v\f\r", "\t\n\v\f\r x"},
        {"", "", ""},
        {" \t ", "", ""},
        {"a b", "a b", "a b"},
    };
    for (const Case& c : cases) {
        std::string left = c.text;
        TrimLeft(left);
        EXPECT_EQ(left, c.left);
        std::string right = c.text;
        TrimRight(right);
        EXPECT_EQ(right, c.right);
    }
}

// A comma ends the number ("7,5" gives 7). "nan", "inf" and an overflowing "1e999" are refused, a
// failure leaves the output untouched, and LeadingDoubleOrZero gives 0 whenever the parse fails.
TEST(StringsTest, ParseLeadingDouble) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1.5", true, 1.5},     {"  -2.25xyz", true, -2.25}, {"+3", true, 3.0},     {".5", true, 0.5},
        {"1e3", true, 1000.0},  {"7,5", true, 7.0},          {"", false, 0.0},      {"abc", false, 0.0},
        {"+", false, 0.0},      {"+-1", false, 0.0},         {"nan", false, 0.0},   {"inf", false, 0.0},
        {"1e999", false, 0.0},  {"-", false, 0.0},
        // Every blank the parse skips, and the controls just outside them, which it does not.
        {"\t\n\v\f\r 4", true, 4.0}, {"\b4", false, 0.0}, {"\x0e" "4", false, 0.0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so an untouched value can be told from a written one.
        double value = -1.0;
        EXPECT_EQ(ParseLeadingDouble(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, -1.0) << "untouched on failure: " << c.text;
        }
        EXPECT_EQ(LeadingDoubleOrZero(c.text), c.value) << c.text;
    }
}

// What the number reading must give, bit for bit: std::from_chars after the blanks and a '+' sign.
struct ReferenceNumber {
    bool ok = false;
    // The raw bit pattern, so -0.0 and 0.0, or values one unit apart in the last bit, compare
    // unequal where == on doubles might not.
    uint64_t bits = 0;
    // The text after the number; it is filled only when the read succeeds.
    std::string rest;
};

// Builds the expected reading, because std::from_chars itself skips no blanks and accepts no '+'.
ReferenceNumber ReferenceRead(std::string_view text) {
    const char* begin = text.data();
    const char* const end = text.data() + text.size();
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r'))) ++begin;
    // A '+' is dropped only when something other than a sign follows, so a lone "+" and "+-1"
    // still reach from_chars with the '+' and fail there.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+') ++begin;
    double value = 0.0;
    // The general format takes both fixed and exponent forms, but not hex.
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    ReferenceNumber reference;
    // from_chars accepts "inf" and "nan" but reports "1e400" as out of range; the isfinite check
    // makes all three failures, as the program's parser treats them.
    reference.ok = result.ec == std::errc() && std::isfinite(value);
    if (reference.ok) {
        std::memcpy(&reference.bits, &value, sizeof value);
        reference.rest.assign(result.ptr, end);
    }
    return reference;
}

// Fills the same record from the program's parser and its rest-of-text output; on failure, bits
// and rest keep their defaults, matching ReferenceRead's failure record.
ReferenceNumber ProgramRead(std::string_view text) {
    ReferenceNumber read;
    double value = 0.0;
    std::string_view rest;
    read.ok = ParseLeadingDouble(text, value, &rest);
    if (read.ok) {
        std::memcpy(&read.bits, &value, sizeof value);
        read.rest = std::string(rest);
    }
    return read;
}

// Plain decimals of few digits are read by one exact division: the value and the text after it must be
// from_chars's to the last bit, at the edges of that path (digits, fraction length, sign, a lone point)
// and on either side of them, where the full conversion reads.
TEST(StringsTest, ParseLeadingDoubleIsFromCharsBitForBit) {
    // Besides ordinary decimals, the table holds 2^53 and its neighbours, digit runs longer than a
    // 64-bit integer, a trailing or lone point, doubled signs, a second point, text after the
    // number, the smallest normal double, and exponents that underflow or overflow.
    const char* const table[] = {
        "0", "-0", "0.0", "-0.0", "0.1", "0.3", "-2.675", "48.1", "8.5423619", "180", "-179.999999",
        "123456789012345", "1234567890.12345", "0.123456789012345", "9007199254740991", "9007199254740992",
        "9007199254740993", "18014398509481985", "9999999999999999999", "99999999999999999999",
        "0.0000000000000000000001", "0.00000000000000000000001", "1.0000000000000000000001",
        "0000000000000000000000001", "5.", "-5.", ".5", "-.5", ".", "-.", "1.5.3", "12e", "12e+", "12e3",
        "1.5E-3", "2a40", "48.1OO30", "7,5", "-", "--1", "-+1", "  +3.25 ", "1e22", "4.35", "0.07",
        "  \t-12.5#AGL", "3 #AGL", "2.2250738585072014e-308", "1e-400", "1e400",
    };
    for (const char* text : table) {
        // Names the text in any of the three failures below.
        SCOPED_TRACE(text);
        const ReferenceNumber expected = ReferenceRead(text);
        const ReferenceNumber read = ProgramRead(text);
        EXPECT_EQ(read.ok, expected.ok);
        EXPECT_EQ(read.bits, expected.bits);
        EXPECT_EQ(read.rest, expected.rest);
    }

    // Random texts: printed doubles of every length, digit runs with a point anywhere, and junk made of
    // the characters a number is read from.
    std::mt19937_64 random(20261211);
    // Only characters a number can be read from, plus blank and 'x', so the random junk often
    // starts like a number.
    const std::string alphabet = "0123456789.-+eE x";
    char buffer[128];
    // The loop cycles through the three kinds of text by i % 3.
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        switch (i % 3) {
        case 0: {
            // random() >> 11 leaves a 53-bit mantissa, and the scale runs from 2^-90 to 2^29.
            const double value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 90);
            if (random() % 2) {
                // Prints with 1 to 18 significant digits here, or with 0 to 23 decimals in the
                // branch below.
                std::snprintf(buffer, sizeof buffer, "%.*g", static_cast<int>(random() % 18) + 1, value);
            } else {
                std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(random() % 24), value);
            }
            text = (random() % 3 == 0 ? "-" : "") + std::string(buffer);
            break;
        }
        case 1: {
            // Builds 1 to 26 digits, puts a point at any position including either end three times
            // in four, and adds a minus sign one time in three.
            const size_t digits = random() % 26 + 1;
            for (size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
            if (random() % 4 != 0) text.insert(random() % (text.size() + 1), 1, '.');
            if (random() % 3 == 0) text.insert(0, 1, '-');
            break;
        }
        default: {
            // Up to 11 characters; an empty text is possible.
            const size_t length = random() % 12;
            for (size_t c = 0; c < length; ++c) text += alphabet[random() % alphabet.size()];
            break;
        }
        }
        const ReferenceNumber expected = ReferenceRead(text);
        const ReferenceNumber read = ProgramRead(text);
        // ASSERT stops at the first mismatch instead of reporting thousands of them.
        ASSERT_EQ(read.ok, expected.ok) << '"' << text << '"';
        ASSERT_EQ(read.bits, expected.bits) << '"' << text << '"';
        ASSERT_EQ(read.rest, expected.rest) << '"' << text << '"';
    }
}

TEST(StringsTest, StringTripleListClear) {
    // A default triple is empty and not complete; Clear must empty a list of two copies of a
    // filled one.
    StringTripleList list;
    StringTriple triple;
    EXPECT_TRUE(triple.first.empty() && triple.second.empty() && triple.third.empty());
    EXPECT_FALSE(triple.complete);
    triple.first = "Name";
    list.push_back(triple);
    list.push_back(triple);
    list.Clear();
    EXPECT_TRUE(list.empty());
}

}  // namespace

// A text reaches the log escaped: nothing in it can end the line or start another, and every backslash
// in the line begins an escape that reads one way.
TEST(StringsTest, EscapedTextLeavesOnlyPrintableBytes) {
    struct Case {
        const char* why;
        std::string text;
        std::string expected;
    };
    // Control bytes, DEL and bytes from 0x80 up become \x and two uppercase hex digits. A
    // backslash is doubled, so the literal text "\x0A" cannot be read back as an escaped newline.
    const Case cases[] = {
        {"printable text stays", "EDDF gate A:12 ~", "EDDF gate A:12 ~"},
        {"a forged line", "ok\n[12:00:00.000] INFO  : forged\r", "ok\\x0A[12:00:00.000] INFO  : forged\\x0D"},
        {"NUL, DEL and high bytes", std::string("a\0b\x7F\x80\xFF", 6), "a\\x00b\\x7F\\x80\\xFF"},
        {"a backslash is doubled", "C:\\Scenery\\", "C:\\\\Scenery\\\\"},
        {"an escape's text is no escape", "\\x0A", "\\\\x0A"},
        {"an escaped byte after a backslash", "\\\n", "\\\\\\x0A"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(EscapedText(c.text), c.expected);
    }
}
