// The krel block codec: LZW with 9- to 12-bit codes, a clear code (256) and an end code (257).
//
// Block layout: "KREL", the uncompressed length as a signed 32-bit little-endian value, then
// the code stream. Code bits go out least significant bit first; each byte is filled from
// its top bit (0x80) down. The stream starts with the clear code and ends with the end code.
//
// The dictionary keeps every string whole in one of 4096 fixed slots of up to 1024 bytes;
// the compressor finds strings through an index kept in sorted order. Both directions share
// one process-wide dictionary (allocated once), so neither call is reentrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Where a codec or the archive reports progress: text for the user, never printed by the
// library itself. An empty function discards it.
using ProgressSink = std::function<void(std::string_view)>;

// Compresses n bytes into a new block. Reports "." per tenth of the input, and "Aiee\n" when a
// match runs into the slot size and has to be cut short.
std::vector<uint8_t> KrelCompress(const uint8_t* data, size_t n, const ProgressSink& progress = {});

// Decodes a block of blockSize bytes. Returns nothing for anything that is not a complete,
// well-formed stream of exactly the recorded length; never reads or writes out of bounds.
// `used`, when given, receives how many bytes of the block the stream takes up to and including
// the byte of its end code (the compressor writes blocks of exactly that length).
std::optional<std::vector<uint8_t>> KrelDecompress(const uint8_t* block, size_t blockSize,
                                                   size_t* used = nullptr);
