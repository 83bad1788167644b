// anmtool: the clip tool.
//   anmtool encode FRAME... -o OUT.anm [--rle auto|on|off] [--dither on|off]
//   anmtool decode IN.anm OUTDIR [--double] [--flags N]
//   anmtool info IN.anm
// Frames are PNG or TGA pictures of one size; decoding writes one PNG per frame through the
// show's own decoders. Exit code 1 on failure (the message names the file), 2 on bad usage.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "anim/anim.h"
#include "anim/ycrcb.h"
#include "cli/help_format.h"
#include "image/png_reader.h"
#include "image/png_writer.h"
#include "image/targa.h"
#include "lib/clip_encoder.h"

namespace {

// The size of the show's clips: it draws every clip into a 160x100 quarter of its picture.
constexpr int kShowClipWidth = 160;
constexpr int kShowClipHeight = 100;

// A failure to report: the message already names the file.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the whole file into memory and throws a ToolError naming the path if it cannot be opened
// or the stream reports a hard read error. An empty file yields an empty vector, which is passed
// on to the decoders.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ToolError(path + ": cannot open");
    // Raw-byte stream iterators copy every byte without skipping whitespace. The extra parentheses
    // keep the declaration from being parsed as a function.
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (in.bad()) throw ToolError(path + ": read error");
    return data;
}

// Open, write and flush failures all surface through the stream state checked after close(). A
// stream that failed to open ignores the write and stays failed.
void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    // Closed before the check, so an error while flushing buffered bytes also counts as a write
    // failure.
    out.close();
    if (!out) throw ToolError(path + ": cannot write");
}

// The PNG signature is tried first and anything else goes to the TGA reader. A file that is
// neither, or a TGA the reader refuses, gives the same message. The double dereference reaches the
// Surface inside each decoder's result.
Surface LoadPicture(const std::string& path) {
    const std::vector<uint8_t> data = ReadFile(path);
    if (LooksLikePng(data.data(), data.size())) {
        auto png = DecodePng(data.data(), data.size());  // alpha composited onto black
        if (!png) throw ToolError(path + ": " + png.error());
        return std::move(**png);
    }
    auto tga = LoadTargaFromMemory(data.data(), data.size());
    if (!tga) throw ToolError(path + ": neither a PNG nor a readable TGA picture");
    return std::move(**tga);
}

void SavePng(const std::string& path, const uint32_t* pixels, int width, int height) {
    // WritePng's error text is thrown unchanged, without adding the path here.
    if (auto wrote = WritePng(path, pixels, width, height); !wrote) throw ToolError(wrote.error());
}

// The raw bytes are handed back only when asked for. This lets Info walk the frame records itself
// after CAnim has accepted the header.
void ParseAnim(const std::string& path, CAnim& anim, std::vector<uint8_t>* bytes = nullptr) {
    std::vector<uint8_t> data = ReadFile(path);
    if (!anim.Parse(data.data(), data.size()))
        throw ToolError(path + ": not a valid clip (header refused)");
    if (bytes) *bytes = std::move(data);
}

int Encode(const std::vector<std::string>& inputs, const std::string& output,
           const std::string& rle, const std::string& dither) {
    // Any value other than "on" or "off" maps to Auto, and --dither is on only for the exact text
    // "on". main limits both options to their listed values.
    AnimEncodeOptions options;
    options.rle = rle == "on"    ? AnimEncodeOptions::Rle::On
                  : rle == "off" ? AnimEncodeOptions::Rle::Off
                                 : AnimEncodeOptions::Rle::Auto;
    options.dither = dither == "on";

    std::vector<Surface> frames;
    frames.reserve(inputs.size());
    // Each frame is compared with the first as soon as it loads, so the error names the first file
    // that differs. The first frame is compared with itself and always passes that check.
    for (const std::string& path : inputs) {
        frames.push_back(LoadPicture(path));
        const Surface& f = frames.back();
        const Surface& first = frames.front();
        if (f.Width() != first.Width() || f.Height() != first.Height())
            throw ToolError(path + ": " + std::to_string(f.Width()) + "x" +
                            std::to_string(f.Height()) + ", but " + inputs.front() + " is " +
                            std::to_string(first.Width()) + "x" + std::to_string(first.Height()));
        // Both sides must be even and at least 2: 160x100 passes, while 161x100 or 1x100 throws.
        if (f.Width() < 2 || f.Height() < 2 || f.Width() % 2 || f.Height() % 2)
            throw ToolError(path + ": " + std::to_string(f.Width()) + "x" +
                            std::to_string(f.Height()) +
                            ", width and height must be positive multiples of 2");
    }
    // Any size other than 160x100 only warns, and the clip is still encoded.
    if (frames[0].Width() != kShowClipWidth || frames[0].Height() != kShowClipHeight) {
        std::fprintf(stderr,
                     "anmtool: warning: %s: the frames are %dx%d; the show plays its clips at "
                     "%dx%d\n",
                     output.c_str(), frames[0].Width(), frames[0].Height(), kShowClipWidth,
                     kShowClipHeight);
    }
    std::vector<uint8_t> file;
    // EncodeAnim's invalid_argument becomes a ToolError prefixed with the output name. Other
    // exceptions reach main's general handler.
    try {
        file = EncodeAnim(frames, options);
    } catch (const std::invalid_argument& e) {
        throw ToolError(output + ": " + e.what());
    }
    // The output path is touched only after encoding succeeded, so a failed encode creates no
    // file.
    WriteFile(output, file);
    std::printf("%s: %zu frames %dx%d, %zu bytes\n", output.c_str(), frames.size(),
                frames[0].Width(), frames[0].Height(), file.size());
    return 0;
}

// Frames are written as frameNNNN.png using their own index, so a skipped frame leaves a gap in
// the numbering. The summary is printed before the refusals turn into exit status 1.
int Decode(const std::string& input, const std::string& outDir, bool doubled, uint32_t flags) {
    CAnim anim;
    ParseAnim(input, anim);
    std::error_code ec;
    // An existing directory is not an error, and only a reported error code stops the decode.
    std::filesystem::create_directories(outDir, ec);
    if (ec) throw ToolError(outDir + ": cannot create directory: " + ec.message());
    int refused = 0;
    for (int i = 0; i < anim.GetFrameCount(); ++i) {
        const CYCrCbFrame* frame = anim.Frame(i);
        if (!frame->CanDecode()) {
            std::fprintf(stderr, "anmtool: %s: frame %d cannot be decoded, skipped\n",
                         input.c_str(), i);
            ++refused;
            continue;
        }
        // With --double a 160x100 frame fills a 320x200 buffer of 64000 pixels.
        const int w = frame->Width() * (doubled ? 2 : 1);
        const int h = frame->Height() * (doubled ? 2 : 1);
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        if (doubled)
            frame->DecodeDouble(pixels.data(), flags);
        else
            frame->Decode(pixels.data(), flags);
        char name[32];
        // Four digits are a minimum width, and larger indexes still fit the 32-byte buffer.
        std::snprintf(name, sizeof name, "frame%04d.png", i);
        SavePng((std::filesystem::path(outDir) / name).string(), pixels.data(), w, h);
    }
    std::printf("%s: %d frames written to %s\n", input.c_str(), anim.GetFrameCount() - refused,
                outDir.c_str());
    if (refused) throw ToolError(input + ": " + std::to_string(refused) + " frames not decoded");
    return 0;
}

int Info(const std::string& input) {
    std::vector<uint8_t> data;
    CAnim anim;
    // The header is read again from the same bytes to print its fields.
    ParseAnim(input, anim, &data);
    AnimHeader header;
    ReadAnimHeader(data.data(), data.size(), &header);
    std::printf("%s: %zu bytes\n", input.c_str(), data.size());
    std::printf("version %d, kind %d, %dx%d, %d frames\n", header.version, header.kind,
                header.width, header.height, header.frameCount);
    std::printf("%5s %9s %7s %6s %9s %7s %s\n", "frame", "offset", "size", "coding", "luma",
                "chroma", "status");
    // Frame records follow the file header back to back. Each record's size comes from parsing it,
    // and that size advances the offset to the next record.
    size_t offset = kAnimHeaderSize;
    for (int i = 0; i < anim.GetFrameCount(); ++i) {
        CYCrCbFrame frame;
        const int size = frame.Parse(data.data() + offset, data.size() - offset);
        FrameHeader fh;
        // The frame header is read separately so the coding column can still show "rle" for a
        // frame that Parse refused.
        const bool haveHeader = ReadFrameHeader(data.data() + offset, data.size() - offset, &fh);
        if (size == 0) {
            std::printf("%5d %9zu %7s %6s %9s %7s refused\n", i, offset, "-",
                        haveHeader && (fh.flags & kFrameRunLength) ? "rle" : "-", "-", "-");
            continue;
        }
        const bool rle = (fh.flags & kFrameRunLength) != 0;
        const int64_t chroma = ChromaPlaneSize(fh.width, fh.height, fh.blockSize);
        // The bytes left after the frame header and the chroma plane are counted as stored
        // luminance, whether run-length coded or raw.
        const int64_t lumaStored = size - static_cast<int64_t>(kFrameHeaderSize) - chroma;
        std::printf("%5d %9zu %7d %6s %9lld %7lld %s\n", i, offset, size, rle ? "rle" : "raw",
                    static_cast<long long>(lumaStored), static_cast<long long>(chroma),
                    frame.CanDecode() ? "ok" : "not decodable");
        offset += static_cast<size_t>(size);
    }
    return 0;
}

}  // namespace

// Exit codes: each command's own result; 1 for a ToolError or other exception; 2 for a bad command
// line or an unparsable --flags value.
int main(int argc, char** argv) {
    CLI::App app{"anmtool: encode, decode and inspect the show's .anm clips (160x100 pixels)",
                 "anmtool"};
    app.formatter(std::make_shared<HelpFormatter>());
    // CLI11 reads this count as exactly one subcommand.
    app.require_subcommand(1);
    // The man page's option and command sections, written from these definitions by the build.
    app.add_flag_callback("--help-man",
                          [&app] {
                              std::fputs(ManPageSections(app).c_str(), stdout);
                              // CLI::Success is a ParseError whose exit code is 0, so the handler
                              // below returns 0 for --help-man.
                              throw CLI::Success();
                          })
        ->group("");

    std::vector<std::string> inputs;
    // These initial values are the defaults that capture_default_str shows in the help.
    std::string output, rle = "auto", dither = "on";
    CLI::App* encode = app.add_subcommand(
        "encode", "Encode PNG or TGA frames of one size (the show's clips: 160x100) into a clip");
    encode->add_option("frames", inputs, "Frame pictures, in order")->required();
    encode->add_option("-o,--output", output, "Clip to write")->option_text("FILE")->required();
    encode
        ->add_option("--rle", rle,
                     "Run-length code the luminance plane: auto (when that is smaller), on "
                     "or off")
        ->option_text("auto|on|off")
        ->capture_default_str()
        ->check(CLI::IsMember({"auto", "on", "off"}));
    encode
        ->add_option("--dither", dither,
                     "Spread each pixel's luminance rounding error over its neighbours "
                     "(Floyd-Steinberg error diffusion) against banding in gradients; off "
                     "rounds every pixel to the nearest of the 16 levels")
        ->option_text("on|off")
        ->capture_default_str()
        ->check(CLI::IsMember({"on", "off"}));

    // --flags is kept as text and converted after parsing so that decimal and 0x hex both work.
    std::string input, outDir, flagsText = "0";
    bool doubled = false;
    CLI::App* decode = app.add_subcommand("decode", "Decode a clip into PNG frames");
    decode->add_option("input", input, "Clip to read")->required();
    decode->add_option("outdir", outDir, "Directory for frame0000.png, frame0001.png, ...")
        ->required();
    decode->add_flag("--double", doubled,
                     "Decode at twice the size, smoothed as the show enlarges its clips");
    decode
        ->add_option("--flags", flagsText,
                     "Effects the show applies while decoding, a sum of: 1 negative, 2 "
                     "inverted brightness, 4 grey, 8 blocky enlargement (with --double), 16 "
                     "red and blue exchanged, 32 tinted, 64 one fixed colour (with --double); "
                     "the tint's colour code sits in bits 20-31 (decimal or 0x hex)")
        ->option_text("N")
        ->capture_default_str();

    std::string infoInput;
    CLI::App* info = app.add_subcommand("info", "Print a clip's header and frame records");
    info->add_option("input", infoInput, "Clip to read")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Every other parse error already printed its message through app.exit and becomes status
        // 2.
        return app.exit(e) == 0 ? 0 : 2;  // 0: --help-man done
    }

    try {
        if (*encode) return Encode(inputs, output, rle, dither);
        if (*decode) {
            uint32_t flags;
            try {
                size_t used = 0;
                // Base 0 lets stoull read "0x10" as 16. A leading 0 makes the value octal.
                const unsigned long long v = std::stoull(flagsText, &used, 0);
                // Trailing text such as "12abc" stops at used = 2 of 5 and is refused. "-1"
                // converts to the largest unsigned value, exceeds 0xFFFFFFFF, and is refused too.
                if (used != flagsText.size() || v > 0xFFFFFFFFull) throw std::out_of_range("");
                flags = static_cast<uint32_t>(v);
            } catch (const std::exception&) {
                std::fprintf(stderr, "anmtool: --flags: not a 32-bit number: %s\n",
                             flagsText.c_str());
                return 2;
            }
            return Decode(input, outDir, doubled, flags);
        }
        if (*info) return Info(infoInput);
    } catch (const ToolError& e) {
        std::fprintf(stderr, "anmtool: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "anmtool: %s\n", e.what());
        return 1;
    }
    return 2;
}
