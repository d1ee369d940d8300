// orvalia-cli: the frequency analysis of one or more data files from the command line.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "orvalia/extended.h"

namespace orvalia::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // some data file or the report failed
inline constexpr int kExitUsage = 2;    // the command line itself is wrong

enum class Format { Text, Csv, Json };

// --extended and the options that tune the extended analysis.
struct ExtendedArgs {
    bool enabled = false;
    ExtendedOptions options;
    // --distributions: the catalogue's entries shown, in its order (default: all).
    std::vector<std::string> distributions;
    // --split-year: the last year of Mann–Whitney's first part, in place of Pettitt's.
    std::optional<int> splitYear;
};

struct Options {
    ExtendedArgs extended;
    // How the data files are read: the columns of a daily series, its missing-value
    // codes and its reduction to annual maxima.
    ReadOptions read;
    Format format = Format::Text;
    std::optional<std::string> reportPath;
    std::vector<std::string> dataFiles;
    // --files-from: a file of data-file paths, one per line ("-": standard input),
    // analysed after the files named on the command line.
    std::optional<std::string> fileList;
    // --threads: the files analysed at once, or with a single file the threads of its
    // bootstrap; 0 means every processor the program may use (defaultThreadCount()).
    // The output is the same with any number.
    unsigned threads = 0;
};

struct ParsedArgs {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    Options options;
    std::string error;  // Spanish, for UsageError
};

// Reads the arguments after the program name. Options are taken from left to right
// until "--"; the first --help or --version wins over anything after it.
ParsedArgs parseArgs(const std::vector<std::string>& args);

// Runs the whole command: the analysis of every data file, the output on `out`,
// the messages on `err`. Text output and the report use decimalSeparator; csv and
// json always write ".". Returns the exit status.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           char decimalSeparator);
// The same, with `in` as the standard input that "--files-from -" reads.
int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err, char decimalSeparator);

// Reads a list of data-file paths, one per line (LF or CR LF; empty lines are
// skipped), from `in`, appending them to `paths`; at most 64 MiB. Returns the Spanish
// reason when the list cannot be taken (a null byte, too large, a read error); `list`
// names it in the message.
std::optional<std::string> readFileList(std::istream& in, const std::string& list,
                                        std::vector<std::string>& paths);

// The full help text, in Spanish.
std::string helpText();

}  // namespace orvalia::cli
