// Decompression bombs against the image decoder: a 48 KB PNG of 20000 x 20000
// and a 28-byte WebP of 16383 x 16383 are refused on their headers. Target:
// each refusal under 1 ms, and the process's peak memory (reported as
// peak_rss_mb) under 64 MB, where decoding them took seconds and gigabytes.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "engine/render/image.h"
#include "image_bombs.h"

namespace {

double peak_rss_megabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void refuse(benchmark::State& state, const std::string& bomb)
{
    for (auto _ : state) {
        const bool bDecoded = engine::Image::decode(bomb).has_value();
        benchmark::DoNotOptimize(bDecoded);
        if (bDecoded)
            state.SkipWithError("the bomb was decoded");
    }
    state.counters["file_bytes"] = static_cast<double>(bomb.size());
    state.counters["peak_rss_mb"] = peak_rss_megabytes();
}

void BM_RefusePngBomb(benchmark::State& state)
{
    refuse(state, test_support::png_bomb(20000, 20000));
}
BENCHMARK(BM_RefusePngBomb)->Unit(benchmark::kMicrosecond);

void BM_RefuseWebpBomb(benchmark::State& state)
{
    refuse(state, test_support::webp_bomb(16383, 16383));
}
BENCHMARK(BM_RefuseWebpBomb)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
