// Reading a data file (one annual maximum per line) and the sample statistics.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvalia/result.h"

namespace orvalia {

inline constexpr int kMaxLines = 1000;
inline constexpr int kMinValues = 10;
inline constexpr int kMaxValues = 500;

// The values a data file may hold. Within them the squares of the deviations, the
// sums of a whole sample and the powers of the fits stay inside the range of a
// double; outside them a square overflows or vanishes and the statistics go wrong.
inline constexpr double kSmallestValue = 1e-100;
inline constexpr double kLargestValue = 1e100;

// The values read, in file order, with the running sums gathered while reading.
struct Sample {
    std::vector<double> values;
    std::vector<double> logs;  // log10Of of each value, taken once while reading
    double sum = 0;            // Σx
    double sumOfSquares = 0;   // Σx²
    double sumOfLogs = 0;      // Σ log10 x
    int count() const { return static_cast<int>(values.size()); }
};

struct SampleStats {
    int count = 0;
    double mean = 0;
    double meanOfSquares = 0;
    double stdDev = 0;         // divisor n - 1
    double coefVariation = 0;  // population form: sqrt(meanOfSquares - mean²) / mean
    double logMean = 0;
    double logStdDev = 0;  // divisor n - 1
    double logCubedDeviationSum = 0;
    double logSkew = 0;  // set by the Log-Pearson III fit
};

// Base-10 logarithm formed as ln x / ln 10, the way every log10 of the analysis is taken.
double log10Of(double x);

// The numeric prefix of one line. hasNumber is false when the line has none
// (it then reads as 0); outOfRange when the number does not fit in a double.
struct LineValue {
    bool hasNumber = false;
    bool outOfRange = false;
    double value = 0;
};
// With decimalComma, a comma between the digits ("33,8") is the decimal mark.
LineValue parseLineValue(std::string_view line, bool decimalComma = false);

// How the numbers of a one-value file mark their decimals: the first line whose
// number has a decimal comma ("33,8", "3 3 , 8") and the first whose number has a
// decimal point; 0 where there is none. A file without commas gives no line at all
// (its points are not looked for).
struct DecimalMarks {
    int firstCommaLine = 0;
    int firstPointLine = 0;
    std::string firstCommaText;  // that line without its blanks ("33,8")
};
DecimalMarks decimalMarksOf(std::string_view bytes);

// Splits the file's bytes into lines (CR LF, lone CR or lone LF), after skipping a
// UTF-8 byte-order mark. A line end at the very end starts no further line.
std::vector<std::string_view> splitLines(std::string_view bytes);

// Reads a whole data file's bytes into a Sample, enforcing every input limit:
// 1 to 1000 lines, each a value from kSmallestValue to kLargestValue, 10 to 500
// values, not all equal.
// Lines holding only blanks at the end of the file are ignored. With decimalComma
// the numbers are read with a comma as their decimal mark.
Result<Sample> readSample(std::string_view bytes, bool decimalComma = false);

// The pieces of readSample for values read from other kinds of files: the check of
// one value (the Spanish message, its text shown as given), adding it with its
// running sums, and the checks of the whole sample (count, not all equal).
std::optional<std::string> valueFault(double x, std::string_view shown);
void addToSample(Sample& sample, double x);
Result<Sample> completeSample(Sample sample);

// A line as a short, printable text in «» for a message.
std::string quoteLine(std::string_view line);

// True when the bytes hold a NUL or a control character that no text file holds
// (tab, line ends, form feed, vertical tab and the end-of-file mark 0x1A aside).
bool holdsControlBytes(std::string_view bytes);
inline constexpr const char* kNotTextMessage =
    "El archivo no es un archivo de texto: contiene bytes nulos o de control. Un archivo "
    "de datos es texto, con un valor por línea o con columnas de años, fechas y valores.";

// A data file opened for reading in pieces: a regular file, or a pipe or a device.
class DataFile {
public:
    // Fails with a Spanish message when the path cannot be opened or is a folder.
    static Result<DataFile> open(const std::string& path);
    DataFile(DataFile&& other) noexcept
        : fd_(other.fd_), regular_(other.regular_), size_(other.size_) {
        other.fd_ = -1;
    }
    DataFile& operator=(DataFile&&) = delete;
    DataFile(const DataFile&) = delete;
    ~DataFile();

    bool regular() const { return regular_; }
    std::uintmax_t size() const { return size_; }  // of a regular file
    // Reads up to `count` bytes; 0 at the end of the file, an error when reading fails.
    Result<std::size_t> read(char* out, std::size_t count);

private:
    DataFile(int fd, bool regular, std::uintmax_t size) : fd_(fd), regular_(regular), size_(size) {}
    int fd_ = -1;
    bool regular_ = false;
    std::uintmax_t size_ = 0;
};

// Largest one-value or year/value file read; a valid one is far smaller.
inline constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;
inline constexpr const char* kTooLargeMessage =
    "El archivo es demasiado grande para ser un archivo de datos.";

// Reads the rest of `file` into `bytes`, up to `limit` bytes in all.
std::optional<AnalysisError> readRest(DataFile& file, std::string& bytes, std::uintmax_t limit);

// Reads a file's bytes; fails with a Spanish message when it cannot be opened or read.
Result<std::string> readFileBytes(const std::string& path);

// The coefficient of variation in its population form, sqrt(meanOfSquares - mean²)
// / mean; a difference rounded below zero (nearly equal values) counts as 0.
double coefVariation(double mean, double meanOfSquares);

// The mean of `values` and their coefficient of variation as above, the sum and the
// sum of squares added in the values' order, as a sample's statistics add them.
struct MeanAndCv {
    double mean = 0;
    double coefVariation = 0;
};
MeanAndCv meanAndCoefVariation(const std::vector<double>& values);

// Every field but logSkew, in the order of evaluation of the analysis:
// one-pass means, then a second pass for the deviations.
SampleStats computeSampleStats(const Sample& sample);

}  // namespace orvalia
