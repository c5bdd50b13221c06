/*
 * Runs sound and video conversion through an ffmpeg program found on PATH, first the real one and
 * then small shell scripts that take its place. Each test works in a temporary folder, and those
 * with a script put it into a bin folder there and point PATH at that folder before converting.
 * Because PATH then holds nothing else, the scripts name outside tools by absolute path. The
 * outcome is judged by the return value, by the names or bytes left in the folder and, for
 * failures, often by the captured log lines.
 */
#include "InstallFixtures.hpp"
#include "MediaConversion.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace Zarovia;
using Zarovia::Testing::EnvOverride;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::makeFakeFfmpeg;
using Zarovia::Testing::TempDir;

namespace {

// Holds bare names of one folder level. Comparing the whole set finds a leftover temporary file as
// well as a missing target, and a set makes the unspecified order of directory_iterator
// irrelevant.
std::set<std::string> listNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string readText(const fs::path& path)
{
    std::ifstream     in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Test sources come from ffmpeg's own generators.
bool generate(const std::string& lavfiSource, const fs::path& target, const std::string& extra = {})
{
    // Source and target stand in single quotes for the shell, so neither may contain one; extra is
    // left unquoted so that it can carry several options.
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i '" + lavfiSource + "' " + extra + " '" + target.string() + "'";
    return std::system(command.c_str()) == 0;
}

}

TEST(MediaConversion, ConvertsSoundAndVideo)
{
    TempDir tmp;
    // The source has 8-bit samples, so the 16 found in the output header below proves a real
    // conversion and not a copy.
    ASSERT_TRUE(generate("sine=frequency=440:duration=0.2", tmp / "in.wav", "-c:a pcm_u8"));
    ASSERT_TRUE(generate("testsrc=size=32x32:rate=5:duration=0.4", tmp / "in.avi"));
    fs::create_directories(tmp / "out");

    EXPECT_TRUE(convertSound(tmp / "in.wav", tmp / "out/sound.wav"));
    EXPECT_TRUE(convertVideo(tmp / "in.avi", tmp / "out/video.webp"));
    EXPECT_EQ(listNames(tmp / "out"), (std::set<std::string>{"sound.wav", "video.webp"}));

    const std::string wav = readText(tmp / "out/sound.wav");
    // The bits per sample take bytes 34 and 35 of the header, so at least 36 bytes must be there
    // before byte 34 is read.
    ASSERT_GE(wav.size(), 36u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(int(static_cast<unsigned char>(wav[34])), 16); // bits per sample
    // A WebP file is a RIFF container: "RIFF", four bytes of size, then the form name at offset 8.
    EXPECT_EQ(readText(tmp / "out/video.webp").substr(8, 4), "WEBP");
}

TEST(MediaConversion, FailureLogsOnceAndLeavesNoTarget)
{
    TempDir tmp;
    std::ofstream(tmp / "broken.wav") << "not a sound";
    LogCapture log;

    EXPECT_FALSE(convertSound(tmp / "broken.wav", tmp / "out.wav"));
    EXPECT_EQ(listNames(tmp.path()), (std::set<std::string>{"broken.wav"}));

    const auto lines = log.upTo(3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 3);
    // A result of 0 from rfind with position 0 means the text starts with this prefix. Only the
    // start is compared, as the output argument that follows is a temporary name.
    EXPECT_EQ(lines[0].text.rfind("Failed to execute ffmpeg: -y -i " + (tmp / "broken.wav").string() + " -c:a pcm_s16le ", 0), 0u)
        << lines[0].text;
}

TEST(MediaConversion, ProbeReportsProgram)
{
    QString program;
    EXPECT_TRUE(runFfmpeg({"-version"}, &program));
    EXPECT_EQ(program, "ffmpeg");
}

TEST(MediaConversion, MissingProgramFailsSilently)
{
    TempDir     tmp;
    // The folder "empty" is never created, so no ffmpeg can be found. The call must then fail,
    // leave the program name empty and log nothing, unlike a program that runs and exits with an
    // error.
    EnvOverride path("PATH", (tmp / "empty").string());
    LogCapture  log;
    QString     program;
    EXPECT_FALSE(runFfmpeg({"-version"}, &program));
    EXPECT_TRUE(program.isEmpty());
    EXPECT_TRUE(log.upTo(3).empty());
}

TEST(MediaConversion, TimeoutKillsAndLeavesNoTarget)
{
    TempDir tmp;
    // Writes part of its output, then hangs.
    makeFakeFfmpeg(tmp / "bin", "for last; do :; done\nprintf partial > \"$last\"\nexec /bin/sleep 30");
    std::ofstream(tmp / "in.wav") << "x";
    EnvOverride path("PATH", (tmp / "bin").string());
    LogCapture  log;

    EXPECT_FALSE(convertSound(tmp / "in.wav", tmp / "out.wav", 300));
    EXPECT_EQ(listNames(tmp.path()), (std::set<std::string>{"bin", "in.wav"}));
    EXPECT_TRUE(log.upTo(3).empty());

    // A rerun with a working converter does the job.
    makeFakeFfmpeg(tmp / "bin", "for last; do :; done\nprintf whole > \"$last\"");
    EXPECT_TRUE(convertSound(tmp / "in.wav", tmp / "out.wav", 5000));
    EXPECT_EQ(readText(tmp / "out.wav"), "whole");
}

// A child that writes more than a pipe holds to both outputs, and exits with a code: it is read
// to its end, and its standard error (all of it) reaches the log; a child killed by a signal fails
// without a log line.
TEST(MediaConversion, ChildOutputsAreReadToTheEnd)
{
    TempDir tmp;
    // Each stream gets 300000 bytes, so a parent that waited for the exit first, or drained one
    // pipe before the other, would leave the child blocked on a full pipe until the time limit.
    makeFakeFfmpeg(tmp / "bin",
        "/usr/bin/head -c 300000 /dev/zero | /usr/bin/tr '\\0' o\n/usr/bin/head -c 300000 /dev/zero | /usr/bin/tr '\\0' e "
        ">&2\nprintf END >&2\nexit 3");
    EnvOverride path("PATH", (tmp / "bin").string());
    {
        // The inner block ends this capture before the second one starts, so the line logged here
        // cannot be counted there.
        LogCapture log;
        EXPECT_FALSE(runFfmpeg({"-version"}, nullptr, 5000));
        const auto lines = log.upTo(3);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text.rfind("Failed to execute ffmpeg: -version\n", 0), 0u);
        // The logged error text is 300000 times "e" plus the three letters of END, which makes
        // 300003 after the first line.
        EXPECT_EQ(lines[0].text.size(), std::string("Failed to execute ffmpeg: -version\n").size() + 300003);
        EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - 4), "eEND");
    }
    // $$ is the process number of the shell itself, so the script dies by a signal and has no exit
    // code to report.
    makeFakeFfmpeg(tmp / "bin", "/usr/bin/head -c 300000 /dev/zero\nkill -9 $$");
    LogCapture log;
    EXPECT_FALSE(runFfmpeg({"-version"}, nullptr, 5000));
    EXPECT_TRUE(log.upTo(3).empty());
}

TEST(MediaConversion, FileNamesReachFfmpegAsSingleAbsoluteArguments)
{
    TempDir tmp;
    makeFakeFfmpeg(tmp / "bin", "printf '%s\\n' \"$@\" > \"${0%/*}/args.txt\"\nfor last; do :; done\n: > \"$last\"");
    EnvOverride path("PATH", (tmp / "bin").string());

    // The leading dash would be taken for an option if the bare name were passed, the spaces would
    // split it in a shell, the $(...) would run there, and the last two characters take two and
    // three bytes in UTF-8.
    const std::string odd = "-i x $(touch pwned) \xc3\xa4\xe2\x82\xac";
    fs::create_directories(tmp / "media");
    std::ofstream(tmp / "media" / (odd + ".smk")) << "x";
    EXPECT_TRUE(convertVideo(tmp / "media" / (odd + ".smk"), tmp / "media" / (odd + ".webp"), 5000));
    EXPECT_TRUE(fs::exists(tmp / "media" / (odd + ".webp")));
    EXPECT_FALSE(fs::exists(tmp / "media/pwned"));
    EXPECT_FALSE(fs::exists(tmp / "bin/pwned"));

    std::istringstream       args(readText(tmp / "bin/args.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(args, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "-y");
    EXPECT_EQ(lines[1], "-i");
    EXPECT_EQ(lines[2], (tmp / "media" / (odd + ".smk")).string());
    EXPECT_EQ(lines[3], "-threads");
    EXPECT_EQ(lines[4], "1");
    // The temporary output keeps the extension that picks the format.
    EXPECT_EQ(fs::path(lines[5]).parent_path(), tmp / "media");
    EXPECT_EQ(fs::path(lines[5]).extension(), ".webp");
}

// Sounds converted in one run give the bytes of one run each; a bad sound in the run fails alone
// and leaves no target, the others still convert.
TEST(MediaConversion, SoundsInOneRun)
{
    TempDir tmp;
    // The inputs differ in length, and in sample rate, channel count or sample format, so a
    // setting carried over from one input to another would change the bytes.
    ASSERT_TRUE(generate("sine=frequency=440:duration=0.2", tmp / "a.wav", "-c:a pcm_u8"));
    ASSERT_TRUE(generate("sine=frequency=300:duration=0.3:sample_rate=22050", tmp / "b.wav", "-c:a pcm_s16le"));
    ASSERT_TRUE(generate("sine=frequency=900:duration=0.1", tmp / "c.wav", "-ac 2 -c:a pcm_u8"));
    std::ofstream(tmp / "broken.wav") << "not a sound";
    fs::create_directories(tmp / "one");
    fs::create_directories(tmp / "run");
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(convertSound(tmp / (std::string(name) + ".wav"), tmp / "one" / (std::string(name) + ".wav")));

    const std::vector<std::pair<fs::path, fs::path>> all = {
        {tmp / "a.wav", tmp / "run/a.wav"}, {tmp / "b.wav", tmp / "run/b.wav"}, {tmp / "c.wav", tmp / "run/c.wav"}};
    EXPECT_EQ(convertSounds(all), (std::vector<bool>{true, true, true}));
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(readText(tmp / "run" / (std::string(name) + ".wav")), readText(tmp / "one" / (std::string(name) + ".wav")))
            << name;

    // The folder is emptied so that targets of the first run cannot pass for results of the
    // second.
    fs::remove_all(tmp / "run");
    fs::create_directories(tmp / "run");
    LogCapture                                       log;
    const std::vector<std::pair<fs::path, fs::path>> withBroken = {
        {tmp / "a.wav", tmp / "run/a.wav"}, {tmp / "broken.wav", tmp / "run/broken.wav"}, {tmp / "c.wav", tmp / "run/c.wav"}};
    EXPECT_EQ(convertSounds(withBroken), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(listNames(tmp / "run"), (std::set<std::string>{"a.wav", "c.wav"}));
    EXPECT_EQ(readText(tmp / "run/a.wav"), readText(tmp / "one/a.wav"));
    EXPECT_TRUE(convertSounds({}).empty());

    // The largest run the extraction makes: each of 64 inputs reaches its own output.
    fs::create_directories(tmp / "many");
    fs::create_directories(tmp / "manyOut");
    std::vector<std::pair<fs::path, fs::path>> many;
    for (int i = 0; i < 64; ++i) {
        // Sources take turns and the number makes each copy unique: i = 4 gives "4b.wav".
        // Neighbours thus hold different sounds, and swapped outputs would show.
        const std::string name = std::string(1, "abc"[i % 3]) + ".wav", copy = std::to_string(i) + name;
        fs::copy_file(tmp / name, tmp / "many" / copy);
        many.emplace_back(tmp / "many" / copy, tmp / "manyOut" / copy);
    }
    EXPECT_EQ(convertSounds(many), std::vector<bool>(64, true));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(
            readText(many[i].second), readText(tmp / "one" / many[i].second.filename().string().substr(std::to_string(i).size())))
            << i;
}
