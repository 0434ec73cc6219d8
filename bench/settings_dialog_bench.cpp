// How long the settings dialog keeps the user waiting at each opening,
// where the printers are listed on the GUI thread: built (every page and
// value) and announced, with 50 printers listed, and with the print server
// unreachable (nothing listening where libcups looks). Target: under 200 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/printers.h"
#include "settings/settings_dialog.h"
#include "tests/support/gui_app.h"

using namespace vontra;

namespace {

const SettingsDialog::Json& stored_settings() {
    static const SettingsDialog::Json settings = {
        {"language", "en"},          {"voice_name", "Voice 7"},      {"voice_rate", 12},
        {"programs_folder", "/tmp"}, {"printer_name", "Printer 31"}, {"after_run_action", nullptr}};
    return settings;
}

void open_dialog(benchmark::State& state) {
    if (!testing::use_private_display()) {
        state.SkipWithError("no display");
        return;
    }
    testing::ensure_gui_app();
    std::vector<std::string> voices;
    for (int i = 0; i < 40; ++i) voices.push_back("Voice " + std::to_string(i));
    auto queue = std::make_shared<TtsQueue>();
    for (auto _ : state) {
        auto* dialog = new SettingsDialog(nullptr, stored_settings(), voices, queue, make_event());
        dialog->announce_and_select_first_item();
        state.PauseTiming();
        while (queue->get_nowait()) {
        }
        dialog->Destroy();
        testing::pump_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
    }
}

void BM_SettingsDialogWith50Printers(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) names.push_back("Printer " + std::to_string(i));
    FakePrinters printers(names, "Printer 10");
    open_dialog(state);
}
BENCHMARK(BM_SettingsDialogWith50Printers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SettingsDialogPrintServerUnreachable(benchmark::State& state) {
    setenv("CUPS_SERVER", "127.0.0.1:9", 1);
    open_dialog(state);
}
BENCHMARK(BM_SettingsDialogPrintServerUnreachable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
