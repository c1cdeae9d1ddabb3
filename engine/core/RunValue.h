#pragma once
// A class-wide name whose value belongs to the current run: `static RunValue<int> levelId;` reads
// and writes like the plain variable it replaces, but each run starts from the initial value and
// two runs never share it. The object itself holds only the initial value.
#include <type_traits>
#include <utility>

#include "engine/core/Run.h"

namespace engine {

template <class T>
class RunValue {
public:
    RunValue() = default;
    explicit RunValue(T initial) : initial_(std::move(initial)) {}
    RunValue(const RunValue&) = delete;

    T& get() const {
        return run().slot<T>(this, [this] { return initial_; });
    }
    operator T&() const { return get(); }
    const RunValue& operator=(T v) const {
        get() = std::move(v);
        return *this;
    }
    const RunValue& operator=(const RunValue& o) const { return *this = o.get(); }
    auto operator->() const { return get(); }
    T& operator++() const { return ++get(); }
    T operator++(int) const { return get()++; }
    T& operator--() const { return --get(); }
    T operator--(int) const { return get()--; }
    template <class U>
    T& operator+=(const U& v) const { return get() += v; }
    template <class U>
    T& operator-=(const U& v) const { return get() -= v; }
    template <class U>
    bool operator==(const U& v) const { return get() == v; }

private:
    T initial_{};
};

}  // namespace engine
