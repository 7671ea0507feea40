/*
 * Reads the condition entries of a placed object's conditional visibility and decides whether each
 * holds for the current date, time and weather. AddCondition maps an entry's variable name to a
 * condition kind, records the entry's ID under that kind, and hands the value text to that kind's
 * member: option sets, day ranges, clock-time ranges, single ranges or the separation plane.
 * EvaluateConditions runs only the kinds in its bit mask, and each run stores its result as the
 * condition's visibility. With two or more results, BuildExpression puts each stored result ("1",
 * "0" or "") in place of its ID in the logic expression, and the evaluator reads that text. Parse
 * errors are logged with the caller's place prefix and leave the member as it was.
 */
#include "objects/ConditionalVisibilityData.h"

#include "foundation/StringUtils.h"
#include "foundation/Units.h"
#include "link/SeasonalObjectHandler.h"
#include "objects/ConditionExpression.h"

#include <log4cpp/Category.hh>

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Every parse error and warning in this file goes to the same category as the other
// placement-reader messages.
log4cpp::Category& Log() { return log4cpp::Category::getInstance("VELK.XML"); }

// Time conditions are kept in minutes after midnight, so 0 to 1439 are the valid values and local
// times are wrapped modulo this.
constexpr int32_t kMinutesPerDay = 1440;

// The text without white space at either end, as a string of its own.
std::string TrimmedText(std::string_view text) { return std::string(Trimmed(text)); }

// Returns the parts from SplitString as a vector, so callers can count them and test front() and
// back().
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    SplitString(text, separator, parts);
    return parts;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole base-10 integer with an optional sign; blanks around it allowed, nothing else.
bool ParseInt(const std::string& raw, int32_t& value)
{
    // Trimmed first, so " 12 " gives 12; from_chars then has to use every remaining character, so
    // "12a" and "1 2" fail. "+5" gives 5, "-5" gives -5, and "++5" and "+-5" fail.
    const std::string text = TrimmedText(raw);
    const char* begin = text.data();
    const char* const end = begin + text.size();
    // from_chars takes no plus sign; one is allowed, but not before another sign.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin == end || *begin == '+' || *begin == '-') return false;
    }
    int32_t parsed = 0;
    const auto result = std::from_chars(begin, end, parsed, 10);
    if (result.ec != std::errc() || result.ptr != end) return false;
    value = parsed;
    return true;
}

// A whole unsigned integer whose prefix gives the base: 0x hexadecimal, a leading 0 octal, else decimal.
bool ParseUnsignedWithPrefix(const std::string& raw, uint32_t& value)
{
    const std::string text = TrimmedText(raw);
    const char* begin = text.data();
    const char* const end = begin + text.size();
    int base = 10;
    // More than two characters are needed, so "0x" alone falls through to the octal branch, where
    // "x" fails to parse.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
    } else if (end - begin > 1 && begin[0] == '0') {
        base = 8;
        ++begin;
    }
    // A sign after any prefix is refused, so "-5" and "0x-5" both fail and no negative value wraps
    // around the unsigned type.
    if (begin == end || *begin == '-' || *begin == '+') return false;
    uint32_t parsed = 0;
    const auto result = std::from_chars(begin, end, parsed, base);
    if (result.ec != std::errc() || result.ptr != end) return false;
    value = parsed;
    return true;
}

// A whole finite decimal number; blanks around it allowed.
bool ParseDecimal(const std::string& raw, double& value)
{
    const std::string text = TrimmedText(raw);
    const char* begin = text.data();
    const char* const end = begin + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin == end || *begin == '+' || *begin == '-') return false;
    }
    double parsed = 0.0;
    // General format takes both "12.5" and "1e3"; the finite check also refuses "inf" and "nan",
    // which from_chars would accept.
    const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

// The generic message, used when an item fails without a more specific reason.
void LogInvalidValueString(const std::string& place, const char* variable)
{
    Log().error("%sVariable '%s': Invalid Value String!", place.c_str(), variable);
}

// One keyword or "A-B" of keywords; unknown is the number the table gives a name it does not know.
// With knownOnly, an unknown name rejects the item. Without it, the name stands for that number as the
// table gives it (a warning says so), since placement files in use rely on it: "XYZ-MAR" is every month
// up to March.
template <typename Lookup>
bool AddKeywordItem(EnumeratedOptionsData& options, const std::string& rawItem, const char* variable,
                    Lookup lookup, int32_t unknown, bool rangesAllowed, bool knownOnly, const std::string& place)
{
    // Example "JAN - MAR": it splits on '-', each name is trimmed, the lookup gives 1 and 3, and
    // options 1, 2 and 3 are added. A single name such as "MAY" gives one part, which is both
    // first and last.
    const std::string item = TrimmedText(rawItem);
    const std::vector<std::string> parts = Split(item, '-');
    // With ranges not allowed (precipitation), "NONE-RAIN" has two parts and falls to the generic
    // error below. Three or more parts always fail.
    if (parts.size() == 1 || (rangesAllowed && parts.size() == 2)) {
        const std::string firstName = TrimmedText(parts.front());
        const std::string lastName = TrimmedText(parts.back());
        const int32_t first = lookup(firstName);
        const int32_t last = lookup(lastName);
        // Traced example "SAT-XYZ" for days of the week: first is 6 and last is the unknown 7.
        // Without knownOnly, 6 and 7 are both added.
        if (first == unknown || last == unknown) {
            if (knownOnly) {
                Log().error("%sVariable '%s': Invalid Value String! Unknown name in '%s'.", place.c_str(), variable,
                            item.c_str());
                return false;
            }
            // Only one name is reported even when both are unknown.
            const std::string& name = first == unknown ? firstName : lastName;
            Log().warn("%sVariable '%s': Unknown name '%s' in '%s' is read as %d.", place.c_str(), variable,
                       name.c_str(), item.c_str(), unknown);
        }
        // Checked after substituting unknown values, so "DEC-XYZ" for months (12 down to 0) is
        // refused as backwards.
        if (last < first) {
            Log().error("%sVariable '%s': Invalid Value String! Range '%s' runs backwards.", place.c_str(),
                        variable, item.c_str());
            return false;
        }
        // Every whole number from first to last is added. For precipitation only single names
        // reach here, so the values 2, 4 and 8 are never filled in between.
        for (int32_t option = first; option <= last; ++option) options.AddOption(option);
        return true;
    }
    LogInvalidValueString(place, variable);
    return false;
}

// "N" or "N-M" of integers within [lowest, highest], N <= M.
bool ParseDayRange(const std::string& rawItem, int32_t lowest, int32_t highest, int32_t& min, int32_t& max)
{
    // "5" gives one part, so front and back are the same and the range is 5 to 5. AddCondition
    // skips empty items before they reach here.
    const std::vector<std::string> parts = Split(rawItem, '-');
    if (parts.size() > 2) return false;
    if (!ParseInt(parts.front(), min) || !ParseInt(parts.back(), max)) return false;
    // Both bounds must lie in [lowest, highest] and run forwards: with 1 to 31, "10-5" and "0-3"
    // fail.
    return lowest <= min && min <= max && max <= highest;
}

// One half of a time item: its first four characters are the digits HHMM; what follows them is not
// read, except that "LT" anywhere in it marks local time ("0600Z" is zulu, "0600 LT" local).
bool ParseClockTime(const std::string& rawHalf, int32_t& minutes, bool& local)
{
    // Example "0630Z": hours 06 and minutes 30 give 390, zulu. "2359 LT" gives 1439, local. "2400"
    // fails on hours > 23.
    const std::string half = TrimmedText(rawHalf);
    if (half.size() < 4 || !IsDigit(half[0]) || !IsDigit(half[1]) || !IsDigit(half[2]) || !IsDigit(half[3])) {
        return false;
    }
    const int32_t hours = (half[0] - '0') * 10 + (half[1] - '0');
    const int32_t mins = (half[2] - '0') * 10 + (half[3] - '0');
    if (hours > 23 || mins > 59) return false;
    minutes = hours * 60 + mins;
    // The search starts after the four digits, so only the suffix can mark local time.
    local = half.find("LT", 4) != std::string::npos;
    return true;
}

// The characters that end an ID in a logic expression: the evaluator's blanks, operators and parentheses.
bool IsExpressionDelimiter(char c)
{
    // These must agree with the tokens ConditionExpression splits on: BuildExpression replaces
    // whole runs between these characters and AddCondition warns about IDs that contain one.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '$' || c == '|' ||
           c == '!' || c == '(' || c == ')';
}

}  // namespace

// ----- kinds and keywords -----

ConditionType ParseConditionType(const std::string& variable)
{
    // Matching is exact and case-sensitive; any other name, including "monthofyear", gives None.
    static const std::map<std::string, ConditionType> kTypes = {
        {"MonthOfYear", ConditionType::MonthOfYear},
        {"DayOfYear", ConditionType::DayOfYear},
        {"TimeOfDay", ConditionType::TimeOfDay},
        {"WindDirection", ConditionType::WindDirection},
        {"WindSpeed", ConditionType::WindSpeed},
        {"AirTemperature", ConditionType::AirTemperature},
        {"MetVisibility", ConditionType::MetVisibility},
        {"MetPrecipitation", ConditionType::MetPrecipitation},
        {"Time", ConditionType::Time},
        {"Year", ConditionType::Year},
        {"DayOfWeek", ConditionType::DayOfWeek},
        {"DayOfMonth", ConditionType::DayOfMonth},
        {"SeparationPlane", ConditionType::SeparationPlane},
    };
    const auto found = kTypes.find(variable);
    return found == kTypes.end() ? ConditionType::None : found->second;
}

// Gives each condition kind its feature number; None and any other value give 0.
int32_t ConditionFeature(ConditionType type)
{
    switch (type) {
    case ConditionType::MonthOfYear: return 8;
    case ConditionType::DayOfYear: return 9;
    case ConditionType::TimeOfDay: return 10;
    case ConditionType::WindDirection: return 11;
    case ConditionType::WindSpeed: return 12;
    case ConditionType::MetVisibility: return 13;
    case ConditionType::MetPrecipitation: return 14;
    case ConditionType::AirTemperature: return 15;
    case ConditionType::SeparationPlane: return 16;
    case ConditionType::Time: return 17;
    case ConditionType::Year: return 18;
    case ConditionType::DayOfMonth: return 19;
    case ConditionType::DayOfWeek: return 20;
    case ConditionType::None: break;
    }
    return 0;
}

// Searches the enum values 1 to 13 for the kind whose feature number matches, so it inverts
// ConditionFeature for those values; any other number gives None.
ConditionType ConditionTypeOfFeature(int32_t feature)
{
    for (int32_t kind = 1; kind <= 13; ++kind) {
        const auto type = static_cast<ConditionType>(kind);
        if (ConditionFeature(type) == feature) return type;
    }
    return ConditionType::None;
}

// Keywords are upper-case three-letter names giving 1 to 12; anything else gives 0, the unknown
// value AddItem passes.
int32_t MonthKeywordValue(const std::string& keyword)
{
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int32_t i = 0; i < 12; ++i) {
        if (keyword == kMonths[i]) return i + 1;
    }
    return 0;
}

// SUN is 0 through SAT 6, so any unknown name gives 7, just past the valid days.
int32_t DayOfWeekKeywordValue(const std::string& keyword)
{
    static const char* const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    for (int32_t i = 0; i < 7; ++i) {
        if (keyword == kDays[i]) return i;
    }
    return 7;
}

// Unknown names give 0, which TimeOfDay refuses because its items are read with knownOnly.
int32_t TimeOfDayKeywordValue(const std::string& keyword)
{
    if (keyword == "DAWN") return 1;
    if (keyword == "DAY") return 2;
    if (keyword == "DUSK") return 3;
    if (keyword == "NIGHT") return 4;
    return 0;
}

// The values are single bits (2, 4, 8), and ranges are off for this kind, so only these three
// values are ever added.
int32_t PrecipitationKeywordValue(const std::string& keyword)
{
    if (keyword == "NONE") return 2;
    if (keyword == "RAIN") return 4;
    if (keyword == "SNOW") return 8;
    return 0;
}

// Copies the handler's current date and time fields into one value, which every date condition of
// one evaluation then reads.
ConditionDateTime ConditionDateTime::From(const SeasonalObjectHandler& record)
{
    ConditionDateTime values;
    values.month = record.GetMonthOfYear();
    values.dayOfYear = record.GetDayOfYear();
    values.dayOfMonth = record.GetDayOfMonth();
    values.dayOfWeek = record.GetDayOfWeek();
    values.timeOfDay = record.GetTimeOfDay();
    values.zuluMinutes = record.GetZuluTime();
    values.timeZoneOffset = record.GetTimeZoneOffset();
    values.year = record.GetLocalYear();
    return values;
}

// ----- option conditions -----

CV_OptionsCondition::~CV_OptionsCondition() = default;

// Visible exactly when the value is one of the added options; an empty option set is never
// visible.
bool CV_OptionsCondition::Evaluate(int32_t value)
{
    SetVisible(HasOption(value));
    return IsVisible();
}

CV_MonthOfYearData::~CV_MonthOfYearData() = default;
CV_TimeOfDayData::~CV_TimeOfDayData() = default;
CV_DayOfWeekData::~CV_DayOfWeekData() = default;
CV_MetPrecipitationData::~CV_MetPrecipitationData() = default;

// The unknown numbers an unknown name stands for (0, 7) are also what the date record holds before it
// knows the date: they must not make the condition visible.
bool CV_MonthOfYearData::Evaluate(int32_t month)
{
    // Example: options added from "XYZ-MAR" are 0 to 3, yet a month of 0 stays invisible because
    // of the 1..12 check.
    SetVisible(month >= 1 && month <= 12 && HasOption(month));
    return IsVisible();
}

bool CV_DayOfWeekData::Evaluate(int32_t day)
{
    // Likewise a day of 7, from "SAT-XYZ" or from a record that is not ready, never counts.
    SetVisible(day >= 0 && day <= 6 && HasOption(day));
    return IsVisible();
}

// Ranges allowed and unknown names accepted with a warning.
bool CV_MonthOfYearData::AddItem(const std::string& item, const std::string& place)
{
    return AddKeywordItem(*this, item, "MonthOfYear", MonthKeywordValue, 0, true, false, place);
}

bool CV_TimeOfDayData::AddItem(const std::string& item, const std::string& place)
{
    // Ranges allowed but every name must be known: an unknown one rejects the whole item.
    return AddKeywordItem(*this, item, "TimeOfDay", TimeOfDayKeywordValue, 0, true, true, place);
}

bool CV_DayOfWeekData::AddItem(const std::string& item, const std::string& place)
{
    // 7 is passed as the unknown value, because 0 is a real day (SUN).
    return AddKeywordItem(*this, item, "DayOfWeek", DayOfWeekKeywordValue, 7, true, false, place);
}

bool CV_MetPrecipitationData::AddItem(const std::string& item, const std::string& place)
{
    // No ranges and no unknown names: each item is exactly one of NONE, RAIN or SNOW.
    return AddKeywordItem(*this, item, "MetPrecipitation", PrecipitationKeywordValue, 0, false, true, place);
}

// ----- day ranges -----

CV_DayRangesCondition::~CV_DayRangesCondition() = default;

// Ranges are tried in the order they were added, and the loop stops at the first one that holds.
// With no ranges the condition is invisible.
bool CV_DayRangesCondition::Evaluate(int32_t day)
{
    bool visible = false;
    // Both bounds are inclusive: with "1-15;20", days 1 to 15 and day 20 are visible.
    for (size_t i = 0; i < GetRangeCount() && !visible; ++i) {
        const RangeData range = GetRange(i);
        visible = range.GetMin() <= day && day <= range.GetMax();
    }
    SetVisible(visible);
    return visible;
}

CV_DayOfYearData::~CV_DayOfYearData() = default;
CV_DayOfMonthData::~CV_DayOfMonthData() = default;

// A failed item is logged and skipped; earlier ranges of the same condition are kept.
bool CV_DayOfYearData::AddItem(const std::string& item, const std::string& place)
{
    int32_t min = 0;
    int32_t max = 0;
    if (!ParseDayRange(item, 1, 366, min, max)) {
        LogInvalidValueString(place, "DayOfYear");
        return false;
    }
    AddRange(min, max);
    return true;
}

bool CV_DayOfMonthData::AddItem(const std::string& item, const std::string& place)
{
    int32_t min = 0;
    int32_t max = 0;
    // Every month allows 31 here; whether a given month has that day is not checked.
    if (!ParseDayRange(item, 1, 31, min, max)) {
        LogInvalidValueString(place, "DayOfMonth");
        return false;
    }
    AddRange(min, max);
    return true;
}

// ----- single ranges -----

CV_RangeCondition::~CV_RangeCondition() = default;

// hasRange_ is what Evaluate tests, so a condition whose value never parsed stays invisible
// whatever the measured value.
void CV_RangeCondition::SetRangeValue(int32_t min, int32_t max)
{
    SetRange(min, max);
    hasRange_ = 1;
}

bool CV_RangeCondition::Evaluate(int32_t value)
{
    // Inclusive on both ends: a range of 0-0 matches only exactly 0.
    SetVisible(hasRange_ != 0 && GetMin() <= value && value <= GetMax());
    return IsVisible();
}

CV_WindDirectionData::~CV_WindDirectionData() = default;

bool CV_WindDirectionData::SetValue(const std::string& value, const std::string& place)
{
    // Exactly "N-N": one part, or three parts as in "10-20-30", is refused with its own message.
    const std::vector<std::string> parts = Split(TrimmedText(value), '-');
    if (parts.size() < 2) {
        Log().error("%sInvalid value '%s'! WindDirection Range must be of format 'N-N'.", place.c_str(), value.c_str());
        return false;
    }
    if (parts.size() > 2) {
        Log().error("%sInvalid value '%s'! Multiple WindDirection Ranges not supported!", place.c_str(), value.c_str());
        return false;
    }
    int32_t min = 0;
    int32_t max = 0;
    if (!ParseInt(parts[0], min) || !ParseInt(parts[1], max)) {
        Log().error("%sInvalid value '%s'! WindDirection Range must be of format 'N-N'.", place.c_str(), value.c_str());
        return false;
    }
    // 360 is allowed as a bound, but Evaluate's wrap case only covers values below 360 on the
    // upper leg.
    if (min < 0 || min > 360 || max < 0 || max > 360) {
        Log().error("%sInvalid value '%s'! WindDirection must lie between 0 and 360 degrees.", place.c_str(),
                    value.c_str());
        return false;
    }
    SetRangeValue(min, max);
    return true;
}

// Invisible when no range was set.
bool CV_WindDirectionData::Evaluate(int32_t degrees)
{
    bool visible = false;
    if (hasRange_ != 0) {
        // A forward range such as "90-180" is an ordinary inclusive span.
        if (GetMin() <= GetMax()) {
            visible = GetMin() <= degrees && degrees <= GetMax();
        } else {
            // A range that wraps through north: "350-10" is visible for 350 to 359 and for 0 to
            // 10, so 355 and 5 match but 180 does not.
            visible = (GetMin() <= degrees && degrees < 360) || (0 <= degrees && degrees <= GetMax());
        }
    }
    SetVisible(visible);
    return visible;
}

CV_WindSpeedData::~CV_WindSpeedData() = default;

bool CV_WindSpeedData::SetValue(const std::string& value, const std::string& place)
{
    // "0" alone is the one form without a dash; it means calm, range 0 to 0.
    const std::string text = TrimmedText(value);
    const std::vector<std::string> parts = Split(text, '-');
    if (parts.size() == 1) {
        if (text == "0") {
            SetRangeValue(0, 0);
            return true;
        }
        Log().error("%sInvalid value '%s'! WindSpeed Range must be of format 'N-N'.", place.c_str(), value.c_str());
        return false;
    }
    if (parts.size() > 2) {
        Log().error("%sInvalid value '%s'! Multiple WindSpeed Ranges not supported!", place.c_str(), value.c_str());
        return false;
    }
    const std::string low = TrimmedText(parts[0]);
    const std::string high = TrimmedText(parts[1]);
    int32_t min = 0;
    // These defaults stand when the keywords are used: "MIN-20" is 0 to 20 and "10-MAX" is 10 up
    // to the largest int32.
    int32_t max = std::numeric_limits<int32_t>::max();
    // The keyword is compared after trimming and is case-sensitive, so "min" must parse as a
    // number and fails.
    const bool minOk = low == "MIN" || ParseInt(low, min);
    const bool maxOk = high == "MAX" || ParseInt(high, max);
    if (!minOk || !maxOk) {
        Log().error("%sInvalid value '%s'! WindSpeed Range must be of format 'N-N'.", place.c_str(), value.c_str());
        return false;
    }
    // A negative lower bound or a backwards range such as "20-10" is refused; 0 is allowed.
    if (min < 0 || max < min) {
        Log().error("%sInvalid value '%s'! WindSpeed Range must run from a speed not below 0 to a higher one.",
                    place.c_str(), value.c_str());
        return false;
    }
    SetRangeValue(min, max);
    return true;
}

CV_AirTemperatureData::~CV_AirTemperatureData() = default;

bool CV_AirTemperatureData::SetValue(const std::string& value, const std::string& place)
{
    // Example "M10-5": after the split, "M10" becomes "-10" and the range is -10 to 5.
    const std::vector<std::string> parts = Split(TrimmedText(value), '-');
    if (parts.size() < 2) {
        Log().error("%sInvalid value '%s'! AirTemperature Range must be of format 'N-N'.", place.c_str(),
                    value.c_str());
        return false;
    }
    if (parts.size() > 2) {
        Log().error("%sInvalid value '%s'! Multiple AirTemperature Ranges not supported!", place.c_str(),
                    value.c_str());
        return false;
    }
    // Every "M" is a minus sign, since "-" separates the bounds.
    auto parseBound = [](const std::string& raw, const char* keyword, int32_t keywordValue, int32_t& out) {
        // MIN and MAX take kMin and kMax as they are, without the M replacement.
        std::string text = TrimmedText(raw);
        if (text == keyword) {
            out = keywordValue;
            return true;
        }
        for (char& c : text) {
            if (c == 'M') c = '-';
        }
        return ParseInt(text, out);
    };
    int32_t min = 0;
    int32_t max = 0;
    // Bounds may be negative here, unlike wind speed; only their order is checked.
    if (!parseBound(parts[0], "MIN", kMin, min) || !parseBound(parts[1], "MAX", kMax, max)) {
        Log().error("%sInvalid value '%s'! AirTemperature Range must be of format 'N-N'.", place.c_str(),
                    value.c_str());
        return false;
    }
    if (max < min) {
        Log().error("%sInvalid value '%s'! AirTemperature Range runs backwards.", place.c_str(), value.c_str());
        return false;
    }
    SetRangeValue(min, max);
    return true;
}

CV_YearData::~CV_YearData() = default;

bool CV_YearData::SetValue(const std::string& value, const std::string& place)
{
    // "2020" gives one part, read as both bounds; "2020-2025" is an inclusive span; more parts or
    // a reversed pair fail.
    const std::vector<std::string> parts = Split(TrimmedText(value), '-');
    int32_t min = 0;
    int32_t max = 0;
    if (parts.size() > 2 || !ParseInt(parts.front(), min) || !ParseInt(parts.back(), max) || max < min) {
        LogInvalidValueString(place, "Year");
        return false;
    }
    SetRangeValue(min, max);
    return true;
}

// ----- visibility -----

CV_MetVisibilityData::~CV_MetVisibilityData() = default;

// Same as the signed range setter, for unsigned bounds.
void CV_MetVisibilityData::SetRangeValue(uint32_t min, uint32_t max)
{
    SetRange(min, max);
    hasRange_ = 1;
}

bool CV_MetVisibilityData::SetValue(const std::string& value, const std::string& place)
{
    const std::vector<std::string> parts = Split(TrimmedText(value), '-');
    if (parts.size() < 2) {
        Log().error("%sInvalid value '%s'! MetVisibility Range must be of format 'N-N'.", place.c_str(), value.c_str());
        return false;
    }
    if (parts.size() > 2) {
        Log().error("%sInvalid value '%s'! Multiple MetVisibility Ranges not supported!", place.c_str(), value.c_str());
        return false;
    }
    const std::string low = TrimmedText(parts[0]);
    const std::string high = TrimmedText(parts[1]);
    uint32_t min = 0;
    // An open upper bound equals the unmeasured marker, and Evaluate refuses that value anyway, so
    // "MIN-MAX" covers every measured visibility.
    uint32_t max = ConditionWeather::kUnmeasuredVisibility;
    // Bounds go through the prefix parser: "0x1F4" is 500 and "0100" is 64.
    const bool minOk = low == "MIN" || ParseUnsignedWithPrefix(low, min);
    const bool maxOk = high == "MAX" || ParseUnsignedWithPrefix(high, max);
    if (!minOk || !maxOk) {
        Log().error("%sInvalid value '%s'! MetVisibility Range must be of format 'N-N'.", place.c_str(), value.c_str());
        return false;
    }
    if (max < min) {
        Log().error("%sInvalid value '%s'! MetVisibility Range runs backwards.", place.c_str(), value.c_str());
        return false;
    }
    SetRangeValue(min, max);
    return true;
}

bool CV_MetVisibilityData::Evaluate(uint32_t metres)
{
    // An unmeasured reading is never visible, whatever the range.
    SetVisible(hasRange_ != 0 && metres != ConditionWeather::kUnmeasuredVisibility && GetMin() <= metres &&
               metres <= GetMax());
    return IsVisible();
}

// ----- clock time -----

CV_TimeData::~CV_TimeData() = default;

bool CV_TimeData::AddItem(const std::string& item, const std::string& place)
{
    // Each item is one time ("0600Z", a range of one minute) or "HHMM-HHMM"; more parts fail.
    const std::vector<std::string> parts = Split(TrimmedText(item), '-');
    int32_t start = 0;
    int32_t end = 0;
    bool startLocal = false;
    bool endLocal = false;
    bool ok = false;
    if (parts.size() == 1) {
        // A single time writes its mark into endLocal, so "0600 LT" alone is read as local.
        ok = ParseClockTime(parts[0], start, endLocal);
        end = start;
    } else if (parts.size() == 2) {
        ok = ParseClockTime(parts[0], start, startLocal) && ParseClockTime(parts[1], end, endLocal);
    }
    if (!ok) {
        LogInvalidValueString(place, "Time");
        return false;
    }
    // Only the end time carries the mark; on the start time it is read past like any other suffix.
    if (startLocal && !endLocal) {
        Log().warn("%sVariable 'Time': 'LT' on the start time of '%s' is not read: the range is zulu time.",
                   place.c_str(), TrimmedText(item).c_str());
    }
    AddRange(start, end);
    // Once any item is marked local, every range of this condition is compared in local time,
    // including items added earlier without the mark.
    if (endLocal) localTime_ = 1;
    return true;
}

bool CV_TimeData::Evaluate(int32_t zuluMinutes, int32_t timeZoneOffset)
{
    // Example with localTime_ set: zulu 30 and offset 60 give -30, wrapped to 1410. Zulu 1430 and
    // offset -60 give 1490, wrapped to 50.
    int64_t minute = zuluMinutes;
    if (localTime_ != 0) {
        // Wrapped into the day whatever the offset, so that no value escapes the ranges' scale.
        minute = (static_cast<int64_t>(zuluMinutes) - timeZoneOffset) % kMinutesPerDay;
        if (minute < 0) minute += kMinutesPerDay;
    }
    bool visible = false;
    for (size_t i = 0; i < GetRangeCount() && !visible; ++i) {
        const RangeData range = GetRange(i);
        const int64_t min = range.GetMin();
        const int64_t max = range.GetMax();
        // Within one day: "0600-1800" matches 360 to 1080 inclusive.
        if (min <= max) {
            visible = min <= minute && minute <= max;
        } else {
            // A range past midnight: "2200-0200" (1320 to 120) matches 1320 to 1439 and 0 to 120.
            visible = (min <= minute && minute < kMinutesPerDay) || (0 <= minute && minute <= max);
        }
    }
    SetVisible(visible);
    return visible;
}

// ----- separation plane -----

CV_SeparationPlaneData::~CV_SeparationPlaneData() = default;

bool CV_SeparationPlaneData::SetAngles(double elevation, double azimuth)
{
    // A non-finite angle changes nothing, not even the stored angles.
    if (!std::isfinite(elevation) || !std::isfinite(azimuth)) return false;
    elevation_ = elevation;
    azimuth_ = azimuth;
    // Degrees to radians. Example: elevation 0 gives normal (0, 0, -1); elevation 90 with azimuth
    // 0 gives (-1, 0, 0). Each is negated when the flip flag is set.
    const double e = elevation * units::kPi / 180.0;
    const double a = azimuth * units::kPi / 180.0;
    // The flip flag is read here and never re-applied later, so SetFlipNormal has to be called
    // before the angles are set.
    const double sign = flipNormal_ != 0 ? -1.0 : 1.0;
    normalX_ = sign * (std::cos(a) * -std::sin(e));
    normalY_ = sign * (std::sin(a) * -std::sin(e));
    normalZ_ = sign * -std::cos(e);
    return true;
}

bool CV_SeparationPlaneData::SetPoint(double x, double y, double z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    pointX_ = x;
    pointY_ = y;
    pointZ_ = z;
    return true;
}

bool CV_SeparationPlaneData::SetOffset(const std::string& text, const std::string& place)
{
    // Separated by ';' since '-' would clash with negative numbers: "1.5;-2;0" is one valid
    // offset.
    const std::vector<std::string> parts = Split(text, ';');
    if (parts.size() != 3) {
        Log().error("%sInvalid value '%s'! SeparationPlane Offset needs 3 parameters!", place.c_str(), text.c_str());
        return false;
    }
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    if (!ParseDecimal(parts[0], x) || !ParseDecimal(parts[1], y) || !ParseDecimal(parts[2], z)) {
        Log().error("%sInvalid value '%s'! SeparationPlane Offset needs 3 numbers!", place.c_str(), text.c_str());
        return false;
    }
    // ParseDecimal has already refused non-finite values, so the finite check in SetPoint always
    // passes here.
    return SetPoint(x, y, z);
}

void CV_SeparationPlaneData::SetFromAttributes(const char* useEyePoint, const char* flipNormal,
                                               const char* elevation, const char* azimuth, const char* offset,
                                               const std::string& place)
{
    // Only "yes" in any case, trimmed, counts; a missing attribute or any other text is false.
    auto isYes = [](const char* text) {
        if (text == nullptr) return false;
        const std::string value = TrimmedText(text);
        return value.size() == 3 && (value[0] == 'y' || value[0] == 'Y') && (value[1] == 'e' || value[1] == 'E') &&
               (value[2] == 's' || value[2] == 'S');
    };
    // Both flags are set before the angles, because SetAngles reads the flip flag.
    SetUseEyePoint(isYes(useEyePoint));
    SetFlipNormal(isYes(flipNormal));

    double e = 0.0;
    double a = 0.0;
    bool anglesOk = true;
    if (elevation != nullptr && !ParseDecimal(elevation, e)) {
        Log().error("%sInvalid value '%s'! SeparationPlane Elevation must be a number of degrees!", place.c_str(),
                    elevation);
        anglesOk = false;
    }
    if (azimuth != nullptr && !ParseDecimal(azimuth, a)) {
        Log().error("%sInvalid value '%s'! SeparationPlane Azimuth must be a number of degrees!", place.c_str(),
                    azimuth);
        anglesOk = false;
    }
    // A missing angle stays at its 0 above and the other is still used.
    if (elevation == nullptr || azimuth == nullptr) {
        Log().warn("%sSeparationPlane without Elevation and/or Azimuth: the missing angle is 0!", place.c_str());
    }
    // If either angle fails to parse, no angle is set and the plane keeps its earlier normal.
    if (anglesOk) SetAngles(e, a);

    // An offset that fails to parse is logged inside SetOffset and leaves the previous point.
    if (offset == nullptr) {
        Log().warn("%sSeparationPlane without Offset: the plane passes through the object's origin!", place.c_str());
    } else {
        SetOffset(offset, place);
    }
}

double CV_SeparationPlaneData::Distance(double x, double y, double z) const
{
    // The normal is divided by its length, so the result is a signed distance in the units of the
    // point, even for a normal not of unit length.
    const double length = std::sqrt(normalX_ * normalX_ + normalY_ * normalY_ + normalZ_ * normalZ_);
    // A zero or non-finite normal makes every point lie on the plane (0), which TestSide reports
    // as not positive.
    if (!(length > 0.0) || !std::isfinite(length)) return 0.0;
    const double distance =
        (normalX_ * (x - pointX_) + normalY_ * (y - pointY_) + normalZ_ * (z - pointZ_)) / length;
    return std::isfinite(distance) ? distance : 0.0;
}

bool CV_SeparationPlaneData::TestSide(double x, double y, double z)
{
    // Points exactly on the plane count as not on the positive side.
    onPositiveSide_ = Distance(x, y, z) > 0.0 ? 1 : 0;
    return onPositiveSide_ != 0;
}

void CV_SeparationPlaneData::UserPositionInObjectFrame(double distanceMetres, double bearingRad, double headingRad,
                                                       double userAltitudeFt, double objectAltitudeFt, double& x,
                                                       double& y, double& z)
{
    // Polar to Cartesian in the object's frame: the bearing measured from the object's heading.
    // Example: distance 100 at a relative bearing of 0 gives x 100, y 0.
    x = distanceMetres * std::cos(bearingRad - headingRad);
    y = distanceMetres * std::sin(bearingRad - headingRad);
    // The altitudes are in feet and are converted so that z matches x and y in metres.
    z = (userAltitudeFt - objectAltitudeFt) * units::kMetresPerFoot;
}

bool CV_SeparationPlaneData::Evaluate()
{
    // The plane's own result is always visible; GetResultText also gives "1" for it.
    SetVisible(true);
    return true;
}

// ----- the whole set -----

ConditionType ConditionalVisibilityData::AddCondition(const std::string& id, const std::string& variable,
                                                      const std::string& value, const std::string& place)
{
    // The kind is looked up before any value is read, so a value is never parsed for an unknown
    // variable.
    const ConditionType type = ParseConditionType(variable);
    // An unknown kind is still entered: its ID then gives "" in the expression instead of passing for a
    // literal of the evaluator.
    if (!id.empty()) conditions_[id] = type;
    // The warning is only given once for each ID, at the first offending character; the ID is
    // still registered.
    for (char c : id) {
        if (IsExpressionDelimiter(c)) {
            Log().warn("%sCondition ID '%s' holds a blank, an operator or a parenthesis: the logic expression "
                       "cannot refer to it.",
                       place.c_str(), id.c_str());
            break;
        }
    }

    // Items are split on ';', trimmed, and empties skipped, so "JAN;;MAR;" adds two items. Each
    // item fails or succeeds on its own.
    auto addItems = [&value, &variable, &place](auto& condition) {
        bool any = false;
        for (const std::string& raw : Split(value, ';')) {
            const std::string item = TrimmedText(raw);
            if (item.empty()) continue;
            any = true;
            // The item's result is not checked: a failure was logged by AddItem and the rest still
            // go in.
            condition.AddItem(item, place);
        }
        // Also fires for an all-blank value, which would otherwise add nothing without a message.
        if (!any) LogInvalidValueString(place, variable.c_str());
    };

    // List conditions add to what earlier entries of the same kind gave; the single-range kinds
    // call SetRangeValue again for each entry.
    switch (type) {
    case ConditionType::MonthOfYear: addItems(monthOfYear_); break;
    case ConditionType::DayOfYear: addItems(dayOfYear_); break;
    case ConditionType::TimeOfDay: addItems(timeOfDay_); break;
    case ConditionType::MetPrecipitation: addItems(metPrecipitation_); break;
    case ConditionType::Time: addItems(time_); break;
    case ConditionType::DayOfWeek: addItems(dayOfWeek_); break;
    case ConditionType::DayOfMonth: addItems(dayOfMonth_); break;
    // The single-range kinds take the whole value, not ';' items, so "10-20;30-40" reaches
    // SetValue as one text and its parts fail to parse as numbers.
    case ConditionType::WindDirection: windDirection_.SetValue(value, place); break;
    case ConditionType::WindSpeed: windSpeed_.SetValue(value, place); break;
    case ConditionType::MetVisibility: metVisibility_.SetValue(value, place); break;
    case ConditionType::AirTemperature: airTemperature_.SetValue(value, place); break;
    case ConditionType::Year: year_.SetValue(value, place); break;
    // The plane takes its data from SetFromAttributes, not from this value text.
    case ConditionType::SeparationPlane: break;
    case ConditionType::None:
        Log().error("%sInvalid Condition Variable: '%s'!", place.c_str(), variable.c_str());
        break;
    }
    return type;
}

// Gives the member that holds each kind; null only for None, which makes GetResultText give "".
const VisibilityData* ConditionalVisibilityData::ConditionOf(ConditionType type) const
{
    switch (type) {
    case ConditionType::MonthOfYear: return &monthOfYear_;
    case ConditionType::DayOfYear: return &dayOfYear_;
    case ConditionType::TimeOfDay: return &timeOfDay_;
    case ConditionType::WindDirection: return &windDirection_;
    case ConditionType::WindSpeed: return &windSpeed_;
    case ConditionType::AirTemperature: return &airTemperature_;
    case ConditionType::MetVisibility: return &metVisibility_;
    case ConditionType::MetPrecipitation: return &metPrecipitation_;
    case ConditionType::Time: return &time_;
    case ConditionType::Year: return &year_;
    case ConditionType::DayOfWeek: return &dayOfWeek_;
    case ConditionType::DayOfMonth: return &dayOfMonth_;
    case ConditionType::SeparationPlane: return &separationPlane_;
    case ConditionType::None: break;
    }
    return nullptr;
}

std::string ConditionalVisibilityData::GetResultText(ConditionType type) const
{
    // A plane is reported as "1" without reading its stored visibility.
    if (type == ConditionType::SeparationPlane) return "1";
    const VisibilityData* condition = ConditionOf(type);
    // An ID registered with an unknown kind becomes an empty token, so the evaluator sees a gap
    // rather than the ID text.
    if (condition == nullptr) return "";
    return condition->IsVisible() ? "1" : "0";
}

std::string ConditionalVisibilityData::BuildExpression() const
{
    // Whole tokens only, in one pass: an ID is never found inside another token ("1" in "10" or "A1"),
    // and a result text just put in ("0", "1") is never taken for an ID. Tokens that are no registered
    // ID stay as they are.
    std::string expression;
    // Example: with A visible, B an unknown kind and C unregistered, "A $ !(B|C)" becomes "1 $
    // !(|C)".
    expression.reserve(logicExpression_.size());
    size_t at = 0;
    while (at < logicExpression_.size()) {
        if (IsExpressionDelimiter(logicExpression_[at])) {
            expression += logicExpression_[at++];
            continue;
        }
        // A token runs up to the next delimiter or the end of the text.
        size_t end = at;
        while (end < logicExpression_.size() && !IsExpressionDelimiter(logicExpression_[end])) ++end;
        const std::string token = logicExpression_.substr(at, end - at);
        const auto found = conditions_.find(token);
        // A token is replaced only when it is a registered ID in full, which is why "A1" is never
        // changed by an ID "A".
        expression += found == conditions_.end() ? token : GetResultText(found->second);
        at = end;
    }
    return expression;
}

std::optional<bool> ConditionalVisibilityData::EvaluateConditions(uint32_t kinds, const ConditionDateTime& dateTime,
                                                                  const ConditionWeather* weather,
                                                                  ConditionExpression& evaluator)
{
    // The bit for each kind comes from KindBit; kinds not in the mask are not re-evaluated and
    // keep the visibility of their last run, which BuildExpression still reads.
    auto has = [kinds](ConditionType type) { return (kinds & KindBit(type)) != 0; };
    int evaluated = 0;
    bool last = false;
    // Counts the conditions evaluated and keeps the last result, for the one-condition shortcut
    // below.
    auto note = [&evaluated, &last](bool result) {
        ++evaluated;
        last = result;
    };

    if (has(ConditionType::SeparationPlane)) note(separationPlane_.Evaluate());
    if (has(ConditionType::MonthOfYear)) note(monthOfYear_.Evaluate(dateTime.month));
    if (has(ConditionType::DayOfWeek)) note(dayOfWeek_.Evaluate(dateTime.dayOfWeek));
    if (has(ConditionType::DayOfMonth)) note(dayOfMonth_.Evaluate(dateTime.dayOfMonth));
    if (has(ConditionType::DayOfYear)) note(dayOfYear_.Evaluate(dateTime.dayOfYear));
    if (has(ConditionType::TimeOfDay)) note(timeOfDay_.Evaluate(dateTime.timeOfDay));
    if (has(ConditionType::Time)) note(time_.Evaluate(dateTime.zuluMinutes, dateTime.timeZoneOffset));
    if (has(ConditionType::Year)) note(year_.Evaluate(dateTime.year));
    // Without weather data no weather condition is run, so a mask of weather kinds alone gives no
    // result.
    if (weather != nullptr) {
        if (has(ConditionType::WindDirection)) note(windDirection_.Evaluate(weather->windDirection));
        if (has(ConditionType::WindSpeed)) note(windSpeed_.Evaluate(weather->windSpeed));
        if (has(ConditionType::MetVisibility)) note(metVisibility_.Evaluate(weather->visibility));
        if (has(ConditionType::MetPrecipitation)) note(metPrecipitation_.Evaluate(weather->precipitation));
        if (has(ConditionType::AirTemperature)) note(airTemperature_.Evaluate(weather->airTemperature));
    }

    // No condition ran: the caller gets no verdict rather than false.
    if (evaluated == 0) return std::nullopt;
    // With one condition, its result is used as it is and the logic expression is never built or
    // read.
    if (evaluated == 1) return last;
    // Two or more: the expression decides, with the results stored above substituted for the IDs.
    return evaluator.Evaluate(BuildExpression());
}

std::optional<bool> ConditionalVisibilityData::EvaluateConditions(uint32_t kinds, const ConditionDateTime& dateTime,
                                                                  const ConditionWeather* weather)
{
    // A fresh evaluator for each call, for callers that do not keep one.
    ConditionExpression evaluator;
    return EvaluateConditions(kinds, dateTime, weather, evaluator);
}
