// Vectors whose storage starts on a 64-byte boundary, for pixel buffers: a 16-byte vector load
// or store of their pixels then never straddles two cache lines. The WebAssembly build's
// malloc aligns to 8 bytes only, so half of all buffers would straddle on every fourth access.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

template <typename T>
struct CacheAlignedAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};

    CacheAlignedAllocator() = default;
    template <typename U>
    CacheAlignedAllocator(const CacheAlignedAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
    void deallocate(T* p, size_t) noexcept { ::operator delete(p, kAlignment); }

    template <typename U>
    bool operator==(const CacheAlignedAllocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using AlignedVector = std::vector<T, CacheAlignedAllocator<T>>;
