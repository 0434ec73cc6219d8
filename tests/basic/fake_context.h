// A small interpreter context for evaluator tests: variables and functions
// in plain maps, a memory of 64 KB, a key buffer, a print position, fixed
// sensor readings and a fixed local time.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "basic/errors.h"
#include "basic/interpreter_context.h"
#include "basic/program_text.h"

namespace vontra_test {

// The evaluator inherited from InterpreterContext fetches its state through the overrides below.
// The fields are public so that a test can set what an expression will see before eval() and
// inspect the counters and recorded values afterwards.
class FakeContext : public vontra::InterpreterContext {
public:
    vontra::ScalarVars scalar_vars;
    vontra::ArrayVars array_vars;
    vontra::UserFunctions user_functions;
    std::optional<double> last_rnd_value;
    std::deque<std::string> keys;
    int key_reads = 0;
    long long print_col = 0, print_row = 0;
    std::array<int, 65536> memory{};
    std::optional<long long> last_port;
    int port_reads = 0;
    double tic = 21.5, tif = 70.7;
    std::tm local_time{};

    FakeContext() {
        // std::tm counts years from 1900 and months from 0, so this is 7 March 2025, 09:05:03.
        // Weekday and day of the year stay 0.
        local_time.tm_year = 2025 - 1900;
        local_time.tm_mon = 2;
        local_time.tm_mday = 7;
        local_time.tm_hour = 9;
        local_time.tm_min = 5;
        local_time.tm_sec = 3;
    }

    vontra::ScalarVars& context_scalar_vars() override { return scalar_vars; }
    vontra::ArrayVars& context_array_vars() override { return array_vars; }
    const vontra::UserFunctions& context_user_functions() override { return user_functions; }
    std::optional<double>& context_last_rnd_value() override { return last_rnd_value; }
    std::string context_read_key() override {
        // A read of an empty buffer counts too; it gives an empty string and does not wait.
        ++key_reads;
        if (keys.empty()) return "";
        std::string k = keys.front();
        keys.pop_front();
        return k;
    }
    long long context_print_col() override { return print_col; }
    long long context_print_row() override { return print_row; }
    int context_peek(long long address) override {
        // Checked before the cast, which would turn -1 into a huge index. 65535 is the last
        // element.
        if (address < 0 || address > 65535)
            throw vontra::ValueError("The address must be an integer in the range 0-65535.");
        return memory[static_cast<std::size_t>(address)];
    }
    double context_tic() override { return tic; }
    double context_tif() override { return tif; }
    int _inp_port(long long port) override {
        // Counted and recorded before the shutdown check, so a test can see the port even when the
        // call throws. Other ports answer with their own low byte: 0x1FF gives 255.
        ++port_reads;
        last_port = port;
        if (port >= 0xB8 && port <= 0xBF) throw vontra::BasicShutdown("System shutdown via power strobe port $B8.");
        return static_cast<int>(port & 0xFF);
    }
    std::tm context_local_time() override { return local_time; }

    // DEF FN<name>(<param>) = <body>, as the DEF statement stores it.
    void define(const std::string& name, const std::string& param, const std::string& body) {
        // The key is the normalised name, so a second definition under the same normalised name
        // replaces the first.
        user_functions[vontra::normalize_fn_name(name)] = {vontra::normalize_var_name(std::string_view(param)),
                                                           tokens(body)};
    }

    // The tokens of an expression written as program text.
    static vontra::TokenList tokens(const std::string& expr) {
        // The leading 0 serves as the line number of the program text; text that yields no line
        // gives an empty list.
        auto lines = vontra::text_to_lines("0 " + expr);
        return lines.empty() ? vontra::TokenList{} : lines[0].tokens;
    }

    vontra::Value eval(const std::string& expr) { return _eval_expr_from_tokens(tokens(expr)); }
};

}  // namespace vontra_test
