// How long the spoken list dialogs keep the user waiting before their first
// row can be selected and spoken: the program-open list built on a folder
// of 10,000 .bas files (listing, filtering, sorting and filling the list),
// with each sort key, and the reading and sorting alone; the folder picker
// on a folder of 10,000 subfolders, and its listing and sorting alone.
// Target: under 200 ms each.
// The help browser on the shipped help, from the command (Ctrl+F1) to its
// first speech message: reading the index and every topic's headings,
// building and showing the dialog; in Czech and in English. Target: under
// 100 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <wx/app.h>

#include "dialogs/accessible_dir_dialog.h"
#include "dialogs/help_topics_dialog.h"
#include "lang/lang.h"
#include "lang/paths.h"
#include "dialogs/program_open_dialog.h"
#include "tests/support/gui_app.h"
#include "tests/support/temp_dir.h"

using namespace vontra;

namespace {

constexpr int FILES = 10000;

// Names as users give them: Czech words with accents, mixed case, numbers.
std::string name_of(int i) {
    static const char* const WORDS[] = {"Žabka", "čaj",      "Hrad",   "chata", "Šachy", "řeka",  "Space",  "Invaders",
                                        "Ábel",  "bludiště", "Tetris", "ďábel", "PONG",  "úloha", "kostky", "Had"};
    return std::string(WORDS[(i * 7) % 16]) + " " + WORDS[(i * 13 + 5) % 16] + " " + std::to_string(i) + ".bas";
}

const std::filesystem::path& program_folder() {
    static testing::TempDir dir;
    static const bool filled = [] {
        for (int i = 0; i < FILES; ++i) std::ofstream(dir.path() / name_of(i)) << "10 PRINT 1\n";
        return true;
    }();
    (void)filled;
    return dir.path();
}

void open_list(benchmark::State& state, const NameCollation& order) {
    if (!testing::use_private_display()) {
        state.SkipWithError("no display");
        return;
    }
    testing::ensure_gui_app();
    const std::filesystem::path& folder = program_folder();
    for (auto _ : state) {
        auto* dialog = new ProgramOpenDialog(nullptr, "List of saved programs", folder, nullptr, nullptr, nullptr,
                                             ProgramOpenDialog::Options{order});
        dialog->announce_and_select_first_item();
        state.PauseTiming();
        if (dialog->file_names().size() != FILES) state.SkipWithError("files lost");
        dialog->Destroy();
        testing::pump_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
    }
    state.counters["files"] = FILES;
}

void BM_ProgramListFoldedKey(benchmark::State& state) { open_list(state, {false, "C"}); }
void BM_ProgramListCCollation(benchmark::State& state) { open_list(state, {true, "C.UTF-8"}); }
void BM_ProgramListCzechCollation(benchmark::State& state) { open_list(state, {true, "cs_CZ.UTF-8"}); }

// The reading and sorting alone, without the window.
void listing(benchmark::State& state, const NameCollation& order) {
    const std::filesystem::path& folder = program_folder();
    for (auto _ : state) benchmark::DoNotOptimize(list_program_files(folder, order).names.data());
}
void BM_ProgramListingFoldedKey(benchmark::State& state) { listing(state, {false, "C"}); }
void BM_ProgramListingCzechCollation(benchmark::State& state) { listing(state, {true, "cs_CZ.UTF-8"}); }

const std::filesystem::path& folder_of_folders() {
    static testing::TempDir dir;
    static const bool filled = [] {
        for (int i = 0; i < FILES; ++i) {
            std::string name = name_of(i);
            std::filesystem::create_directory(dir.path() / name.substr(0, name.size() - 4));
        }
        return true;
    }();
    (void)filled;
    return dir.path();
}

void BM_FolderPickerOpens(benchmark::State& state) {
    if (!testing::use_private_display()) {
        state.SkipWithError("no display");
        return;
    }
    testing::ensure_gui_app();
    const std::string folder = folder_of_folders().string();
    for (auto _ : state) {
        auto* dialog = new AccessibleDirDialog(nullptr, "Select programs folder", folder, nullptr, nullptr, nullptr);
        dialog->announce_and_select_first_item();
        state.PauseTiming();
        if (dialog->rows().size() != FILES) state.SkipWithError("folders lost");
        dialog->Destroy();
        testing::pump_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
    }
    state.counters["folders"] = FILES;
}

void BM_SubfolderListing(benchmark::State& state) {
    const std::filesystem::path& folder = folder_of_folders();
    for (auto _ : state) benchmark::DoNotOptimize(list_subfolders(folder).names.data());
}

}  // namespace

// Arg 0: Czech, 1: English.
void BM_HelpOpensToFirstSpeech(benchmark::State& state) {
    if (!testing::use_private_display()) {
        state.SkipWithError("no display");
        return;
    }
    testing::ensure_gui_app();
    set_app_dir(VONTRA_PROGRAM_DIR);
    lang::set_language(state.range(0) == 0 ? "cs" : "en");
    auto tts_queue = std::make_shared<TtsQueue>();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        HelpTopicsDialog help(nullptr, tts_queue, std::make_shared<SoundQueue>(), make_event());
        double ms = 0;
        // Posted after the dialog's own first step: the speech is queued by then.
        wxTheApp->CallAfter([&] {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (tts_queue->empty()) state.SkipWithError("nothing spoken");
            help.EndModal(wxID_CANCEL);
        });
        help.ShowModal();
        state.SetIterationTime(ms / 1000);
        while (tts_queue->get_nowait()) {
        }
    }
    lang::set_language("cs");
    set_app_dir({});
}

BENCHMARK(BM_HelpOpensToFirstSpeech)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramListFoldedKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramListCCollation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramListCzechCollation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramListingFoldedKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramListingCzechCollation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderPickerOpens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubfolderListing)->Unit(benchmark::kMillisecond);
