/*
 * Keeps one object's variables in a map whose names match in any case; numbers are stored in the
 * unit they were set in and converted on each read through a small table of angle, length and
 * speed units. ReadRecord walks a byte buffer field by field and hands each value to callbacks, so
 * RecordLength, DecodeRecord and AppendRecordText share one parser and differ only in what they do
 * with the values. EncodeRecord is the reverse: it reads each field from the variables and writes
 * it with the wire Writer, with unset fields written as 0 or an empty text.
 */
#include "simulator/Variables.h"

#include "foundation/Units.h"
#include "platform/simconnect/Wire.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace simulator {

namespace {

// Conversion multiplies by the source unit's factor and divides by the target's, so two units of a
// kind meet only through that kind's base unit.
struct UnitInfo {
    const char* name;
    int kind;       // 1 angle, 2 length, 3 speed
    double factor;  // value in the kind's base unit = value × factor
};

// Singular, plural and other spellings each need their own entry because lookup is exact apart
// from case. A unit missing from this table is not converted. Example: 10 KNOTS to FEET PER SECOND
// gives 10 × kMetresPerSecondPerKnot / kMetresPerFoot.
const UnitInfo kUnits[] = {
    {"RADIANS", 1, 1.0},
    {"RADIAN", 1, 1.0},
    {"DEGREES", 1, units::kRadiansPerDegree},
    {"DEGREE", 1, units::kRadiansPerDegree},
    {"METERS", 2, 1.0},
    {"METER", 2, 1.0},
    {"METRES", 2, 1.0},
    {"FEET", 2, units::kMetresPerFoot},
    {"FOOT", 2, units::kMetresPerFoot},
    {"METER PER SECOND", 3, 1.0},
    {"METERS PER SECOND", 3, 1.0},
    {"FEET PER SECOND", 3, units::kMetresPerFoot},
    {"KNOTS", 3, units::kMetresPerSecondPerKnot},
    {"KNOT", 3, units::kMetresPerSecondPerKnot},
};

// Names are ASCII: only a to z have an upper case.
char UpperAscii(char c)
{
    // Bytes outside a to z, including those above 127, pass unchanged, so the comparison does not
    // depend on the locale.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // The comparison is byte by byte, so texts of different lengths cannot match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

// Linear scan that returns the first entry matching in any case, as a pointer into the static
// table.
const UnitInfo* FindUnit(std::string_view unit)
{
    for (const auto& info : kUnits)
        if (EqualNoCase(unit, info.name)) return &info;
    return nullptr;
}

template <typename T>
T ClampToInteger(double v)
{
    // NaN and infinities become 0, finite values beyond the type's range saturate at its ends, and
    // values in range truncate toward zero. Example for int32_t: 3.9 gives 3, -3.9 gives -3, 1e12
    // gives the int32_t maximum.
    if (!std::isfinite(v)) return 0;
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

void AppendNumber(std::string& out, double v)
{
    char buffer[64];
    // Ten significant digits with trailing zeros dropped: 1.5 prints as "1.5" and 282367 as
    // "282367".
    std::snprintf(buffer, sizeof(buffer), "%.10g", v);
    out.append(buffer);
}

// Reads one record of the fields and calls number(field, value) or text(field, text) for each value in
// order; returns the bytes used, or nullopt at the first field the record does not hold.
template <typename OnNumber, typename OnText>
std::optional<size_t> ReadRecord(const std::vector<Field>& fields, const uint8_t* data, size_t size, OnNumber number,
                                 OnText text)
{
    // pos is the offset of the next field in data; every branch checks the bytes left before it
    // reads.
    size_t pos = 0;
    for (const Field& f : fields) {
        if (IsTextType(f.type)) {
            size_t width = FieldSize(f.type);
            const char* chars = reinterpret_cast<const char*>(data + pos);
            size_t len;
            if (f.type == SIMCONNECT_DATATYPE_STRINGV) {
                // A variable-length text runs to its first NUL in the rest of the buffer and takes
                // its length plus that NUL: "AB" followed by NUL takes 3 bytes.
                const void* nul = std::memchr(chars, 0, size - pos);
                if (!nul) return std::nullopt;
                len = static_cast<size_t>(static_cast<const char*>(nul) - chars);
                width = len + 1;
            } else {
                // A fixed-width text must fit whole. Its length stops at the first NUL inside the
                // width, so a text filling every byte has len equal to width.
                if (size - pos < width) return std::nullopt;
                len = strnlen(chars, width);
            }
            text(f, std::string_view(chars, len));
            pos += width;
            continue;
        }
        // The Reader is bounded to the bytes left, so a short record fails at the field that does
        // not fit.
        platform::simconnect::Reader r(data + pos, size - pos);
        double v = 0;
        switch (f.type) {
        case SIMCONNECT_DATATYPE_INT32: {
            int32_t i;
            if (!r.I32(i)) return std::nullopt;
            v = i;
            pos += 4;
            break;
        }
        case SIMCONNECT_DATATYPE_INT64: {
            uint64_t i;
            if (!r.U64(i)) return std::nullopt;
            // Read unsigned and reinterpreted as two's complement, so negative values come back
            // negative.
            v = static_cast<double>(static_cast<int64_t>(i));
            pos += 8;
            break;
        }
        case SIMCONNECT_DATATYPE_FLOAT32: {
            float x;
            if (!r.F32(x)) return std::nullopt;
            v = x;
            pos += 4;
            break;
        }
        // Any other type, FLOAT64 included, is read as an 8-byte double.
        default:
            if (!r.F64(v)) return std::nullopt;
            pos += 8;
            break;
        }
        // The callback runs once the field has been read whole. Fields handled before a later
        // failure have already had their callbacks, which is why DecodeRecord leaves them set.
        number(f, v);
    }
    return pos;
}

}  // namespace

// Case-insensitive byte order in which a prefix sorts first ("ABC" before "abcd"). It agrees with
// EqualNoCase, so a lookup in any case finds the stored entry.
bool Variables::NameLess::operator()(std::string_view a, std::string_view b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
        const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

double ConvertUnit(double value, std::string_view from, std::string_view to)
{
    // The same name in any case returns the value unchanged even when the unit is not in the
    // table.
    if (EqualNoCase(from, to)) return value;
    const UnitInfo* a = FindUnit(from);
    const UnitInfo* b = FindUnit(to);
    // Unknown units or different kinds leave the value as it is: 5 in "NUMBER" asked in "FEET"
    // stays 5.
    if (!a || !b || a->kind != b->kind) return value;
    return value * a->factor / b->factor;
}

void Variables::SetNumber(std::string_view name, std::string_view unit, double value)
{
    // Looking up first keeps an existing entry and its key whatever case the caller uses. Only a
    // new name is stored upper-cased. The unit is kept as given and conversion happens on each
    // read.
    auto it = values_.find(name);
    if (it == values_.end()) it = values_.emplace(Upper(name), Value()).first;
    Value& v = it->second;
    v.isText = false;
    v.number = value;
    v.unit = unit;
    v.text.clear();
}

// Setting a text over a number switches the variable's type, and Number then returns nullopt for
// it.
void Variables::SetText(std::string_view name, std::string_view text)
{
    auto it = values_.find(name);
    if (it == values_.end()) it = values_.emplace(Upper(name), Value()).first;
    Value& v = it->second;
    v.isText = true;
    v.number = 0;
    v.unit.clear();
    v.text = text;
}

std::optional<double> Variables::Number(std::string_view name, std::string_view unit) const
{
    auto it = values_.find(name);
    // A text variable reads as no number, not as 0.
    if (it == values_.end() || it->second.isText) return std::nullopt;
    return ConvertUnit(it->second.number, it->second.unit, unit);
}

std::optional<std::string> Variables::Text(std::string_view name) const
{
    auto it = values_.find(name);
    if (it == values_.end() || !it->second.isText) return std::nullopt;
    return it->second.text;
}

size_t FieldSize(DWORD type)
{
    switch (type) {
    case SIMCONNECT_DATATYPE_INT32:
    case SIMCONNECT_DATATYPE_FLOAT32: return 4;
    case SIMCONNECT_DATATYPE_INT64:
    case SIMCONNECT_DATATYPE_FLOAT64:
    case SIMCONNECT_DATATYPE_STRING8: return 8;
    case SIMCONNECT_DATATYPE_STRING32: return 32;
    case SIMCONNECT_DATATYPE_STRING64: return 64;
    case SIMCONNECT_DATATYPE_STRING128: return 128;
    case SIMCONNECT_DATATYPE_STRING256: return 256;
    case SIMCONNECT_DATATYPE_STRING260: return 260;
    default: return 0;
    }
}

bool IsTextType(DWORD type)
{
    // Relies on the SimConnect enumeration listing every text type from STRING8 through STRINGV in
    // one consecutive run.
    return type >= SIMCONNECT_DATATYPE_STRING8 && type <= SIMCONNECT_DATATYPE_STRINGV;
}

Bytes EncodeRecord(const Variables& vars, const std::vector<Field>& fields)
{
    platform::simconnect::Writer w;
    for (const Field& f : fields) {
        if (IsTextType(f.type)) {
            // A variable that is unset or holds a number is written as an empty text.
            const std::string text = vars.Text(f.name).value_or("");
            if (f.type == SIMCONNECT_DATATYPE_STRINGV) {
                // strnlen stops at an embedded NUL, so only the part before it is written,
                // followed by one terminator, which is the form ReadRecord expects.
                const size_t n = strnlen(text.c_str(), text.size());
                w.Raw(text.data(), n);
                w.U8(0);
            } else {
                w.FixedText(text, FieldSize(f.type));
            }
            continue;
        }
        // The number is converted into the field's unit; an unset variable or a text variable is
        // written as 0.
        const double v = vars.Number(f.name, f.unit).value_or(0.0);
        switch (f.type) {
        case SIMCONNECT_DATATYPE_INT32: w.I32(ClampToInteger<int32_t>(v)); break;
        // Clamped as a signed value and then written with its bits unchanged, which matches the
        // reinterpretation in ReadRecord.
        case SIMCONNECT_DATATYPE_INT64: w.U64(static_cast<uint64_t>(ClampToInteger<int64_t>(v))); break;
        case SIMCONNECT_DATATYPE_FLOAT32: w.F32(static_cast<float>(v)); break;
        default: w.F64(v); break;
        }
    }
    return w.Take();
}

std::optional<size_t> RecordLength(const std::vector<Field>& fields, const uint8_t* data, size_t size)
{
    // Both callbacks do nothing, so this only measures the record.
    return ReadRecord(fields, data, size, [](const Field&, double) {}, [](const Field&, std::string_view) {});
}

std::optional<size_t> DecodeRecord(Variables& vars, const std::vector<Field>& fields, const uint8_t* data,
                                   size_t size)
{
    // Fields are set under the names and units they were given; a new name is stored upper-cased
    // by SetNumber or SetText.
    return ReadRecord(
        fields, data, size, [&](const Field& f, double v) { vars.SetNumber(f.name, f.unit, v); },
        [&](const Field& f, std::string_view text) { vars.SetText(f.name, text); });
}

void AppendRecordText(std::string& out, const std::vector<Field>& fields, const uint8_t* data, size_t size,
                      size_t noteAfter, std::string_view note)
{
    // first suppresses the ", " separator before the first field.
    bool first = true;
    auto name = [&](const Field& f) {
        if (!first) out.append(", ");
        first = false;
        out.append(f.name);
        out.append(" = ");
    };
    auto noted = [&](const Field& f) {
        // The field's index comes from its address within fields, because ReadRecord passes
        // references into that vector. With noteAfter 2, the note follows the third field's value.
        if (!note.empty() && &f - fields.data() == static_cast<std::ptrdiff_t>(noteAfter)) out.append(note);
    };
    // The parse result is ignored, so a short record prints the fields up to the point where it
    // stops.
    ReadRecord(
        fields, data, size,
        [&](const Field& f, double v) {
            name(f);
            AppendNumber(out, v);
            noted(f);
        },
        [&](const Field& f, std::string_view text) {
            name(f);
            out.append("'");
            out.append(text);
            out.append("'");
            noted(f);
        });
}

}  // namespace simulator
