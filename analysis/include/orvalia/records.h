// Records with dates: the kinds of data file (one value per line, year and value,
// a daily or sub-daily series), and the reduction of a daily series to annual maxima
// by hydrological year.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvalia/result.h"
#include "orvalia/sample.h"

namespace orvalia {

// A calendar date (proleptic Gregorian) and its serial day number, 0 = 1970-01-01.
struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};
int dayNumber(const CivilDate& date);
CivilDate civilDate(int dayNumber);
std::string isoDate(int dayNumber);  // "1999-10-01"

// How a daily series becomes annual maxima.
struct ReductionOptions {
    int waterYearStart = 10;     // month the hydrological year starts on; 1: calendar years
    double maxMissing = 0.10;    // largest share of a year's days that may be missing
    std::vector<int> keepYears;  // start years used although too many days are missing
};

// One day of a series: the largest value read on it, not-a-number when every
// value of that day was missing.
struct DayValue {
    int day = 0;  // dayNumber
    double value = 0;
};

// One hydrological year of a daily series.
struct AnnualMaximum {
    enum class Status {
        Used,            // few enough days missing
        KeptByHand,      // too many days missing, kept because the user asked
        TooManyMissing,  // left out
        NoData,          // no day with a value: left out, and cannot be kept
    };
    int year = 0;  // the year it starts in
    std::string
        label;         // "1999-00" (1 October 1999 to 30 September 2000), "1999" for calendar years
    double value = 0;  // its maximum; not-a-number without data
    int date = 0;      // dayNumber of the first day with the maximum
    int days = 0;      // 365 or 366
    int missingDays = 0;  // days absent from the file or without a value
    Status status = Status::Used;
    bool used() const { return status == Status::Used || status == Status::KeptByHand; }
};

// The start year of the hydrological year holding a day, and the label of a year.
int hydrologicalYear(int dayNumber, int waterYearStart);
std::string hydrologicalYearLabel(int year, int waterYearStart);

// Every hydrological year from the one of the first day to the one of the last, in
// order. `days` need not be sorted; a day given twice counts with its larger value.
// Pure: the same days and options always give the same years.
std::vector<AnnualMaximum> reduceToAnnualMaxima(std::vector<DayValue> days,
                                                const ReductionOptions& options);

// Why a year is or is not used, in Spanish; empty for a year used as it is.
std::string describeStatus(const AnnualMaximum& year, const ReductionOptions& options,
                           char decimalSeparator);

// How a data file is read.
struct ReadOptions {
    ReductionOptions reduction;
    // The date and value columns of a series: a header name (any case) or a 1-based
    // column number; empty: by the header's names (fecha/date; caudal, valor, value,
    // flow, q), or the first and second columns without a header.
    std::string dateColumn;
    std::string valueColumn;
    // Value texts that mean a missing value, besides an empty field, NA and -.
    std::vector<std::string> missingCodes;
};

enum class RecordKind {
    Values,      // one value per line
    YearValues,  // a year and a value per line
    Daily,       // a date (and a time) and a value per line, reduced to annual maxima
};

// What a file told besides its values.
struct RecordInfo {
    RecordKind kind = RecordKind::Values;
    std::vector<int> years;  // the year of each sample value; empty when the file has none
    std::vector<AnnualMaximum> annualMaxima;  // a daily series: every year of its span
    ReductionOptions reduction;               // a daily series: as applied
    std::string station;                      // "# estacion: ..." in the header, or empty
    std::string units;                        // "# unidades: ...", or the value column's "(m3/s)"
    bool decimalCommas = false;               // some numbers were read with a decimal comma
    // The first of them, for the notice: its line (0: none known), text and value.
    long long firstCommaLine = 0;
    std::string firstCommaText;  // "12,5"
    double firstCommaValue = 0;  // 12.5
    long long dataLines = 0;     // lines of data read (a daily series: observations)
};

struct Record {
    Sample sample;
    RecordInfo info;
};

// The largest daily or sub-daily series file read: it is streamed, so memory stays
// small, and 1 GiB holds some 30 million 15-minute values (three centuries).
inline constexpr std::uintmax_t kMaxSeriesFileBytes = std::uintmax_t{1} << 30;

// Reads any kind of data file from its bytes: the kind is told from its lines,
// one-value files by their own rules (a decimal comma read as such when the file
// uses no decimal point).
Result<Record> readRecord(std::string_view bytes, const ReadOptions& options = {});

// A daily or sub-daily series' bytes read and reduced to its annual maxima, before
// the maxima used become a sample (readRecord goes on to that).
Result<RecordInfo> readSeries(std::string_view bytes, const ReadOptions& options = {});

// readRecord from a file by its path; a daily series is read in pieces, up to
// kMaxSeriesFileBytes, other files up to kMaxFileBytes.
Result<Record> readRecordFile(const std::string& path, const ReadOptions& options = {});

// What the user is told about how a file was read, once: that commas were taken
// as decimal marks, and for a daily series how many years were used; empty when
// there is nothing to tell (always for a one-value file without commas).
std::string recordNotice(const RecordInfo& info, char decimalSeparator);

}  // namespace orvalia
