#pragma once
// What a step that can fail gives back: its value, or a Failure that says
// what it was doing and the system's error number. Shaped like C++23's
// std::expected (has_value, value, error, operator*, operator->), which
// C++20 lacks, so that moving to it later changes names only.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tav {

struct Failure {
    // The errno that stopped it; 0 when the system gave none.
    int error = 0;
    // What it was doing, as a message opens: "Cannot read /tmp/a at 0x1000".
    std::string doing;

    // "DOING: REASON" with the system's words for error, or doing alone
    // when there is no error number.
    [[nodiscard]] std::string text() const;
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    [[nodiscard]] bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // The value; only when has_value().
    [[nodiscard]] T& value() & { return std::get<0>(state_); }
    [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
    [[nodiscard]] T& operator*() & { return value(); }
    [[nodiscard]] const T& operator*() const& { return value(); }
    [[nodiscard]] T* operator->() { return &value(); }
    [[nodiscard]] const T* operator->() const { return &value(); }

    // Why it failed; only when !has_value().
    [[nodiscard]] const Failure& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

// A step that gives nothing but may fail.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    [[nodiscard]] bool has_value() const { return !failure_.has_value(); }
    explicit operator bool() const { return has_value(); }
    [[nodiscard]] const Failure& error() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

} // namespace tav
