// What a window that studies an analysis further needs from the window that made
// it: the result on show, the name of its file, and a new reading of that file.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "orvalia/analysis.h"

namespace orvalia::ui {

class AnalysisSource {
public:
    virtual ~AnalysisSource() = default;

    // What the last complete run left; nullopt before the first one.
    virtual const std::optional<AnalysisResult>& lastResult() const = 0;
    // The name of its file as shown, and as the system has it, bytes and all.
    virtual QString currentFileName() const = 0;
    virtual QByteArray currentLocalFileName() const = 0;

    // How the file on show was read, and a new reading of it with other options that
    // puts its result on show (an error is shown, and nothing changes; false then).
    virtual const ReadOptions& readOptions() const = 0;
    virtual bool setReadOptions(const ReadOptions& options) = 0;

protected:
    AnalysisSource() = default;
    AnalysisSource(const AnalysisSource&) = default;
    AnalysisSource& operator=(const AnalysisSource&) = default;
};

}  // namespace orvalia::ui
