// What a back-end rule answers: a value, or an error with the service's own code.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kolvant::backend {

struct Error {
    int code = 0;
    std::string message;
};

struct Done {};

template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}      // NOLINT: a value is a success
    Result(Error error) : error_(std::move(error)) {}  // NOLINT: so is an error a failure
    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const T* operator->() const { return &*value_; }
    const Error& error() const { return error_; }

private:
    std::optional<T> value_;
    Error error_;
};

}  // namespace kolvant::backend
