// The finder's speed on large generated lists: the CSV reader against
// libcsv on the same file, the whole Load with its memory, and a filter
// application as typed in the search box or chosen in a filter box.
//
//   bench_finder [--smoke] [benchmark options]
//
// Files of 50,000 to 400,000 rows are generated at start in a temporary
// folder (--smoke: a hundredth of that, for the test run). Memory is counted
// twice: by this program's own operator new (the usable size of every live
// block, its peak and what stays allocated; blocks mapped directly from the
// system are not seen there), and by the process's resident set as the
// kernel accounts it (its peak reset before each Load). bench/whole_process.sh
// gives the same figures for a process that does nothing but one Load.
#include <benchmark/benchmark.h>
#include <csv.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "base/paths.h"
#include "base/text.h"
#include "finder/csv_reader.h"
#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"
#include "hotspot_generator.h"

namespace {

// The Load allocates on several threads at once.
std::atomic<size_t> g_liveBytes{0};
std::atomic<size_t> g_peakBytes{0};

}  // namespace

void* operator new(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    const size_t live = g_liveBytes += malloc_usable_size(block);
    size_t peak = g_peakBytes;
    while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block;
}

void operator delete(void* block) noexcept
{
    if (!block)
        return;
    g_liveBytes -= malloc_usable_size(block);
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}

namespace {

namespace fs = std::filesystem;

size_t g_scale = 1;  // rows are divided by 100 in a smoke run
fs::path g_folder;

size_t Rows(int64_t thousands)
{
    return static_cast<size_t>(thousands) * 1000 / g_scale;
}

// An installation folder per size, its data/hotspots.csv generated once.
const fs::path& Installation(size_t rows)
{
    static std::map<size_t, fs::path> folders;
    auto it = folders.find(rows);
    if (it == folders.end()) {
        const fs::path folder = g_folder / ("rows-" + std::to_string(rows));
        fs::create_directories(folder / "data");
        std::ofstream(folder / "data/hotspots.csv", std::ios::binary) << GenerateHotspotCsv(rows);
        it = folders.emplace(rows, folder).first;
    }
    return it->second;
}

std::string ListFile(size_t rows)
{
    return (Installation(rows) / "data/hotspots.csv").string();
}

void PointProgramInto(size_t rows)
{
    SetExePathForTesting(FromUtf8((Installation(rows) / "nuvella-connect").string()));
}

int IgnoreEvent(int, const CsvField*, void*)
{
    return 0;
}

std::string ReadWhole(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_ReadCsvFile(benchmark::State& state)
{
    const std::string file = ListFile(Rows(state.range(0)));
    for (auto _ : state) {
        const int result = ReadCsvFile(file, &IgnoreEvent, nullptr);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}

void IgnoreField(void*, size_t, void*) {}
void IgnoreRowEnd(int, void*) {}

size_t ParseWithLibcsv(const char* bytes, size_t size)
{
    csv_parser parser;
    csv_init(&parser, 0);
    const size_t parsed = csv_parse(&parser, bytes, size, &IgnoreField, &IgnoreRowEnd, nullptr);
    csv_fini(&parser, &IgnoreField, &IgnoreRowEnd, nullptr);
    csv_free(&parser);
    return parsed;
}

// libcsv over the same file, read whole into one buffer.
void BM_Libcsv(benchmark::State& state)
{
    const std::string file = ListFile(Rows(state.range(0)));
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        ::fstat(fd, &info);
        const size_t size = static_cast<size_t>(info.st_size);
        std::unique_ptr<char[]> buffer(new char[size]);
        const ssize_t got = ::read(fd, buffer.get(), size);
        ::close(fd);
        if (got != static_cast<ssize_t>(size))
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(ParseWithLibcsv(buffer.get(), size));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}

// Both parsers over one buffer in each iteration, timed apart: the time
// reported is ours, the counters give libcsv's and our share of it.
void BM_ParseVsLibcsv(benchmark::State& state)
{
    const std::string bytes = ReadWhole(ListFile(Rows(state.range(0))));
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double, std::milli> ours{}, theirs{};
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(ParseCsvBytes(bytes.data(), bytes.size(), &IgnoreEvent, nullptr));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(ParseWithLibcsv(bytes.data(), bytes.size()));
        const auto end = Clock::now();
        ours += middle - start;
        theirs += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double runs = double(state.iterations());
    state.counters["libcsv_ms"] = theirs.count() / runs;
    state.counters["ratio_to_libcsv"] = ours.count() / theirs.count();
}

// The process's resident set in bytes: now, and its peak since the last reset.
size_t ResidentBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10) * 1024;
    return 0;
}

void ResetResidentPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_Load(benchmark::State& state)
{
    const size_t rows = Rows(state.range(0));
    PointProgramInto(rows);
    size_t records = 0;
    double peakPerRecord = 0;
    double keptPerRecord = 0;
    double residentPeakPerRecord = 0;
    double residentKeptPerRecord = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetResidentPeak();
        const size_t residentBefore = ResidentBytes("VmRSS:");
        state.ResumeTiming();
        const size_t before = g_liveBytes;
        g_peakBytes = before;
        auto list = std::make_unique<CHotspotList>();
        list->Load();
        records = list->Records().size();
        if (records == 0) {
            state.SkipWithError("no records");
            break;
        }
        peakPerRecord = double(g_peakBytes - before) / double(records);
        keptPerRecord = double(g_liveBytes - before) / double(records);
        state.PauseTiming();
        residentPeakPerRecord = double(ResidentBytes("VmHWM:") - residentBefore) / double(records);
        residentKeptPerRecord = double(ResidentBytes("VmRSS:") - residentBefore) / double(records);
        list.reset();
        state.ResumeTiming();
    }
    const double fileBytes = double(fs::file_size(ListFile(rows)));
    state.counters["records"] = double(records);
    state.counters["file_bytes_per_record"] = fileBytes / double(records);
    state.counters["heap_peak_per_record"] = peakPerRecord;
    state.counters["heap_kept_per_record"] = keptPerRecord;
    state.counters["rss_peak_per_record"] = residentPeakPerRecord;
    state.counters["rss_kept_per_record"] = residentKeptPerRecord;
    SetExePathForTesting({});
}

// A loaded list and its view as the window has them after opening.
struct OpenFinder {
    CHotspotList list;
    CHotspotView view{list};
    size_t viewBytes = 0;
};

OpenFinder& Finder(size_t rows)
{
    static std::map<size_t, std::unique_ptr<OpenFinder>> finders;
    auto& finder = finders[rows];
    if (!finder) {
        finder = std::make_unique<OpenFinder>();
        PointProgramInto(rows);
        finder->list.Load();
        SetExePathForTesting({});
        const size_t before = g_liveBytes;
        finder->view.Reload();
        finder->view.ApplyFilters();  // the sort order of the first column
        finder->viewBytes = g_liveBytes - before;
    }
    return *finder;
}

// What the window makes of a loaded list when it opens: the filled filter
// boxes and the first sort order (the category index comes with the Load).
void BM_OpenView(benchmark::State& state)
{
    const size_t rows = Rows(state.range(0));
    PointProgramInto(rows);
    CHotspotList list;
    list.Load();
    SetExePathForTesting({});
    CHotspotView view(list);
    for (auto _ : state) {
        state.PauseTiming();
        list.Clear();
        PointProgramInto(rows);
        list.Load();
        SetExePathForTesting({});
        state.ResumeTiming();
        view.Reload();
        view.ApplyFilters();
    }
    state.counters["view_bytes_per_record"] = double(Finder(rows).viewBytes) / double(list.Records().size());
}

void SelectEntry(CFilterBox& box, std::u16string_view text)
{
    for (size_t i = 0; i < box.Count(); ++i)
        if (box.Entry(i) == text)
            box.Select(static_cast<int>(i));
}

void ApplyWithSearch(benchmark::State& state, const std::u16string& text)
{
    OpenFinder& finder = Finder(Rows(state.range(0)));
    SelectEntry(finder.view.Box(CATEGORY_TYPES), u" <All Types> ");
    for (auto _ : state) {
        finder.view.SetSearchText(text);
        benchmark::DoNotOptimize(finder.view.RowCount());
    }
    state.counters["rows_shown"] = double(finder.view.RowCount());
    finder.view.SetSearchText(u"");
}

void BM_ApplyFilters_SearchWord(benchmark::State& state)
{
    ApplyWithSearch(state, u"harbour");
}

// Nearly every record passes: the largest boxes and the longest view.
void BM_ApplyFilters_SearchOneLetter(benchmark::State& state)
{
    ApplyWithSearch(state, u"a");
}

void BM_ApplyFilters_TypeFilter(benchmark::State& state)
{
    OpenFinder& finder = Finder(Rows(state.range(0)));
    SelectEntry(finder.view.Box(CATEGORY_TYPES), u"Cafe");
    for (auto _ : state) {
        finder.view.ApplyFilters();
        benchmark::DoNotOptimize(finder.view.RowCount());
    }
    state.counters["rows_shown"] = double(finder.view.RowCount());
    SelectEntry(finder.view.Box(CATEGORY_TYPES), u" <All Types> ");
}

// A header click on the Description column, back and forth.
void BM_SortByColumn(benchmark::State& state)
{
    OpenFinder& finder = Finder(Rows(state.range(0)));
    finder.view.SortByColumn(3);
    for (auto _ : state)
        finder.view.SortByColumn(3);
    finder.view.SortByColumn(1);
}

// The sizes of the figures, smallest first.
void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadCsvFile)->Apply(Sizes);
BENCHMARK(BM_Libcsv)->Apply(Sizes);
BENCHMARK(BM_ParseVsLibcsv)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_Load)->Apply(Sizes);
BENCHMARK(BM_OpenView)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyFilters_SearchWord)->Apply(Sizes);
BENCHMARK(BM_ApplyFilters_SearchOneLetter)->Apply(Sizes);
BENCHMARK(BM_ApplyFilters_TypeFilter)->Apply(Sizes);
BENCHMARK(BM_SortByColumn)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            g_scale = 100;
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * static_cast<size_t>(argc - i));
            --argc;
            --i;
        }
    }
    char pattern[] = "/tmp/nvx-finder-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    g_folder = pattern;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(g_folder, error);
    return 0;
}
