// Shared pieces of the orvalia-cli tests: runs, fixture paths and their analysis, exact
// numbers and csv fields, a scratch folder, file bytes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli.h"
#include "orvalia/analysis.h"

namespace clitest {

// What one in-process run of the tool gave.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// One in-process run with `in` as its standard input.
inline Outcome runReading(std::istream& in, const std::vector<std::string>& args, char sep) {
    std::ostringstream out;
    std::ostringstream err;
    Outcome r;
    r.status = orvalia::cli::runCli(args, in, out, err, sep);
    r.out = out.str();
    r.err = err.str();
    return r;
}

inline Outcome run(const std::vector<std::string>& args, char sep = '.') {
    return runReading(std::cin, args, sep);
}

// One in-process run with `input` as standard input.
inline Outcome runWithInput(const std::vector<std::string>& args, const std::string& input) {
    std::istringstream in(input);
    return runReading(in, args, '.');
}

inline std::string fixture(const std::string& name) {
    return std::string(ORVALIA_CLI_TEST_DATA) + "/" + name;
}

// The core's analysis of a fixture that must analyse.
inline orvalia::AnalysisResult analysed(const std::string& path) {
    auto result = orvalia::analyzeFile(path);
    if (!result) throw std::runtime_error("fixture does not analyse: " + result.error().message);
    return std::move(result).value();
}

// Reads a number exactly as written; fails the test on anything but a plain number.
inline double exactNumber(const std::string& text) {
    double v = std::numeric_limits<double>::quiet_NaN();
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "«" << text << "»";
    return v;
}

// Splits one CSV line by RFC 4180: quoted fields may hold commas and doubled quotes.
inline std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Characters on screen of a UTF-8 line (the accented letters take two bytes).
inline std::size_t screenWidth(const std::string& line) {
    std::size_t n = 0;
    for (char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// One cell of a text table whose columns are two or more spaces apart: its text and
// the screen column just after it, where a right-aligned column ends.
struct TableCell {
    std::string text;
    std::size_t end = 0;
};

inline std::vector<TableCell> tableCells(const std::string& line) {
    std::vector<TableCell> cells;
    std::size_t column = 0;
    std::size_t blanks = 2;  // leading blanks start no cell
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ') {
            ++blanks;
        } else {
            if (blanks >= 2 || cells.empty()) {
                cells.push_back({});
            } else if (blanks == 1) {
                cells.back().text += ' ';
            }
            blanks = 0;
            cells.back().text += c;
        }
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
        if (c != ' ') cells.back().end = column;
    }
    return cells;
}

// The cell of a row that ends where a right-aligned column's head ends; empty text
// when the row has none there.
inline std::string cellUnder(const std::vector<TableCell>& row, const TableCell& head) {
    for (const TableCell& cell : row)
        if (cell.end == head.end) return cell.text;
    return {};
}

// A fresh folder under the temporary directory, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvalia-cli-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // A copy of a fixture under the given name: data that a test may change, or that
    // another user can read wherever the source tree lies.
    std::filesystem::path copyOf(const std::string& fixtureName, const std::string& as) const {
        std::filesystem::copy_file(fixture(fixtureName), path_ / as);
        return path_ / as;
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

}  // namespace clitest
