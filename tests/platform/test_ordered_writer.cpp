// Items written in order while their bytes are made on several threads: the file a single pass
// writes, whatever the chunks and the formatters, with the failures of the file reported as any
// writer's and the formatting stopped by them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_helpers.h"
#include "platform/file_io.h"
#include "platform/ordered_writer.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using duz::test::read_all;
using namespace duz;

namespace {

// Items of different lengths, so that a chunk out of place or cut wrongly shows in the bytes.
std::string item(std::size_t i) { return std::to_string(i) + std::string(i % 5, '.') + "\r\n"; }

std::string serial(std::size_t n) {
  std::string all;
  for (std::size_t i = 0; i < n; ++i) all += item(i);
  return all;
}

// Formats items and checks how it is called: no formatter twice at once, every chunk whole and
// within the items.
struct CheckedFormat {
  explicit CheckedFormat(std::size_t formatters) : busy(formatters) {}
  void operator()(std::size_t k, std::size_t first, std::size_t last, std::string& bytes) {
    ASSERT_LT(k, busy.size());
    EXPECT_FALSE(busy[k].exchange(true)) << "formatter " << k << " used twice at once";
    EXPECT_LT(first, last);
    for (std::size_t i = first; i < last; ++i) bytes += item(i);
    ++chunks;
    busy[k] = false;
  }
  std::vector<std::atomic<bool>> busy;
  std::atomic<std::size_t> chunks = 0;
};

class OrderedWriter : public ::testing::Test {
 protected:
  test::TempDir tmp_{"ordered"};
  const fs::path& dir_ = tmp_.path();
};

TEST_F(OrderedWriter, WritesTheBytesOfASinglePass) {
  const struct {
    std::size_t n, chunk, formatters;
  } cases[] = {
      {0, 16384, 0},    // nothing: an empty file
      {1, 16384, 0},    // one item, one chunk
      {6, 7, 3},        // less than a chunk
      {7, 7, 3},        // exactly a chunk
      {8, 7, 3},        // one item into a second chunk
      {21, 7, 3},       // exactly one round
      {22, 7, 3},       // a second round of one chunk of one item
      {1000, 7, 3},     // many rounds, the last one short and its last chunk short
      {1000, 1, 4},     // one item a chunk
      {1000, 13, 1},    // one formatter, still one round behind the writer
      {1000, 100, 64},  // more formatters asked for than there are chunks
      {100000, 16384, 0},
  };
  for (const auto& c : cases) {
    const OrderedWriting how{c.chunk, c.formatters};
    const std::size_t formatters = ordered_formatters(c.n, how);
    EXPECT_GE(formatters, 1u);
    EXPECT_LE(formatters, std::max<std::size_t>((c.n + c.chunk - 1) / c.chunk, 1));
    CheckedFormat format(formatters);
    const fs::path file = dir_ / "items.txt";
    OutputFile out(file);
    out.write("head\r\n");
    write_ordered(out, c.n, format, how);
    const WriteResult r = out.commit();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(read_all(file), "head\r\n" + serial(c.n)) << c.n << " items, chunks of " << c.chunk;
    EXPECT_EQ(format.chunks, (c.n + c.chunk - 1) / c.chunk) << c.n << " items, chunks of " << c.chunk;
  }
}

// A full device fails the first write: the failure is the file's own, in the words of every other
// writer, and only the chunks already under way are formatted.
TEST_F(OrderedWriter, AFullDiskStopsTheFormatting) {
  const OrderedWriting how{10, 2};
  CheckedFormat format(2);
  OutputFile out("/dev/full");
  write_ordered(out, 100000, format, how);
  const WriteResult r = out.commit();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "cannot write /dev/full: No space left on device");
  EXPECT_EQ(r.error, ENOSPC);
  // A round formatted before the first write, and the one formatted while it failed.
  EXPECT_EQ(format.chunks, 4u);
}

// Standard output as it is given to the program: a file the bytes go to in order, or a pipe whose
// reader has gone, which fails with EPIPE (SIGPIPE ignored, as the batch tool has it).
TEST_F(OrderedWriter, StandardOutput) {
  const fs::path captured = dir_ / "captured";
  for (const bool reader_gone : {false, true}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGPIPE, SIG_IGN);
      if (reader_gone) {
        int fds[2];
        if (pipe(fds) != 0) _exit(3);
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
      } else {
        const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
      }
      OutputFile out("-");
      write_ordered(
          out, 5000,
          [](std::size_t, std::size_t first, std::size_t last, std::string& bytes) {
            for (std::size_t i = first; i < last; ++i) bytes += item(i);
          },
          OrderedWriting{64, 3});
      const WriteResult r = out.commit();
      if (r.ok) _exit(0);
      _exit(r.error == EPIPE && r.message == "cannot write standard output: Broken pipe" ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), reader_gone ? 1 : 0) << (reader_gone ? "reader gone" : "to a file");
    if (!reader_gone) {
      EXPECT_EQ(read_all(captured), serial(5000));
    }
  }
}

// A formatter that throws ends the writing: the exception reaches the caller and the file is not
// put in place.
TEST_F(OrderedWriter, AFormatterThatThrowsEndsTheWriting) {
  const fs::path file = dir_ / "items.txt";
  std::atomic<std::size_t> chunks = 0;
  {
    OutputFile out(file);
    EXPECT_THROW(write_ordered(
                     out, 1000,
                     [&](std::size_t, std::size_t first, std::size_t, std::string&) {
                       ++chunks;
                       if (first == 100) throw std::runtime_error("no such record");
                     },
                     OrderedWriting{10, 4}),
                 std::runtime_error);
  }
  // The round that threw was the third; nothing after it was formatted.
  EXPECT_EQ(chunks, 12u);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(duz::test::listing(dir_), "");
}

}  // namespace
