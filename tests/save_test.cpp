// save_test.cpp - the settings record, its defaults and file, the resume and
// replay files, the debug switches, and saves that never lose the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/function.h"
#include "platform/variant.h"
#include "shell/scene.h"
#include "stage/act.h"
#include "stage/act_internal.h"
#include "support/default_keys.h"
#include "support/harness.h"

namespace {

using Words = std::vector<int>;

// Little-endian image of words, packed byte by byte.
std::string Image(const Words &words) {
    // The cast to unsigned gives negative words a defined 32-bit form, and taking the low byte
    // first fixes the order on a host of either endianness. 0x01020304 becomes the bytes 04 03 02
    // 01.
    std::string bytes;
    for (int w : words) {
        unsigned int u = static_cast<unsigned int>(w);
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
    }
    return bytes;
}

// Returns a copy, so a test can hold a snapshot and compare it after later calls have changed the
// global record.
Words Gameflag() { return Words(gameflag, gameflag + GAMEFLAG_MAX); }

// There is no length check: words must hold at least GAMEFLAG_MAX entries.
void SetGameflag(const Words &words) {
    for (int i = 0; i < GAMEFLAG_MAX; ++i) gameflag[i] = words[i];
}

// A record with a different value in every word, negatives and the extremes
// included.
Words Pattern(unsigned int seed) {
    // The multiplier is odd and the sum wraps modulo 2^32, so no two indexes give the same
    // product. Words 1 to 3 are then overwritten and are therefore equal for every seed. Filling
    // memory with one pattern and loading another proves nothing about those three words.
    Words words(GAMEFLAG_MAX);
    for (int i = 0; i < GAMEFLAG_MAX; ++i) words[i] = static_cast<int>(seed + 2654435761u * (i + 1));
    words[1] = INT_MIN;
    words[2] = INT_MAX;
    words[3] = -1;
    return words;
}

// The first-start record of one program as the settings table lists it;
// with forced, also the two fields every start sets.
Words Defaults(bool handheld, bool forced) {
    // Words not set below are zero. Only the twelve key words depend on the program, so handheld
    // and desktop records differ nowhere else.
    Words w(GAMEFLAG_MAX, 0);
    for (int i = 0; i < 12; ++i) w[i] = handheld ? kHandheldDefaultKeys[i] : kDesktopDefaultKeys[i];
    w[60] = 128;
    w[70] = 1;
    w[71] = 1;
    w[111] = 59;
    w[112] = 59;
    w[113] = 99;
    w[120] = 1;
    w[121] = 1;
    w[123] = -1;
    w[137] = 1595959;
    w[138] = 999;
    for (int i = 200; i < 300; ++i) w[i] = 1105959;
    for (int i = 300; i < 400; ++i) w[i] = 99;
    // Forcing changes word 121 from 1 to 50 and word 100 from 0 to 1. Tests of a start use the
    // forced form, and the unforced form serves as an input file that the start must correct.
    if (forced) {
        w[121] = 50;
        w[100] = 1;
    }
    return w;
}

// Directory iteration has no fixed order, so the names are sorted to let tests compare whole
// lists. Temporary files are listed as well, which is how the tests notice one left behind.
std::vector<std::string> List(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The assertion also fails when the directory already exists. It returns only from this helper, so
// the calling test is marked as failed but keeps running.
void MakeDir(const std::string &dir) { ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir; }

// Fixture behind all the suites here; the aliases below only give it other suite names. A new
// object is built for each test, but the game's records are globals that outlive it, so SetUp has
// to clear them. The tests use relative paths and one expects "." to be empty, so they depend on
// dir_ for a fresh working directory.
class SaveTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ScriptReset();
        ResetGameFlag();
        ResetGameFlag2();
        for (int &w : player) w = 0;
        for (int &w : save_data) w = 0;
        for (int &w : item_wk) w = 0;
        for (int &w : replay) w = 0;
        stage = 0;
        g_DebugDisp = 0;
        g_DebugStageProduction = 0;
    }
    // Runs even when an ASSERT leaves the test body early, so a write or flush failure still armed
    // at that point does not reach the next test.
    void TearDown() override { ScriptReset(); }

    TempRunDir dir_;
};

using SaveRecordTest = SaveTest;
using SaveAtomicTest = SaveTest;
using SaveDebugTxtTest = SaveTest;
using SaveStageTest = SaveTest;

// --- the record and "save/config"

TEST_F(SaveRecordTest, FirstStartStoresThisProgramsDefaults) {
    // Only the directory is made. With no config file in it, main_init_config has to build the
    // record from the defaults.
    MakeDir("save");
    main_init_config();
    EXPECT_EQ(Gameflag(), Defaults(kHandheld, true));

    // What the exit step writes, checked byte for byte at the listed offsets.
    ASSERT_EQ(SaveGameFlag("save/config"), 0);
    const std::string file = ReadFile("save/config");
    EXPECT_EQ(file, Image(Defaults(kHandheld, true)));
    struct Spot {
        int offset;
        std::string bytes;
    };
    // Each offset is four times a word index: 240 is word 60 and 484 is word 121. Offsets 1196 and
    // 1200 are words 299 and 300, the two sides of the border between the 1105959 block and the 99
    // block. The bytes are written out by hand instead of going through Image, so an error there
    // would not hide here. The explicit lengths keep the zero bytes in the strings.
    const Spot spots[] = {
        {16, std::string(kHandheld ? "\x0d" : "\x0c", 1) + std::string(3, '\0')},  // GF_KEY_MAIN
        {24, std::string(kHandheld ? "\x0c" : "\x0e", 1) + std::string(3, '\0')},  // GF_KEY_SPARE1
        {240, std::string("\x80\0\0\0", 4)},                                       // GF_VOLUME 128
        {400, std::string("\x01\0\0\0", 4)},                                       // GF_ENDING_OPEN 1
        {484, std::string("\x32\0\0\0", 4)},                                       // GF_RESERVED_121 50
        {492, std::string("\xff\xff\xff\xff", 4)},                                 // GF_RESUME_STAGE -1
        {548, std::string("\x37\x5a\x18\x00", 4)},                                 // 1595959
        {800, std::string("\x27\xe0\x10\x00", 4)},                                 // 1105959
        {1196, std::string("\x27\xe0\x10\x00", 4)},
        {1200, std::string("\x63\0\0\0", 4)},  // 99
        {1596, std::string("\x63\0\0\0", 4)},
        {1600, std::string(400, '\0')},  // GF_STAGE_MARK
    };
    // Must stop the test on failure, because substr throws when an offset lies past the end of a
    // shorter file.
    ASSERT_EQ(file.size(), 4096u);
    for (const Spot &s : spots)
        EXPECT_EQ(file.substr(s.offset, s.bytes.size()), s.bytes) << "offset " << s.offset;
}

TEST_F(SaveRecordTest, StartLoadsAFileOfEitherProgramUnchangedBarTheForcedFields) {
    // Gives both forced fields values a start has to replace: word 121 goes from 3 to 50 and the
    // ending flag from 0 to 1. The other words must come through unchanged.
    Words unforced = Pattern(7);
    unforced[GF_RESERVED_121] = 3;
    unforced[GF_ENDING_OPEN] = 0;
    Words unforcedExpected = unforced;
    unforcedExpected[GF_RESERVED_121] = 50;
    unforcedExpected[GF_ENDING_OPEN] = 1;
    struct Case {
        const char *name;
        Words file;
        Words expected;
    };
    const Case cases[] = {
        {"desktop defaults", Defaults(false, true), Defaults(false, true)},
        {"handheld defaults", Defaults(true, true), Defaults(true, true)},
        {"defaults before forcing", Defaults(!kHandheld, false), Defaults(!kHandheld, true)},
        {"other forced values", unforced, unforcedExpected},
    };
    MakeDir("save");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("save/config", Image(c.file));
        // Leaves foreign values in memory before each start, so a record that still held the
        // previous case's result could not pass.
        SetGameflag(Pattern(99));
        main_init_config();
        EXPECT_EQ(Gameflag(), c.expected);
    }
}

TEST_F(SaveRecordTest, SaveAndLoadRoundTripAsLittleEndianWords) {
    MakeDir("save");
    Words words = Pattern(1);
    // Word 7 starts at byte 28. Its four bytes all differ, so any other byte order shows in the
    // check of the file.
    words[7] = 0x01020304;
    SetGameflag(words);
    ASSERT_EQ(SaveGameFlag("save/config"), 0);
    const std::string file = ReadFile("save/config");
    ASSERT_EQ(file.size(), 4096u);
    EXPECT_EQ(file.substr(28, 4), std::string("\x04\x03\x02\x01", 4));
    for (int i = 0; i < GAMEFLAG_MAX; ++i) ASSERT_EQ(FileWord(file, i), words[i]) << "word " << i;

    SetGameflag(Pattern(2));
    ASSERT_EQ(LoadGameFlag("save/config"), 0);
    EXPECT_EQ(Gameflag(), words);

    // The complement differs from the first record in every word, so the file matches only if
    // SaveGameFlag2 wrote gameflag2 and not gameflag. Reading it back with LoadGameFlag also shows
    // that both records share one format.
    for (int i = 0; i < GAMEFLAG_MAX; ++i) gameflag2[i] = ~words[i];
    ASSERT_EQ(SaveGameFlag2("save/work.sav"), 0);
    ResetGameFlag();
    ASSERT_EQ(LoadGameFlag("save/work.sav"), 0);
    for (int i = 0; i < GAMEFLAG_MAX; ++i) ASSERT_EQ(gameflag[i], ~words[i]) << "word " << i;
}

TEST_F(SaveRecordTest, LoadFillsOnlyTheFilesLengthUpTo4096Bytes) {
    MakeDir("save");
    const Words before = Pattern(5);
    const std::string beforeImage = Image(before);
    std::string content(5000, '\0');
    // A byte could equal the one already in memory only if k % 7 were 255, so every loaded byte is
    // a visible change. Since 4096 % 7 is 1, byte 4096 also differs from byte 0, and a loader that
    // wrapped round to the start would be caught.
    for (size_t k = 0; k < content.size(); ++k)
        content[k] = static_cast<char>(~beforeImage[k % 4096] ^ (k % 7));
    // The lengths sit on both sides of a word border (3, 4, 5) and of the record's end (4095,
    // 4096, 4097).
    for (size_t len : std::initializer_list<size_t>{0, 1, 3, 4, 5, 2047, 4095, 4096, 4097, 5000}) {
        SCOPED_TRACE(len);
        WriteFile("save/config", content.substr(0, len));
        SetGameflag(before);
        // An empty file counts as a successful load that changes nothing, whereas a missing file
        // returns -1.
        ASSERT_EQ(LoadGameFlag("save/config"), 0);
        // LoadGameFlag works by bytes, not whole words. With length 5 it replaces word 0 and the
        // low byte of word 1, and the other three bytes of word 1 keep their old value. Dropping
        // such a split word is left to main_init_config.
        const size_t filled = std::min<size_t>(len, 4096);
        EXPECT_EQ(Image(Gameflag()), content.substr(0, filled) + beforeImage.substr(filled));
    }
}

TEST_F(SaveRecordTest, ShortOrEmptyConfigKeepsTheDefaultsForWhatItLacks) {
    // A power cut during a save on a memory card can leave an empty or
    // cut-off file. It must not turn into a silent game with every key on Up
    // and a best value no play can beat: the words it holds are taken, the
    // rest stay at their defaults, and a word cut in the middle counts as
    // missing.
    const Words defaults = Defaults(kHandheld, true);
    Words edited = Defaults(!kHandheld, false);  // the other program's keys
    edited[GF_VOLUME] = 70;
    edited[GF_SCREEN_ZOOM] = 2;
    const std::string image = Image(edited);
    // Builds the record expected when the file holds the given number of whole words: those come
    // from edited, the rest from the defaults. The forced fields are set last because a long head,
    // such as 1023 words, copies edited's unforced 1 and 0 over them.
    auto withHead = [&](int words) {
        Words w = defaults;
        std::copy(edited.begin(), edited.begin() + words, w.begin());
        w[GF_RESERVED_121] = 50;
        w[GF_ENDING_OPEN] = 1;
        return w;
    };
    Words longer = Pattern(41);
    longer[GF_RESERVED_121] = 50;
    longer[GF_ENDING_OPEN] = 1;
    struct Case {
        const char *name;
        std::string file;
        Words expected;
    };
    // The 48 bytes are the twelve key words. The next file has 4 * 61 + 2 = 246 bytes: words 0 to
    // 60 are whole and are taken, while word 61 has only two bytes and stays at its default. With
    // 4095 bytes the last word lacks one byte, so 1023 words count. In the last case the 900 bytes
    // after the record are ignored.
    const Case cases[] = {
        {"empty", "", defaults},
        {"three bytes", std::string("\x05\x00\x00", 3), defaults},
        {"keys only", image.substr(0, 48), withHead(12)},
        {"up to the volume and half the zoom", image.substr(0, 4 * 61 + 2), withHead(61)},
        {"all but the last byte", image.substr(0, 4095), withHead(1023)},
        {"too long", Image(longer) + std::string(900, '\x7f'), longer},
    };
    MakeDir("save");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("save/config", c.file);
        // Memory holds neither the defaults nor the file's values here, so the start itself has to
        // put the defaults in place before it applies the file.
        SetGameflag(Pattern(99));
        main_init_config();
        EXPECT_EQ(Gameflag(), c.expected);
    }
    // A folder in the file's place reads as empty.
    std::filesystem::remove("save/config");
    // The config file had to be removed first, because mkdir fails on a name that is taken.
    MakeDir("save/config");
    SetGameflag(Pattern(99));
    main_init_config();
    EXPECT_EQ(Gameflag(), defaults);
}

TEST_F(SaveRecordTest, MissingFileLoadsNothing) {
    // The record has to be untouched as well as the result being -1, so a caller can keep whatever
    // it had set up before the load.
    SetGameflag(Pattern(3));
    EXPECT_EQ(LoadGameFlag("save/config"), -1);
    EXPECT_EQ(Gameflag(), Pattern(3));
}

TEST_F(SaveRecordTest, MissingDirectoriesFailEverySaveAndCreateNothing) {
    const char bytes[16] = {1, 2, 3};
    EXPECT_EQ(SaveGameFlag("save/config"), -1);
    EXPECT_EQ(SaveGameFlag2("save/work.sav"), -1);
    EXPECT_EQ(SaveFile("save/item_wk.sav", bytes, 16), -1);
    EXPECT_EQ(SaveFile("replay/0/replay_data_j0.dat", bytes, 16), -1);
    // No result is looked at for these two calls, so the empty directory listing below is the
    // evidence that they created nothing.
    save_file_w();
    replay_file_save(1);
    EXPECT_TRUE(List(".").empty());

    // With stage at 0 the replay belongs in "replay/0". Having the parent directory alone is not
    // enough, and the save must not make the missing level.
    MakeDir("replay");
    replay_file_save(1);
    EXPECT_TRUE(List("replay").empty());
}

// --- saves replace their file whole or not at all

struct Writer {
    // Puts the save routines into one shape, so the same failure loops run over each of them. The
    // save call returns 0 on success and -1 on failure.
    const char *name;
    std::string target;
    std::function<int()> save;
    std::string image;  // what a successful save writes
};

// For the first two entries the image is right only if the caller has put Pattern(11) into
// gameflag and Pattern(12) into gameflag2 before saving. The flush-order test skips this because
// it uses only the image's size.
std::vector<Writer> Writers() {
    // Static because the lambda that saves it runs after this function has returned.
    static char blob[100];
    for (int i = 0; i < 100; ++i) blob[i] = static_cast<char>(i * 3 + 1);
    return {
        {"SaveGameFlag", "save/config", [] { return SaveGameFlag("save/config"); }, Image(Pattern(11))},
        {"SaveGameFlag2", "save/work.sav", [] { return SaveGameFlag2("save/work.sav"); }, Image(Pattern(12))},
        {"SaveFile", "save/blob", [] { return SaveFile("save/blob", blob, 100); }, std::string(blob, 100)},
    };
}

TEST_F(SaveAtomicTest, WriteFailureKeepsTheOldFileAndLeavesNoTemporary) {
    MakeDir("save");
    const std::string old = "an older file of another length";
    for (const Writer &w : Writers()) {
        SetGameflag(Pattern(11));
        for (int i = 0; i < GAMEFLAG_MAX; ++i) gameflag2[i] = Pattern(12)[i];
        const long n = static_cast<long>(w.image.size());
        // Every limit is below the full size, so each save must fail. For 4096 bytes they are 0,
        // 1, 3, 4, 2048, 4092 and 4095; for the 100-byte blob the last three are 50, 96 and 99.
        for (long failAfter : {0L, 1L, 3L, 4L, n / 2, n - 4, n - 1}) {
            for (bool existed : {true, false}) {
                SCOPED_TRACE(std::string(w.name) + " fails after " + std::to_string(failAfter) +
                             (existed ? " bytes, file existed" : " bytes, no file yet"));
                std::filesystem::remove(w.target);
                if (existed) WriteFile(w.target, old);
                // Armed only after the old file has been written and switched off right after the
                // save, so the limit applies to the save alone.
                ScriptFailWritesAfter(failAfter);
                EXPECT_EQ(w.save(), -1);
                ScriptFailWritesAfter(-1);
                if (existed) {
                    EXPECT_EQ(ReadFile(w.target), old);
                    // One entry means that the old file is there and the temporary is gone.
                    EXPECT_EQ(List("save").size(), 1u);
                } else {
                    EXPECT_TRUE(List("save").empty());
                }
            }
        }
        // The same writer must succeed straight after its failures, which shows that they left
        // neither the data nor the target path in a state that blocks a later save.
        EXPECT_EQ(w.save(), 0);
        EXPECT_EQ(ReadFile(w.target), w.image);
        EXPECT_EQ(List("save").size(), 1u);
        // The next writer uses another name in the same directory, so a file left here would upset
        // its counts.
        std::filesystem::remove(w.target);
    }
}

// Only a file that is on the disk may take the old one's place: a power cut
// between the rename and the disk's own writes would otherwise leave neither.
TEST_F(SaveAtomicTest, EachSaveIsWrittenFlushedAndOnlyThenPutInPlace) {
    MakeDir("save");
    for (const Writer &w : Writers()) {
        SCOPED_TRACE(w.name);
        // The step log already holds entries from earlier saves in this test, so only what is
        // added after this point is compared.
        const size_t before = ScriptFileSteps().size();
        ASSERT_EQ(w.save(), 0);
        const std::vector<std::string> steps(ScriptFileSteps().begin() + static_cast<long>(before),
                                             ScriptFileSteps().end());
        // Comparing the whole list fixes the order and also rules out extra steps. The data goes
        // out as one write of the full size, 4096 or 100 bytes. The temporary lies beside its
        // target, which keeps the rename within one directory.
        const std::vector<std::string> expected = {"write " + std::to_string(w.image.size()), "flush",
                                                   "replace " + w.target + ".tmp " + w.target};
        EXPECT_EQ(steps, expected);
    }
}

TEST_F(SaveAtomicTest, FailedFlushKeepsTheOldFileAndLeavesNoTemporary) {
    MakeDir("save");
    const std::string old = "an older file of another length";
    for (const Writer &w : Writers()) {
        for (bool existed : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (existed ? ", file existed" : ", no file yet"));
            std::filesystem::remove(w.target);
            if (existed) WriteFile(w.target, old);
            // Here every byte has been accepted and only the flush reports an error. The save must
            // still count as failed and drop its temporary, since the data may not have reached
            // the disk.
            ScriptFailFlush(true);
            EXPECT_EQ(w.save(), -1);
            ScriptFailFlush(false);
            if (existed) {
                EXPECT_EQ(ReadFile(w.target), old);
                EXPECT_EQ(List("save").size(), 1u);
            } else {
                EXPECT_TRUE(List("save").empty());
            }
        }
        std::filesystem::remove(w.target);
    }
}

TEST_F(SaveAtomicTest, KillDuringASaveKeepsTheOldFile) {
    MakeDir("save");
    const std::string old = Image(Defaults(kHandheld, true));
    SetGameflag(Pattern(21));
    // All the limits are below the record's 4096 bytes, so the kill comes before the new file is
    // complete.
    for (long killAfter : {0L, 1L, 2048L, 4095L}) {
        SCOPED_TRACE(killAfter);
        WriteFile("save/config", old);
        // SIGKILL cannot be caught and would end the test program, so the save runs in a child.
        // The child inherits the filled record and the working directory, and arming the kill
        // there does not affect the parent.
        pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            ScriptKillAfterWrite(killAfter);
            SaveGameFlag("save/config");
            // Reached only if the save survived. The normal exit then makes WIFSIGNALED false, so
            // the test fails instead of passing without a kill. _exit also keeps the child from
            // running the parent's exit handlers.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(ReadFile("save/config"), old);
    }
    // The next save still goes through and takes the killed one's leftovers.
    ASSERT_EQ(SaveGameFlag("save/config"), 0);
    EXPECT_EQ(ReadFile("save/config"), Image(Pattern(21)));
    // The temporary's name is fixed, so this save reuses the one the killed child left and renames
    // it away.
    EXPECT_EQ(List("save"), std::vector<std::string>{"config"});
}

// --- "debug.txt"

TEST_F(SaveDebugTxtTest, GetConfigReadsTheFirstLineThatMentionsTheKey) {
    // The cases pin down these rules. The first line containing the key anywhere decides, even in
    // a comment or inside a longer word. The number is read right after that line's "=", so
    // "Zoom=3 DebugDisp" gives 3. A space or minus sign there gives 0, and so does a line with no
    // "="; later lines are not tried.
    struct Case {
        std::string text;
        const char *key;
        int expected;
    };
    // The long lines follow from pieces of 255 characters. After 251 x's only "Debu" fits, so
    // neither piece holds the key and the result is 0. After 240 x's, "DebugDisp=" ends at
    // character 250 and five digits fit, giving 12345. With 300 spaces after the key, the "="
    // falls outside the first piece, which gives 0.
    const Case cases[] = {
        {"DebugDisp=1\n", "DebugDisp", 1},
        {"DebugDisp=12abc\n", "DebugDisp", 12},
        {"DebugDisp = 1\n", "DebugDisp", 0},
        {"DebugDisp=-3\n", "DebugDisp", 0},
        {"DebugDisp=8", "DebugDisp", 8},
        {"# DebugDisp turns on the overlay\nDebugDisp=1\n", "DebugDisp", 0},
        {"# DebugDisp=2 was the old setting\nDebugDisp=1\n", "DebugDisp", 2},
        {"DebugDisp\nDebugDisp=4\n", "DebugDisp", 0},
        {"Other=1\nmore text\nDebugDisp=6\n", "DebugDisp", 6},
        {"Zoom=3 DebugDisp\n", "DebugDisp", 3},
        {"DebugDisplay=5\n", "DebugDisp", 5},
        {"DebugStageProduction=1\n", "DebugDisp", 0},
        {"DebugStageProduction=1\n", "DebugStageProduction", 1},
        {"debugdisp=1\n", "DebugDisp", 0},
        {"", "DebugDisp", 0},
        // Lines longer than 255 characters are read as several lines.
        {std::string(300, 'x') + "DebugDisp=7\n", "DebugDisp", 7},
        {"DebugDisp" + std::string(300, ' ') + "=5\nDebugDisp=1\n", "DebugDisp", 0},
        {std::string(251, 'x') + "DebugDisp=3\n", "DebugDisp", 0},
        {std::string(240, 'x') + "DebugDisp=123456789\n", "DebugDisp", 12345},
        // Numbers beyond the int range stop at the largest int.
        {"DebugDisp=2147483647\n", "DebugDisp", INT_MAX},
        {"DebugDisp=2147483648\n", "DebugDisp", INT_MAX},
        {"DebugDisp=99999999999999999999999999\n", "DebugDisp", INT_MAX},
        {"DebugDisp=00000000000000000000000042\n", "DebugDisp", 42},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        WriteFile("debug.txt", c.text);
        EXPECT_EQ(GetConfig("debug.txt", c.key), c.expected);
    }
    // A missing file gives 0, the same as a missing key, so callers cannot tell the two apart.
    std::filesystem::remove("debug.txt");
    EXPECT_EQ(GetConfig("debug.txt", "DebugDisp"), 0);
}

TEST_F(SaveDebugTxtTest, StartReadsBothSwitches) {
    struct Case {
        const char *text;  // nullptr: no file
        int disp, production;
    };
    const Case cases[] = {
        {nullptr, 0, 0},
        {"DebugStageProduction=1\n", 0, 1},
        {"DebugDisp=2\nDebugStageProduction=9\n", 2, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no debug.txt");
        std::filesystem::remove("debug.txt");
        if (c.text) WriteFile("debug.txt", c.text);
        // A start must write both switches even when it finds no file. If it skipped one, the -7
        // would remain. The 9 in the last case shows that the number is stored as read and not
        // reduced to 0 or 1.
        g_DebugDisp = g_DebugStageProduction = -7;
        main_init_config();
        EXPECT_EQ(g_DebugDisp, c.disp);
        EXPECT_EQ(g_DebugStageProduction, c.production);
    }
}

// --- flushing on the handheld

TEST_F(SaveRecordTest, HandheldSyncsAfterEveryFileItTouches) {
    const char bytes[4] = {};
    struct Case {
        const char *name;
        std::function<void()> run;
        int handheldSyncs;
    };
    // The cases run in order and share the files made below. A missing record costs no sync, but a
    // key lookup costs one even without its file. Start-up therefore needs three, one for the
    // record and two for the switches, and two without the record. The end of a stage writes three
    // files and syncs for each.
    const Case cases[] = {
        {"load", [] { LoadGameFlag("save/config"); }, 1},
        {"load of a missing file", [] { LoadGameFlag("save/none"); }, 0},
        {"save", [] { SaveGameFlag("save/config"); }, 1},
        {"save into a missing directory", [] { SaveGameFlag("nodir/config"); }, 0},
        {"save that fails writing",
         [] {
             // The limit is lifted inside the case so that the later ones can write. A save that
             // fails while writing still syncs once, unlike one whose directory is missing.
             ScriptFailWritesAfter(10);
             SaveGameFlag("save/config");
             ScriptFailWritesAfter(-1);
         },
         1},
        {"save of the second record", [] { SaveGameFlag2("save/work.sav"); }, 1},
        {"save of a buffer", [&bytes] { SaveFile("save/blob", bytes, 4); }, 1},
        {"key lookup", [] { GetConfig("debug.txt", "DebugDisp"); }, 1},
        {"key lookup without a file", [] { GetConfig("none.txt", "DebugDisp"); }, 1},
        {"start-up", [] { main_init_config(); }, 3},
        {"start-up without a record", [] { main_init_config(); }, 2},
        {"end of a stage", [] { save_file_w(); }, 3},
        {"replay", [] { replay_file_save(1); }, 1},
    };
    MakeDir("save");
    MakeDir("replay");
    MakeDir("replay/0");
    WriteFile("save/config", Image(Defaults(kHandheld, true)));
    WriteFile("debug.txt", "DebugDisp=1\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Done before the counter is read, so that the removal stays out of the measured run.
        if (std::string(c.name) == "start-up without a record") std::filesystem::remove("save/config");
        // The counter keeps running through the test, so each case is judged by the difference. On
        // the desktop that difference has to be 0.
        const int before = ScriptSyncCount();
        c.run();
        EXPECT_EQ(ScriptSyncCount() - before, kHandheld ? c.handheldSyncs : 0);
    }
}

// --- the whole program

TEST_F(SaveRecordTest, FirstRunWritesTheDefaultsAtExitAndTheNextRunLoadsThem) {
    MakeDir("save");
    BootGame();
    g_scene = 0;
    RunScenes();
    ShutdownGame();
    EXPECT_EQ(ReadFile("save/config"), Image(Defaults(kHandheld, true)));

    // Starts from the forced defaults, so the second boot has nothing to correct and the record
    // should pass through load and exit unchanged.
    Words stored = Defaults(kHandheld, true);
    stored[GF_VOLUME] = 70;
    stored[GF_KEY_MAIN] = 9;
    stored[GF_PLAY_HOURS] = 12;
    WriteFile("save/config", Image(stored));
    // Stands in for a new process: the values of the first run are gone from memory, so the boot
    // has to get them from the file.
    SetGameflag(Pattern(31));
    BootGame();
    EXPECT_EQ(Gameflag(), stored);
    g_scene = 0;
    RunScenes();
    ShutdownGame();
    EXPECT_EQ(ReadFile("save/config"), Image(stored));
}

// --- the stage's files

TEST_F(SaveStageTest, EndOfStageWritesConfigAndBothResumeFiles) {
    struct Case {
        const char *name;
        int cue, hit, swung, swing, score, timeLeft;
        Words workHead;  // words 0..5 of "save/work.sav"
    };
    // Words 0, 1, 4 and 5 take the cue timer, hit window, swing timer and time left; words 2 and 3
    // are the stage and area, both 0 here. The swung flag and the score have no place in the file:
    // the 1 and 1490 of the first case appear nowhere in the expected words.
    const Case cases[] = {
        // The leave state has reset the cue timer and the window; time is up.
        {"normal end", 0, 0, 1, 17, 1490, 0, {0, 0, 0, 0, 17, 0}},
        {"quit during play", 37, 23, 0, 12, 1000, 2500, {37, 23, 0, 0, 12, 2500}},
    };
    MakeDir("save");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetGameflag(Defaults(kHandheld, true));
        gameflag[GF_BEST_VALUE + 1] = 40;
        for (int &w : save_data) w = 0;
        for (int &w : player) w = 0;
        player[P_CUE_TIMER] = c.cue;
        player[P_HIT_WINDOW] = c.hit;
        player[P_SWUNG] = c.swung;
        player[P_SWING_TIMER] = c.swing;
        player[P_SCORE] = c.score;
        player[P_TIME_LEFT] = c.timeLeft;
        // Junk in the second record shows that save_file_w clears it before filling it. Otherwise
        // 0x7f bytes would turn up in the words that should be zero.
        for (int i = 0; i < GAMEFLAG_MAX; ++i) gameflag2[i] = 0x7f7f7f7f;

        save_file_w();

        // The record is read after the call, so a change save_file_w made to it must also be in
        // the file.
        EXPECT_EQ(ReadFile("save/config"), Image(Gameflag()));
        Words work(GAMEFLAG_MAX, 0);
        std::copy(c.workHead.begin(), c.workHead.end(), work.begin());
        EXPECT_EQ(ReadFile("save/work.sav"), Image(work));
        EXPECT_EQ(ReadFile("save/item_wk.sav"), std::string(4096, '\0'));
        EXPECT_EQ(List("save"), (std::vector<std::string>{"config", "item_wk.sav", "work.sav"}));
    }
}

TEST_F(SaveStageTest, ResumeFilesCarryTheWholeRecordsAndZeroesBeyond) {
    MakeDir("save");
    for (int i = 0; i < GAMEFLAG_MAX; ++i) gameflag2[i] = -1;
    stage = 4;
    save_data[SAVE_DATA_AREA] = 5;
    save_data[6] = 6;
    save_data[SAVE_DATA_MAX - 1] = 511;
    item_wk[0] = 10;
    item_wk[ITEM_WK_MAX - 1] = 499;
    save_file_w();

    // The stage number lands in word 2 and the area in word 3, and the other entries keep their
    // own index. The 512 words of save_data and the 500 of item_wk are shorter than the 1024-word
    // files, so everything after words 511 and 499 must be zero.
    Words work(GAMEFLAG_MAX, 0);
    work[2] = 4;
    work[3] = 5;
    work[6] = 6;
    work[511] = 511;
    EXPECT_EQ(ReadFile("save/work.sav"), Image(work));
    Words items(GAMEFLAG_MAX, 0);
    items[0] = 10;
    items[499] = 499;
    EXPECT_EQ(ReadFile("save/item_wk.sav"), Image(items));
}

TEST_F(SaveStageTest, ReplayIsWrittenOnlyIntoAnExistingDirectory) {
    struct Case {
        int stageNo, area;
        const char *dir;  // made before the save; nullptr: none
        const char *path;
    };
    // The path is built from the stage as directory and the area as the number in the file name,
    // so stage 3 with area 12 gives "replay/3/replay_data_j12.dat". The second case repeats the
    // first without its directory.
    const Case cases[] = {
        {0, 0, "replay/0", "replay/0/replay_data_j0.dat"},
        {0, 0, nullptr, "replay/0/replay_data_j0.dat"},
        {3, 12, "replay/3", "replay/3/replay_data_j12.dat"},
    };
    MakeDir("replay");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Clears what the previous case made; otherwise the case without a directory would find
        // "replay/0" still there.
        std::filesystem::remove_all("replay");
        MakeDir("replay");
        if (c.dir) MakeDir(c.dir);
        stage = c.stageNo;
        save_data[SAVE_DATA_AREA] = c.area;
        replay_file_save(1);
        if (c.dir) {
            // SetUp has zeroed the buffer, so the file is 144000 zero bytes, which is 36000 words
            // of four bytes.
            EXPECT_EQ(ReadFile(c.path), std::string(144000, '\0'));
            EXPECT_EQ(List(c.dir).size(), 1u);
        } else {
            EXPECT_FALSE(FileExists(c.path));
            EXPECT_TRUE(List("replay").empty());
        }
    }
}

TEST_F(SaveStageTest, ReplayIsALittleEndianImageOfTheBuffer) {
    MakeDir("replay");
    MakeDir("replay/0");
    replay[0] = 0x01020304;
    // The last word starts at byte 144000 - 4 = 143996, and -2 is stored as fe ff ff ff. Marking
    // both ends shows that the buffer is written in full and without an offset.
    replay[REPLAY_MAX - 1] = -2;
    replay_file_save(1);
    const std::string file = ReadFile("replay/0/replay_data_j0.dat");
    ASSERT_EQ(file.size(), 144000u);
    EXPECT_EQ(file.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(file.substr(143996), std::string("\xfe\xff\xff\xff", 4));
    // The 143992 bytes between the two marked words must be zero, so neither value may spill into
    // its neighbours.
    EXPECT_EQ(file.substr(4, 143992), std::string(143992, '\0'));
}

}  // namespace
