// How a data file is read, chosen by the user: the columns of a daily series, the
// month its hydrological year starts on, the share of missing days a year may
// have and the codes of a missing value.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

#include "orvalia/records.h"
#include "orvalia/result.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace orvalia::ui {

// The columns of a data file as its first lines show them: the names of its header,
// or "Columna 1", "Columna 2", ... when it has none. A time written after the date
// with a blank between them is part of the date's column, as the reader takes it.
struct FileColumns {
    QStringList names;
    bool named = false;    // the first content line is a header
    int firstLine = 0;     // the number of the first line that is not blank or a comment
    int dateColumn = -1;   // 0-based: the first column holding a date in the first data line
    int valueColumn = -1;  // the first column after it holding a number
};

// The columns of the file named by its bytes, from its first 64 KiB; nullopt when it
// cannot be read or holds no line of data.
std::optional<FileColumns> fileColumns(const QByteArray& localPath);

// Whether `error`, from reading the file with the reader's own choice of columns,
// says that the reader could not tell its date or value column: the file holds dates
// and the error is that of its header or of a line before it (or of its first line,
// when it has no header and the date is not in the first column).
bool columnsUntold(const FileColumns& columns, const AnalysisError& error);

// What the dialog asks with.
struct ImportRequest {
    FileColumns columns;
    ReadOptions options;  // the options it starts with
    QString reason;       // why it is shown without being asked for; empty otherwise
};

// The dialog, importDialog: dateColumnBox and valueColumnBox ("Automática" first,
// then each column), waterYearStartBox (the twelve months), maxMissingBox (a
// percentage), missingCodesEdit (codes separated by commas), OK and Cancel. The
// years kept by hand are left as the request gives them.
class ImportDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ImportDialog(const ImportRequest& request, QWidget* parent = nullptr);

    ReadOptions readOptions() const;

private:
    ReadOptions base_;
    QComboBox* dateColumn_ = nullptr;
    QComboBox* valueColumn_ = nullptr;
    QComboBox* waterYearStart_ = nullptr;
    QDoubleSpinBox* maxMissing_ = nullptr;
    QLineEdit* missingCodes_ = nullptr;
};

}  // namespace orvalia::ui
