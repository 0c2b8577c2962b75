// CP932 conversion through text::toSjis / text::fromSjis against the same text through iconv called
// directly (one descriptor, one call into a buffer large enough), measured in the same run.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ratioreporter.h"
#include "platform/text/cp932.h"

namespace {

// About 4 MB of estimate-like lines: codes and numbers, kanji, kana, half-width katakana, symbols.
const std::string& mixedUtf8() {
    // The lambda runs once, on the first call, and later calls return the same string, so both
    // encoders read identical input.
    static const std::string text = [] {
        const std::vector<std::string> pieces = {
            "見積書",
            "内訳明細書",
            "コンクリート打設",
            "鉄筋加工組立",
            "ｺｰﾄﾞ番号",
            "ﾏｽﾀ単価",
            "型枠",
            "㎡",
            "式",
            "①",
            "～",
            "－",
            "仮設工事",
            "土工事",
            "あいうえお",
            "No.",
            "12,345",
            "0.125",
            "ABC-001",
            " ",
            "\t",
            "m3",
            "(税込)",
            "合  計",
        };
        // The fixed seed repeats the same choice of pieces on each run of a build, so times from
        // separate runs refer to the same text.
        std::mt19937 random(932);
        std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
        std::string s;
        s.reserve(4u << 20);
        // The size is checked only between lines, so the text ends on a whole line, slightly past
        // 4,194,304 bytes.
        while (s.size() < (4u << 20)) {
            for (int i = 0; i < 12; ++i)
                s += pieces[pick(random)];
            s += "\r\n";
        }
        return s;
    }();
    return text;
}

const std::string& mixedSjis() {
    // The decoders' input is the encoder's own output, so a change in toSjis also changes what
    // both decode benchmarks read.
    static const std::string sjis = text::toSjis(mixedUtf8());
    return sjis;
}

class RawIconv {
public:
    // iconv_open takes the target encoding first. When it fails, the constructor throws and the
    // destructor never runs, so the invalid descriptor is not closed.
    RawIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv_open failed");
    }
    ~RawIconv() { iconv_close(cd_); }
    // A copy would hold the same descriptor and close it a second time.
    RawIconv(const RawIconv&) = delete;
    RawIconv& operator=(const RawIconv&) = delete;

    // Converts all of `in` into `out`, which must be large enough; returns the bytes written.
    std::size_t convert(const std::string& in, std::vector<char>& out) {
        // Null arguments return the descriptor to its initial state, so each pass starts alike
        // whatever the previous one left.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        // Both invalid input and a full output buffer return -1 and end in the exception, so a
        // partial conversion is never timed as a whole one.
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            throw std::runtime_error("iconv failed");
        // iconv lowers dstLeft as it writes: a buffer of 100 bytes with 40 left gives 60.
        return out.size() - dstLeft;
    }

private:
    iconv_t cd_;
};

void BM_Encode_toSjis(benchmark::State& state) {
    const std::string& in = mixedUtf8();
    bench::stamp(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(text::toSjis(in));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_Encode_iconv(benchmark::State& state) {
    const std::string& in = mixedUtf8();
    RawIconv cd("CP932", "UTF-8");
    // The input's size is enough, as no piece grows in CP932: ASCII stays at 1 byte, kanji go from
    // 3 to 2, half-width katakana from 3 to 1.
    std::vector<char> out(in.size());
    bench::stamp(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(cd.convert(in, out));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_Decode_fromSjis(benchmark::State& state) {
    const std::string& in = mixedSjis();
    bench::stamp(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(text::fromSjis(in));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_Decode_iconv(benchmark::State& state) {
    const std::string& in = mixedSjis();
    RawIconv cd("UTF-8", "CP932");
    // Doubling relies on the mixture: kanji grow from 2 bytes to 3, but half-width katakana from 1
    // to 3. Text made mainly of the latter would need a larger factor.
    std::vector<char> out(in.size() * 2);
    bench::stamp(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(cd.convert(in, out));
    // Bytes are counted on the input side, CP932 here and UTF-8 when encoding, so the two
    // directions' throughputs are not directly comparable.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

BENCHMARK(BM_Encode_toSjis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_fromSjis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_iconv)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    // Asking for the sizes also builds both texts before any benchmark starts.
    std::printf("text: %zu bytes UTF-8, %zu bytes CP932\n", mixedUtf8().size(), mixedSjis().size());
    std::printf("floor: the whole text through one iconv descriptor in one call, into a buffer made once\n");
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions, and the ratios need the times gathered by the
    // run above.
    reporter.printRatio("CP932 encode", "BM_Encode_toSjis", "BM_Encode_iconv",
                        " (time of the wrapper over raw iconv)");
    reporter.printRatio("CP932 decode", "BM_Decode_fromSjis", "BM_Decode_iconv",
                        " (time of the wrapper over raw iconv)");
    benchmark::Shutdown();
    return reporter.exitCode();
}
