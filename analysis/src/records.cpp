#include "orvalia/records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "orvalia/numfmt.h"

namespace orvalia {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A file is read in pieces of this size; the first tells its kind, and is checked
// for the control bytes that no text holds.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// ---------------------------------------------------------------- texts

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where c first stands in s from `from`, npos when nowhere. The short fields of a
// line are searched eight bytes at a time, in place of a call of memchr: a word
// holds c when one of its bytes, xor c, is zero.
std::size_t findChar(std::string_view s, char c, std::size_t from = 0) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(c);
    std::size_t i = from;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, s.data() + i, 8);
        const std::uint64_t x = word ^ pattern;
        if ((x - kOnes) & ~x & kHighs) break;
    }
    for (; i < s.size(); ++i)
        if (s[i] == c) return i;
    return std::string_view::npos;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether n bytes at a and b are the same; the ten of an ISO date in two loads.
bool sameBytes(const char* a, const char* b, std::size_t n) {
    if (n != 10) return std::equal(a, a + n, b);
    std::uint64_t a8 = 0;
    std::uint64_t b8 = 0;
    std::uint16_t a2 = 0;
    std::uint16_t b2 = 0;
    std::memcpy(&a8, a, 8);
    std::memcpy(&b8, b, 8);
    std::memcpy(&a2, a + 8, 2);
    std::memcpy(&b2, b + 8, 2);
    return a8 == b8 && a2 == b2;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A field without the blanks and the double quotes around it.
std::string_view fieldText(std::string_view s) {
    s = trimmed(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = trimmed(s.substr(1, s.size() - 2));
    return s;
}

bool isBlankLine(std::string_view line) { return trimmed(line).empty(); }
bool isComment(std::string_view line) {
    const auto t = trimmed(line);
    return !t.empty() && t.front() == '#';
}

// Lower case for comparing names: ASCII letters, and Ñ and accented vowels written
// in UTF-8 or in Latin-1 (the usual code page of such files) taken to plain ASCII,
// so "AÑO", "año" and "ano" compare alike, and "Estación" as "estacion".
std::string folded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == 0xC3 && i + 1 < s.size()) {
            c = static_cast<unsigned char>(static_cast<unsigned char>(s[i + 1]) + 0x40);
            ++i;
        }
        switch (c) {
            case 0xC1:
            case 0xE1:
                out += 'a';
                continue;
            case 0xC9:
            case 0xE9:
                out += 'e';
                continue;
            case 0xCD:
            case 0xED:
                out += 'i';
                continue;
            case 0xD1:
            case 0xF1:
                out += 'n';
                continue;
            case 0xD3:
            case 0xF3:
                out += 'o';
                continue;
            case 0xDA:
            case 0xFA:
            case 0xDC:
            case 0xFC:
                out += 'u';
                continue;
            default:
                break;
        }
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    }
    return out;
}

// The separator of a line's columns: ';', else a tab, else blanks between words,
// else ','; 0 for a single field.
char separatorOf(std::string_view line) {
    line = trimmed(line);
    if (line.find(';') != std::string_view::npos) return ';';
    if (line.find('\t') != std::string_view::npos) return '\t';
    if (line.find(' ') != std::string_view::npos) return ' ';
    if (line.find(',') != std::string_view::npos) return ',';
    return 0;
}

// The fields of a line by its separator; tabs and blanks in runs count as one.
// Splitting stops after `most` fields: the columns after them are not looked at.
void splitFields(std::string_view line, char separator, std::vector<std::string_view>& fields,
                 std::size_t most = std::string_view::npos) {
    fields.clear();
    line = trimmed(line);
    if (separator == 0) {
        fields.push_back(fieldText(line));
        return;
    }
    const bool runs = separator == ' ' || separator == '\t';
    if (!runs) {
        for (std::size_t start = 0;;) {
            const std::size_t at = findChar(line, separator, start);
            const std::string_view field = fieldText(line.substr(start, at - start));
            fields.emplace_back(field.data(), field.size());
            if (at == std::string_view::npos || fields.size() == most) return;
            start = at + 1;
        }
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        const bool at = i < line.size() && (runs ? isBlank(line[i]) : line[i] == separator);
        if (i < line.size() && !at) continue;
        fields.push_back(fieldText(line.substr(start, i - start)));
        if (fields.size() == most) return;
        if (runs)
            while (i + 1 < line.size() && isBlank(line[i + 1])) ++i;
        start = i + 1;
    }
}

// A whole field as a number: an optional sign, digits with one decimal mark (a
// point, or a comma when commaAllowed) and an optional exponent. usedComma tells
// whether the mark was a comma.
bool readFieldNumber(std::string_view s, bool commaAllowed, double& out, bool* usedComma) {
    if (s.empty()) return false;
    const char first = s.front();
    if (!isDigit(first) && first != '+' && first != '-' && first != '.' && first != ',')
        return false;  // from_chars would also take "inf" and "nan"
    if (first == '+') s.remove_prefix(1);
    char copy[64];
    const auto comma = findChar(s, ',');
    if (comma != std::string_view::npos) {
        if (!commaAllowed || findChar(s, '.') != std::string_view::npos || s.size() > sizeof copy)
            return false;
        std::memcpy(copy, s.data(), s.size());
        copy[comma] = '.';
        s = std::string_view(copy, s.size());
        if (usedComma) *usedComma = true;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

std::optional<double> fieldNumber(std::string_view s, bool commaAllowed,
                                  bool* usedComma = nullptr) {
    double v = 0;
    if (!readFieldNumber(s, commaAllowed, v, usedComma)) return std::nullopt;
    return v;
}

std::optional<int> fieldInteger(std::string_view s) {
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), isDigit)) return std::nullopt;
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Digits of s from `at`, `count` of them exactly (or 1 to `count` when `loose`).
std::optional<int> digitsAt(std::string_view s, std::size_t& at, std::size_t count, bool loose) {
    std::size_t n = 0;
    int v = 0;
    while (at + n < s.size() && n < count && isDigit(s[at + n])) v = v * 10 + (s[at + n++] - '0');
    if (n == 0 || (!loose && n != count)) return std::nullopt;
    at += n;
    return v;
}

// A time of day after a date: "00:15", "23:59:59", "00:15:00.000", an optional "Z".
bool isTimeText(std::string_view s) {
    std::size_t at = 0;
    if (!digitsAt(s, at, 2, true) || at >= s.size() || s[at++] != ':') return false;
    if (!digitsAt(s, at, 2, false)) return false;
    if (at < s.size() && s[at] == ':') {
        ++at;
        if (!digitsAt(s, at, 2, false)) return false;
        if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
            ++at;
            while (at < s.size() && isDigit(s[at])) ++at;
        }
    }
    if (at < s.size() && s[at] == 'Z') ++at;
    return at == s.size();
}

// A date as ISO "YYYY-MM-DD" or as "DD/MM/YYYY", optionally followed by a time
// ("T00:15", " 00:15:00"); its day number.
std::optional<int> parseDate(std::string_view s) {
    CivilDate d;
    std::size_t at = 0;
    if (s.size() >= 10 && s[4] == '-') {
        const auto y = digitsAt(s, at, 4, false);
        if (!y || s[at++] != '-') return std::nullopt;
        const auto m = digitsAt(s, at, 2, false);
        if (!m || at >= s.size() || s[at++] != '-') return std::nullopt;
        const auto day = digitsAt(s, at, 2, false);
        if (!day) return std::nullopt;
        d = {*y, *m, *day};
    } else {
        const auto day = digitsAt(s, at, 2, true);
        if (!day || at >= s.size() || s[at++] != '/') return std::nullopt;
        const auto m = digitsAt(s, at, 2, true);
        if (!m || at >= s.size() || s[at++] != '/') return std::nullopt;
        const auto y = digitsAt(s, at, 4, false);
        if (!y) return std::nullopt;
        d = {*y, *m, *day};
    }
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month))
        return std::nullopt;
    if (at < s.size()) {
        if (s[at] != 'T' && !isBlank(s[at])) return std::nullopt;
        if (!isTimeText(trimmed(s.substr(at + 1)))) return std::nullopt;
    }
    return dayNumber(d);
}

AnalysisError lineError(long long line, std::string message) {
    return {static_cast<int>(line), std::move(message)};
}

// "# estacion: Río Ebro en Zaragoza", "# unidades: m3/s" (and station, units).
void readHeaderComment(std::string_view line, RecordInfo& info) {
    auto t = trimmed(line);
    t.remove_prefix(1);
    const auto colon = t.find(':');
    if (colon == std::string_view::npos) return;
    const std::string key = folded(trimmed(t.substr(0, colon)));
    const std::string value(trimmed(t.substr(colon + 1)));
    if (value.empty()) return;
    if (key == "estacion" || key == "station")
        info.station = value;
    else if (key == "unidades" || key == "unidad" || key == "units")
        info.units = value;
}

// A column name without its unit: "Caudal (m3/s)" is "caudal", unit "m3/s".
std::string columnName(std::string_view header, std::string* unit = nullptr) {
    const auto open = header.find('(');
    const auto close = header.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
        if (unit) *unit = std::string(trimmed(header.substr(open + 1, close - open - 1)));
        header = header.substr(0, open);
    }
    return folded(trimmed(header));
}

bool namesYear(const std::string& name) {
    return name == "ano" || name == "anio" || name == "year" || name == "anno";
}
bool namesDate(const std::string& name) {
    return name == "fecha" || name == "date" || name == "datetime" || name == "fecha hora" ||
           name == "fecha_hora" || name == "fecha y hora";
}
bool namesValue(const std::string& name) {
    return name == "caudal" || name == "valor" || name == "value" || name == "flow" || name == "q";
}

// Calls take(line, number) for each line as splitLines gives them, until it
// returns false; no list of the lines is made, so a large file costs no memory.
template <typename Take>
void forEachLine(std::string_view bytes, Take&& take) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
    long long number = 0;
    while (!bytes.empty()) {
        std::size_t end = 0;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        if (!take(bytes.substr(0, end), ++number)) return;
        std::size_t skip = end;
        if (end < bytes.size()) {
            skip = end + 1;
            if (bytes[end] == '\r' && skip < bytes.size() && bytes[skip] == '\n') ++skip;
        }
        bytes.remove_prefix(skip);
    }
}

// The first content line of a file, not blank and not a comment, and its number.
std::optional<std::pair<std::string_view, long long>> firstContentLine(std::string_view bytes) {
    std::optional<std::pair<std::string_view, long long>> found;
    forEachLine(bytes, [&](std::string_view line, long long number) {
        if (isBlankLine(line) || isComment(line)) return true;
        found = std::make_pair(line, number);
        return false;
    });
    return found;
}

// A header line: none of its fields is a number or a date.
bool isHeader(const std::vector<std::string_view>& fields) {
    return !fields.empty() && std::none_of(fields.begin(), fields.end(), [](std::string_view f) {
        return fieldNumber(f, true) || parseDate(f);
    });
}

// A line as a year and a value: two numbers, the first an integer from 1000 to 2999.
struct YearValueShape {
    bool pair = false;
    bool commaSeparated = false;
    bool integerValue = false;
    int year = 0;
};
YearValueShape yearValueShape(std::string_view line) {
    // A year is four digits and then a separator: most one-value lines ("283.7")
    // are told apart by their first characters alone.
    const std::string_view t = trimmed(line);
    if (t.size() < 6 || !std::all_of(t.begin(), t.begin() + 4, isDigit) ||
        !(isBlank(t[4]) || t[4] == ';' || t[4] == ','))
        return {};
    const char sep = separatorOf(line);
    std::vector<std::string_view> fields;
    splitFields(line, sep, fields);
    YearValueShape shape;
    // More columns after a year and a value ("1960 1281.0 m3/s") still mark the line
    // as one: the reader then names it as a line with too many columns, where the
    // one-value rules would glue its numbers.
    if (fields.size() < 2) return shape;
    const auto year = fieldInteger(fields[0]);
    if (!year || *year < 1000 || *year > 2999 || !fieldNumber(fields[1], sep != ',')) return shape;
    shape.pair = true;
    shape.commaSeparated = sep == ',' && fields.size() == 2;
    shape.integerValue = fieldInteger(fields[1]).has_value();
    shape.year = *year;
    return shape;
}

// The kind of a file, from its lines: a series when the first content line starts
// with a date or a header names a date column (or a column was chosen); year and
// value when a header names a year column or most data lines are year/value pairs.
// "1500,3" lines, which may as well be values with a decimal comma, are a year and
// a value only when every line is one and the first numbers go up as years do:
// always, and with fewer missing than present in their span.
RecordKind kindOf(std::string_view bytes, const ReadOptions& options) {
    if (!options.dateColumn.empty() || !options.valueColumn.empty()) return RecordKind::Daily;
    const auto first = firstContentLine(bytes);
    if (!first) return RecordKind::Values;
    std::vector<std::string_view> fields;
    splitFields(first->first, separatorOf(first->first), fields);
    if (parseDate(fields[0])) return RecordKind::Daily;
    // A date and a time as two blank-separated fields.
    if (fields.size() >= 2 && parseDate(std::string(fields[0]) + " " + std::string(fields[1])))
        return RecordKind::Daily;
    const bool header = isHeader(fields) && fields.size() >= 2;
    if (header) {
        for (const auto& f : fields)
            if (namesDate(columnName(f))) return RecordKind::Daily;
        for (const auto& f : fields)
            if (namesYear(columnName(f))) return RecordKind::YearValues;
        // A header of other names over lines that start with a date.
        const auto next = firstContentLine(bytes.substr(
            static_cast<std::size_t>(first->first.data() + first->first.size() - bytes.data())));
        if (next) {
            std::vector<std::string_view> nextFields;
            splitFields(next->first, separatorOf(next->first), nextFields);
            if (parseDate(nextFields[0])) return RecordKind::Daily;
        }
    }
    // A year and a value need a blank, a tab, a ';' or a ',' between them: a file
    // with none of these, the usual one-value file, is told at once.
    const auto holds = [&](char c) { return std::memchr(bytes.data(), c, bytes.size()); };
    if (bytes.empty() || (!holds(' ') && !holds('\t') && !holds(';') && !holds(',')))
        return RecordKind::Values;
    // Past the most lines that either kind may have, the file fails whichever it is:
    // the lines before decide.
    int dataLines = 0;
    int pairs = 0;
    bool ambiguous = true;  // every pair "year,integer"
    bool increasing = true;
    int firstYear = 0;
    int previousYear = 0;
    forEachLine(bytes, [&](std::string_view line, long long number) {
        if (isBlankLine(line) || isComment(line)) return true;
        if (header && number == first->second) return true;
        ++dataLines;
        const YearValueShape shape = yearValueShape(line);
        if (shape.pair) {
            ++pairs;
            ambiguous = ambiguous && shape.commaSeparated && shape.integerValue;
            increasing = increasing && shape.year > previousYear;
            if (pairs == 1) firstYear = shape.year;
            previousYear = shape.year;
        }
        return dataLines <= kMaxLines;
    });
    if (pairs == 0 || 2 * pairs < dataLines) return RecordKind::Values;
    const bool yearsLike =
        pairs == dataLines && increasing && previousYear - firstYear + 1 <= 2 * pairs;
    if (ambiguous && !header && !yearsLike) return RecordKind::Values;
    return RecordKind::YearValues;
}

// ---------------------------------------------------------------- one value per line

// A number read with a decimal comma; the first one is kept for the notice.
void noteDecimalComma(RecordInfo& info, long long line, std::string_view text, double value) {
    info.decimalCommas = true;
    if (info.firstCommaLine != 0) return;
    info.firstCommaLine = line;
    info.firstCommaText = std::string(text);
    info.firstCommaValue = value;
}

Result<Record> readValues(std::string_view bytes) {
    const DecimalMarks marks = decimalMarksOf(bytes);
    if (marks.firstCommaLine != 0 && marks.firstPointLine != 0)
        return lineError(marks.firstCommaLine,
                         "el archivo mezcla comas decimales (como en esta línea) y puntos "
                         "decimales (como en la línea " +
                             std::to_string(marks.firstPointLine) +
                             "); escriba todos los números con el mismo separador decimal.");
    const bool commas = marks.firstCommaLine != 0;
    auto sample = readSample(bytes, commas);
    if (!sample) return sample.error();
    Record record;
    record.sample = std::move(sample).value();
    if (commas) {
        if (const auto value = fieldNumber(marks.firstCommaText, true))
            noteDecimalComma(record.info, marks.firstCommaLine, marks.firstCommaText, *value);
        record.info.decimalCommas = true;
    }
    record.info.dataLines = record.sample.count();
    return record;
}

// ---------------------------------------------------------------- year and value

// One line of a year/value file; its fault, if it has one.
std::optional<AnalysisError> yearValueLine(std::string_view line, long long number, Record& record,
                                           std::size_t& yearColumn, bool& headerSeen,
                                           std::vector<std::string_view>& fields) {
    RecordInfo& info = record.info;
    if (isBlankLine(line)) return std::nullopt;
    if (isComment(line)) {
        readHeaderComment(line, info);
        return std::nullopt;
    }
    if (number > kMaxLines)
        return AnalysisError{0,
                             "El archivo tiene más de " + std::to_string(kMaxLines) + " líneas."};
    const char sep = separatorOf(line);
    splitFields(line, sep, fields);
    if (!headerSeen) {
        headerSeen = true;
        if (isHeader(fields)) {
            if (fields.size() != 2)
                return lineError(number, "el encabezado " + quoteLine(line) +
                                             " debe nombrar dos columnas: el año y el valor.");
            std::string units[2];
            const std::string names[2] = {columnName(fields[0], &units[0]),
                                          columnName(fields[1], &units[1])};
            yearColumn = !namesYear(names[0]) && namesYear(names[1]) ? 1 : 0;
            if (info.units.empty()) info.units = units[1 - yearColumn];
            return std::nullopt;
        }
    }
    if (fields.size() == 1) {
        if (fieldNumber(fields[0], true))
            return lineError(number, "el valor " + quoteLine(line) +
                                         " no tiene año; cada línea debe tener un año y un "
                                         "valor.");
        return lineError(number, quoteLine(line) + " no tiene un año y un valor.");
    }
    if (fields.size() > 2)
        return lineError(number, quoteLine(line) +
                                     " tiene más de dos columnas; cada línea debe tener un "
                                     "año y un valor.");
    const std::string_view yearText = fields[yearColumn];
    const std::string_view valueText = fields[1 - yearColumn];
    const auto year = fieldInteger(yearText);
    if (!year || *year < 1 || *year > 9999)
        return lineError(number, "el año " + quoteLine(yearText) +
                                     " no es un año válido (un número entero, como 1985).");
    if (!info.years.empty() && *year <= info.years.back())
        return lineError(number, "el año " + std::to_string(*year) +
                                     (*year == info.years.back()
                                          ? " se repite"
                                          : " es anterior al de la línea de datos anterior (" +
                                                std::to_string(info.years.back()) + ")") +
                                     "; los años deben ir en orden creciente, sin repetirse.");
    bool comma = false;
    const auto value = fieldNumber(valueText, sep != ',', &comma);
    if (!value && isBlankLine(valueText))
        return lineError(number, "falta el valor del año " + std::to_string(*year) + ".");
    if (!value)
        return lineError(number, "el valor " + quoteLine(valueText) + " del año " +
                                     std::to_string(*year) + " no es un valor numérico.");
    if (auto fault = valueFault(*value, valueText)) return lineError(number, std::move(*fault));
    if (comma) noteDecimalComma(info, number, valueText, *value);
    info.years.push_back(*year);
    addToSample(record.sample, *value);
    return std::nullopt;
}

Result<Record> readYearValues(std::string_view bytes) {
    Record record;
    RecordInfo& info = record.info;
    info.kind = RecordKind::YearValues;
    std::size_t yearColumn = 0;
    bool headerSeen = false;
    std::vector<std::string_view> fields;
    std::optional<AnalysisError> failure;
    forEachLine(bytes, [&](std::string_view line, long long number) {
        failure = yearValueLine(line, number, record, yearColumn, headerSeen, fields);
        return !failure;
    });
    if (failure) return *failure;
    info.dataLines = record.sample.count();
    auto sample = completeSample(std::move(record.sample));
    if (!sample) return sample.error();
    record.sample = std::move(sample).value();
    return record;
}

// ---------------------------------------------------------------- daily series

// Reads a daily or sub-daily series line by line, keeping only the largest value of
// each day, so that its memory grows with the days and not with the lines.
class SeriesReader {
public:
    explicit SeriesReader(const ReadOptions& options) : options_(options) {
        for (const std::string& code : options.missingCodes)
            missingNumbers_.push_back(fieldNumber(code, true));
    }

    std::optional<AnalysisError> line(std::string_view line, long long number) {
        auto failure = read(line, number);
        // A fault in a line that holds control bytes is that of a file that is no text.
        if (failure && holdsControlBytes(line)) failure = AnalysisError{0, kNotTextMessage};
        return failure;
    }

    Result<RecordInfo> finish();

private:
    std::optional<AnalysisError> read(std::string_view line, long long number) {
        std::size_t first = 0;
        while (first < line.size() && isBlank(line[first])) ++first;
        if (first == line.size()) return std::nullopt;
        if (line[first] == '#') {
            readHeaderComment(line, info_);
            return std::nullopt;
        }
        if (!started_) {
            started_ = true;
            if (auto failure = start(line, number)) return failure;
            if (header_) return std::nullopt;
        }
        if (readUsual(line)) return std::nullopt;
        const std::size_t needed = std::max(dateColumn_, valueColumn_) + 1;
        splitFields(line, separator_, fields_, needed + (dropTimeAfterDate_ ? 1 : 0));
        if (dropTimeAfterDate_ && fields_.size() > dateColumn_ + 1 &&
            isTimeText(fields_[dateColumn_ + 1]))
            fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(dateColumn_) + 1);
        if (fields_.size() < needed)
            return lineError(number, quoteLine(line) + " tiene " + std::to_string(fields_.size()) +
                                         (fields_.size() == 1 ? " columna" : " columnas") +
                                         "; se esperaban al menos " + std::to_string(needed) + ".");
        int day = 0;
        // The fields taken apart as pointer and length, which the compiler then keeps
        // in registers.
        const std::string_view dateField(fields_[dateColumn_].data(), fields_[dateColumn_].size());
        if (!dayOf(dateField, day))
            return lineError(number, quoteLine(fields_[dateColumn_]) +
                                         " no es una fecha válida (se espera AAAA-MM-DD o "
                                         "DD/MM/AAAA, con la hora o sin ella).");
        const std::string_view text(fields_[valueColumn_].data(), fields_[valueColumn_].size());
        double value = kNaN;
        bool comma = false;
        double v = 0;
        const bool numeric = readFieldNumber(text, separator_ != ',', v, &comma);
        if (!isMissing(text, numeric, v)) {
            if (!numeric)
                return lineError(number, "el valor " + quoteLine(text) +
                                             " no es un número ni un dato faltante (vacío, NA o "
                                             "-).");
            if (v < 0)
                return lineError(number, "el valor " + quoteLine(text) +
                                             " es negativo; si marca un dato faltante, indíquelo "
                                             "como código de dato faltante.");
            if (comma) noteDecimalComma(info_, number, text, v);
            value = v;
        }
        ++info_.dataLines;
        add(day, value);
        return std::nullopt;
    }

    // The usual data line of a series with ';' or ',' between its columns, read in
    // one pass: a line that starts with the date of the line before (and a time
    // "00:15") is told by its fixed places, other fields are found with memchr, the
    // date is read as dayOf reads it and the value by std::from_chars where it stands.
    // A line it does not take (a fault, a missing value, a decimal comma, a sign, a
    // blank or a quote around the value, too few columns) is read again by the
    // general rules, which give it the same day and value; false then, with nothing
    // kept.
    bool readUsual(std::string_view line) {
        if (separator_ != ';' && separator_ != ',') return false;
        const std::size_t needed = std::max(dateColumn_, valueColumn_) + 1;
        const char* p = line.data();
        const char* const end = p + line.size();
        std::size_t column = 0;
        int day = 0;
        bool dayKnown = false;
        if (dateColumn_ == 0 && valueColumn_ > 0 && lastDateSize_ == 10) {
            const std::size_t size = sameDayPrefix(line);
            if (size > 0) {
                day = lastDay_;
                dayKnown = true;
                p += size + 1;
                column = 1;
            }
        }
        std::string_view dateField;
        const char* valueStart = nullptr;
        const char* valueEnd = nullptr;  // null: up to the first separator after the number
        for (; column < needed; ++column) {
            if (column == valueColumn_ && column + 1 == needed) {
                valueStart = p;
                break;
            }
            const auto* at = static_cast<const char*>(
                std::memchr(p, separator_, static_cast<std::size_t>(end - p)));
            if (!at) {
                if (column + 1 < needed) return false;
                at = end;
            }
            if (column == dateColumn_)
                dateField = std::string_view(p, static_cast<std::size_t>(at - p));
            if (column == valueColumn_) {
                valueStart = p;
                valueEnd = at;
            }
            p = at + 1;
        }
        // A number that starts with a digit: no sign, no "inf" or "nan", not negative.
        if (!valueStart || valueStart == end || !isDigit(*valueStart)) return false;
        double v = 0;
        const char* const last = valueEnd ? valueEnd : end;
        const auto [stop, ec] = std::from_chars(valueStart, last, v);
        if (ec != std::errc() || !std::isfinite(v)) return false;
        if (stop != last && (valueEnd || *stop != separator_)) return false;
        // A number is missing only as one of the user's codes.
        if (!options_.missingCodes.empty() &&
            isMissing(std::string_view(valueStart, static_cast<std::size_t>(stop - valueStart)),
                      true, v))
            return false;
        if (!dayKnown && !dayOf(fieldText(dateField), day)) return false;
        ++info_.dataLines;
        add(day, v);
        return true;
    }

    // The length of a line's first field when it is the remembered ISO date, alone or
    // with a time "00:15" after a blank or a 'T', and a separator follows; 0 otherwise.
    std::size_t sameDayPrefix(std::string_view line) const {
        std::size_t size = 0;
        if (line.size() > 10 && line[10] == separator_)
            size = 10;
        else if (line.size() > 16 && line[16] == separator_ &&
                 (line[10] == ' ' || line[10] == 'T') && isDigit(line[11]) && isDigit(line[12]) &&
                 line[13] == ':' && isDigit(line[14]) && isDigit(line[15]))
            size = 16;
        return size > 0 && sameBytes(lastDate_, line.data(), 10) ? size : 0;
    }

    // The first content line: a header naming the columns, or the first data line.
    std::optional<AnalysisError> start(std::string_view line, long long number) {
        separator_ = separatorOf(line);
        splitFields(line, separator_, fields_);
        header_ = isHeader(fields_) &&
                  !(fields_.size() >= 2 &&
                    parseDate(std::string(fields_[0]) + " " + std::string(fields_[1])));
        if (header_) {
            std::vector<std::string> names;
            std::vector<std::string> units(fields_.size());
            for (std::size_t i = 0; i < fields_.size(); ++i)
                names.push_back(columnName(fields_[i], &units[i]));
            // "de la fecha" / "para la fecha": the column looked for by its usual
            // names, or the one the user chose.
            auto missing = [&](const std::string& chosen, const char* of, const char* usual,
                               const char* forWhat) {
                return lineError(
                    number, "el encabezado " + quoteLine(line) +
                                (chosen.empty() ? std::string(" no tiene la columna ") + of + " (" +
                                                      usual + "), ni se indicó cuál es."
                                                : " no tiene la columna «" + chosen +
                                                      "» que se indicó " + forWhat + "."));
            };
            const auto date = column(options_.dateColumn, names, namesDate);
            if (!date)
                return missing(options_.dateColumn, "de la fecha", "fecha o date", "para la fecha");
            const auto value = column(options_.valueColumn, names, namesValue);
            if (!value)
                return missing(options_.valueColumn, "del valor", "caudal, valor, value, flow o q",
                               "para el valor");
            dateColumn_ = *date;
            valueColumn_ = *value;
            if (info_.units.empty()) info_.units = units[valueColumn_];
            const bool timeNamed =
                dateColumn_ + 1 < names.size() &&
                (names[dateColumn_ + 1] == "hora" || names[dateColumn_ + 1] == "time");
            dropTimeAfterDate_ = separator_ == ' ' && !timeNamed;
            return std::nullopt;
        }
        // Without a header the columns are given by number, or are the date and the
        // next one (after a time in a column of its own).
        const auto byNumber = [](const std::string& chosen) -> std::optional<std::size_t> {
            const auto n = fieldInteger(chosen);
            if (!n || *n < 1) return std::nullopt;
            return static_cast<std::size_t>(*n - 1);
        };
        if ((!options_.dateColumn.empty() && !byNumber(options_.dateColumn)) ||
            (!options_.valueColumn.empty() && !byNumber(options_.valueColumn)))
            return lineError(number,
                             "el archivo no tiene encabezado con los nombres de las "
                             "columnas: indique las columnas por su número.");
        dateColumn_ = options_.dateColumn.empty() ? 0 : *byNumber(options_.dateColumn);
        dropTimeAfterDate_ = separator_ == ' ';
        const bool timeColumn = !dropTimeAfterDate_ && dateColumn_ + 1 < fields_.size() &&
                                isTimeText(fields_[dateColumn_ + 1]);
        valueColumn_ = options_.valueColumn.empty() ? dateColumn_ + (timeColumn ? 2 : 1)
                                                    : *byNumber(options_.valueColumn);
        return std::nullopt;
    }

    // A column chosen by name or number, or the first whose name fits.
    static std::optional<std::size_t> column(const std::string& chosen,
                                             const std::vector<std::string>& names,
                                             bool (*fits)(const std::string&)) {
        if (!chosen.empty()) {
            if (const auto n = fieldInteger(chosen); n && *n >= 1)
                return *n <= static_cast<int>(names.size())
                           ? std::optional<std::size_t>(static_cast<std::size_t>(*n - 1))
                           : std::nullopt;
            const std::string wanted = columnName(chosen);
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == wanted) return i;
            return std::nullopt;
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            if (fits(names[i])) return i;
        return std::nullopt;
    }

    // A value text that marks a missing value: empty, NA, -, or a code of the user's
    // (the same text, or the same number); `number` is the text read as a number.
    bool isMissing(std::string_view text, bool numeric, double number) const {
        if (text.empty()) return true;
        for (std::size_t i = 0; i < options_.missingCodes.size(); ++i) {
            if (text == options_.missingCodes[i]) return true;
            if (numeric && missingNumbers_[i] && number == *missingNumbers_[i]) return true;
        }
        if (numeric) return false;
        if (text == "-" || text == "--") return true;
        const std::string f = folded(text);
        return f == "na" || f == "n/a" || f == "nan";
    }

    // The day of a date field. The lines of a sub-daily series repeat their date:
    // the date part of the last one is remembered, and only a new one is read.
    bool dayOf(std::string_view field, int& day) {
        const std::size_t n = lastDateSize_;
        if (n > 0 && field.size() >= n && sameBytes(lastDate_, field.data(), n) &&
            (field.size() == n || field[n] == ' ' || field[n] == 'T')) {
            day = lastDay_;
            if (field.size() == n) return true;
            const std::string_view time(field.data() + n + 1, field.size() - n - 1);
            // "00:15", the usual time, by its places; any other by the general rule.
            if (time.size() == 5 && isDigit(time[0]) && isDigit(time[1]) && time[2] == ':' &&
                isDigit(time[3]) && isDigit(time[4]))
                return true;
            return isTimeText(trimmed(time));
        }
        std::size_t end = 0;
        while (end < field.size() && field[end] != ' ' && field[end] != 'T') ++end;
        const std::string_view date = field.substr(0, end);
        const auto parsed = parseDate(field);
        if (!parsed) return false;
        day = *parsed;
        if (date.size() <= sizeof lastDate_) {
            std::copy(date.begin(), date.end(), lastDate_);
            lastDateSize_ = date.size();
            lastDay_ = day;
        }
        return true;
    }

    void add(int day, double value) {
        if (!days_.empty() && days_.back().day == day) {
            double& kept = days_.back().value;
            if (std::isnan(kept) || value > kept) kept = value;
            return;
        }
        days_.push_back({day, value});
    }

    const ReadOptions& options_;
    std::vector<std::optional<double>> missingNumbers_;  // each missing code as a number
    char lastDate_[16] = {};
    std::size_t lastDateSize_ = 0;  // 0: no date remembered
    int lastDay_ = 0;
    RecordInfo info_;
    std::vector<DayValue> days_;
    std::vector<std::string_view> fields_;
    bool started_ = false;
    bool header_ = false;
    char separator_ = 0;
    bool dropTimeAfterDate_ = false;
    std::size_t dateColumn_ = 0;
    std::size_t valueColumn_ = 1;
};

Result<RecordInfo> SeriesReader::finish() {
    if (!started_ || info_.dataLines == 0) return AnalysisError{0, "El archivo no contiene datos."};
    info_.kind = RecordKind::Daily;
    info_.reduction = options_.reduction;
    info_.annualMaxima = reduceToAnnualMaxima(std::move(days_), options_.reduction);
    return std::move(info_);
}

// Hands the lines of a file read in pieces to `take`, with the line ends of
// splitLines: CR LF, a lone CR or a lone LF; a UTF-8 byte-order mark is skipped.
class PieceLines {
public:
    template <typename Take>
    std::optional<AnalysisError> feed(std::string_view piece, bool last, Take&& take) {
        std::string_view data = piece;
        if (!carry_.empty()) {
            carry_.append(piece);
            data = carry_;
        }
        if (first_) {
            constexpr std::string_view kBom = "\xEF\xBB\xBF";
            if (data.size() < kBom.size() && !last) {
                if (carry_.empty()) carry_.assign(piece);
                return std::nullopt;
            }
            first_ = false;
            if (data.substr(0, kBom.size()) == kBom) data.remove_prefix(kBom.size());
        }
        // Each line ends at the first CR or LF. Most files have no CR at all: then
        // memchr finds each LF; otherwise each byte is looked at.
        std::size_t start = 0;
        const char* const base = data.data();
        const bool anyCr = !data.empty() && std::memchr(base, '\r', data.size()) != nullptr;
        while (start < data.size()) {
            std::size_t at = start;
            if (anyCr) {
                while (at < data.size() && data[at] != '\n' && data[at] != '\r') ++at;
            } else {
                const void* lf = std::memchr(base + start, '\n', data.size() - start);
                at = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base)
                        : data.size();
            }
            if (at == data.size()) break;  // no line end: the rest waits for more
            // A CR at the end of a piece may be the first half of a CR LF.
            if (data[at] == '\r' && at + 1 == data.size() && !last) break;
            if (auto failure = take(data.substr(start, at - start), ++number_)) return failure;
            if (data[at] == '\r' && at + 1 < data.size() && data[at + 1] == '\n') ++at;
            start = at + 1;
        }
        if (last) {
            if (start < data.size())
                if (auto failure = take(data.substr(start), ++number_)) return failure;
            carry_.clear();
            return std::nullopt;
        }
        std::string rest(data.substr(start));
        carry_ = std::move(rest);
        return std::nullopt;
    }

private:
    std::string carry_;
    long long number_ = 0;
    bool first_ = true;
};

// The sample of a reduced series: its maxima used, in year order.
Result<Record> seriesRecord(Result<RecordInfo> read) {
    if (!read) return read.error();
    Record record;
    record.info = std::move(read).value();
    int leftOut = 0;
    for (const AnnualMaximum& year : record.info.annualMaxima) {
        if (!year.used()) {
            ++leftOut;
            continue;
        }
        if (auto fault = valueFault(year.value, shortestNumber(year.value)))
            return AnalysisError{0, "El máximo del año hidrológico " + year.label + ": " + *fault};
        record.info.years.push_back(year.year);
        addToSample(record.sample, year.value);
    }
    const int n = record.sample.count();
    if (n < kMinValues)
        return AnalysisError{
            0, "La serie da " + std::to_string(n) +
                   (n == 1 ? " máximo anual utilizable" : " máximos anuales utilizables") +
                   (leftOut == 1 ? " (se dejó fuera 1 año"
                                 : " (se dejaron fuera " + std::to_string(leftOut) + " años") +
                   " con demasiados días sin dato); se necesitan al menos " +
                   std::to_string(kMinValues) + "."};
    auto sample = completeSample(std::move(record.sample));
    if (!sample) return sample.error();
    record.sample = std::move(sample).value();
    return record;
}

}  // namespace

// ---------------------------------------------------------------- dates

int dayNumber(const CivilDate& date) {
    // Days from civil (proleptic Gregorian), counting eras of 400 years from 0000-03-01.
    const int y = date.year - (date.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (date.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + date.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilDate(int n) {
    n += 719468;
    const int era = (n >= 0 ? n : n - 146096) / 146097;
    const int doe = n - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    const int month = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::string isoDate(int n) {
    const CivilDate d = civilDate(n);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

int hydrologicalYear(int n, int waterYearStart) {
    const CivilDate d = civilDate(n);
    return d.month >= waterYearStart ? d.year : d.year - 1;
}

std::string hydrologicalYearLabel(int year, int waterYearStart) {
    if (waterYearStart == 1) return std::to_string(year);
    char text[24];
    std::snprintf(text, sizeof text, "%d-%02d", year, (year + 1) % 100);
    return text;
}

std::vector<AnnualMaximum> reduceToAnnualMaxima(std::vector<DayValue> days,
                                                const ReductionOptions& options) {
    std::stable_sort(days.begin(), days.end(),
                     [](const DayValue& a, const DayValue& b) { return a.day < b.day; });
    std::vector<AnnualMaximum> years;
    if (days.empty()) return years;
    const int start = options.waterYearStart;
    const int firstYear = hydrologicalYear(days.front().day, start);
    const int lastYear = hydrologicalYear(days.back().day, start);
    std::size_t i = 0;
    for (int y = firstYear; y <= lastYear; ++y) {
        AnnualMaximum year;
        year.year = y;
        year.label = hydrologicalYearLabel(y, start);
        const int begin = dayNumber({y, start, 1});
        const int end = dayNumber({y + 1, start, 1});
        year.days = end - begin;
        year.value = kNaN;
        int present = 0;
        int lastDay = begin - 1;
        for (; i < days.size() && days[i].day < end; ++i) {
            const DayValue& d = days[i];
            if (std::isnan(d.value)) continue;
            if (d.day != lastDay) ++present;  // a day given twice counts once
            lastDay = d.day;
            if (std::isnan(year.value) || d.value > year.value) {
                year.value = d.value;
                year.date = d.day;
            }
        }
        year.missingDays = year.days - present;
        const bool kept = std::find(options.keepYears.begin(), options.keepYears.end(), y) !=
                          options.keepYears.end();
        if (present == 0)
            year.status = AnnualMaximum::Status::NoData;
        else if (year.missingDays <= options.maxMissing * year.days + 1e-9)
            year.status = AnnualMaximum::Status::Used;
        else
            year.status =
                kept ? AnnualMaximum::Status::KeptByHand : AnnualMaximum::Status::TooManyMissing;
        years.push_back(std::move(year));
    }
    return years;
}

Result<RecordInfo> readSeries(std::string_view bytes, const ReadOptions& options) {
    // Past its first piece a series is checked for control bytes only in a faulty
    // line, as when it is read from a file.
    if (holdsControlBytes(bytes.substr(0, kPieceBytes))) return AnalysisError{0, kNotTextMessage};
    SeriesReader reader(options);
    PieceLines lines;
    if (auto failure = lines.feed(bytes, true, [&](std::string_view line, long long number) {
            return reader.line(line, number);
        }))
        return *failure;
    return reader.finish();
}

std::string describeStatus(const AnnualMaximum& year, const ReductionOptions& options, char sep) {
    const std::string missing =
        "faltan " + std::to_string(year.missingDays) + " de " + std::to_string(year.days) +
        " días (" + formatNumber(100.0 * year.missingDays / year.days, "0.0", sep) + " %)";
    const std::string limit = shortestNumber(options.maxMissing * 100, sep) + " %";
    switch (year.status) {
        case AnnualMaximum::Status::Used:
            return {};
        case AnnualMaximum::Status::KeptByHand:
            return "conservado a mano: " + missing + ", más del " + limit;
        case AnnualMaximum::Status::TooManyMissing:
            return "dejado fuera: " + missing + ", más del " + limit;
        case AnnualMaximum::Status::NoData:
            return "dejado fuera: no tiene ningún dato";
    }
    return {};
}

Result<Record> readRecord(std::string_view bytes, const ReadOptions& options) {
    if (holdsControlBytes(bytes.substr(0, kPieceBytes))) return AnalysisError{0, kNotTextMessage};
    const RecordKind kind = kindOf(bytes, options);
    if (kind != RecordKind::Daily &&
        holdsControlBytes(bytes.substr(std::min(bytes.size(), kPieceBytes))))
        return AnalysisError{0, kNotTextMessage};
    switch (kind) {
        case RecordKind::Values:
            return readValues(bytes);
        case RecordKind::YearValues:
            return readYearValues(bytes);
        case RecordKind::Daily:
            return seriesRecord(readSeries(bytes, options));
    }
    return readValues(bytes);
}

Result<Record> readRecordFile(const std::string& path, const ReadOptions& options) {
    auto opened = DataFile::open(path);
    if (!opened) return opened.error();
    DataFile& file = opened.value();

    // The first piece tells the kind of file.
    // A small regular file is read whole in one call of its size and one byte more.
    constexpr std::size_t kPiece = kPieceBytes;
    const std::size_t first =
        file.regular() ? static_cast<std::size_t>(std::min<std::uintmax_t>(file.size() + 1, kPiece))
                       : kPiece;
    std::string bytes(first, '\0');
    std::size_t size = 0;
    bool ended = false;
    while (size < first && !ended) {
        const auto n = file.read(&bytes[size], first - size);
        if (!n) return n.error();
        size += n.value();
        // A regular file that gave the size it has is read to its end.
        ended = n.value() == 0 || (file.regular() && size == file.size() && size < first);
    }
    bytes.resize(size);
    if (holdsControlBytes(bytes)) return AnalysisError{0, kNotTextMessage};
    if (ended) return readRecord(bytes, options);

    // The first piece may end inside a line: its kind is told from its whole lines.
    const auto lastEnd = bytes.find_last_of("\r\n");
    const std::string_view whole(bytes.data(), lastEnd == std::string::npos ? 0 : lastEnd);
    if (kindOf(whole, options) != RecordKind::Daily) {
        if (auto failure = readRest(file, bytes, kMaxFileBytes)) return *failure;
        return readRecord(bytes, options);
    }

    // A series is read in pieces, each line handed on as it is complete.
    const AnalysisError tooLarge{0,
                                 "El archivo es demasiado grande: una serie diaria puede "
                                 "tener hasta 1 GiB."};
    if (file.regular() && file.size() > kMaxSeriesFileBytes) return tooLarge;
    SeriesReader reader(options);
    PieceLines lines;
    auto take = [&](std::string_view line, long long number) { return reader.line(line, number); };
    std::uintmax_t total = size;
    std::string piece = std::move(bytes);
    for (;;) {
        if (auto failure = lines.feed(piece, false, take)) return *failure;
        piece.resize(kPiece);
        const auto n = file.read(&piece[0], kPiece);
        if (!n) return n.error();
        piece.resize(n.value());
        if (n.value() == 0) break;
        total += n.value();
        if (total > kMaxSeriesFileBytes) return tooLarge;
    }
    if (auto failure = lines.feed({}, true, take)) return *failure;
    return seriesRecord(reader.finish());
}

std::string recordNotice(const RecordInfo& info, char sep) {
    std::string out;
    // The example's value is written with a point: with the comma it would say nothing.
    if (info.decimalCommas)
        out += "En este archivo las comas se leyeron como separador decimal" +
               (info.firstCommaLine == 0
                    ? std::string(".")
                    : ": por ejemplo, «" + info.firstCommaText + "» en la línea " +
                          std::to_string(info.firstCommaLine) + " se leyó como " +
                          shortestNumber(info.firstCommaValue) + ".");
    if (info.kind == RecordKind::Daily && !info.annualMaxima.empty()) {
        int used = 0;
        int kept = 0;
        int leftOut = 0;
        for (const AnnualMaximum& y : info.annualMaxima) {
            used += y.used() ? 1 : 0;
            kept += y.status == AnnualMaximum::Status::KeptByHand ? 1 : 0;
            leftOut += y.used() ? 0 : 1;
        }
        if (!out.empty()) out += "\n\n";
        const int start = info.reduction.waterYearStart;
        out += "Serie diaria reducida a " + std::to_string(used) + " máximos anuales por " +
               (start == 1 ? std::string("año natural") : "año hidrológico") + " (de " +
               info.annualMaxima.front().label + " a " + info.annualMaxima.back().label + ")";
        if (kept > 0)
            out += ", " + std::to_string(kept) + (kept == 1 ? " conservado" : " conservados") +
                   " a mano";
        if (leftOut > 0) {
            out += "; " + std::string(leftOut == 1 ? "se dejó fuera " : "se dejaron fuera ") +
                   std::to_string(leftOut) + (leftOut == 1 ? " año" : " años") + " con más del " +
                   shortestNumber(info.reduction.maxMissing * 100, sep) + " % de días sin dato:";
            bool first = true;
            for (const AnnualMaximum& y : info.annualMaxima) {
                if (y.used()) continue;
                out += (first ? " " : ", ") + y.label;
                first = false;
            }
        }
        out += ".";
    }
    return out;
}

}  // namespace orvalia
