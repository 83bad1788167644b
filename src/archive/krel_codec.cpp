#include "archive/krel_codec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstString = 258;
constexpr int kSlotCount = 4096;
constexpr size_t kSlotBytes = 1024;
// The compressor starts afresh (writing the clear code) once this many codes are in use,
// which keeps the decompressor, one string behind, clear of the last slots.
constexpr int kResetAt = 4094;
constexpr size_t kHeaderBytes = 8;

struct Slot {
    uint32_t length;
    uint8_t bytes[kSlotBytes];
};

// The codec's one dictionary. Slots 0-255 hold the single bytes for good; slots from 258
// upwards are only read below `next`, so a reset needs to touch nothing above it.
struct Dictionary {
    Slot slots[kSlotCount];
    // Compressor only: positions 0 and 1 hold the clear and end codes, positions 2 to
    // next - 1 every code in use ordered by its string.
    uint16_t sorted[kSlotCount];
    // Compressor only: the first four bytes of each code's string, big-endian and padded
    // with zeros. Most comparisons are settled here without touching the 4 MB of slots.
    uint32_t heads[kSlotCount];
    int next;
    int width;
};

Dictionary& TheDictionary() {
    // Allocated on first use and kept for the life of the process (about 4 MB).
    static Dictionary* const dictionary = [] {
        auto* d = new Dictionary;
        for (int v = 0; v < kSlotCount; ++v) {
            d->slots[v].length = v < 256 ? 1 : 0;
            d->slots[v].bytes[0] = static_cast<uint8_t>(v < 256 ? v : 0);
            d->heads[v] = v < 256 ? static_cast<uint32_t>(v) << 24 : 0;
        }
        return d;
    }();
    return *dictionary;
}

void Reset(Dictionary& d) {
    d.sorted[0] = kClearCode;
    d.sorted[1] = kEndCode;
    for (int v = 0; v < 256; ++v) d.sorted[2 + v] = static_cast<uint16_t>(v);
    d.next = kFirstString;
    d.width = 9;
}

// Codes are written least significant bit first into bytes filled from the top bit down,
// which is the same as writing the bit-reversed code most significant bit first.
constexpr std::array<uint16_t, 4096> kReverse12 = [] {
    std::array<uint16_t, 4096> table{};
    for (int v = 0; v < 4096; ++v) {
        int r = 0;
        for (int bit = 0; bit < 12; ++bit)
            if (v & (1 << bit)) r |= 1 << (11 - bit);
        table[v] = static_cast<uint16_t>(r);
    }
    return table;
}();

class BitWriter {
  public:
    // out must be zero-filled and hold at least two bytes past the last one written to.
    explicit BitWriter(uint8_t* out) : out_(out) {}
    void Put(int code, int width) {
        const uint32_t bits = static_cast<uint32_t>(kReverse12[code] >> (12 - width));
        const uint32_t window = bits << (24 - (bitPos_ & 7) - width);
        uint8_t* p = out_ + (bitPos_ >> 3);
        p[0] |= static_cast<uint8_t>(window >> 16);
        p[1] |= static_cast<uint8_t>(window >> 8);
        p[2] |= static_cast<uint8_t>(window);
        bitPos_ += static_cast<size_t>(width);
    }
    // The byte being filled counts even when nothing has gone into it yet.
    size_t Bytes() const { return (bitPos_ >> 3) + 1; }

  private:
    uint8_t* out_;
    size_t bitPos_ = 0;
};

class BitReader {
  public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Get(int width, int& code) {
        if (bitPos_ + static_cast<size_t>(width) > size_ * 8) return false;
        const size_t byte = bitPos_ >> 3;
        uint32_t window = uint32_t{data_[byte]} << 16;
        if (byte + 1 < size_) window |= uint32_t{data_[byte + 1]} << 8;
        if (byte + 2 < size_) window |= data_[byte + 2];
        const uint32_t bits = (window >> (24 - (bitPos_ & 7) - width)) & ((1u << width) - 1);
        code = kReverse12[bits << (12 - width)];
        bitPos_ += static_cast<size_t>(width);
        return true;
    }
    // Bytes begun so far, counted as the writer counts them.
    size_t Bytes() const { return (bitPos_ >> 3) + 1; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t bitPos_ = 0;
};

// Unsigned byte order over the common length; a proper prefix sorts first.
int CompareWhole(const uint8_t* s, size_t length, const Slot& slot) {
    const int c = std::memcmp(s, slot.bytes, std::min<size_t>(length, slot.length));
    if (c != 0) return c;
    if (length < slot.length) return -1;
    return length > slot.length ? 1 : 0;
}

uint32_t Head(const uint8_t* s, size_t length) {
    uint32_t head = 0;
    for (size_t i = 0; i < 4; ++i) head = head << 8 | (i < length ? s[i] : 0u);
    return head;
}

// A string to compare against the dictionary, with its head worked out once. Differing
// heads order two strings the same way as their bytes do: where the first difference lies
// past a string's end, the shorter one has padding 0 against a non-zero byte and comes
// first, as a prefix should.
struct Key {
    const uint8_t* bytes;
    size_t length;
    uint32_t head;
};

int Compare(const Key& key, const Dictionary& d, int code) {
    const uint32_t head = d.heads[code];
    if (key.head != head) return key.head < head ? -1 : 1;
    return CompareWhole(key.bytes, key.length, d.slots[code]);
}

// Binary search over the sorted index, then a short scan of what is left.
int Lookup(const Dictionary& d, const Key& key) {
    int lo = 2;
    int hi = d.next - 1;
    while (hi - lo > 2) {
        const int mid = lo + (hi - lo) / 2;
        const int c = Compare(key, d, d.sorted[mid]);
        if (c == 0) return d.sorted[mid];
        if (c < 0) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    for (int p = lo; p <= hi; ++p)
        if (Compare(key, d, d.sorted[p]) == 0) return d.sorted[p];
    return -1;
}

int CompressorWidth(int next) {
    if (next >= 2048) return 12;
    if (next >= 1024) return 11;
    return next >= 512 ? 10 : 9;
}

// The decompressor adds each string one code later, so it widens one code earlier.
int DecompressorWidth(int next) {
    if (next >= 2047) return 12;
    if (next >= 1023) return 11;
    return next >= 511 ? 10 : 9;
}

void AddSorted(Dictionary& d, const Key& key, BitWriter& writer) {
    int lo = 2;
    int hi = d.next - 1;
    while (hi - lo > 8) {
        const int mid = lo + (hi - lo) / 2;
        if (Compare(key, d, d.sorted[mid]) < 0) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    int position = hi + 1;
    for (int p = lo; p <= hi; ++p) {
        if (Compare(key, d, d.sorted[p]) < 0) {
            position = p;
            break;
        }
    }
    std::memmove(&d.sorted[position + 1], &d.sorted[position],
                 static_cast<size_t>(d.next - position) * sizeof d.sorted[0]);
    d.sorted[position] = static_cast<uint16_t>(d.next);
    Slot& slot = d.slots[d.next];
    slot.length = static_cast<uint32_t>(key.length);
    std::memcpy(slot.bytes, key.bytes, key.length);
    d.heads[d.next] = key.head;
    ++d.next;
    d.width = CompressorWidth(d.next);
    if (d.next == kResetAt) {
        writer.Put(kClearCode, d.width);
        Reset(d);
    }
}

void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

std::vector<uint8_t> KrelCompress(const uint8_t* data, size_t n, const ProgressSink& progress) {
    // The header holds the length as a signed 32-bit number.
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return {};
    Dictionary& d = TheDictionary();

    // At most one code per input byte, a clear code per 3836 strings added, the first
    // clear code, the last match and the end code; every code takes at most 12 bits.
    const size_t maxCodes = n + n / 1024 + 4;
    std::vector<uint8_t> block(kHeaderBytes + (maxCodes * 12 + 7) / 8 + 3, 0);
    std::memcpy(block.data(), "KREL", 4);
    PutLe32(block.data() + 4, static_cast<uint32_t>(n));
    BitWriter writer(block.data() + kHeaderBytes);

    Reset(d);
    writer.Put(kClearCode, d.width);

    size_t start = 0;  // the current match is data[start, j)
    int matchCode = -1;
    size_t shownTenths = 0;
    for (size_t j = 0; j < n; ++j) {
        const size_t tenths = (j + 1) * 10 / n;
        if (tenths > shownTenths) {
            shownTenths = tenths;
            if (progress) progress(".");
        }
        const size_t candidate = j + 1 - start;
        if (candidate == 1) {  // single bytes are always known
            matchCode = data[j];
            continue;
        }
        const Key key{data + start, candidate, Head(data + start, candidate)};
        const int code = Lookup(d, key);
        if (code >= 0 && candidate < kSlotBytes) {
            matchCode = code;
            continue;
        }
        // A known string as long as a slot ends the match here: extended once more it
        // would make the decompressor add a string that no slot can hold.
        if (code >= 0 && progress) progress("Aiee\n");
        writer.Put(matchCode, d.width);
        AddSorted(d, key, writer);
        start = j;
        matchCode = data[j];
    }
    if (n > 0) writer.Put(matchCode, d.width);
    writer.Put(kEndCode, d.width);

    block.resize(kHeaderBytes + writer.Bytes());
    return block;
}

std::optional<std::vector<uint8_t>> KrelDecompress(const uint8_t* block, size_t blockSize,
                                                   size_t* used) {
    if (block == nullptr || blockSize < kHeaderBytes || std::memcmp(block, "KREL", 4) != 0)
        return std::nullopt;
    const int32_t recorded =
        static_cast<int32_t>(uint32_t{block[4]} | uint32_t{block[5]} << 8 |
                             uint32_t{block[6]} << 16 | uint32_t{block[7]} << 24);
    if (recorded < 0) return std::nullopt;
    const size_t length = static_cast<size_t>(recorded);
    // No code can stand for more than a slot's worth of bytes.
    const size_t streamBytes = blockSize - kHeaderBytes;
    if (length > streamBytes * 8 / 9 * kSlotBytes) return std::nullopt;

    Dictionary& d = TheDictionary();
    Reset(d);
    std::vector<uint8_t> out(length);
    size_t written = 0;
    BitReader reader(block + kHeaderBytes, streamBytes);

    int code = 0;
    if (!reader.Get(d.width, code) || code != kClearCode) return std::nullopt;
    int previous = -1;  // none right after a clear code: nothing is added for that code
    for (;;) {
        if (!reader.Get(d.width, code)) return std::nullopt;  // ran out before the end code
        if (code == kEndCode) break;
        if (code == kClearCode) {
            Reset(d);
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code > 255) return std::nullopt;
            if (written == length) return std::nullopt;
            out[written++] = static_cast<uint8_t>(code);
            previous = code;
            continue;
        }
        if (code > d.next || d.next >= kSlotCount) return std::nullopt;
        const Slot& prior = d.slots[previous];
        if (prior.length + 1 > kSlotBytes) return std::nullopt;
        Slot& added = d.slots[d.next];
        // For a code equal to next the string is the previous one plus its own first byte,
        // which is the previous string's first byte.
        const uint8_t tail = code < d.next ? d.slots[code].bytes[0] : prior.bytes[0];
        std::memcpy(added.bytes, prior.bytes, prior.length);
        added.bytes[prior.length] = tail;
        added.length = prior.length + 1;
        ++d.next;
        d.width = DecompressorWidth(d.next);

        const Slot& string = d.slots[code];
        if (string.length > length - written) return std::nullopt;
        std::memcpy(out.data() + written, string.bytes, string.length);
        written += string.length;
        previous = code;
    }
    if (written != length) return std::nullopt;
    if (used) *used = kHeaderBytes + reader.Bytes();
    return out;
}
