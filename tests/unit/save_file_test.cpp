/*
 * Saves the engine's command log to real files and reads them back, then exercises AtomicFile
 * directly. A test fills the log with storeCommands, calls save, and compares the file's bytes and
 * the directory's entries with what it expects. A save with a name drops the last log entry and
 * the lines that start with certain words, while a save without one writes every line. The fixture
 * makes its scratch directory the working directory, so relative names and paths built from dir
 * reach the same files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "capture.h"
#include "engine/atomic_file.h"
#include "engine/db_engine.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Binary mode brings carriage returns and null bytes back as stored. A file that cannot be opened
// reads as an empty string, so a test expecting empty content has to check that the file exists as
// well.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Lists names only and does not descend. Comparing the whole set is how the tests notice a
// temporary file left beside the target.
std::set<std::string> entriesOf(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// Runs each test in a directory of its own, which is also the working directory, since the
// form of save without a name writes savefile.txt where the program runs.
class SaveFileTest : public testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::current_path(dir);
  }
  // Runs before the members are destroyed, so the process has left the scratch directory by the
  // time ScratchDirectory removes it.
  void TearDown() override { fs::current_path(previous); }
  void log(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) engine.storeCommands(line);
  }
  // The result comes out through a captured variable, because captureOutput returns the printed
  // text. EXPECT is needed here: an ASSERT cannot be used in a function that returns a value.
  bool saveQuietly(const std::string& name) {
    bool saved = false;
    EXPECT_EQ(captureOutput([&] { saved = engine.save(name); }), "") << "save prints nothing";
    return saved;
  }

  // Has to stay above dir, which is bound to this object's path while the members are constructed
  // in order of declaration.
  ScratchDirectory scratch;
  const fs::path& dir = scratch.path();
  fs::path previous;
  DBEngine engine;
};

TEST_F(SaveFileTest, WritesDataStatementsAndLeavesOutShowAndTheSaveItself) {
  log({"CREATE TABLE T ( A INTEGER , PRIMARY KEY ( A ) ) ;",
       "INSERT INTO T VALUES FROM ( \"1\" ) ;", "SHOW T ;", "SAVE db ;"});
  ASSERT_TRUE(saveQuietly("db"));
  EXPECT_EQ(readFile(dir / "db.txt"),
            "CREATE TABLE T ( A INTEGER , PRIMARY KEY ( A ) ) ;\n"
            "INSERT INTO T VALUES FROM ( \"1\" ) ;\n");
  EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"db.txt"})) << "no temporary file is left";
}

// The prefix test ignores word boundaries and respects case: "SHOWN <- T ;" is dropped because it
// begins with SHOW, while " SHOW T ;" and "show T ;" are written. Lines that are written keep
// their bytes, so one ending in a carriage return gives "\r\n" in the file.
TEST_F(SaveFileTest, PrefixRulesTestTheRawStartOfEachLine) {
  struct Case {
    std::string line;
    bool written;
  };
  const Case cases[] = {
      {"SHOW T ;", false},
      {"OPEN db ;", false},
      {"SAVE db ;", false},
      {"CLOSE T ;", false},
      {"SHOWN <- T ;", false},
      {"OPENED <- T ;", false},
      {"SAVEd <- T ;", false},
      {"CLOSEST <- T ;", false},
      {"SHOW", false},
      {"CLOSE", false},
      {"SHOW T ;\r", false},
      {"SAVE", false},
      {" SHOW T ;", true},
      {"\tOPEN db ;", true},
      {"show T ;", true},
      {"Show T ;", true},
      {"CLOS", true},
      {"CLOSe T ;", true},
      {"SHO", true},
      {"S", true},
      {"", true},
      {"   ", true},
      {"SHOW T;x", false},
      {"X <- SHOW ;", true},
      {"INSERT INTO T VALUES FROM ( \"1\" );", true},
      {"CREATE TABLE T ( A INTEGER ) ;\r", true},
      {std::string("UPDATE \0 ;", 10), true},
  };
  std::string expected;
  for (const Case& c : cases) {
    engine.storeCommands(c.line);
    if (c.written) expected += c.line + "\n";
  }
  // Takes the place of the last entry, which is dropped whatever it says, so that the final row of
  // the table is judged by its prefix too.
  engine.storeCommands("SAVE db ;");
  ASSERT_TRUE(saveQuietly("db"));
  EXPECT_EQ(readFile(dir / "db.txt"), expected);
}

// "X <- T ;" starts with none of the dropped words and is still missing, so a caller must log the
// save statement before calling save or lose a real line.
TEST_F(SaveFileTest, LastEntryIsLeftOutWhateverItIs) {
  log({"CREATE TABLE T ( A INTEGER ) ;", "X <- T ;"});
  ASSERT_TRUE(saveQuietly("db"));
  EXPECT_EQ(readFile(dir / "db.txt"), "CREATE TABLE T ( A INTEGER ) ;\n");
}

TEST_F(SaveFileTest, LogOfOnlyTheSaveWritesAnEmptyFile) {
  log({"SAVE db ;"});
  ASSERT_TRUE(saveQuietly("db"));
  // Needed because readFile gives the same empty string for a missing file.
  ASSERT_TRUE(fs::exists(dir / "db.txt"));
  EXPECT_EQ(readFile(dir / "db.txt"), "");
}

TEST_F(SaveFileTest, SavingAgainReplacesTheWholeFile) {
  // Far longer than the new content, so a write that did not cut the file off would leave old
  // bytes at the end.
  writeFile(dir / "db.txt", std::string(10000, 'j') + "\nold line\n");
  ::chmod((dir / "db.txt").c_str(), 0640);
  log({"A <- Food ;", "SAVE db ;"});
  ASSERT_TRUE(saveQuietly("db"));
  EXPECT_EQ(readFile(dir / "db.txt"), "A <- Food ;\n");
  // The first "SAVE db ;" is now in the middle of the log and goes by its prefix, the second goes
  // as the last entry; two lines remain.
  log({"B <- Food ;", "SAVE db ;"});
  ASSERT_TRUE(saveQuietly("db"));
  EXPECT_EQ(readFile(dir / "db.txt"), "A <- Food ;\nB <- Food ;\n");

  struct stat info;
  ASSERT_EQ(::stat((dir / "db.txt").c_str(), &info), 0);
  // The mask 07777 strips the file type from st_mode and leaves the permission bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "a replaced file keeps its permissions";
  EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"db.txt"}));
}

// An ordinary create asks for 0666 less the umask: 022 gives 0644 and 027 gives 0640.
TEST_F(SaveFileTest, NewFileGetsTheModeOfAnOrdinaryCreate) {
  log({"A <- Food ;", "SAVE db ;"});
  mode_t previousMask = ::umask(022);
  bool saved = saveQuietly("db");
  ::umask(027);
  bool savedAgain = saveQuietly("other");
  ::umask(previousMask);
  // The results are asserted only after the old mask is back, since a failing ASSERT leaves the
  // test at once and would pass the changed mask on to later tests.
  ASSERT_TRUE(saved);
  ASSERT_TRUE(savedAgain);
  struct stat info;
  ASSERT_EQ(::stat((dir / "db.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat((dir / "other.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(SaveFileTest, NameMayHoldADirectoryPart) {
  fs::create_directory(dir / "sub");
  log({"A <- Food ;", "SAVE sub/db ;"});
  ASSERT_TRUE(saveQuietly((dir / "sub" / "db").string()));
  EXPECT_EQ(readFile(dir / "sub" / "db.txt"), "A <- Food ;\n");
  ASSERT_TRUE(saveQuietly("sub/db"));
  EXPECT_EQ(entriesOf(dir / "sub"), (std::set<std::string>{"db.txt"}));
}

TEST_F(SaveFileTest, LargeLogIsWrittenWhole) {
  std::string expected;
  for (int i = 0; i < 200000; ++i) {
    std::string line = "INSERT INTO T VALUES FROM ( \"" + std::to_string(i) + "\" ) ;";
    engine.storeCommands(line);
    expected += line + "\n";
  }
  std::string longLine(3 << 20, 'x');
  engine.storeCommands(longLine);
  expected += longLine + "\n";
  engine.storeCommands("SAVE big ;");
  ASSERT_TRUE(saveQuietly("big"));
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
  EXPECT_TRUE(readFile(dir / "big.txt") == expected) << "the file differs from the log";
}

// SHOW, CLOSE and the final SAVE are all kept here, and the empty entry becomes a bare newline.
TEST_F(SaveFileTest, SaveWithoutNameWritesEveryLineToSavefile) {
  writeFile(dir / "savefile.txt", "earlier content that is longer than the new one\n\n\n");
  log({"SHOW T ;", "CREATE TABLE T ( A INTEGER ) ;", "", "CLOSE T ;", "SAVE x ;"});
  bool saved = false;
  EXPECT_EQ(captureOutput([&] { saved = engine.save(); }), "");
  ASSERT_TRUE(saved);
  EXPECT_EQ(readFile(dir / "savefile.txt"),
            "SHOW T ;\nCREATE TABLE T ( A INTEGER ) ;\n\nCLOSE T ;\nSAVE x ;\n");
}

// A save that cannot be carried out reports false and leaves every file as it was.
TEST_F(SaveFileTest, FailedSaveLeavesExistingFilesUntouched) {
  fs::create_directory(dir / "taken.txt");
  writeFile(dir / "taken.txt" / "inside", "keep me\n");
  writeFile(dir / "db.txt", "earlier db\n");
  writeFile(dir / "db", "a file without the ending\n");
  log({"A <- Food ;", "SAVE x ;"});

  // The first two lack a directory and "taken" leads to taken.txt, which is a directory. The
  // explicit lengths keep the null bytes in the other names: cut at the null, "db\0x" would reach
  // the file db and "db.txt\0" the file db.txt, which is why both exist with known content.
  const std::string names[] = {
      "missing/db",
      (dir / "missing" / "deeper" / "db").string(),
      "taken",
      std::string("db\0x", 4),
      std::string("\0", 1),
      std::string("db.txt\0", 7),
  };
  for (const std::string& name : names) {
    std::set<std::string> before = entriesOf(dir);
    EXPECT_FALSE(saveQuietly(name)) << "name of " << name.size() << " bytes";
    EXPECT_EQ(entriesOf(dir), before) << "nothing created or left behind";
    EXPECT_EQ(readFile(dir / "db.txt"), "earlier db\n");
    EXPECT_EQ(readFile(dir / "db"), "a file without the ending\n");
    EXPECT_TRUE(fs::is_directory(dir / "taken.txt"));
    EXPECT_EQ(entriesOf(dir / "taken.txt"), (std::set<std::string>{"inside"}));
    EXPECT_EQ(readFile(dir / "taken.txt" / "inside"), "keep me\n");
  }
}

TEST_F(SaveFileTest, AtomicFileLeftUncommittedLeavesTargetAsItWas) {
  writeFile(dir / "target", "before\n");
  {
    // The inner block ends the object's life without a commit, so its destructor has to discard
    // what was written.
    AtomicFile file((dir / "target").string());
    file.write("after\n");
    file.write(std::string(2 << 20, 'z'));  // past the internal buffer, so some reaches disk
  }
  EXPECT_EQ(readFile(dir / "target"), "before\n");
  EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"target"}));
}

TEST_F(SaveFileTest, AtomicFileCommitReplacesTargetWithExactlyWhatWasWritten) {
  writeFile(dir / "target", std::string(5000, 'o'));
  AtomicFile file("target");
  std::string expected;
  for (int i = 0; i < 5; ++i) {
    std::string piece(700000, static_cast<char>('a' + i));
    file.write(piece);
    expected += piece;
  }
  file.write(std::string_view("\0\r\n", 3));
  expected += std::string("\0\r\n", 3);
  EXPECT_EQ(readFile(dir / "target"), std::string(5000, 'o')) << "nothing shows before commit";
  ASSERT_TRUE(file.commit());
  EXPECT_TRUE(readFile(dir / "target") == expected);
  // The object is still alive here, so the temporary file is gone through commit itself and not
  // through the destructor.
  EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"target"}));
}

}  // namespace
