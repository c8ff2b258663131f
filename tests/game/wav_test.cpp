/*
 * Tests loadWAV on hand-built files, on files converted by sox and on failing reads. A table case
 * is written into a temporary directory and loaded. A failing case is checked for its exact error
 * message, which is the path, ": " and the reason. A loading case is checked for its decoded
 * bytes, sample rate, channel count, bytes per sample and float flag. The expected results show
 * what the reader hands on: 20- and 24-bit samples widened to 4 bytes, 64-bit floats narrowed to
 * 32-bit, A-law and mu-law expanded to 2 bytes, and partial trailing frames dropped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/platform/wav.hpp"
#include "support/wav_bytes.hpp"

namespace cloudhop {
namespace {

using namespace wavbytes;

// A case with an error leaves the remaining fields at their defaults, and ExpectLoads does not
// check them.
struct WavCase {
    const char* name;
    std::string bytes;
    std::string error;  // empty: loads; otherwise the message after the path
    std::string data = "";
    int rate = 0, channels = 0, bytesPerSample = 0;
    bool floating = false;
};

// Each int becomes one char holding its low byte, so bytes above 0x7F can be listed as plain
// numbers.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += char(b);
    return out;
}

void ExpectLoads(const std::filesystem::path& dir, const WavCase& c) {
    // Every case is written to the same path, case.wav in dir. SCOPED_TRACE puts the case name
    // into any failure it reports.
    SCOPED_TRACE(c.name);
    const auto path = Write(dir / "case.wav", c.bytes);
    const auto sound = loadWAV(path.string());
    if (!c.error.empty()) {
        ASSERT_FALSE(sound);
        EXPECT_EQ(sound.error().Message(), path.string() + ": " + c.error);
        return;
    }
    // The streamed text is only built when the assertion fails, so error() is read here only after
    // a failed load.
    ASSERT_TRUE(sound) << sound.error().Message();
    EXPECT_EQ(std::string(sound->data.begin(), sound->data.end()), c.data);
    EXPECT_EQ(sound->sampleRate, c.rate);
    EXPECT_EQ(sound->channelCount, c.channels);
    EXPECT_EQ(sound->bytesPerSample, c.bytesPerSample);
    EXPECT_EQ(sound->floating, c.floating);
}

TEST(LoadWav, EdgeCases) {
    const std::string fmt16 = Fmt(1, 2, 44100, 16);
    const std::string data4 = Chunk("data", "abcd");
    // The table shows several rules. fmt may come after data. An odd-sized chunk is followed by a
    // pad byte unless it ends the file. A later fmt or data replaces an earlier one, and chunk ids
    // must match case exactly. The rate must fit a signed int: 0x7FFFFFFF loads, while 0x80000000
    // fails as 2147483648. A chunk header cut short, or a skipped chunk running past the end,
    // gives just "unexpected EOF" without the "wav: " prefix.
    const WavCase cases[] = {
        {"header only", "RIFF" + U32(4) + "WAVE", "wav: missing data chunk"},
        {"short header", "RIFF" + U32(4) + "WAV", "wav: read header: unexpected EOF"},
        {"empty file", "", "wav: read header: EOF"},
        {"not wave", "RIFF" + U32(4) + "AVI ", "wav: invalid file format"},
        {"data without fmt", Riff(data4), "wav: invalid fmt chunk"},
        {"data before fmt", Riff(data4 + fmt16), "", "abcd", 44100, 2, 2},
        {"18-byte fmt", Riff(Fmt(1, 1, 8000, 8, U16(0)) + data4), "", "abcd", 8000, 1, 1},
        {"odd LIST with pad", Riff(Chunk("LIST", "abc") + fmt16 + data4), "", "abcd", 44100, 2, 2},
        {"odd last chunk without pad", Riff(Fmt(1, 1, 8000, 8) + Chunk("data", "abc", false)), "", "abc", 8000, 1, 1},
        {"empty data chunk", Riff(fmt16 + Chunk("data", "")), "", "", 44100, 2, 2},
        {"later chunks replace", Riff(Fmt(1, 1, 8000, 8) + Chunk("data", "ab") + fmt16 + data4), "", "abcd", 44100, 2, 2},
        {"ids are case sensitive", Riff(fmt16 + Chunk("DATA", "abcd")), "wav: missing data chunk"},
        {"4 bits", Riff(Fmt(1, 2, 44100, 4) + data4), "wav: unsupported bits per sample 4"},
        {"largest int rate", Riff(Fmt(1, 1, 0x7FFFFFFF, 8) + data4), "", "abcd", 0x7FFFFFFF, 1, 1},
        {"rate beyond int", Riff(Fmt(1, 1, 0x80000000u, 8) + data4), "wav: unsupported sample rate 2147483648"},
        {"zero channels", Riff(Fmt(1, 0, 44100, 16) + data4), "wav: invalid fmt chunk"},
        {"fmt shorter than 16", Riff(Chunk("fmt ", U16(1) + U16(2)) + data4), "wav: read fmt chunk: unexpected EOF"},
        {"data beyond the file", Riff(fmt16) + "data" + U32(0xFFFFFFF0) + "abcd",
         "wav: read data chunk: unexpected EOF"},
        {"data header at the very end", Riff(fmt16) + "data" + U32(8), "wav: read data chunk: unexpected EOF"},
        {"chunk header cut short before the data", Riff(fmt16) + "LI", "unexpected EOF"},
        {"skipped chunk beyond the file before the data", Riff(fmt16) + "LIST" + U32(100) + "ab", "unexpected EOF"},
    };
    const auto dir = TempDir("cloudhop-wav");
    // ASSERTs inside ExpectLoads return only from ExpectLoads, so a failed case does not stop the
    // later ones or the removal below.
    for (const WavCase& c : cases) ExpectLoads(dir, c);
    std::filesystem::remove_all(dir);
}

// What real tools write beyond 8 and 16-bit PCM, and what players accept
// around the data: each decoded to a format the output takes.
TEST(LoadWav, FormatsAndLayoutsOfOtherTools) {
    // Two 24-bit samples. The expected output puts each in the upper three bytes of a 4-byte
    // little-endian word with a zero low byte, so 01 02 03 becomes 00 01 02 03.
    const std::string s24 = Bytes({0x01, 0x02, 0x03, 0xFD, 0xFE, 0xFF});
    // The 64-bit case expects f32 back, so the doubles are narrowed to 32-bit floats of the same
    // values.
    const std::string f64 = Bytes({0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF});  // 0.5, -1
    const std::string f32 = Bytes({0, 0, 0, 0x3F, 0, 0, 0x80, 0xBF});                              // 0.5, -1
    const std::string fmt16 = Fmt(1, 2, 44100, 16);
    // Eight bytes make whole frames for every layout they are used with: two 4-byte frames of
    // 16-bit stereo, or two of 32-bit mono.
    const std::string frames = "abcdefgh";
    // Samples of 12 and 20 bits come back in their 16- and 24-bit containers, the latter widened
    // to 4 bytes. Trailing partial frames are cut: 7 bytes of 16-bit stereo keep 4, and 9 bytes of
    // 24-bit stereo keep 6, which become 8. A data size of 0 or 0xFFFFFFFF reads to the end of the
    // file. The 9 bytes of frames plus "z" there keep 8. Format codes appear in decimal in the
    // messages: 0x55 as 85 and 0xFFFE as 65534.
    const WavCase cases[] = {
        {"24-bit PCM", Riff(Fmt(1, 2, 48000, 24) + Chunk("data", s24)), "", Bytes({0, 1, 2, 3, 0, 0xFD, 0xFE, 0xFF}), 48000, 2, 4},
        {"32-bit PCM", Riff(Fmt(1, 1, 96000, 32) + Chunk("data", frames)), "", frames, 96000, 1, 4},
        {"32-bit float", Riff(Fmt(3, 2, 44100, 32) + Chunk("fact", U32(1)) + Chunk("data", f32)), "", f32, 44100, 2, 4, true},
        {"64-bit float", Riff(Fmt(3, 1, 44100, 64) + Chunk("data", f64)), "", f32, 44100, 1, 4, true},
        {"A-law", Riff(Fmt(6, 1, 8000, 8) + Chunk("data", Bytes({0xD5, 0x55, 0x2A, 0xAA}))), "",
         Bytes({0x08, 0, 0xF8, 0xFF, 0x00, 0x82, 0x00, 0x7E}), 8000, 1, 2},
        {"mu-law", Riff(Fmt(7, 1, 8000, 8) + Chunk("data", Bytes({0xFF, 0x7F, 0x00, 0x80}))), "",
         Bytes({0, 0, 0, 0, 0x84, 0x82, 0x7C, 0x7D}), 8000, 1, 2},
        {"extensible 24-bit PCM", Riff(FmtExtensible(1, 2, 48000, 24, 24) + Chunk("data", s24)), "",
         Bytes({0, 1, 2, 3, 0, 0xFD, 0xFE, 0xFF}), 48000, 2, 4},
        {"extensible float", Riff(FmtExtensible(3, 2, 44100, 32, 32) + Chunk("data", f32)), "", f32, 44100, 2, 4, true},
        {"extensible 16-bit", Riff(FmtExtensible(1, 2, 44100, 16, 16) + Chunk("data", frames)), "", frames, 44100, 2, 2},
        {"12 bits in 16", Riff(Fmt(1, 1, 22050, 12) + Chunk("data", "\x10\x20\x30\x40")), "", "\x10\x20\x30\x40", 22050, 1, 2},
        {"extensible 12 valid bits in 16", Riff(FmtExtensible(1, 1, 22050, 16, 12) + Chunk("data", "\x10\x20")), "", "\x10\x20", 22050, 1, 2},
        {"20 bits in 24", Riff(Fmt(1, 1, 48000, 20) + Chunk("data", s24)), "", Bytes({0, 1, 2, 3, 0, 0xFD, 0xFE, 0xFF}), 48000, 1, 4},
        {"partial last frame dropped", Riff(fmt16 + Chunk("data", "abcdefg")), "", "abcd", 44100, 2, 2},
        {"partial 24-bit frame dropped", Riff(Fmt(1, 2, 48000, 24) + Chunk("data", s24 + "xyz")), "", Bytes({0, 1, 2, 3, 0, 0xFD, 0xFE, 0xFF}), 48000, 2, 4},
        {"data size 0 means to the end", Riff(fmt16) + "data" + U32(0) + frames, "", frames, 44100, 2, 2},
        {"data size 0xFFFFFFFF means to the end", Riff(fmt16) + "data" + U32(0xFFFFFFFF) + frames + "z", "", frames, 44100, 2, 2},
        {"stray bytes after the data", Riff(fmt16 + Chunk("data", frames)) + "\x01\x02\x03", "", frames, 44100, 2, 2},
        {"ID3 tag block after the data", Riff(fmt16 + Chunk("data", frames)) + "TAG" + std::string(125, 'x'), "", frames, 44100, 2, 2},
        {"fmt after the data, then junk", Riff(Chunk("data", frames) + fmt16) + "LIST" + U32(1000), "", frames, 44100, 2, 2},
        // Still refused, with the messages they always had.
        {"16-bit float", Riff(Fmt(3, 1, 44100, 16) + Chunk("data", frames)), "wav: unsupported bits per sample 16"},
        {"16-bit A-law", Riff(Fmt(6, 1, 8000, 16) + Chunk("data", frames)), "wav: unsupported bits per sample 16"},
        {"40-bit PCM", Riff(Fmt(1, 1, 8000, 40) + Chunk("data", frames)), "wav: unsupported bits per sample 40"},
        {"MPEG layer 3", Riff(Fmt(0x55, 2, 44100, 0) + Chunk("data", frames)), "wav: unsupported audio format 85"},
        {"extensible with a foreign sub-format", Riff(FmtExtensible(1, 2, 44100, 16, 16, true) + Chunk("data", frames)),
         "wav: unsupported audio format 65534"},
        {"extensible without its extension", Riff(Fmt(0xFFFE, 2, 44100, 16) + Chunk("data", frames)),
         "wav: read fmt chunk: unexpected EOF"},
    };
    const auto dir = TempDir("cloudhop-wav");
    // Same per-case pattern as EdgeCases: a failed case reports its name and the loop goes on.
    for (const WavCase& c : cases) ExpectLoads(dir, c);
    std::filesystem::remove_all(dir);
}

// Runs sox (scripts/setup.sh installs it) in the directory; false on failure.
bool Sox(const std::filesystem::path& dir, const std::string& arguments) {
    // The directory is put in single quotes for the shell, and -V1 keeps sox's own output to its
    // failure messages.
    const std::string command = "cd '" + dir.string() + "' && sox -V1 " + arguments;
    // std::system returns 0 only when the command ran and exited with status 0.
    return std::system(command.c_str()) == 0;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes, and a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files as sox writes them, each compared with sox's own decoding of the
// same file into the sample format the reader hands on.
TEST(LoadWav, FilesWrittenBySox) {
    // command -v exits non-zero when sox is not on the PATH, so the test stops here rather than at
    // the first conversion.
    ASSERT_EQ(std::system("command -v sox >/dev/null"), 0) << "sox is missing; scripts/setup.sh installs it";
    const auto dir = TempDir("cloudhop-sox");
    // Every case converts this one reference file. At 0.05 s × 44100 Hz it has 2205 stereo 16-bit
    // frames, 8820 bytes, well above the 1000-byte check below.
    ASSERT_TRUE(Sox(dir, "-n -r 44100 -c 2 -b 16 ref.wav synth 0.05 sine 440 sine 660 gain -1"));
    struct Case {
        const char* name;
        std::string make;    // sox arguments that write x.wav
        std::string decode;  // the raw sample format sox decodes x.wav into
        int rate, channels, bytesPerSample;
        bool floating = false;
        int tolerance = 0;  // largest difference from sox's decoding, 16-bit samples only
    };
    const std::string s16 = "-e signed -b 16", s32 = "-e signed -b 32", f32 = "-e float -b 32";
    // The reference goes out as raw samples and is read back as raw 44100 Hz stereo. Each case
    // then appends the encoding and the output, and the final "| cat > x.wav" makes sox write its
    // WAV into a pipe instead of a file.
    const std::string piped = "ref.wav -t raw - | sox -V1 -t raw -r 44100 -c 2 ";
    const Case cases[] = {
        {"16-bit", "ref.wav x.wav", s16, 44100, 2, 2},
        {"8-bit", "ref.wav -b 8 -D x.wav", "-e unsigned -b 8", 44100, 2, 1},
        {"24-bit, extensible", "ref.wav -b 24 x.wav", s32, 44100, 2, 4},
        {"32-bit, extensible", "ref.wav -b 32 x.wav", s32, 44100, 2, 4},
        {"32-bit float", "ref.wav -e float -b 32 x.wav", f32, 44100, 2, 4, true},
        {"64-bit float", "ref.wav -e float -b 64 x.wav", f32, 44100, 2, 4, true},
        {"A-law", "ref.wav -e a-law x.wav", s16, 44100, 2, 2},
        {"mu-law", "ref.wav -e u-law -r 8000 x.wav", s16, 8000, 2, 2},
        {"three channels, extensible", "ref.wav -c 3 x.wav", s16, 44100, 3, 2},
        {"mono 22050 Hz 24-bit", "ref.wav -c 1 -r 22050 -b 24 x.wav", s32, 22050, 1, 4},
        // SDL decodes the ADPCM files; its Microsoft ADPCM rounds a little
        // differently from sox's (never audibly).
        {"Microsoft ADPCM", "ref.wav -e ms-adpcm x.wav", s16, 44100, 2, 2, false, 128},
        {"IMA ADPCM", "ref.wav -e ima-adpcm x.wav", s16, 44100, 2, 2},
        {"streamed through a pipe", piped + "-e signed -b 16 - -t wav - | cat > x.wav", s16, 44100, 2, 2},
        {"float streamed through a pipe", piped + "-e signed -b 16 - -t wav -e float -b 32 - | cat > x.wav", f32, 44100, 2, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sox(dir, c.make));
        // sox writes the expected bytes as little-endian raw samples in the format the reader
        // should produce. -D turns off dithering so its output is exact.
        ASSERT_TRUE(Sox(dir, "x.wav -t raw " + c.decode + " -L -D x.raw"));
        const auto sound = loadWAV((dir / "x.wav").string());
        ASSERT_TRUE(sound) << sound.error().Message();
        EXPECT_EQ(sound->sampleRate, c.rate);
        EXPECT_EQ(sound->channelCount, c.channels);
        EXPECT_EQ(sound->bytesPerSample, c.bytesPerSample);
        EXPECT_EQ(sound->floating, c.floating);
        const std::string want = ReadBytes(dir / "x.raw");
        // Guards against both sides being empty, which would compare equal.
        EXPECT_GT(want.size(), 1000u);
        if (c.tolerance == 0) {
            // == inside EXPECT_TRUE makes a mismatch print only the two sizes instead of thousands
            // of bytes.
            EXPECT_TRUE(std::string(sound->data.begin(), sound->data.end()) == want)
                << sound->data.size() << " bytes against sox's " << want.size();
            continue;
        }
        // Only the tolerance cases reach here, and all of them decode to 16-bit samples, so the
        // data is compared two bytes at a time.
        ASSERT_EQ(sound->data.size(), want.size());
        int worst = 0;
        // Both sides are read as little-endian signed 16-bit values. For example, bytes 0x34 0x12
        // give 0x1234, and 0xFF 0xFF give -1.
        for (size_t i = 0; i + 1 < want.size(); i += 2) {
            const auto ours = std::int16_t(sound->data[i] | (sound->data[i + 1] << 8));
            const auto theirs = std::int16_t(std::uint8_t(want[i]) | (std::uint8_t(want[i + 1]) << 8));
            // The difference of two 16-bit values is at most 65535, so the int subtraction and abs
            // cannot overflow.
            worst = std::max(worst, std::abs(ours - theirs));
        }
        EXPECT_LE(worst, c.tolerance);
    }
    std::filesystem::remove_all(dir);
}

TEST(LoadWav, KeepsSampleBytesAndEofCauses) {
    const auto dir = TempDir("cloudhop-wav");
    // Bytes on both sides of the signed-char boundary (0x7f, 0x80, 0xff) must come back unchanged.
    const std::string samples{'\x00', '\x7f', '\x80', '\xff', '\x01', '\x02'};
    const auto path = Write(dir / "s.wav", Riff(Fmt(1, 1, 8000, 16) + Chunk("data", samples)));
    const auto sound = loadWAV(path.string());
    ASSERT_TRUE(sound);
    EXPECT_EQ(std::string(sound->data.begin(), sound->data.end()), samples);

    // A data chunk claiming 1000 bytes with only 2 present must fail with an error of kind
    // UnexpectedEof, not merely with a matching text.
    Write(path, Riff(Fmt(1, 1, 8000, 16)) + "data" + U32(1000) + "ab");
    const auto cut = loadWAV(path.string());
    ASSERT_FALSE(cut);
    EXPECT_TRUE(cut.error().Is(ErrorKind::UnexpectedEof));
    std::filesystem::remove_all(dir);
}

TEST(LoadWav, MissingFileNamesTheResolvedPath) {
    const auto dir = TempDir("cloudhop-wav");
    const std::string path = (dir / "nope.wav").string();
    const auto sound = loadWAV(path);
    ASSERT_FALSE(sound);
    // The open failure is wrapped in a message naming the path, and Is still finds NotFound
    // through that wrapping.
    EXPECT_EQ(sound.error().Message(), "load wav \"" + path + "\": open " + path + ": No such file or directory");
    EXPECT_TRUE(sound.error().Is(ErrorKind::NotFound));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cloudhop
