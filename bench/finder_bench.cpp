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
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "finder/csv_reader.h"
#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"
#include "finder/list_cache.h"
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

// The anchor of the Load: libcsv reads the file into records of their own
// (every field a string), which std::sort puts in the list's order.
struct BaselineRecords {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
};

void KeepField(void* data, size_t size, void* context)
{
    static_cast<BaselineRecords*>(context)->row.emplace_back(static_cast<const char*>(data), size);
}

void KeepRow(int, void* context)
{
    auto& records = *static_cast<BaselineRecords*>(context);
    records.rows.push_back(std::move(records.row));
    records.row.clear();
}

std::string Folded(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

void BM_LibcsvSortBaseline(benchmark::State& state)
{
    const std::string file = ListFile(Rows(state.range(0)));
    for (auto _ : state) {
        const std::string bytes = ReadWhole(file);
        BaselineRecords records;
        csv_parser parser;
        csv_init(&parser, 0);
        csv_parse(&parser, bytes.data(), bytes.size(), &KeepField, &KeepRow, &records);
        csv_fini(&parser, &KeepField, &KeepRow, &records);
        csv_free(&parser);
        std::sort(records.rows.begin() + 1, records.rows.end(), [](const auto& a, const auto& b) {
            for (const size_t column : {size_t{2}, size_t{5}, size_t{3}}) {
                const std::string x = a.size() > column ? Folded(a[column]) : std::string();
                const std::string y = b.size() > column ? Folded(b[column]) : std::string();
                if (x != y)
                    return x < y;
            }
            return false;
        });
        benchmark::DoNotOptimize(records.rows.data());
    }
}

// The anchor of a search: grep counting the lines of the file that hold
// the same text, a process of its own each time.
void GrepAnchor(benchmark::State& state, std::vector<std::string> options)
{
    const std::string file = ListFile(Rows(state.range(0)));
    std::vector<std::string> words = {"grep", "-c", "-F"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(file);
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Not /dev/null: grep stops at the first match when nobody reads it.
    const std::string output = (g_folder / "grep-output").string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, "grep", &actions, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            state.SkipWithError("grep did not run");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_GrepWord(benchmark::State& state)
{
    GrepAnchor(state, {"-i", "harbour"});
}

void BM_GrepOneLetter(benchmark::State& state)
{
    GrepAnchor(state, {"-i", "a"});
}

void BM_GrepType(benchmark::State& state)
{
    GrepAnchor(state, {",Cafe,"});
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

// The cache file of a size's list, in the benchmark's own folder.
std::string CacheFile(size_t rows)
{
    return (g_folder / ("cache-" + std::to_string(rows)) / "hotspots.cache").string();
}

// The window's read: warm, the cache mapped; cold, the list read, the cache
// written and then mapped. The memory figures are the heap's and the
// resident set's less the mapped file's pages.
void LoadThroughCacheFigures(benchmark::State& state, bool warm)
{
    const size_t rows = Rows(state.range(0));
    PointProgramInto(rows);
    const std::string cache = CacheFile(rows);
    if (warm) {
        CHotspotList list;
        LoadThroughCache(list, cache);
    }
    size_t records = 0;
    double heapPeak = 0;
    double anonPeak = 0;
    bool fromCache = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (!warm)
            fs::remove(cache);
        ResetResidentPeak();
        const size_t anonBefore = ResidentBytes("RssAnon:");
        state.ResumeTiming();
        const size_t before = g_liveBytes;
        g_peakBytes = before;
        auto list = std::make_unique<CHotspotList>();
        LoadThroughCache(*list, cache);
        list->CategoryIndex();
        list->ColumnOrder(1);
        records = list->Records().size();
        fromCache = fromCache && list->FromCache();
        heapPeak = double(g_peakBytes - before) / double(records);
        state.PauseTiming();
        anonPeak = double(ResidentBytes("RssAnon:") - anonBefore) / double(records);
        list.reset();
        state.ResumeTiming();
    }
    if (fromCache != warm)
        state.SkipWithError(warm ? "the cache was not used" : "a cache was used");
    state.counters["records"] = double(records);
    state.counters["heap_peak_per_record"] = heapPeak;
    state.counters["anon_kept_per_record"] = anonPeak;
    state.counters["cache_bytes_per_record"] = double(fs::file_size(cache)) / double(records);
    SetExePathForTesting({});
}

void BM_LoadWarmCache(benchmark::State& state)
{
    LoadThroughCacheFigures(state, true);
}

void BM_LoadColdCache(benchmark::State& state)
{
    LoadThroughCacheFigures(state, false);
}

// A loaded list and its view as the window has them after opening.
struct OpenFinder {
    CHotspotList list;
    CHotspotView view{list};
    size_t viewBytes = 0;
};

// cached: the list mapped from its cache, as the window has it; otherwise
// as read from the file, as when no cache can be written.
OpenFinder& Finder(size_t rows, bool cached = true)
{
    static std::map<std::pair<size_t, bool>, std::unique_ptr<OpenFinder>> finders;
    auto& finder = finders[{rows, cached}];
    if (!finder) {
        finder = std::make_unique<OpenFinder>();
        PointProgramInto(rows);
        if (cached) {
            // The first read writes the cache, the next maps it.
            for (int read = 0; read < 2 && !finder->list.FromCache(); ++read)
                LoadThroughCache(finder->list, CacheFile(rows));
            if (!finder->list.FromCache()) {
                std::fprintf(stderr, "the list's cache was not used\n");
                std::exit(1);
            }
        } else {
            finder->list.Load();
        }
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

void ApplyWithSearch(benchmark::State& state, const std::u16string& text, bool cached = true)
{
    OpenFinder& finder = Finder(Rows(state.range(0)), cached);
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

void BM_ApplyFilters_SearchWord_AsRead(benchmark::State& state)
{
    ApplyWithSearch(state, u"harbour", false);
}

// The search alone, without the view's filters and boxes after it.
void FindMatches(benchmark::State& state, const std::u16string& text, bool cached)
{
    OpenFinder& finder = Finder(Rows(state.range(0)), cached);
    const CSearchPattern pattern(text);
    std::vector<uint8_t> hits;
    for (auto _ : state)
        benchmark::DoNotOptimize(finder.list.FindSearchMatches(pattern, hits));
}

void BM_FindMatches_Word(benchmark::State& state)
{
    FindMatches(state, u"harbour", true);
}

void BM_FindMatches_Word_AsRead(benchmark::State& state)
{
    FindMatches(state, u"harbour", false);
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
BENCHMARK(BM_LibcsvSortBaseline)->Apply(Sizes);
BENCHMARK(BM_LoadColdCache)->Apply(Sizes);
BENCHMARK(BM_LoadWarmCache)->Apply(Sizes);
BENCHMARK(BM_OpenView)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepWord)->Apply(Sizes)->UseRealTime();
BENCHMARK(BM_ApplyFilters_SearchWord)->Apply(Sizes);
BENCHMARK(BM_ApplyFilters_SearchWord_AsRead)->Apply(Sizes);
BENCHMARK(BM_FindMatches_Word)->Apply(Sizes);
BENCHMARK(BM_FindMatches_Word_AsRead)->Apply(Sizes);
BENCHMARK(BM_GrepOneLetter)->Apply(Sizes)->UseRealTime();
BENCHMARK(BM_ApplyFilters_SearchOneLetter)->Apply(Sizes);
BENCHMARK(BM_GrepType)->Apply(Sizes)->UseRealTime();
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
