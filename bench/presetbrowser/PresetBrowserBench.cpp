// The presets table over All with 10 banks of 100 presets: a reload with the layout of the
// visible rows, and the cell of every row (each row's preset looked up by uid among all
// presets, nothing cached between calls), against a plain loop doing the same look-ups;
// and the search filter per keystroke over the same presets against a plain loop of
// lower-cased substring tests.

#include "app/PopUpControllers/SearchViewController.hpp"
#include "app/panels/PresetCell.hpp"
#include "app/panels/PresetsController.hpp"
#include "app/presets/ParameterValuePair.hpp"
#include "app/presets/PresetSorting.hpp"
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// Sets up one headless preset browser over generated banks and times its table and search against
// hand-written loops. The browser is built on the first call to browser() and then shared by the
// benchmarks that use it, while the row look-up loop makes banks of its own. Because that first
// call happens inside a running benchmark, main points the home and XDG folders at a temporary
// directory before it starts them.
void registerPresetsPanelStoryboard();

namespace {

constexpr int kBanks = 10;
constexpr int kPresetsPerBank = 100;

std::vector<PresetBank> makeBanks() {
    std::vector<PresetBank> banks;
    const char* words[] = {"Bass", "Pad", "Lead", "Keys", "Pluck", "Brass", "Drum", "Bell"};
    for (int b = 0; b < kBanks; ++b) {
        std::vector<InstrumentPreset> presets;
        for (int p = 0; p < kPresetsPerBank; ++p) {
            // The number runs on across banks and the word shifts with the bank: bank 3, preset 7
            // becomes "Lead 307". The info text picks its word from p alone, here "Bell", so a
            // search can hit one text and miss the other.
            InstrumentPreset preset(std::string(words[(b + p) % 8]) + " " + std::to_string(b * kPresetsPerBank + p));
            preset.infoText = "A " + std::string(words[p % 8]) + " sound of bank " + std::to_string(b);
            presets.push_back(std::move(preset));
        }
        banks.emplace_back(std::nullopt, "Bank " + std::to_string(b), std::move(presets), static_cast<std::uint8_t>(b), true);
    }
    // The favourite is a copy of a preset that also stays in bank 3, so its uid occurs in both
    // banks. BM_PlainLoopRowLookups finds this bank by its last position and skips it by name, so
    // both must be kept.
    banks.emplace_back(std::nullopt, "Favorites", std::vector<InstrumentPreset>{banks[3].presets[7]}, std::nullopt, false);
    return banks;
}

// Shared pointers keep the manager, window, screen and table alive for as long as the static
// browser exists.
struct Browser {
    std::shared_ptr<PresetsManager> manager;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<PresetsController> screen;
    std::shared_ptr<UITableView> table;

    Browser() {
        registerPresetsPanelStoryboard();
        manager = PresetsManager::create({});
        // The banks are assigned directly and before the screen exists, so the table's content
        // does not depend on saved files.
        manager->banksLoaded = makeBanks();
        screen = UIStoryboard::named("PresetsPanel")->instantiateViewController<PresetsController>("PresetsController");
        screen->presetsList = manager;
        window = UIWindow::headless(CGRect(0, 0, 1024, 440));
        window->addSubview(screen->view());
        for (const auto& c : screen->collectionList())
            if (c->collectionName() == "All") screen->showCollection(c);
        table = screen->presetsTableView.lock();
        // One cell handed out again and again: the rows' cost is the look-up and the filling.
        auto cell = UITableViewCell::create<PresetCell>(UITableViewCell::CellStyle::defaultStyle, "PresetCell");
        // The closure holds the cell by value, which keeps it alive after the constructor returns.
        table->registerCell("PresetCell", [cell](const std::string&) { return cell; });
    }
};

Browser& browser() {
    // Callers fetch the browser before their timed loop, so building it is not measured.
    static Browser b;
    return b;
}

void BM_PresetsTableReload(benchmark::State& state) {
    auto& b = browser();
    for (auto _ : state) {
        b.table->reloadData();
        // Layout is forced within the iteration so that the work on the visible rows is timed
        // together with the reload.
        b.table->layoutIfNeeded();
        benchmark::DoNotOptimize(b.table->numberOfRows());
    }
}
BENCHMARK(BM_PresetsTableReload)->Unit(benchmark::kMicrosecond);

// Asks the controller for cells directly, so rows outside the visible part of the table are filled
// too.
void BM_PresetsTableCellForEveryRow(benchmark::State& state) {
    auto& b = browser();
    const int rows = b.screen->numberOfRowsInSection(*b.table, 0);
    for (auto _ : state)
        for (int row = 0; row < rows; ++row) benchmark::DoNotOptimize(b.screen->cellForRowAt(*b.table, IndexPath::forRow(row)));
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PresetsTableCellForEveryRow)->Unit(benchmark::kMillisecond);

// The same look-ups as a plain loop: each row's uid found among all presets, the
// favourite mark, the numbers and the row's text.
void BM_PlainLoopRowLookups(benchmark::State& state) {
    const auto banks = makeBanks();
    // These pointers lead into banks, which is const and outlives the loop.
    std::vector<const InstrumentPreset*> all;
    for (const auto& bank : banks)
        if (bank.name != "Favorites")
            for (const auto& p : bank.presets) all.push_back(&p);
    const auto& favorites = banks.back().presets;
    for (auto _ : state) {
        for (std::size_t row = 0; row < all.size(); ++row) {
            const std::string& uid = all[row]->uid;
            // The scan needs no end check because the uid comes from the same list, so it stops at
            // the row itself at the latest. With distinct uids, 1000 rows take 1 + 2 + ... + 1000
            // = 500,500 comparisons per pass.
            std::size_t found = 0;
            while (all[found]->uid != uid) ++found;
            bool favorite = false;
            for (const auto& f : favorites) favorite = favorite || f.uid == uid;
            // Works because each bank holds exactly kPresetsPerBank entries in order: position 307
            // gives bank 3, preset 7.
            std::string text = std::to_string(found / kPresetsPerBank) + " \u25B8 " +
                               std::to_string(found % kPresetsPerBank) + ": " + all[found]->name;
            benchmark::DoNotOptimize(text);
            benchmark::DoNotOptimize(favorite);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_PlainLoopRowLookups)->Unit(benchmark::kMillisecond);

// Successive states of typing "bass 4". "b" and "ba" match every generated preset, since each info
// text contains "bank"; "bass 4" matches only 14 names: Bass 40, Bass 48 and twelve from 404 to
// 492.
const char* kKeystrokes[] = {"b", "ba", "bas", "bass", "bass 4"};

void BM_SearchFilterPerKeystroke(benchmark::State& state) {
    auto presets = browser().manager->allPresets();
    // Sorting happens once, on a local list, outside the timing.
    sortPresetsByName(presets);
    for (auto _ : state)
        for (const char* typed : kKeystrokes) {
            auto found = presetsMatching(presets, typed);
            benchmark::DoNotOptimize(found);
        }
    // The 5 is the length of kKeystrokes and has to change with it; one item is one keystroke.
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_SearchFilterPerKeystroke)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopSubstringTests(benchmark::State& state) {
    auto presets = browser().manager->allPresets();
    sortPresetsByName(presets);
    for (auto _ : state)
        for (const char* typed : kKeystrokes) {
            const std::string needle = lowerCasedName(typed);
            // Collects pointers instead of copying presets; the info text is lower-cased only when
            // the name does not match.
            std::vector<const InstrumentPreset*> found;
            for (const auto& p : presets)
                if (lowerCasedName(p.name).find(needle) != std::string::npos ||
                    lowerCasedName(p.infoText).find(needle) != std::string::npos)
                    found.push_back(&p);
            benchmark::DoNotOptimize(found);
        }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_PlainLoopSubstringTests)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The presets manager works in folders of the benchmark's own.
    const auto root = std::filesystem::temp_directory_path() / ("presetbrowser-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    // The final 1 replaces values already set in the environment. These calls must stay ahead of
    // RunSpecifiedBenchmarks, where the manager is created.
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, so clean-up cannot change
    // the exit code.
    std::filesystem::remove_all(root, ec);
    return 0;
}
