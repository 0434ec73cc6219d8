// The program catalog's loading work once its body is in: parsing a
// catalog.json of 5,000 entries, building the records and ordering them,
// under the accent-folded key, the C collation and the Czech collation.
// Target: under 100 ms each.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "catalog/catalog_model.h"

using namespace vontra;

namespace {

constexpr int ENTRIES = 5000;

// Entries as the server lists them: Czech and English names with accents
// and mixed case, most with an author and a year, some with instructions.
const std::string& catalog_body() {
    static const std::string body = [] {
        static const char* const WORDS[] = {"Žabka", "čaj",      "Hrad",   "chata",    "Šachy",  "řeka",
                                            "Space", "Invaders", "Ábel",   "labyrint", "Tetris", "ďábel",
                                            "PONG",  "úloha",    "kostky", "Had"};
        nlohmann::json entries = nlohmann::json::array();
        for (int i = 0; i < ENTRIES; ++i) {
            const std::string name =
                std::string(WORDS[(i * 7) % 16]) + " " + WORDS[(i * 13 + 5) % 16] + " " + std::to_string(i % 97);
            nlohmann::json entry = {{"name", name}, {"url", "programs/p" + std::to_string(i) + ".bas"}};
            if (i % 5 != 0) entry["author"] = std::string("Autor ") + WORDS[i % 16];
            if (i % 3 != 0) entry["year"] = 1980 + i % 15;
            if (i % 4 == 0) entry["instructions"] = "programs/p" + std::to_string(i) + ".txt";
            entries.push_back(std::move(entry));
        }
        return entries.dump(2);
    }();
    return body;
}

void load(benchmark::State& state, const NameCollation& order) {
    const std::string& body = catalog_body();
    for (auto _ : state) {
        auto content = load_catalog(body, order);
        benchmark::DoNotOptimize(content.records.data());
        if (content.records.size() != ENTRIES) state.SkipWithError("entries lost");
    }
    state.counters["entries"] = ENTRIES;
    state.counters["body_bytes"] = static_cast<double>(body.size());
}

void BM_LoadCatalogFoldedKey(benchmark::State& state) { load(state, {false, "C"}); }
void BM_LoadCatalogCCollation(benchmark::State& state) { load(state, {true, "C.UTF-8"}); }
void BM_LoadCatalogCzechCollation(benchmark::State& state) { load(state, {true, "cs_CZ.UTF-8"}); }

}  // namespace

BENCHMARK(BM_LoadCatalogFoldedKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCatalogCCollation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCatalogCzechCollation)->Unit(benchmark::kMillisecond);
