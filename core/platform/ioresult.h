// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <utility>
#include <variant>

// A file operation that the system refused: the path it was done to and the system's own words
// for why ("No space left on device"). The one way the core reports an input/output failure;
// exceptions are left for what a caller cannot go on from.
struct TIoError {
    QString Path;
    QString Reason;

    // "<path>: <reason>", the way a failure line of a run names it.
    QString Text() const;
    // The failure that the system's error number tells, in the system's words.
    static TIoError FromErrno(const QString &path, int error);

    friend bool operator==(const TIoError &, const TIoError &) = default;
};

// A value, or the failure that kept it from being made. Reading the value of a failure is a
// fault of the caller: it asserts, and throws std::bad_variant_access where asserts are off.
template <typename T>
class [[nodiscard]] TResult {
public:
    TResult(T value)
        : m_content(std::in_place_index<0>, std::move(value)) {}
    TResult(TIoError error)
        : m_content(std::in_place_index<1>, std::move(error)) {}

    bool HasValue() const { return m_content.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    const T &Value() const & {
        Q_ASSERT(HasValue());
        return std::get<0>(m_content);
    }
    T &Value() & {
        Q_ASSERT(HasValue());
        return std::get<0>(m_content);
    }
    T &&Value() && {
        Q_ASSERT(HasValue());
        return std::get<0>(std::move(m_content));
    }
    const T &operator*() const & { return Value(); }
    T &operator*() & { return Value(); }
    const T *operator->() const { return &Value(); }
    T *operator->() { return &Value(); }

    T ValueOr(T fallback) const & { return HasValue() ? std::get<0>(m_content) : fallback; }

    const TIoError &Error() const {
        Q_ASSERT(!HasValue());
        return std::get<1>(m_content);
    }

private:
    std::variant<T, TIoError> m_content;
};

// Success with nothing to carry, or the failure.
template <>
class [[nodiscard]] TResult<void> {
public:
    TResult() = default;
    TResult(TIoError error)
        : m_error(std::move(error))
        , m_failed(true) {}

    bool HasValue() const { return !m_failed; }
    explicit operator bool() const { return HasValue(); }

    const TIoError &Error() const {
        Q_ASSERT(m_failed);
        return m_error;
    }

private:
    TIoError m_error;
    bool m_failed = false;
};
