// A tiny XM module writer for tests: `orders` patterns of 64 rows played in order 0, 1, 2 ...,
// one instrument (a looped 8-bit square wave) striking a note on row 0 of every pattern and
// a second note on row 32, at the given speed (ticks per row) and tempo (BPM). At 6 / 250 a
// row lasts 0.06 s and an order 3.84 s.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct XmLayout {
    int orders = 3;
    int speed = 6;
    int bpm = 250;
    int restart = 0;  // the module's own restart position
    int channels = 2;
    bool clicks = false;  // instead: a short unlooped click struck on every row
};

inline std::vector<uint8_t> BuildXm(const XmLayout& layout) {
    std::vector<uint8_t> out;
    auto put8 = [&](int v) { out.push_back(static_cast<uint8_t>(v)); };
    auto put16 = [&](int v) {
        put8(v & 0xFF);
        put8(v >> 8 & 0xFF);
    };
    auto put32 = [&](uint32_t v) {
        put16(static_cast<int>(v & 0xFFFF));
        put16(static_cast<int>(v >> 16));
    };
    auto putText = [&](const std::string& text, size_t size) {
        for (size_t i = 0; i < size; ++i) put8(i < text.size() ? text[i] : 0);
    };

    putText("Extended Module: ", 17);
    putText("test song", 20);
    put8(0x1A);
    putText("xm builder", 20);
    put16(0x0104);
    put32(276);  // header size, counted from this field: 20 bytes + the 256-byte order table
    put16(layout.orders);
    put16(layout.restart);
    put16(layout.channels);
    put16(layout.orders);  // patterns
    put16(1);              // instruments
    put16(1);              // linear frequency table
    put16(layout.speed);
    put16(layout.bpm);
    for (int i = 0; i < 256; ++i) put8(i < layout.orders ? i : 0);

    for (int p = 0; p < layout.orders; ++p) {
        std::vector<uint8_t> data;
        for (int row = 0; row < 64; ++row) {
            for (int c = 0; c < layout.channels; ++c) {
                if (c == 0 && (layout.clicks || row == 0 || row == 32)) {
                    data.push_back(0x83);  // packed: note and instrument follow
                    data.push_back(
                        static_cast<uint8_t>(layout.clicks ? 61 : 49 + p + (row ? 7 : 0)));
                    data.push_back(1);
                } else {
                    data.push_back(0x80);  // packed, nothing
                }
            }
        }
        put32(9);  // pattern header length
        put8(0);   // packing type
        put16(64);
        put16(static_cast<int>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }

    // Instrument: header of 263 bytes including the one sample's shared part.
    const size_t instrumentStart = out.size();
    put32(263);
    putText("square", 22);
    put8(0);
    put16(1);                              // samples
    put32(40);                             // sample header size
    for (int i = 0; i < 96; ++i) put8(0);  // every note plays sample 0
    for (int i = 0; i < 96; ++i) put8(0);  // volume and panning envelopes, unused
    for (int i = 0; i < 14; ++i) put8(0);  // envelope points, sustain, loops, types; vibrato
    put16(0);                              // fade-out
    while (out.size() < instrumentStart + 263) put8(0);

    const int length = 32;
    put32(length);
    put32(0);                           // loop start
    put32(layout.clicks ? 0 : length);  // loop length
    put8(layout.clicks ? 64 : 48);      // volume
    put8(0);                            // finetune
    put8(layout.clicks ? 0 : 1);        // forward loop or none, 8 bits
    put8(128);                          // panning
    put8(0);                            // relative note
    put8(0);
    putText("square", 22);
    int previous = 0;
    for (int i = 0; i < length; ++i) {
        int value = layout.clicks ? 120 : i < length / 2 ? 100 : -100;
        put8((value - previous) & 0xFF);  // samples are stored as deltas
        previous = value;
    }
    return out;
}
