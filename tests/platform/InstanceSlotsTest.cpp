#include "platform/InstanceSlots.h"

#include "ScratchDir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Other processes that claim a slot in a folder and hold it until they are killed.
class SlotHolders : public ::testing::Test {
protected:
    ~SlotHolders() override {
        for (pid_t pid : Pids)
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
    }

    // Starts a process that claims a slot; returns the slot it got (0..4, or -1 when it failed
    // or did not answer within 5 s). The process is Pids.back().
    int StartHolder() {
        int fds[2];
        if (::pipe(fds) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid < 0)
            return -1;
        if (pid == 0) {
            // Like a separately started copy: nothing of the test process's open files.
            if (fds[1] > 3)
                ::close_range(3, unsigned(fds[1]) - 1, 0);
            ::close_range(unsigned(fds[1]) + 1, ~0u, 0);
            char slot = -1;
            try {
                InstanceSlots slots(Dir.Path());
                slot = char(slots.Claim());
                (void)!::write(fds[1], &slot, 1);
                for (;;)
                    ::pause();
            } catch (...) {
                (void)!::write(fds[1], &slot, 1);
            }
            ::_exit(1);
        }
        ::close(fds[1]);
        Pids.push_back(pid);
        char slot = -1;
        pollfd p = {fds[0], POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1 || ::read(fds[0], &slot, 1) != 1)
            slot = -1;
        ::close(fds[0]);
        return slot;
    }

    // Ends holder i the hard way; the kernel must free its slot.
    void KillHolder(std::size_t i) {
        ::kill(Pids[i], SIGKILL);
        ::waitpid(Pids[i], nullptr, 0);
        Pids[i] = -1;
    }

    ScratchDir Dir;
    std::vector<pid_t> Pids;
};

TEST_F(SlotHolders, EachProcessTakesTheLowestFreeSlotAndAFifthGetsNone) {
    for (int expected = 1; expected <= 4; ++expected)
        EXPECT_EQ(StartHolder(), expected);
    InstanceSlots fifth(Dir.Path());
    EXPECT_EQ(fifth.Claim(), 0);
    EXPECT_EQ(fifth.Slot(), 0);
    EXPECT_EQ(StartHolder(), 0) << "a fifth process is refused as well";
}

TEST_F(SlotHolders, FirstAndThirdHeldGivesTheSecond) {
    ASSERT_EQ(StartHolder(), 1);
    ASSERT_EQ(StartHolder(), 2);
    ASSERT_EQ(StartHolder(), 3);
    KillHolder(1);
    InstanceSlots next(Dir.Path());
    EXPECT_EQ(next.Claim(), 2);
    EXPECT_EQ(StartHolder(), 4);
}

TEST_F(SlotHolders, KilledHolderFreesItsSlot) {
    for (int expected = 1; expected <= 4; ++expected)
        ASSERT_EQ(StartHolder(), expected);
    KillHolder(2);
    EXPECT_EQ(StartHolder(), 3);
    KillHolder(0);
    InstanceSlots mine(Dir.Path());
    EXPECT_EQ(mine.Claim(), 1);
}

TEST_F(SlotHolders, ReleaseAndDestructionGiveTheSlotBack) {
    auto first = std::make_unique<InstanceSlots>(Dir.Path());
    ASSERT_EQ(first->Claim(), 1);
    EXPECT_EQ(first->Claim(), 1) << "claiming again keeps the slot held";
    EXPECT_EQ(StartHolder(), 2);
    first->Release();
    EXPECT_EQ(first->Slot(), 0);
    EXPECT_EQ(StartHolder(), 1);

    InstanceSlots second(Dir.Path());
    EXPECT_EQ(second.Claim(), 3);
    {
        InstanceSlots third(Dir.Path());
        EXPECT_EQ(third.Claim(), 4);
    }
    InstanceSlots fourth(Dir.Path());
    EXPECT_EQ(fourth.Claim(), 4) << "the destructor released slot 4";
}

TEST_F(SlotHolders, ProgramsStartedByAHolderDoNotKeepItsSlot) {
    InstanceSlots mine(Dir.Path());
    ASSERT_EQ(mine.Claim(), 1);
    // Like a help viewer started from the program: it outlives the slot's holder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Pids.push_back(child);
    // Wait until the child has replaced itself with sleep (its descriptors are then final).
    const std::string exe = "/proc/" + std::to_string(child) + "/exe";
    for (int i = 0; i < 500; ++i) {
        std::error_code ec;
        if (std::filesystem::read_symlink(exe, ec).filename() == "sleep")
            break;
        ::usleep(10000);
    }
    mine.Release();
    InstanceSlots other(Dir.Path());
    EXPECT_EQ(other.Claim(), 1);
}

TEST(InstanceSlots, LockFolderProblemsAreErrorsNotFullSlots) {
    ScratchDir dir;
    InstanceSlots missing(dir.File("absent"));
    EXPECT_THROW(missing.Claim(), std::runtime_error);

    std::filesystem::create_symlink(dir.File("elsewhere"), dir.File("QYX1"));
    InstanceSlots linked(dir.Path());
    EXPECT_THROW(linked.Claim(), std::runtime_error) << "a link as lock file is not followed";
    EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));
}

TEST(InstanceSlots, PrivateDirIsCreatedForThisUserOnly) {
    ScratchDir parent;
    const std::string dir = InstanceSlots::PrivateDir(parent.Path());
    EXPECT_EQ(dir, parent.Path() + "/qyx-" + std::to_string(::geteuid()));
    struct stat st;
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(InstanceSlots::PrivateDir(parent.Path()), dir) << "an existing own folder is used";
    InstanceSlots slots(dir);
    EXPECT_EQ(slots.Claim(), 1);
}

TEST(InstanceSlots, PrivateDirRefusesAForeignLinkOrFile) {
    const std::string name = "qyx-" + std::to_string(::geteuid());
    {
        ScratchDir parent, target;
        std::filesystem::create_symlink(target.Path(), parent.File(name));
        EXPECT_THROW(InstanceSlots::PrivateDir(parent.Path()), std::runtime_error);
    }
    {
        ScratchDir parent;
        ScratchDir::Write(parent.File(name), "");
        EXPECT_THROW(InstanceSlots::PrivateDir(parent.Path()), std::runtime_error);
    }
    {
        ScratchDir parent;
        std::filesystem::create_directory(parent.File(name));
        const uid_t other = ::geteuid() == 0 ? 4242 : 0;
        if (::chown(parent.File(name).c_str(), other, uid_t(-1)) != 0)
            GTEST_SKIP() << "cannot give a folder to another user here";
        EXPECT_THROW(InstanceSlots::PrivateDir(parent.Path()), std::runtime_error);
    }
}

// Restores XDG_RUNTIME_DIR after a test that changes it.
class RuntimeDirEnv : public ::testing::Test {
protected:
    RuntimeDirEnv() {
        if (const char* v = std::getenv("XDG_RUNTIME_DIR"))
            FSaved = v, FHad = true;
    }
    ~RuntimeDirEnv() override {
        if (FHad)
            ::setenv("XDG_RUNTIME_DIR", FSaved.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

private:
    std::string FSaved;
    bool FHad = false;
};

TEST_F(RuntimeDirEnv, DefaultIsTheRuntimeDirElseAPrivateTempFolder) {
    ScratchDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    EXPECT_EQ(InstanceSlots::DefaultLockDir(), runtime.Path());

    const std::string fallback = "/tmp/qyx-" + std::to_string(::geteuid());
    for (const std::string& value : {std::string(), runtime.File("absent"), runtime.File("f")}) {
        SCOPED_TRACE(value);
        if (value == runtime.File("f"))
            ScratchDir::Write(value, "");
        ::setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
        EXPECT_EQ(InstanceSlots::DefaultLockDir(), fallback);
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceSlots::DefaultLockDir(), fallback);
    struct stat st;
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
}

} // namespace
