// The failures of the BASIC interpreter. Each carries one message, already
// translated through `_` and filled in; what() is that message.
//
// Every kind but BasicShutdown derives from BasicError, so a handler that
// reports BASIC errors (`catch (const BasicError&)`) never swallows the
// power-off signal by accident.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace vontra {

class BasicError : public std::runtime_error {
public:
    explicit BasicError(const std::string& message) : std::runtime_error(message) {}
};

// The usual kind: a bad value, a syntax problem, a failed conversion.
class ValueError : public BasicError {
public:
    using BasicError::BasicError;
};

// A value or variable of the wrong kind (a text where a number is needed).
class TypeError : public BasicError {
public:
    using BasicError::BasicError;
};

class ZeroDivisionError : public BasicError {
public:
    using BasicError::BasicError;
};

// A result too large, or an infinite value converted to an integer.
class OverflowError : public BasicError {
public:
    using BasicError::BasicError;
};

// An argument that a function reads but its list lacks.
class IndexError : public BasicError {
public:
    using BasicError::BasicError;
};

// A front-end service that is not available.
class RuntimeError : public BasicError {
public:
    using BasicError::BasicError;
};

// An expression nested deeper than the evaluators allow (parentheses,
// conditions, user functions calling each other without end).
class RecursionError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

// A statement failure that the statement reports itself (SAVE).
class BasicRuntimeError : public BasicError {
public:
    using BasicError::BasicError;
};

// The program touched the power strobe ports: the emulated machine switches
// off. Not a BasicError: it ends a run and closes the application.
class BasicShutdown : public std::runtime_error {
public:
    explicit BasicShutdown(const std::string& message) : std::runtime_error(message) {}
};

// The text the user is given for a failure: the error's own message, or
// "Out of memory." when memory ran out (std::bad_alloc names only its type).
std::string error_message(const std::exception& error);

}  // namespace vontra
