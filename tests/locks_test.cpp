// The lock that keeps two runs from changing one image at once: every tool that
// writes an image waits for a reading run to finish, and a lock that fails for any
// reason but a file system without locks ends the run before anything is written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/image_fixture.h"
#include "tests/run_tool.h"
#include "tests/zipcode_encoder.h"

namespace {

using namespace testing_support;

// A file in the last blocks of track 35, and a map that calls its last block free.
Bytes StaleImage() {
  Bytes image = BlankImage("LOCKS", "01");
  PutEntry(image, 1, 0, 0x82, 35, 16, "ONE", 2);
  PutChain(image, {{35, 16}, {35, 15}}, Bytes(400, 0x11));
  image[SectorOffset(18, 0) + 4 * 35 + 1] |= 0x80;  // 35/15 free
  image[SectorOffset(18, 0) + 4 * 35] += 1;
  return image;
}

struct LockCase {
  std::string program;
  std::vector<std::string> args;
};

const LockCase kWriters[] = {
    {"IMGDEL", {"disk.d64", "ONE"}},     {"IMGREN", {"disk.d64", "ONE", "RENAMED"}},
    {"IMGCHECK", {"--fix", "disk.d64"}}, {"IMGPUT", {"disk.d64", "GAME.PRG"}},
    {"diskmend", {"GAME", "disk.d64"}},
};

class Locks : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "GAME.PRG", Bytes(600, 0x42));
    Bytes mended = BlankImage("MENDED", "02");
    PutEntry(mended, 1, 0, 0x82, 1, 0, "MENDED", 1);
    WriteZipcode(dir.path(), "GAME", EncodeZipcode(mended));
  }
  ToolRun Run(const LockCase& c, const ToolOptions& options = {}) {
    if (c.program == "IMGPUT" || c.program == "diskmend") {
      return RunTool(ToolBinary(c.program), c.args, dir.path(), options);
    }
    return RunCompanion(c.program, c.args, dir.path(), options);
  }
  std::string Image() const { return dir / "disk.d64"; }
  ScratchDir dir;
};

TEST_F(Locks, EveryToolThatWritesAnImageWaitsForARunThatReadsIt) {
  for (const LockCase& c : kWriters) {
    SCOPED_TRACE(c.program);
    const Bytes before = StaleImage();
    WriteFile(Image(), before);
    // The reader: a shared lock on the image, as IMGDIR holds it while it reads.
    int reader = ::open(Image().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_SH), 0);
    bool changed_while_read = false;
    std::thread holder([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      changed_while_read = ReadFile(Image()) != before;
      ::close(reader);
    });
    ToolRun run = Run(c);
    holder.join();
    EXPECT_FALSE(changed_while_read);
    EXPECT_NE(ReadFile(Image()), before) << run.output << run.errors;
  }
}

// A writer that meets another run's lock says on standard error, after a moment, that
// the image is in use and that it waits; once the other run lets go it does its work.
// Ctrl-C during the wait still ends it at once, the image as it was.
TEST_F(Locks, AWriterThatWaitsSaysSoAndCtrlCStillEndsTheWait) {
  const std::string notice = "disk.d64 is in use by another program: waiting until it is done (Ctrl-C stops)";
  for (const LockCase& c : kWriters) {
    SCOPED_TRACE(c.program);
    const std::string line = notice + "\r\n";
    WriteFile(Image(), StaleImage());
    int other = ::open(Image().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::thread holder([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      ::close(other);
    });
    const auto start = std::chrono::steady_clock::now();
    ToolRun run = Run(c);
    holder.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
    EXPECT_NE(ReadFile(Image()), StaleImage()) << run.output << run.errors;
    // Standard output holds what it always holds.
    const Bytes changed = ReadFile(Image());
    WriteFile(Image(), StaleImage());
    EXPECT_EQ(run.output, Run(c).output);
    EXPECT_EQ(ReadFile(Image()), changed);

    WriteFile(Image(), StaleImage());
    other = ::open(Image().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    ToolOptions stopped;
    stopped.interrupt_after_ms = 1200;
    run = Run(c, stopped);
    ::close(other);
    EXPECT_EQ(run.signal, SIGINT) << run.status << run.output << run.errors;
    EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
    EXPECT_EQ(ReadFile(Image()), StaleImage());
  }
}

// A source image that another run is changing is read as that run leaves it, once it
// is done; a host file too short to be any image is read at once.
TEST_F(Locks, ASourceImageIsReadOnceTheRunThatChangesItIsDone) {
  auto image_holding = [](const std::string& name) {
    Bytes image = BlankImage("SOURCE", "02");
    PutEntry(image, 1, 0, 0x82, 35, 16, name, 1);
    PutChain(image, {{35, 16}}, Bytes(100, 0x21));
    return image;
  };
  const struct {
    std::string source;
    std::string copied;  // the file the run copies
    bool waits;
  } cases[] = {{"source.d64", "CHANGED", true}, {"GAME.PRG", "GAME.PRG", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    WriteFile(Image(), BlankImage("TARGET", "01"));
    WriteFile(dir / "source.d64", image_holding("BEFORE"));
    const std::string source = dir / c.source;
    int writer = ::open(source.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    std::thread holder([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      if (c.waits) WriteFile(source, image_holding("CHANGED"));
      ::close(writer);
    });
    ToolRun run = RunCompanion("IMGCOPY", {"-q", "disk.d64", c.source}, dir.path());
    holder.join();
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find(c.copied + " - "), std::string::npos) << run.output;
    EXPECT_EQ(run.errors.find("in use by another program") != std::string::npos, c.waits) << run.errors;
  }
}

TEST_F(Locks, OnlyAFileSystemWithoutLocksLetsARunGoOnUnlocked) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  auto failing_lock = [](const std::string& error) {
    ToolOptions options;
    options.wrapper = {
        "/usr/bin/strace", "-o", "/dev/null", "-e", "trace=flock", "-e", "inject=flock:error=" + error};
    return options;
  };
  for (const LockCase& c : kWriters) {
    SCOPED_TRACE(c.program);
    WriteFile(Image(), StaleImage());
    const ToolRun locked = Run(c);
    const Bytes changed = ReadFile(Image());
    for (const std::string error : {"ENOLCK", "EOPNOTSUPP", "ENOSYS"}) {
      WriteFile(Image(), StaleImage());
      ToolRun run = Run(c, failing_lock(error));
      EXPECT_EQ(run.status, locked.status) << error << ": " << run.output << run.errors;
      EXPECT_EQ(ReadFile(Image()), changed) << error;
    }
    // Any other failure is the host's error, the image as it was.
    WriteFile(Image(), StaleImage());
    ToolRun run = Run(c, failing_lock("EIO"));
    EXPECT_EQ(run.status, 162);
    EXPECT_NE((run.output + run.errors).find("Runtime error 162 at 0002:0031"), std::string::npos)
        << run.output << run.errors;
    EXPECT_EQ(ReadFile(Image()), StaleImage());
  }
}

}  // namespace
