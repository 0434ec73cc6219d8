// Cost of evaluating expressions as a running program does on every step:
// the token lists are prepared once, the evaluation runs in the loop.
#include <benchmark/benchmark.h>

#include <string>

#include "basic/interpreter.h"
#include "basic/program_text.h"

namespace {

// The "0 " in front gives the expression a line number, so that it goes through the same tokeniser
// as a program line. at(0) throws if no line comes back.
vontra::TokenList tokens(const std::string& expr) { return vontra::text_to_lines("0 " + expr).at(0).tokens; }

struct Setup {
    vontra::VontraInterpreter in;
    Setup() {
        in.scalar_vars.set("A", 7.0);
        in.scalar_vars.set("B", 2.5);
        in.scalar_vars.set("I", 3.0);
        in.scalar_vars.set("A$", std::string("VONTRA BASIC"));
        in.scalar_vars.set("N$", std::string("READY"));
        in.user_functions["FNF"] = {"X", tokens("X*X+1")};
    }
};

void run(benchmark::State& state, const char* expr) {
    Setup s;
    const vontra::TokenList t = tokens(expr);
    // The same interpreter and token list serve each iteration, so neither the setup nor the
    // tokenising is timed.
    for (auto _ : state) benchmark::DoNotOptimize(s.in._eval_expr_from_tokens(t));
}

void BM_Arithmetic(benchmark::State& state) { run(state, "A * 2 + B / 4 - (I + 1) ^ 2 * 3"); }
void BM_ArithmeticWithFunctions(benchmark::State& state) { run(state, "SQR(A * A + B * B) + INT(B) + FNF(I)"); }
void BM_String(benchmark::State& state) { run(state, "LEFT$(A$, 6) + \" \" + MID$(N$, 2, 3) + STR$(I)"); }
// Both comparisons hold with the values from Setup: 7 > 5, and N$ is READY.
void BM_Condition(benchmark::State& state) { run(state, "A > 5 AND N$ = \"READY\""); }
void BM_RelationRetriedAsArithmetic(benchmark::State& state) { run(state, "2 * (A = 7) + 1"); }

}  // namespace

BENCHMARK(BM_Arithmetic);
BENCHMARK(BM_ArithmeticWithFunctions);
BENCHMARK(BM_String);
BENCHMARK(BM_Condition);
BENCHMARK(BM_RelationRetriedAsArithmetic);
