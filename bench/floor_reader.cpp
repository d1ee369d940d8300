// The floor of the batch benchmarks: the least a program can do with a data file
// and still have looked at all of it. For each path it opens the file, reads its
// bytes, parses one number per line with std::from_chars and prints the count and
// the mean of the values. With --threads N, N threads take the files in turn (the
// next file to whichever is free) and the lines are printed at the end, in order: the
// floor of the batch on several threads.
//
//   orvalia-floor-reader [--threads N] FILE...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

bool readAll(const char* path, std::string& bytes) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

struct Mean {
    bool read = false;
    int count = 0;
    double mean = 0;
};

Mean meanOf(const char* path, std::string& bytes) {
    Mean m;
    if (!readAll(path, bytes)) return m;
    m.read = true;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    double sum = 0;
    while (p < end) {
        double v = 0;
        const auto r = std::from_chars(p, end, v);
        if (r.ec == std::errc()) {
            sum += v;
            ++m.count;
        }
        p = r.ptr;
        while (p < end && *p != '\n') ++p;
        ++p;
    }
    m.mean = m.count > 0 ? sum / m.count : 0.0;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    int threads = 0;
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        threads = std::atoi(argv[2]);
        first = 3;
        if (threads < 1) {
            std::fprintf(stderr, "--threads: se espera un entero positivo\n");
            return 2;
        }
    }
    int status = 0;
    if (threads == 0) {  // one file after the other, printed as it is read
        std::string bytes;
        for (int i = first; i < argc; ++i) {
            const Mean m = meanOf(argv[i], bytes);
            if (!m.read) {
                std::fprintf(stderr, "%s: no se puede abrir\n", argv[i]);
                status = 1;
                continue;
            }
            std::printf("%s %d %.17g\n", argv[i], m.count, m.mean);
        }
        return status;
    }
    std::vector<Mean> means(static_cast<std::size_t>(argc - first));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        std::string bytes;
        for (std::size_t i; (i = next++) < means.size();)
            means[i] = meanOf(argv[first + static_cast<int>(i)], bytes);
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
    for (auto& w : workers) w.join();
    for (std::size_t i = 0; i < means.size(); ++i) {
        const char* path = argv[first + static_cast<int>(i)];
        if (!means[i].read) {
            std::fprintf(stderr, "%s: no se puede abrir\n", path);
            status = 1;
            continue;
        }
        std::printf("%s %d %.17g\n", path, means[i].count, means[i].mean);
    }
    return status;
}
