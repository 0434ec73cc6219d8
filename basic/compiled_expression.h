// Compiled expressions: the tokens of an expression or a condition turned
// once into a small tree that evaluates exactly as the token evaluators
// would evaluate those tokens, with the same results, the same variables
// made, the same errors in the same order. Numbers and texts are converted
// when compiling, built-in rows are bound, and variables are places in the
// store of variables, looked up by their key once per store epoch.
//
// What the tree does not cover is left to the token evaluators: compiling
// gives no form (and the caller evaluates the tokens) for user functions,
// built-ins with rules of their own (RND, KEY$, INP, TIC, DEC, HEX$ and the
// like), tokens with blanks around them, tokens that do not parse (their
// errors must come when the statement runs, and as the evaluators word
// them) and conditions beginning with a parenthesised group.
//
// A relation used as a number (A = B < C, 2 * (A = 7) + 1) is evaluated as a
// condition first and, when that fails with a value error, as arithmetic.
// When the tokens decide that the condition cannot succeed (its first
// operand does not parse), only the arithmetic is compiled; otherwise the
// arithmetic form is kept beside the condition for a run-time failure.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basic/builtin_functions.h"
#include "basic/interpreter_context.h"
#include "basic/run_state.h"

namespace vontra {

class CompiledExpression {
public:
    // The form of `tokens` as InterpreterContext::_eval_expr_from_tokens
    // evaluates them, or null.
    static std::unique_ptr<const CompiledExpression> compile_value(TokenSpan tokens);
    // The form of `tokens` as the condition of an IF (eval_bool), or null.
    static std::unique_ptr<const CompiledExpression> compile_condition(TokenSpan tokens);

    // Evaluates a form made by compile_value.
    Value value(InterpreterContext& context) const;
    // The same when the value is a plain number (a double) made of plain
    // numbers only; false otherwise, and value() then evaluates the form
    // again, which repeats nothing a first evaluation changed.
    bool plain_number(InterpreterContext& context, double& out) const {
        return plain_number(context, context.context_scalar_vars(), out);
    }
    // The same with the context's store of variables given.
    bool plain_number(InterpreterContext& context, ScalarVars& variables, double& out) const {
        if (!numeric_) return false;
        Frame frame{context, variables};
        return number_of(root_, frame, out);
    }
    // A condition that is one comparison of two lone operands, decided as
    // condition() decides it when both are numbers: true with the outcome
    // in `holds`; false, with nothing but the operands read, otherwise.
    bool compare_operands(InterpreterContext& context, ScalarVars& variables, bool& holds) const {
        const Node& root = nodes_[root_];
        const Node& a = nodes_[root.a];
        const Node& b = nodes_[root.b];
        if (root.op != Op::COMPARISON || !numeric_ || a.shape != Shape::LEAF || b.shape != Shape::LEAF) return false;
        // Lone operands are read as number_of reads them, without its switch.
        Frame frame{context, variables};
        double x = 0.0, y = 0.0;
        if (!leaf(steps_[a.flat_begin], frame, x) || !leaf(steps_[b.flat_begin], frame, y)) return false;
        holds = relation_holds(root.relation_kind, x, y);
        return true;
    }
    // The number the form is, when it is one plain number and nothing else.
    const double* constant() const {
        const Node& root = nodes_[root_];
        return root.op == Op::CONSTANT ? std::get_if<double>(&root.constant) : nullptr;
    }
    // Decides a form made by compile_condition. Its errors are those of the
    // condition evaluator, before eval_bool words them.
    bool condition(InterpreterContext& context) const;

    enum class Op : std::uint8_t {
        CONSTANT,
        VARIABLE,
        ARRAY_ELEMENT,
        CALL,
        // A built-in without a row: read without an argument list (KEY$,
        // TIME$, POS ...), or on its arguments (RND, INP, INP$).
        // Its `a` is its place in rule_calls_.
        RULE_VALUE,
        RULE_CALL,
        // FN and a name, with one argument: the user function of that name
        // when there is one as it runs (its `a` is its place in
        // user_calls_, `b` the argument), else the array element of the
        // name (the node `first_argument`).
        USER_CALL,
        // An expression with FN and a name written apart, read both ways:
        // `a` with FN and the name one call, `b` with FN a variable and the
        // rest unread, chosen as it runs by whether the function (its key
        // at `first_argument` in user_calls_) is defined.
        FN_CHOICE,
        NEGATE,
        ADD,
        SUBTRACT,
        MULTIPLY,
        DIVIDE,
        POWER,
        BITWISE_AND,
        BITWISE_OR,
        // A relation inside parentheses: -1.0 or 0.0.
        STRICT_RELATION,
        // A condition as a number (1.0 or 0.0); the arithmetic on a value error.
        CONDITION_OR_ARITHMETIC,
        // Conditions.
        ANY,
        ALL,
        NOT,
        COMPARISON,
        TRUTH,
        // Only in straight-line code: an array index just computed, refused
        // when it does not convert.
        INDEX,
    };
    enum class Relation : std::uint8_t { EQUAL, UNEQUAL, LESS, GREATER, LESS_OR_EQUAL, GREATER_OR_EQUAL };
    struct Node {
        Op op = Op::CONSTANT;
        Relation relation_kind = Relation::EQUAL;
        std::uint32_t a = 0;  // first operand, or the slot
        std::uint32_t b = 0;  // second operand
        std::uint32_t first_argument = 0;
        std::uint32_t argument_count = 0;
        std::string_view relation{};
        BuiltinFunction function = nullptr;
        NumericFunction numeric = nullptr;
        std::string_view name{};
        Value constant{};
        // The node's subtree as straight-line code (Step), [flat_begin,
        // flat_end), when every node in it is one number() evaluates; else
        // an empty range.
        std::uint32_t flat_begin = 0;
        std::uint32_t flat_end = 0;
        // How number_of reads the node: by the tree, or by its code, the
        // commonest codes without the loop.
        enum class Shape : std::uint8_t { TREE, LEAF, LEAVES_JOINED, LEAVES_OTHER, LEAF_CALLED, CODE } shape = Shape::TREE;
    };
    using Shape = Node::Shape;
    // A variable or array of the program, by its key.
    struct Slot {
        std::string key;
        bool is_string = false;
        mutable std::uint64_t epoch = 0;
        mutable Value* place = nullptr;
        // The array of the key, as last found (ArrayPlace).
        mutable ArrayPlace array{};
    };

private:
    friend class ExpressionCompiler;
    struct Frame {
        InterpreterContext& context;
        ScalarVars& variables;
    };

    Value evaluate(std::uint32_t node, Frame& frame) const;
    // The value of a node when it is a plain number (a double) and every
    // value it is made of is one too; false otherwise, and the node is then
    // evaluated again by evaluate(), which does nothing a first evaluation
    // would change. What it throws is what evaluate() throws at that point.
    bool number(std::uint32_t node, Frame& frame, double& out) const;
    bool decide(std::uint32_t node, Frame& frame) const;
    const Value& variable(const Slot& slot, Frame& frame) const {
        return slot.epoch == frame.variables.epoch() ? *slot.place : refresh(slot, frame);
    }
    const Value& refresh(const Slot& slot, Frame& frame) const;

    // What number() does for a subtree, in postfix order on a small stack
    // of doubles: the same operands read in the same order, the same calls
    // made, the same refusals. Built once, after the tree.
    struct Step {
        Op op = Op::CONSTANT;
        Relation relation_kind = Relation::EQUAL;
        std::uint32_t node = 0;  // the slot of a variable, else the node
        double constant = 0.0;
    };
    static constexpr std::size_t MAX_FLAT_DEPTH = 32;
    void flatten();
    void give_codes(std::uint32_t node);
    // Appends the code of `node`; false when the subtree has a node that
    // number() refuses outright, or is too deep.
    bool flatten_node(std::uint32_t node, std::size_t depth, std::size_t& max_depth);
    bool run_flat(std::uint32_t begin, std::uint32_t end, Frame& frame, double& out) const;
    // The code of a node of shape LEAVES_OTHER, LEAF_CALLED or CODE.
    bool run_code(const Node& node, Frame& frame, double& out) const;
    // The element of the array `node` names at `indices` when it is a number.
    bool numeric_element(const Node& node, std::span<const long long> indices, Frame& frame, double& out) const;
    // An array element or a call of the code, its operands on `stack`.
    bool run_flat_lookup(const Step& step, double* stack, std::size_t& top, Frame& frame) const;
    // number(), by the node's code when it has one.
    [[gnu::always_inline]] bool number_of(std::uint32_t node, Frame& frame, double& out) const {
        const Node& n = nodes_[node];
        const Step* step = steps_.data() + n.flat_begin;
        switch (n.shape) {
            case Shape::TREE: return number(node, frame, out);
            case Shape::LEAF: return leaf(step[0], frame, out);
            case Shape::LEAVES_JOINED: {
                // One operand added to, taken from or multiplied by another.
                double x = 0.0, y = 0.0;
                if (!leaf(step[0], frame, x) || !leaf(step[1], frame, y)) return false;
                out = step[2].op == Op::ADD ? x + y : step[2].op == Op::SUBTRACT ? x - y : x * y;
                return true;
            }
            default: return run_code(n, frame, out);
        }
    }
    // A COMPARISON node of two numbers, as decide() decides it; false when
    // the node is none or an operand is no number.
    [[gnu::always_inline]] bool compare_numbers(const Node& node, Frame& frame, bool& holds) const {
        double x = 0.0, y = 0.0;
        if (node.op != Op::COMPARISON || !numeric_ || !number_of(node.a, frame, x) || !number_of(node.b, frame, y))
            return false;
        holds = relation_holds(node.relation_kind, x, y);
        return true;
    }
    // A relation between two numbers, as compare_strict decides it.
    [[gnu::always_inline]] static bool relation_holds(Relation r, double x, double y) {
        if (std::isnan(x) || std::isnan(y)) return r == Relation::UNEQUAL;
        switch (r) {
            case Relation::EQUAL: return x == y;
            case Relation::UNEQUAL: return x != y;
            case Relation::LESS: return x < y;
            case Relation::GREATER: return x > y;
            case Relation::LESS_OR_EQUAL: return x <= y;
            default: return x >= y;
        }
    }
    static bool is_leaf(const Step& step) { return step.op == Op::CONSTANT || step.op == Op::VARIABLE; }
    // The value of a constant or variable step; false for any other step
    // and for a variable that does not hold a number.
    [[gnu::always_inline]] bool leaf(const Step& step, Frame& frame, double& out) const {
        if (step.op == Op::CONSTANT) {
            out = step.constant;
            return true;
        }
        if (step.op != Op::VARIABLE) return false;
        const double* d = std::get_if<double>(&variable(slots_[step.node], frame));
        if (!d) return false;
        out = *d;
        return true;
    }

    std::vector<Node> nodes_;
    // The operands of calls and the indices of array elements, by node.
    std::vector<std::uint32_t> arguments_;
    std::vector<Slot> slots_;
    // A built-in without a row, and its name's token: the place its effect
    // is recorded under when the expression is read again.
    struct RuleCall {
        const Builtin* builtin = nullptr;
        const Token* site = nullptr;
    };
    std::vector<RuleCall> rule_calls_;
    // A user function called: its key, and how deeply the token
    // evaluators would be nested where the call stands.
    struct UserCall {
        std::string key;
        int depth = 0;
    };
    std::vector<UserCall> user_calls_;
    std::vector<Step> steps_;
    std::uint32_t root_ = 0;
    // No text constant, string variable or text function in the tree, so
    // that number() is worth trying.
    bool numeric_ = true;
};

}  // namespace vontra
