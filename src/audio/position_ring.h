// PositionRing: where the module stood, frame by frame. The mixer records (frame number, order,
// row) whenever the row changes; any thread looks up the record in force at a given frame.
// One writer, any number of readers, no locks: a slot is one 64-bit word holding the frame
// number (40 bits), the order (12) and the row (12).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

struct MusicPosition {
    int order = 0;
    int row = 0;

    bool operator==(const MusicPosition&) const = default;
};

class PositionRing {
  public:
    static constexpr int kSize = 1024;
    static constexpr uint64_t kFrameMask = (uint64_t{1} << 40) - 1;

    // Writer only.
    void Publish(uint64_t frame, int order, int row) {
        const uint64_t count = count_.load(std::memory_order_relaxed);
        slots_[count % kSize].store(Pack(frame, order, row), std::memory_order_relaxed);
        count_.store(count + 1, std::memory_order_release);
    }
    // Not while the writer runs.
    void Clear() { count_.store(0); }

    // The latest record at or before frame `at` that is not older than frame `start` (both
    // taken modulo 2^40); nothing when the ring holds none. The oldest slots are skipped:
    // the writer may be overwriting them.
    std::optional<MusicPosition> Lookup(uint64_t at, uint64_t start) const {
        at &= kFrameMask;
        start &= kFrameMask;
        const uint64_t count = count_.load(std::memory_order_acquire);
        const uint64_t oldest = count > kSize - 8 ? count - (kSize - 8) : 0;
        for (uint64_t i = count; i > oldest; --i) {
            const uint64_t slot = slots_[(i - 1) % kSize].load(std::memory_order_relaxed);
            const uint64_t frame = slot >> 24;
            if (frame < start) break;
            if (frame <= at) {
                return MusicPosition{static_cast<int>(slot >> 12 & 0xFFF),
                                     static_cast<int>(slot & 0xFFF)};
            }
        }
        return std::nullopt;
    }

  private:
    static uint64_t Pack(uint64_t frame, int order, int row) {
        return (frame & kFrameMask) << 24 | (static_cast<uint64_t>(order) & 0xFFF) << 12 |
               (static_cast<uint64_t>(row) & 0xFFF);
    }

    std::atomic<uint64_t> slots_[kSize] = {};
    std::atomic<uint64_t> count_{0};
};
