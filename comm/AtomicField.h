// A plain-looking field that a worker thread may read while the owner writes it:
// `comm.QueueOut = 64; uint32_t n = comm.QueueOut;`.
#pragma once

#include <atomic>
#include <ostream>

template <typename T> class TAtomicField {
public:
    constexpr TAtomicField(T value) : FValue(value) {}
    TAtomicField(const TAtomicField&) = delete;
    TAtomicField& operator=(const TAtomicField&) = delete;
    TAtomicField& operator=(T value) {
        FValue.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator T() const { return FValue.load(std::memory_order_relaxed); }
    T Get() const { return FValue.load(std::memory_order_relaxed); }
    friend std::ostream& operator<<(std::ostream& os, const TAtomicField& f) {
        return os << f.Get();
    }

private:
    std::atomic<T> FValue;
};
