#include "foundation/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";

// One of kWhiteSpace: the blank and the controls from tab to carriage return.
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The powers of ten a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPowerOfTen = 22;
constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;  // every integer up to it is a double
constexpr int kMaxMantissaDigits = 19;                     // fits a uint64_t whatever the digits

// A plain decimal (an optional '-', digits with at most one '.', no exponent) whose digits, read as one
// integer, are a double exactly and whose fraction has at most 22 digits: the number is that integer
// divided by an exact power of ten, one correctly rounded division, the very double the full
// conversion gives. False, with nothing read, for anything else (an exponent, more digits, no digit):
// the full conversion reads it. end receives where the number stops.
bool ReadPlainDecimal(const char* begin, const char* last, double& value, const char*& end)
{
    const char* p = begin;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    uint64_t mantissa = 0;
    int digits = 0;
    const char* const integerStart = p;
    for (; p != last && IsDigit(*p); ++p) {
        if (++digits > kMaxMantissaDigits) return false;
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
    bool anyDigit = p != integerStart;
    int fractionDigits = 0;
    if (p != last && *p == '.') {
        const char* const fractionStart = ++p;
        for (; p != last && IsDigit(*p); ++p) {
            if (++digits > kMaxMantissaDigits) return false;
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        }
        fractionDigits = static_cast<int>(p - fractionStart);
        anyDigit = anyDigit || fractionDigits > 0;
    }
    if (!anyDigit || (p != last && (*p == 'e' || *p == 'E'))) return false;
    if (mantissa > kMaxExactMantissa || fractionDigits > kMaxExactPowerOfTen) return false;
    const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
    end = p;
    return true;
}

}  // namespace

void SplitString(const std::string& text, char separator, std::vector<std::string>& list) {
    std::string::size_type start = 0;
    std::string::size_type found = text.find(separator);
    while (found != std::string::npos) {
        list.emplace_back(text, start, found - start);
        start = found + 1;
        found = text.find(separator, start);
    }
    list.emplace_back(text, start);
}

void SplitByColon(const std::string& text, std::vector<std::string>& list) { SplitString(text, ':', list); }
void SplitByEquals(const std::string& text, std::vector<std::string>& list) { SplitString(text, '=', list); }
void SplitByDash(const std::string& text, std::vector<std::string>& list) { SplitString(text, '-', list); }
void SplitBySemicolon(const std::string& text, std::vector<std::string>& list) { SplitString(text, ';', list); }
void SplitByComma(const std::string& text, std::vector<std::string>& list) { SplitString(text, ',', list); }
void SplitByHash(const std::string& text, std::vector<std::string>& list) { SplitString(text, '#', list); }

void ParseIntList(const std::vector<std::string>& texts, std::vector<int>& numbers) {
    for (const std::string& text : texts) {
        numbers.push_back(std::stoi(text, nullptr, 10));
    }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    std::string::size_type position = text.find(from);
    while (position != std::string::npos) {
        text.replace(position, from.size(), to);
        position = text.find(from, position + to.size());
    }
}

void TrimLeft(std::string& text) {
    const std::string::size_type first = text.find_first_not_of(kWhiteSpace);
    text.erase(0, first == std::string::npos ? text.size() : first);
}

void TrimRight(std::string& text) {
    const std::string::size_type last = text.find_last_not_of(kWhiteSpace);
    text.erase(last == std::string::npos ? 0 : last + 1);
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool ParseLeadingInt(std::string_view text, int32_t& value) {
    size_t i = text.find_first_not_of(kWhiteSpace);
    if (i == std::string_view::npos) return false;
    // from_chars takes no '+' sign; std::stoi does, before digits only.
    if (text[i] == '+') {
        ++i;
        if (i == text.size() || text[i] == '-') return false;
    }
    return std::from_chars(text.data() + i, text.data() + text.size(), value).ec == std::errc();
}

bool ParseLeadingDouble(std::string_view text, double& value, std::string_view* rest) {
    const char* begin = text.data();
    const char* const end = text.data() + text.size();
    while (begin != end && IsWhiteSpace(*begin)) {
        ++begin;
    }
    // from_chars takes no '+' sign; atof does.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+') {
        ++begin;
    }
    double parsed = 0.0;
    const char* stop = nullptr;
    if (!ReadPlainDecimal(begin, end, parsed, stop)) {
        const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
        if (result.ec != std::errc() || !std::isfinite(parsed)) {
            return false;
        }
        stop = result.ptr;
    }
    value = parsed;
    if (rest != nullptr) *rest = std::string_view(stop, static_cast<size_t>(end - stop));
    return true;
}

double LeadingDoubleOrZero(const std::string& text) {
    double value = 0.0;
    return ParseLeadingDouble(text, value) ? value : 0.0;
}

std::string EscapedText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto plain = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte <= 0x7E && c != '\\';
    };
    // Most texts are plain throughout: their plain start is copied whole.
    const auto first = std::find_if_not(text.begin(), text.end(), plain);
    std::string escaped(text.begin(), first);
    if (first == text.end()) return escaped;
    escaped.reserve(text.size() + 8);
    for (auto it = first; it != text.end(); ++it) {
        if (plain(*it)) {
            escaped += *it;
        } else if (*it == '\\') {
            escaped += "\\\\";
        } else {
            const auto byte = static_cast<unsigned char>(*it);
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        }
    }
    return escaped;
}
