#pragma once

#include <QString>

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// The two shapes in which the program's own calls report how they went (the
// transport's HttpResponse aside):
//  - Expected: what either gives a value or fails, and then says why;
//  - Loaded: what reads a file and falls back, so that a value always comes back.

// A reason handed to Expected; made by failed(). A tag of its own, so that a
// call whose value and reason are both texts cannot mistake one for the other.
template <typename E> struct Unexpected
{
    E reason;
};

template <typename E> Unexpected<std::decay_t<E>> failed(E &&reason)
{
    return {std::forward<E>(reason)};
}

// A value, or the reason why there is none: a text by default, or a small
// struct when callers tell reasons apart.
template <typename T, typename E = QString> class [[nodiscard]] Expected
{
public:
    Expected(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    template <typename F>
    Expected(Unexpected<F> failure)
        : m_state(std::in_place_index<1>, E(std::move(failure.reason)))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() { return assert(ok()), std::get<0>(m_state); }
    const T &value() const { return assert(ok()), std::get<0>(m_state); }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    // The value, or fallback where there is none.
    T valueOr(T fallback) const { return ok() ? std::get<0>(m_state) : std::move(fallback); }

    const E &reason() const { return assert(!ok()), std::get<1>(m_state); }

private:
    std::variant<T, E> m_state;
};

// What succeeds with nothing to give, or fails with a reason.
template <typename E> class [[nodiscard]] Expected<void, E>
{
public:
    Expected() = default;
    template <typename F>
    Expected(Unexpected<F> failure)
        : m_reason(E(std::move(failure.reason)))
    {
    }

    bool ok() const { return !m_reason.has_value(); }
    explicit operator bool() const { return ok(); }

    const E &reason() const { return assert(!ok()), *m_reason; }

private:
    std::optional<E> m_reason;
};

// What a file gave: value always holds something usable (the defaults for
// whatever could not be read), problems says in words what could not be used;
// empty when everything was.
template <typename T> struct Loaded
{
    T value;
    QString problems;

    bool complete() const { return problems.isEmpty(); }
};
