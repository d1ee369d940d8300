// What the machine gives to several threads at the moment: a fixed amount of plain
// arithmetic (square roots summed) split evenly over N threads, from process start to
// exit. Beside the batch on 1 and 4 threads, its own ratio of 4 threads to 1 tells how
// much of the missing speed-up is the machine's (cores shared with other work).
//
//   orvalia-bench-scaling THREADS [MILLIONS]     (default 20 million square roots)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
    const long total = (argc > 2 ? std::atol(argv[2]) : 20) * 1000000L;
    if (threads < 1 || total < 1) {
        std::fprintf(stderr, "uso: orvalia-bench-scaling HILOS [MILLONES]\n");
        return 2;
    }
    std::vector<double> sums(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&sums, t, threads, total] {
            double sum = 0;
            for (long i = t; i < total; i += threads) sum += std::sqrt(static_cast<double>(i));
            sums[static_cast<std::size_t>(t)] = sum;
        });
    for (auto& w : workers) w.join();
    double sum = 0;
    for (const double s : sums) sum += s;
    std::printf("%.6e\n", sum);  // keeps the work from being optimised away
    return 0;
}
