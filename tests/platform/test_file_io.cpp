// Files written under the names users give: symbolic links followed, devices, FIFOs and sockets
// written straight through, "-" as standard output, temporaries named after their owner and
// removed once it is gone, and a pair or a larger set of files placed in one step.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "file_helpers.h"
#include "platform/file_io.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using duz::test::read_all;
using duz::test::write_file;
using duz::test::listing;
using namespace duz;

namespace {

// A pid that no process has: a child that has ended and been waited for.
pid_t ended_pid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class FileIo : public ::testing::Test {
 protected:
  test::TempDir tmp_{"fileio"};
  const fs::path& dir_ = tmp_.path();
};

// A symbolic link is followed to the file it names, which is replaced (or made) beside itself;
// the link stays a link, and no temporary is left in either folder.
TEST_F(FileIo, SymbolicLinksAreFollowed) {
  fs::create_directories(dir_ / "real");
  fs::create_directories(dir_ / "links");
  write_file(dir_ / "real" / "a.txt", "old");
  const struct {
    const char* name;     // in links/
    fs::path link_to;     // what the link says
    const char* written;  // the file in real/ that receives the bytes
  } cases[] = {
      {"relative", "../real/a.txt", "a.txt"},
      {"absolute", dir_ / "real" / "a.txt", "a.txt"},
      {"chain", "relative", "a.txt"},          // a link to a link
      {"dangling_chain", "dangling", "new.txt"},   // a link to a link to a file not yet made
      {"dangling", "../real/new.txt", "new.txt"},  // the same file, made by now
  };
  for (const auto& c : cases) fs::create_symlink(c.link_to, dir_ / "links" / c.name);
  for (const auto& c : cases) {
    const std::string bytes = std::string("by ") + c.name;
    const WriteResult r = write_whole_file(dir_ / "links" / c.name, bytes);
    ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
    EXPECT_TRUE(fs::is_symlink(dir_ / "links" / c.name)) << c.name;
    EXPECT_EQ(fs::read_symlink(dir_ / "links" / c.name), c.link_to) << c.name;
    EXPECT_EQ(read_all(dir_ / "real" / c.written), bytes) << c.name;
  }
  EXPECT_EQ(listing(dir_ / "real"), "a.txt new.txt ");
  EXPECT_EQ(listing(dir_ / "links"), "absolute chain dangling dangling_chain relative ");
}

// A file that is not a regular one is written straight through and stays what it is; what the
// system refuses is still a failure naming the file as given.
TEST_F(FileIo, OtherFilesAreWrittenThrough) {
  fs::create_symlink("/dev/null", dir_ / "null");
  fs::create_symlink("/dev/full", dir_ / "full");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // The test holds the FIFO open for reading and writing, so that the writer's open does not wait
  // and the bytes stay in the pipe to be read back.
  const int fifo = open((dir_ / "fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (dir_ / "sock").string();
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  sock_path.copy(addr.sun_path, sock_path.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);

  EXPECT_TRUE(write_whole_file(dir_ / "null", "to nowhere").ok);

  const WriteResult full = write_whole_file(dir_ / "full", "too much");
  EXPECT_FALSE(full.ok);
  EXPECT_EQ(full.message, "cannot write " + (dir_ / "full").string() + ": No space left on device");

  const WriteResult piped = write_whole_file(dir_ / "fifo", "through the pipe");
  EXPECT_TRUE(piped.ok) << piped.message;
  char buf[64] = {};
  const ssize_t n = read(fifo, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "through the pipe");
  close(fifo);

  // A socket cannot be opened as a file: refused, and left as it is.
  const WriteResult socket_file = write_whole_file(dir_ / "sock", "x");
  EXPECT_FALSE(socket_file.ok);
  EXPECT_NE(socket_file.message.find((dir_ / "sock").string()), std::string::npos) << socket_file.message;
  close(sock);

  EXPECT_TRUE(fs::is_symlink(dir_ / "null"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "full"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir_ / "fifo")));
  EXPECT_TRUE(fs::is_socket(fs::symlink_status(dir_ / "sock")));
  EXPECT_EQ(listing(dir_), "fifo full null sock ");
}

// "-" is standard output, not a file of that name.
// "-" and the system's names of the standard output descriptor write to that descriptor, after
// what it has written and before what it writes next, even when it is a regular file that a rename
// would otherwise replace.
TEST_F(FileIo, DashIsStandardOutput) {
  fs::create_symlink("/dev/stdout", dir_ / "out-link");
  for (const std::string& name : {std::string("-"), std::string("/dev/stdout"), std::string("/dev/fd/1"),
                                 std::string("/proc/self/fd/1"), (dir_ / "out-link").string()}) {
    const fs::path out = dir_ / "captured";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, STDOUT_FILENO);
      close(fd);
      if (chdir(dir_.c_str()) != 0) _exit(3);
      if (write(STDOUT_FILENO, "before\n", 7) != 7) _exit(4);
      const bool ok = write_whole_file(name, "to standard output\n").ok;
      if (write(STDOUT_FILENO, "after\n", 6) != 6) _exit(4);
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << name;
    EXPECT_EQ(read_all(out), "before\nto standard output\nafter\n") << name;
    EXPECT_EQ(listing(dir_), "captured out-link ") << name;
    EXPECT_EQ(target_of(name).kind, Target::Kind::standard_output) << name;
  }
}

// A temporary is named after its file and its owner's pid; making one removes the temporaries of
// the same file (and of its parts) whose owner has ended, and nothing else.
TEST_F(FileIo, TemporariesOfEndedProcessesAreRemoved) {
  const std::string dead = std::to_string(ended_pid()), live = std::to_string(getpid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".x.db." + dead + ".a1B2c3.tmp", true},
      {".x.db.part3." + dead + ".a1B2c3.tmp", true},
      {".x.db." + live + ".a1B2c3.tmp", false},        // a live owner
      {".x.db.part0." + live + ".a1B2c3.tmp", false},
      {".y.db." + dead + ".a1B2c3.tmp", false},        // another file's
      {".x.db.old." + dead + ".a1B2c3.tmp", false},    // not of this naming
      {".x.db." + dead + ".a1B2c3", false},
      {"x.db." + dead + ".a1B2c3.tmp", false},
      {".x.db.pid.a1B2c3.tmp", false},
      {"x.db", false},
  };
  for (const auto& c : cases) write_file(dir_ / c.name, "t");

  std::string temp_name;
  {
    TempFileBeside temp(dir_ / "x.db");
    ASSERT_TRUE(temp.ok()) << temp.error();
    temp_name = temp.temp_name().filename().string();
    EXPECT_TRUE(std::regex_match(temp_name, std::regex("\\.x\\.db\\." + live + "\\.[A-Za-z0-9]{6}\\.tmp"))) << temp_name;
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir_ / c.name), !c.removed) << c.name;
  }
  EXPECT_FALSE(fs::exists(dir_ / temp_name));  // not placed: removed with its owner
}

// A file written through a temporary gets the permissions of any other new file (0666 less the
// process's mask), not the temporary's own 0600, also where it replaces a file of another mode.
TEST_F(FileIo, NewFilesHaveTheModeOfTheMask) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const mode_t expected = 0666 & ~mask;
  write_file(dir_ / "old.txt", "old");
  ::chmod((dir_ / "old.txt").c_str(), 0600);
  for (const char* name : {"new.txt", "old.txt"}) {
    const fs::path file = dir_ / name;
    ASSERT_TRUE(write_whole_file(file, "bytes").ok) << name;
    EXPECT_EQ(read_all(file), "bytes") << name;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, expected) << name;
  }
  EXPECT_EQ(listing(dir_), "new.txt old.txt ");
}

// Threads that write files while others make folders and files (the workers of a many-temple
// run): every folder and file gets the mode of the process's mask, none one made while a writer
// looked the mask up.
TEST_F(FileIo, ModesHoldWhileOtherThreadsWrite) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  constexpr int kThreads = 4, kEach = 60;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([this, t] {
        for (int k = 0; k < kEach; ++k) {
          const fs::path folder = dir_ / ("t" + std::to_string(t) + "-" + std::to_string(k));
          fs::create_directory(folder);
          (void)write_whole_file(folder / "a.csv", "a");
        }
      });
    }
  }
  int folders = 0, files = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_)) {
    const auto mode = static_cast<mode_t>(e.status().permissions());
    if (e.is_directory()) {
      ++folders;
      EXPECT_EQ(mode, 0777 & ~mask) << e.path();
    } else {
      ++files;
      EXPECT_EQ(mode, 0666 & ~mask) << e.path();
    }
  }
  EXPECT_EQ(folders, kThreads * kEach);
  EXPECT_EQ(files, kThreads * kEach);
}

// The parts a file is assembled from (the database's slices) are named so that the sweep above
// finds them.
TEST_F(FileIo, PartsAreNamedAfterTheirFile) {
  TempFileBeside part(dir_ / "x.db", 2);
  ASSERT_TRUE(part.ok()) << part.error();
  const std::string name = part.temp_name().filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex("\\.x\\.db\\.part2\\." + std::to_string(getpid()) + "\\.[A-Za-z0-9]{6}\\.tmp")))
      << name;
}

// When the second file of a pair cannot be put in place, the first is brought back: the old pair
// stays (or, where there was none, no file), and no temporary is left. Without a failure the new
// pair replaces the old one.
TEST_F(FileIo, PairFailingAtTheSecondStepKeepsTheOldPair) {
  for (const bool old : {true, false}) {
    const fs::path d = dir_ / (old ? "old" : "none");
    fs::create_directories(d);
    if (old) {
      write_file(d / "a", "old a");
      write_file(d / "b", "old b");
    }
    {
      OutputFile a(d / "a"), b(d / "b");
      a.write("new a");
      b.write("new b");
      // b's temporary goes away before it is placed, so that its rename fails after a's succeeded.
      for (const auto& e : fs::directory_iterator(d)) {
        const std::string n = e.path().filename().string();
        if (n.starts_with(".b.") && n.ends_with(".tmp")) fs::remove(e.path());
      }
      const WriteResult r = put_in_place_together(a, b, d);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.message, "cannot write " + (d / "b").string() + ": No such file or directory");
      EXPECT_EQ(fs::exists(d / "a"), old);
      if (old) {
        EXPECT_EQ(read_all(d / "a"), "old a");
        EXPECT_EQ(read_all(d / "b"), "old b");
      }
    }
    EXPECT_EQ(listing(d), old ? ".duzavuru.lock a b " : ".duzavuru.lock ");

    {
      OutputFile a(d / "a"), b(d / "b");
      a.write("new a");
      b.write("new b");
      const WriteResult r = put_in_place_together(a, b, d);
      EXPECT_TRUE(r.ok) << r.message;
    }
    EXPECT_EQ(read_all(d / "a"), "new a");
    EXPECT_EQ(read_all(d / "b"), "new b");
    EXPECT_EQ(listing(d), ".duzavuru.lock a b ");
  }
}

// A set of four files placed in one step: whichever file's placing fails (the second, third or
// last), every file placed before it is brought back, so the folder holds the old set (or, where
// there was none, no file) and no temporary. Without a failure the new set replaces the old one.
TEST_F(FileIo, SetFailingAtAnyStepKeepsTheOldSet) {
  const std::vector<std::string> names = {"a", "b", "c", "d"};
  for (const bool old : {true, false}) {
    for (std::size_t failing = 1; failing < names.size(); ++failing) {
      const fs::path d = dir_ / ((old ? "old" : "none") + std::to_string(failing));
      fs::create_directories(d);
      if (old) {
        for (const std::string& n : names) write_file(d / n, "old " + n);
      }
      {
        std::vector<std::unique_ptr<OutputFile>> files;
        std::vector<OutputFile*> set;
        for (const std::string& n : names) {
          files.push_back(std::make_unique<OutputFile>(d / n));
          files.back()->write("new " + n);
          set.push_back(files.back().get());
        }
        // The failing file's temporary goes away before it is placed, so that its rename fails
        // after the files before it were placed.
        const std::string prefix = "." + names[failing] + ".";
        for (const auto& e : fs::directory_iterator(d)) {
          const std::string n = e.path().filename().string();
          if (n.starts_with(prefix) && n.ends_with(".tmp")) fs::remove(e.path());
        }
        const WriteResult r = put_in_place_together(set, d);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "cannot write " + (d / names[failing]).string() + ": No such file or directory");
      }
      EXPECT_EQ(listing(d), old ? ".duzavuru.lock a b c d " : ".duzavuru.lock ") << failing;
      if (old) {
        for (const std::string& n : names) EXPECT_EQ(read_all(d / n), "old " + n) << failing;
      }

      {
        std::vector<std::unique_ptr<OutputFile>> files;
        std::vector<OutputFile*> set;
        for (const std::string& n : names) {
          files.push_back(std::make_unique<OutputFile>(d / n));
          files.back()->write("new " + n);
          set.push_back(files.back().get());
        }
        const WriteResult r = put_in_place_together(set, d);
        EXPECT_TRUE(r.ok) << r.message;
      }
      for (const std::string& n : names) EXPECT_EQ(read_all(d / n), "new " + n);
      EXPECT_EQ(listing(d), ".duzavuru.lock a b c d ");
    }
  }
}

}  // namespace
