/*
 * Tests the file guard helpers against a temporary directory. A PathLock held by one object makes
 * another Acquire of the same path fail, naming the holder's process, until Release removes the
 * lock file. CreateUniqueFile and MakeUniqueDirectory each create a new name made of the prefix
 * plus six characters, and fail with a message naming the prefix when the directory is missing.
 * ExchangePaths swaps two existing paths or reports false when the file system cannot, and returns
 * an error when a path is missing. Failure messages are checked as prefixes, because the system's
 * reason follows them.
 */
#include "platform/file_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fixtures.h"

// A second taker is refused at once, told who holds the path; once released the path can be
// locked again and no lock file is left behind.
TEST(FileGuard, ALockedPathIsRefusedToASecondTakerNamingTheHolder) {
    fixtures::TempDir dir;
    const std::string path = (dir.Path() / "out.mp4").string();
    PathLock first;
    ASSERT_TRUE(first.Acquire(path));
    EXPECT_TRUE(first.Held());
    // The lock is a separate file whose name comes from LockFileFor, not the guarded path itself.
    EXPECT_TRUE(std::filesystem::exists(PathLock::LockFileFor(path)));

    PathLock second;
    const Result<void> refused = second.Acquire(path);
    ASSERT_FALSE(refused);
    // Both locks live in this process, so the holder named in the message is this test's own
    // process id.
    EXPECT_EQ(refused.error(), path + " is being written by another process (" +
                                   std::to_string(::getpid()) +
                                   "); try again when it has finished");
    EXPECT_FALSE(second.Held());

    first.Release();
    EXPECT_FALSE(std::filesystem::exists(PathLock::LockFileFor(path)));
    // After Release the same object that was refused can take the lock.
    EXPECT_TRUE(second.Acquire(path));

    // The directory "gone" is never created, so the lock file cannot be made there.
    const Result<void> nowhere = PathLock().Acquire((dir.Path() / "gone" / "out.mp4").string());
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().rfind(
                  "cannot create the lock file " +
                      PathLock::LockFileFor((dir.Path() / "gone" / "out.mp4").string()) + ": ",
                  0),
              0u)
        << nowhere.error();
}

// New names are made exclusively beside the prefix; a place that cannot hold them is a failure
// naming the path tried.
TEST(FileGuard, UniqueFilesAndDirectoriesAreNewOrAFailureNamingThePath) {
    fixtures::TempDir dir;
    const std::string prefix = (dir.Path() / "settings.ini.new-").string();
    const Result<UniqueFile> file = CreateUniqueFile(prefix, 0600);
    ASSERT_TRUE(file) << file.error();
    EXPECT_GE(file->fd, 0);
    // Six characters are appended to the prefix, and the prefix itself is kept unchanged at the
    // start.
    EXPECT_EQ(file->path.size(), prefix.size() + 6);
    EXPECT_EQ(file->path.rfind(prefix, 0), 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(file->path));
    ::close(file->fd);

    const Result<std::string> made = MakeUniqueDirectory(prefix);
    ASSERT_TRUE(made) << made.error();
    EXPECT_TRUE(std::filesystem::is_directory(*made));
    // The directory gets its own new name even though it uses the same prefix as the file.
    EXPECT_NE(*made, file->path);

    const std::string missing = (dir.Path() / "gone" / "x-").string();
    const Result<UniqueFile> noFile = CreateUniqueFile(missing, 0600);
    ASSERT_FALSE(noFile);
    EXPECT_EQ(noFile.error().rfind("cannot create " + missing, 0), 0u) << noFile.error();
    const Result<std::string> noDirectory = MakeUniqueDirectory(missing);
    ASSERT_FALSE(noDirectory);
    EXPECT_EQ(noDirectory.error().rfind("cannot create " + missing, 0), 0u) << noDirectory.error();
}

TEST(FileGuard, ExchangeSwapsTwoPathsOrSaysWhyNot) {
    fixtures::TempDir dir;
    const auto a = dir.Path() / "a";
    const auto b = dir.Path() / "b";
    std::filesystem::create_directory(a);
    std::filesystem::create_directory(b);
    std::filesystem::create_directory(a / "from-a");
    const Result<bool> swapped = ExchangePaths(a.string(), b.string());
    ASSERT_TRUE(swapped) << swapped.error();
    // A successful result holding false means the file system cannot exchange paths, which is
    // distinct from an error; the test is skipped rather than failed.
    if (!*swapped) GTEST_SKIP() << "this file system does not exchange paths";
    EXPECT_TRUE(std::filesystem::exists(b / "from-a"));
    EXPECT_FALSE(std::filesystem::exists(a / "from-a"));

    const auto gone = dir.Path() / "gone";
    // One missing path makes the exchange an error rather than a false result.
    const Result<bool> missing = ExchangePaths(a.string(), gone.string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind("cannot exchange " + a.string() + " and " + gone.string(), 0),
              0u)
        << missing.error();
}
