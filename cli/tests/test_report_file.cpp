// --report: the report bytes of the core, written atomically, never half-done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "atomic_file.h"
#include "cli.h"
#include "helpers.h"
#include "orvalia/analysis.h"
#include "unprivileged.h"

namespace {

using clitest::fixture;
using clitest::Outcome;
using clitest::readBytes;
using clitest::run;
using clitest::ScratchFolder;
using clitest::writeBytes;

std::string expectedReport(const std::string& dataFile, char sep) {
    return orvalia::buildReport(orvalia::displayTexts(clitest::analysed(dataFile), sep).grid, sep);
}

TEST(CliReport, WritesTheCoreReportBytesBesidesTheNormalOutput) {
    for (const char sep : {'.', ','}) {
        SCOPED_TRACE(std::string("separator ") + sep);
        ScratchFolder folder;
        const std::string target = (folder / "informe.txt").string();
        const std::string data = fixture("other-crlf.txt");

        const Outcome withReport = run({"--report", target, data}, sep);
        EXPECT_EQ(withReport.status, 0) << withReport.err;
        EXPECT_EQ(withReport.err, "");
        EXPECT_EQ(withReport.out, run({data}, sep).out);
        EXPECT_EQ(readBytes(target), expectedReport(data, sep));
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"informe.txt"});
    }
}

TEST(CliReport, ReplacesAnExistingFileKeepingItsPermissions) {
    ScratchFolder folder;
    const auto target = folder / "informe.txt";
    writeBytes(target, "an older report, longer than the new one would need to be to show it\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    const Outcome r = run({"--format", "json", "--report", target.string(), fixture("good.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(target), expectedReport(fixture("good.txt"), '.'));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"informe.txt"});
}

// As the window's save: a file the user may not write is refused and kept, even in
// a folder where it could be renamed over. A file without any write bit is refused
// to root as well; the others are decided by the bits that apply to the user: with
// 0464 neither the owner nor others may write, only the group.
TEST(CliReport, ReadOnlyFileIsRefusedAndKept) {
    const auto refusal = [](const std::filesystem::path& target) {
        return "1 " + target.string() +
               ": no se pudo guardar el informe: el archivo existente no admite escritura: "
               "permiso denegado.\n";
    };
    for (const mode_t mode : {0444, 0400, 0555}) {
        SCOPED_TRACE(mode);
        ScratchFolder folder;
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
        const auto target = folder / "informe.txt";
        writeBytes(target, "a report to keep\r\n");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);

        const Outcome r = run({"--report", target.string(), fixture("good.txt")});
        EXPECT_EQ(std::to_string(r.status) + " " + r.err, refusal(target));
        EXPECT_EQ(readBytes(target), "a report to keep\r\n");
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"informe.txt"});
    }

    // As the owner without privileges, or as nobody when the tests run as root: the
    // data are copied beside the report, where that user can read them wherever the
    // source tree lies.
    ScratchFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const auto data = folder.copyOf("good.txt", "datos.txt");
    const auto target = folder / "informe.txt";
    writeBytes(target, "a report to keep\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0464), 0);
    const auto said = testsupport::asUnprivilegedUser([&] {
        if (::access(data.c_str(), R_OK) != 0) return std::string("unreachable");
        const Outcome r = run({"--report", target.string(), data.string()});
        return std::to_string(r.status) + " " + r.err;
    });
    ASSERT_TRUE(said.has_value());
    if (*said == "unreachable")
        GTEST_SKIP() << "the user nobody cannot reach the temporary folder " << folder.path();
    EXPECT_EQ(*said, refusal(target));
    EXPECT_EQ(readBytes(target), "a report to keep\r\n");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"datos.txt", "informe.txt"}));
}

// Root may replace another user's file that has a write bit for someone, and the
// file stays that user's, with its permissions.
TEST(CliReport, RootKeepsTheOwnerAndGroupOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    constexpr uid_t kNobody = 65534;
    for (const mode_t mode : {0640, 0460}) {
        SCOPED_TRACE(mode);
        ScratchFolder folder;
        const auto target = folder / "informe.txt";
        writeBytes(target, "another user's report\n");
        ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);

        const Outcome r = run({"--report", target.string(), fixture("good.txt")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readBytes(target), expectedReport(fixture("good.txt"), '.'));
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_gid, kNobody);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"informe.txt"});
    }
}

// A named pipe or a device node is never swapped for a regular file, named directly
// or through a link; a link to a regular file is written through (below).
TEST(CliReport, TargetThatIsNoRegularFileIsRefusedAndKept) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo((folder / "tubería").c_str(), 0644), 0);
    fs::create_symlink("tubería", folder / "enlace");
    std::vector<std::string> names = {"tubería", "enlace"};
    // A copy of the null device, where the system lets root make one.
    if (::geteuid() == 0 && ::mknod((folder / "nulo").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        names.push_back("nulo");
    const std::vector<std::string> before = folder.entries();

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto target = folder / name;
        const Outcome r = run({"--report", target.string(), fixture("good.txt")});
        EXPECT_EQ(r.status, orvalia::cli::kExitFailure);
        EXPECT_EQ(r.err, target.string() +
                             ": no se pudo guardar el informe: el destino no es un archivo "
                             "regular (es una tubería con nombre, un dispositivo o un socket) "
                             "y no se reemplaza.\n");
        EXPECT_EQ(r.out, run({fixture("good.txt")}).out);
        EXPECT_EQ(folder.entries(), before);
    }
    EXPECT_TRUE(fs::is_fifo(folder / "tubería"));
    EXPECT_TRUE(fs::is_symlink(folder / "enlace"));
    if (names.size() == 3) {
        EXPECT_TRUE(fs::is_character_file(folder / "nulo"));
    }
}

// The report never replaces the data it reports on, whatever name reaches the file.
TEST(CliReport, DataFileIsNeverReplacedByItsReport) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const auto data = folder.copyOf("good.txt", "datos.txt");
    const std::string bytes = readBytes(data);
    fs::create_hard_link(data, folder / "otro-nombre.txt");
    fs::create_symlink("datos.txt", folder / "enlace.txt");
    const std::vector<std::string> before = folder.entries();

    struct Case {
        fs::path report;
        fs::path data;
    };
    const Case cases[] = {
        {data, data},
        {folder / "otro-nombre.txt", data},
        {folder / "enlace.txt", data},
        {data, folder / "enlace.txt"},
        {folder / "." / "datos.txt", data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report.string() + " ← " + c.data.string());
        const Outcome r = run({"--report", c.report.string(), c.data.string()});
        EXPECT_EQ(r.status, orvalia::cli::kExitFailure);
        EXPECT_EQ(r.err, c.report.string() +
                             ": no se pudo guardar el informe: es el archivo de datos que se "
                             "analiza, y no se reemplaza.\n");
        EXPECT_EQ(r.out, run({c.data.string()}).out);
        EXPECT_EQ(readBytes(data), bytes);
        EXPECT_EQ(folder.entries(), before);
        EXPECT_TRUE(fs::is_symlink(folder / "enlace.txt"));
    }
}

// As the window's save: a symbolic link is written through, whether its file exists
// or not, and stays a link; the temporary lives beside the file it points to.
TEST(CliReport, SymbolicLinkIsWrittenThroughAndKept) {
    namespace fs = std::filesystem;
    for (const bool fileExists : {true, false}) {
        SCOPED_TRACE(fileExists ? "existing file" : "dangling link");
        ScratchFolder folder;
        fs::create_directory(folder / "informes");
        if (fileExists) writeBytes(folder / "informes" / "real.txt", "older\r\n");
        fs::create_symlink("informes/real.txt", folder / "enlace.txt");
        fs::create_symlink("enlace.txt", folder / "enlace-del-enlace.txt");

        const Outcome r =
            run({"--report", (folder / "enlace-del-enlace.txt").string(), fixture("good.txt")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(folder / "enlace-del-enlace.txt"));
        EXPECT_TRUE(fs::is_symlink(folder / "enlace.txt"));
        EXPECT_EQ(fs::read_symlink(folder / "enlace.txt"), "informes/real.txt");
        EXPECT_EQ(readBytes(folder / "informes" / "real.txt"),
                  expectedReport(fixture("good.txt"), '.'));
        EXPECT_EQ(folder.entries(),
                  (std::vector<std::string>{"enlace-del-enlace.txt", "enlace.txt", "informes"}));
        std::vector<std::string> inside;
        for (const auto& entry : fs::directory_iterator(folder / "informes"))
            inside.push_back(entry.path().filename().string());
        EXPECT_EQ(inside, std::vector<std::string>{"real.txt"});
    }
}

TEST(CliReport, FailingDataFileWritesNothing) {
    ScratchFolder folder;
    const auto existing = folder / "viejo.txt";
    writeBytes(existing, "old content\r\n");
    const auto fresh = folder / "nuevo.txt";

    for (const auto& data : {fixture("bad-line.txt"), fixture("no-such-file.txt")}) {
        const Outcome a = run({"--report", existing.string(), data});
        EXPECT_EQ(a.status, orvalia::cli::kExitFailure);
        EXPECT_EQ(a.out, "");
        const Outcome b = run({"--report", fresh.string(), data});
        EXPECT_EQ(b.status, orvalia::cli::kExitFailure);
    }
    EXPECT_EQ(readBytes(existing), "old content\r\n");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"viejo.txt"});
}

TEST(CliReport, UnwritableTargetFailsAndLeavesNothingBehind) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "carpeta");
    writeBytes(folder / "carpeta" / "dentro.txt", "kept");

    // A missing folder and a folder as target are refused before anything is written.
    for (const auto& target : {folder / "falta" / "informe.txt", folder / "carpeta"}) {
        SCOPED_TRACE(target.string());
        const Outcome r = run({"--report", target.string(), fixture("good.txt")});
        EXPECT_EQ(r.status, orvalia::cli::kExitFailure);
        EXPECT_EQ(r.err.rfind(target.string() + ": no se pudo guardar el informe: ", 0), 0u)
            << r.err;
        if (target.filename() == "carpeta") {
            EXPECT_EQ(r.err, target.string() +
                                 ": no se pudo guardar el informe: el destino es una carpeta y "
                                 "no se reemplaza.\n");
        } else {
            EXPECT_EQ(r.err, target.string() + ": no se pudo guardar el informe: la carpeta «" +
                                 (folder / "falta").string() + "» no existe.\n");
        }
        EXPECT_EQ(r.out, run({fixture("good.txt")}).out);  // the analysis itself is shown
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"carpeta"});
        EXPECT_TRUE(std::filesystem::is_directory(folder / "carpeta"));
        EXPECT_EQ(readBytes(folder / "carpeta" / "dentro.txt"), "kept");
    }
}

TEST(AtomicFile, NewFileGetsTheUmaskMode) {
    ScratchFolder folder;
    const auto target = folder / "nuevo.txt";
    const mode_t old = ::umask(027);
    const auto failure = orvalia::cli::writeFileAtomically(target.string(), "abc\r\n");
    ::umask(old);
    ASSERT_FALSE(failure) << *failure;
    EXPECT_EQ(readBytes(target), "abc\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicFile, RelativeNameIsWrittenInTheWorkingFolder) {
    ScratchFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    const auto failure = orvalia::cli::writeFileAtomically("aquí.txt", "x");
    std::filesystem::current_path(previous);
    ASSERT_FALSE(failure) << *failure;
    EXPECT_EQ(readBytes(folder / "aquí.txt"), "x");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"aquí.txt"});
}

}  // namespace
