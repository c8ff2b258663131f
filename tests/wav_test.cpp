/*
 * Checks that loadWAV accepts or rejects hand-built RIFF files, which are built with the wavbytes
 * helpers and written to a fresh temporary folder. A table of cases compares either the exact
 * error message or the loaded data size and format fields. Further tests check that the sample
 * bytes come through unchanged, that a truncated data chunk reports the UnexpectedEof kind, and
 * that a missing file's error names its path.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/wav.hpp"
#include "wav_bytes.hpp"

namespace cloudhop {
namespace {

using namespace wavbytes;

struct WavCase {
    const char* name;
    std::string bytes;
    std::string error;  // empty: loads
    size_t dataSize = 0;
    int rate = 0, channels = 0, bytesPerSample = 0;
};

TEST(LoadWav, EdgeCases) {
    // PCM, stereo, 16-bit, which gives a block align of 4 and matches the 44100, 2, 2 expected
    // below.
    const std::string fmt16 = Fmt(1, 2, 44100, 16);
    const std::string data4 = Chunk("data", "abcd");
    // These cases pin down that chunk order is free, that a later fmt or data chunk replaces an
    // earlier one, that an odd chunk is padded except when it ends the file, and that ids are case
    // sensitive. They also cover an 18-byte fmt carrying a zero extension size, and declared sizes
    // that run past the end of the file, including 0xFFFFFFF0.
    const WavCase cases[] = {
        {"header only", "RIFF" + U32(4) + "WAVE", "wav: missing data chunk"},
        {"short header", "RIFF" + U32(4) + "WAV", "wav: read header: unexpected EOF"},
        {"empty file", "", "wav: read header: EOF"},
        {"not wave", "RIFF" + U32(4) + "AVI ", "wav: invalid file format"},
        {"data without fmt", Riff(data4), "wav: invalid fmt chunk"},
        {"data before fmt", Riff(data4 + fmt16), "", 4, 44100, 2, 2},
        {"18-byte fmt", Riff(Fmt(1, 1, 8000, 8, U16(0)) + data4), "", 4, 8000, 1, 1},
        {"odd LIST with pad", Riff(Chunk("LIST", "abc") + fmt16 + data4), "", 4, 44100, 2, 2},
        {"odd last chunk without pad", Riff(fmt16 + Chunk("data", "abc", false)), "", 3, 44100, 2, 2},
        {"empty data chunk", Riff(fmt16 + Chunk("data", "")), "", 0, 44100, 2, 2},
        {"later chunks replace", Riff(Fmt(1, 1, 8000, 8) + Chunk("data", "ab") + fmt16 + data4), "", 4, 44100, 2, 2},
        {"ids are case sensitive", Riff(fmt16 + Chunk("DATA", "abcd")), "wav: missing data chunk"},
        {"float format", Riff(Fmt(3, 2, 44100, 32) + data4), "wav: unsupported audio format 3"},
        {"extensible format", Riff(Fmt(0xFFFE, 2, 44100, 16) + data4), "wav: unsupported audio format 65534"},
        {"24 bits", Riff(Fmt(1, 2, 44100, 24) + data4), "wav: unsupported bits per sample 24"},
        {"4 bits", Riff(Fmt(1, 2, 44100, 4) + data4), "wav: unsupported bits per sample 4"},
        {"12 bits", Riff(Fmt(1, 1, 22050, 12) + data4), "", 4, 22050, 1, 1},
        {"zero channels", Riff(Fmt(1, 0, 44100, 16) + data4), "wav: invalid fmt chunk"},
        {"fmt shorter than 16", Riff(Chunk("fmt ", U16(1) + U16(2)) + data4), "wav: read fmt chunk: unexpected EOF"},
        {"data beyond the file", Riff(fmt16) + "data" + U32(0xFFFFFFF0) + "abcd",
         "wav: read data chunk: unexpected EOF"},
        {"data header at the very end", Riff(fmt16) + "data" + U32(8), "wav: read data chunk: unexpected EOF"},
        {"chunk header cut short", Riff(fmt16 + data4) + "LI", "unexpected EOF"},
        {"skipped chunk beyond the file", Riff(fmt16 + data4) + "LIST" + U32(100) + "ab", "unexpected EOF"},
    };
    // Every case overwrites the same case.wav in this folder.
    const auto dir = TempDir("cloudhop-wav");
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Write(dir / "case.wav", c.bytes);
        const auto sound = loadWAV(path.string());
        if (!c.error.empty()) {
            ASSERT_FALSE(sound);
            // The whole message must match, including each context prefix.
            EXPECT_EQ(sound.error().Message(), c.error);
            continue;
        }
        ASSERT_TRUE(sound) << sound.error().Message();
        EXPECT_EQ(sound->data.size(), c.dataSize);
        EXPECT_EQ(sound->sampleRate, c.rate);
        EXPECT_EQ(sound->channelCount, c.channels);
        EXPECT_EQ(sound->bytesPerSample, c.bytesPerSample);
    }
    std::filesystem::remove_all(dir);
}

TEST(LoadWav, KeepsSampleBytesAndEofCauses) {
    const auto dir = TempDir("cloudhop-wav");
    // The bytes 0x00, 0x7f, 0x80 and 0xff check that no sign or byte conversion touches the data;
    // the six bytes need no pad.
    const std::string samples{'\x00', '\x7f', '\x80', '\xff', '\x01', '\x02'};
    const auto path = Write(dir / "s.wav", Riff(Fmt(1, 1, 8000, 16) + Chunk("data", samples)));
    const auto sound = loadWAV(path.string());
    ASSERT_TRUE(sound);
    EXPECT_EQ(std::string(sound->data.begin(), sound->data.end()), samples);

    // Declares 1000 data bytes but supplies two, so the error is checked by kind as well as by
    // message.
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
    // The path appears twice, once in the loader's context and once in the open error.
    EXPECT_EQ(sound.error().Message(), "load wav \"" + path + "\": open " + path + ": No such file or directory");
    EXPECT_TRUE(sound.error().Is(ErrorKind::NotFound));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cloudhop
