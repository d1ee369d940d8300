// What a save may replace, and what the new file keeps of the old one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "orvalia/save_target.h"
#include "unprivileged.h"

namespace orvalia {
namespace {

namespace fs = std::filesystem;

class SaveTarget : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvalia-save-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string make(const std::string& name, mode_t mode = 0644) const {
        const fs::path path = folder_ / name;
        std::ofstream(path) << "1990 12.5\n";
        fs::permissions(path, static_cast<fs::perms>(mode));
        return path.string();
    }
    std::string at(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

// Each rule, and which one speaks where two apply: a named pipe is named as such even
// when it is read-only too, and a data file even when it is read-only.
TEST_F(SaveTarget, RefusesWhatMustNotBeReplaced) {
    const std::string data = make("datos.txt");
    fs::create_hard_link(data, at("enlace-duro.txt"));
    fs::create_symlink("datos.txt", at("enlace.txt"));
    make("datos-solo-lectura.txt", 0444);
    make("informe.txt");
    make("solo-lectura.txt", 0444);
    fs::create_directory(at("carpeta"));
    fs::create_symlink("carpeta", at("enlace-carpeta"));
    ASSERT_EQ(::mkfifo(at("tubería").c_str(), 0444), 0);
    const std::vector<std::string> protectedFiles = {"", data, at("datos-solo-lectura.txt")};

    struct Case {
        const char* name;
        std::optional<SaveRefusalReason> reason;
    };
    const Case cases[] = {
        {"nuevo.txt", std::nullopt},
        {"informe.txt", std::nullopt},
        {"carpeta", SaveRefusalReason::Folder},
        {"enlace-carpeta", SaveRefusalReason::Folder},
        {"tubería", SaveRefusalReason::NotRegular},
        {"datos.txt", SaveRefusalReason::DataFile},
        {"enlace-duro.txt", SaveRefusalReason::DataFile},
        {"enlace.txt", SaveRefusalReason::DataFile},
        {"datos-solo-lectura.txt", SaveRefusalReason::DataFile},
        {"solo-lectura.txt", SaveRefusalReason::ReadOnly},  // for root too
        {"falta/nuevo.txt", SaveRefusalReason::NoFolder},
        {"informe.txt/nuevo.txt", SaveRefusalReason::NoFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SaveRefusal> refusal = checkSaveTarget(at(c.name), protectedFiles);
        ASSERT_EQ(refusal.has_value(), c.reason.has_value());
        if (!refusal) continue;
        EXPECT_EQ(refusal->reason, *c.reason);
        EXPECT_FALSE(refusal->message.empty());
    }
    const std::optional<SaveRefusal> readOnly = checkSaveTarget(at("solo-lectura.txt"), {});
    ASSERT_TRUE(readOnly.has_value());
    EXPECT_EQ(readOnly->error, EACCES);
    EXPECT_EQ(readOnly->message, "el archivo existente no admite escritura: permiso denegado.");
    EXPECT_EQ(checkSaveTarget(at("falta/otra/r.txt"), {})->message,
              "la carpeta «" + at("falta/otra") + "» no existe.");
    EXPECT_EQ(checkSaveTarget(at("informe.txt/r.txt"), {})->message,
              "«" + at("informe.txt") + "» no es una carpeta.");
    EXPECT_FALSE(checkSaveTarget("nuevo-en-la-carpeta-actual.txt", {}).has_value());
    // Without the data files named, the data file is an ordinary file.
    EXPECT_FALSE(checkSaveTarget(data, {}).has_value());
}

// Root's new file is given to the old file's owner and group, which keeps the file
// theirs; a file already alike is left alone.
TEST_F(SaveTarget, RootKeepsTheOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    constexpr uid_t kNobody = 65534;
    const std::string old = make("de-otro.txt");
    ASSERT_EQ(::chown(old.c_str(), kNobody, kNobody), 0);
    const int fd = ::open(at("nuevo.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);

    EXPECT_EQ(keepOwnership(fd, old), std::nullopt);
    struct stat made {};
    ASSERT_EQ(::fstat(fd, &made), 0);
    EXPECT_EQ(made.st_uid, kNobody);
    EXPECT_EQ(made.st_gid, kNobody);
    EXPECT_EQ(keepOwnership(fd, at("no-existe.txt")), std::nullopt);
    EXPECT_EQ(keepOwnership(fd, folder_.string()), std::nullopt);  // only a file's
    ::close(fd);
}

// Anyone else cannot give a file away: their new file stays theirs, and that is no
// failure of the save.
TEST_F(SaveTarget, OthersKeepTheirOwnFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user: root's";
    const std::string old = make("de-root.txt", 0666);
    fs::permissions(folder_, fs::perms::all);
    const std::string fresh = at("nuevo.txt");
    const auto said = testsupport::asUnprivilegedUser([&] {
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return std::string("unreachable");
        const std::optional<int> error = keepOwnership(fd, old);
        ::close(fd);
        return error ? "error " + std::to_string(*error) : std::string("kept");
    });
    ASSERT_TRUE(said.has_value());
    if (*said == "unreachable") GTEST_SKIP() << "the user nobody cannot reach " << folder_;
    EXPECT_EQ(*said, "kept");
    struct stat made {};
    ASSERT_EQ(::stat(fresh.c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, 65534u);
}

}  // namespace
}  // namespace orvalia
