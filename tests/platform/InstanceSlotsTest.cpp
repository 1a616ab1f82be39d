/*
 * Tests how InstanceSlots hands out numbered slots through lock files in a folder, and how it
 * picks that folder. SlotHolders forks real processes that claim a slot in a scratch folder and
 * stay alive, so the tests can watch slots being refused, freed by a kill, or handed on. Each
 * holder reports its slot to the test process through a pipe. LockDirEnv saves the environment
 * variables that steer the folder choice and puts them back, since they are shared by the whole
 * test process. The plain tests cover lock folders and files that must be refused with an
 * exception.
 */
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
        // KillHolder leaves -1 in place of a holder it has already reaped. The check matters
        // because kill() with pid -1 signals every process this user may signal.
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
        // The child never leaves this block: it either pauses until killed or calls _exit.
        // Returning would run the rest of the test and the fixture's destructor in the copy, which
        // would kill the other holders. With fds = {5, 6}, the calls below close 3 to 5 and 7
        // upwards, leaving the standard streams and the write end 6.
        if (pid == 0) {
            // Like a separately started copy: nothing of the test process's open files.
            if (fds[1] > 3)
                ::close_range(3, unsigned(fds[1]) - 1, 0);
            ::close_range(unsigned(fds[1]) + 1, ~0u, 0);
            // Stays -1 when the constructor or Claim throws, and the catch block then sends it, so
            // the parent can tell an error from a refusal, which is 0.
            char slot = -1;
            try {
                InstanceSlots slots(Dir.Path());
                slot = char(slots.Claim());
                (void)!::write(fds[1], &slot, 1);
                // pause() returns after a handled signal, so it is repeated. Staying in this scope
                // keeps the slots object, and with it the claim, alive.
                for (;;)
                    ::pause();
            } catch (...) {
                (void)!::write(fds[1], &slot, 1);
            }
            ::_exit(1);
        }
        ::close(fds[1]);
        // Recorded before waiting for the answer, so that the destructor also ends a holder that
        // never replies.
        Pids.push_back(pid);
        char slot = -1;
        pollfd p = {fds[0], POLLIN, 0};
        // The parent has closed its own write end, so a child that dies without answering ends the
        // wait early: poll reports the hang-up, read returns 0 and the result is -1.
        if (::poll(&p, 1, 5000) != 1 || ::read(fds[0], &slot, 1) != 1)
            slot = -1;
        ::close(fds[0]);
        return slot;
    }

    // Ends holder i the hard way; the kernel must free its slot.
    void KillHolder(std::size_t i) {
        ::kill(Pids[i], SIGKILL);
        ::waitpid(Pids[i], nullptr, 0);
        // The entry is overwritten, not erased, so the indexes of the other holders stay valid.
        Pids[i] = -1;
    }

    // The destructor's body runs before the members are destroyed, so the holders are gone before
    // the folder object is.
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
    // Index 1 is the second holder, which has slot 2. Slots 1 and 3 stay held, so the next two
    // claims get 2 and then 4.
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
    // The first object still exists but holds nothing, so another process can take slot 1. With 2
    // held as well, the claims below start at 3.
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
    // Waits at most 5 s (500 times 10 ms). The error_code overload gives an empty path instead of
    // throwing when the link cannot be read. Releasing before the exec would test a plain forked
    // copy, which still has all inherited descriptors open.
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
    // An exception is required here because a return of 0 already means that all slots are taken.
    EXPECT_THROW(missing.Claim(), std::runtime_error);

    // The link's target does not exist, so an open that followed the link and created the file
    // would leave "elsewhere" behind, which the last check would notice.
    std::filesystem::create_symlink(dir.File("elsewhere"), dir.File("QYX1"));
    InstanceSlots linked(dir.Path());
    EXPECT_THROW(linked.Claim(), std::runtime_error) << "a link as lock file is not followed";
    EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));
}

TEST(InstanceSlots, PrivateDirIsCreatedForThisUserOnly) {
    ScratchDir parent;
    const std::string dir = InstanceSlots::PrivateDir(parent.Path());
    EXPECT_EQ(dir, parent.Path() + "/qyx-" + std::to_string(::geteuid()));
    // lstat describes a link itself, so S_ISDIR also proves that the path is no link.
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
        // The link leads to a folder made by this same user, so ownership of the target must not
        // be enough to accept it.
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
        // Picks a user that differs from the one running the test. Changing the owner normally
        // needs root, so other users skip this last case after the first two have run. The group
        // argument -1 leaves the group unchanged.
        const uid_t other = ::geteuid() == 0 ? 4242 : 0;
        if (::chown(parent.File(name).c_str(), other, uid_t(-1)) != 0)
            GTEST_SKIP() << "cannot give a folder to another user here";
        EXPECT_THROW(InstanceSlots::PrivateDir(parent.Path()), std::runtime_error);
    }
}

// Restores the variables that choose the lock folder after a test that changes them.
class LockDirEnv : public ::testing::Test {
protected:
    LockDirEnv() {
        for (Saved& v : FSaved)
            if (const char* value = std::getenv(v.name))
                v.value = value, v.had = true;
    }
    ~LockDirEnv() override {
        for (const Saved& v : FSaved)
            if (v.had)
                ::setenv(v.name, v.value.c_str(), 1);
            else
                ::unsetenv(v.name);
    }

    static void Set(const char* name, const std::string& value) {
        ::setenv(name, value.c_str(), 1);
    }

    // A folder of this user's only, and no link.
    static void ExpectOwnFolder(const std::string& dir) {
        struct stat st;
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(::lstat(dir.c_str(), &st), 0) << dir;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << dir;
        EXPECT_EQ(st.st_uid, ::geteuid()) << dir;
    }

    const std::string TmpFallback = "/tmp/qyx-" + std::to_string(::geteuid());

private:
    struct Saved {
        const char* name;
        std::string value;
        // Tells a variable that was set to an empty text from one that was not set, so that the
        // destructor restores either state exactly.
        bool had = false;
    };
    // Only these variables are restored. A test that changes another one must add it here and
    // raise the array size.
    Saved FSaved[3] = {
        {"XDG_RUNTIME_DIR", {}, false}, {"XDG_STATE_HOME", {}, false}, {"HOME", {}, false}};
};

TEST_F(LockDirEnv, TheRuntimeDirComesFirst) {
    ScratchDir runtime, home;
    Set("XDG_RUNTIME_DIR", runtime.Path());
    Set("HOME", home.Path());
    EXPECT_EQ(InstanceSlots::DefaultLockDir(), runtime.Path());
    EXPECT_FALSE(std::filesystem::exists(home.File(".local"))) << "nothing made in the home";
}

TEST_F(LockDirEnv, WithoutARuntimeDirTheFolderIsInTheUsersHome) {
    ScratchDir runtime, home, state;
    ScratchDir::Write(runtime.File("f"), "");
    Set("HOME", home.Path());
    const std::string inHome = home.Path() + "/.local/state/qyx-control";
    const std::string inState = state.Path() + "/qyx-control";
    struct Case {
        const char* runtime; // nullptr: unset
        const char* stateHome;
        std::string expected;
    };
    // The runtime names are placed under the scratch folder, so "f" becomes the file written above
    // and "absent" a path that does not exist. "STATE" stands for the state folder's path; other
    // state values are set as written.
    const Case cases[] = {
        {nullptr, nullptr, inHome},
        {"", nullptr, inHome},
        {"absent", nullptr, inHome},
        {"f", nullptr, inHome},              // a file, not a folder
        {nullptr, "relative/state", inHome}, // ignored: it is not an absolute path
        {nullptr, "", inHome},
        {nullptr, "STATE", inState},
    };
    // The rows share one home, so the first creates the folder and later ones also show that an
    // existing one is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.runtime ? c.runtime : "(unset)") + " / " +
                     (c.stateHome ? c.stateHome : "(unset)"));
        if (!c.runtime)
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            Set("XDG_RUNTIME_DIR", *c.runtime ? runtime.File(c.runtime) : "");
        if (!c.stateHome)
            ::unsetenv("XDG_STATE_HOME");
        else
            Set("XDG_STATE_HOME", std::string(c.stateHome) == "STATE" ? state.Path() : c.stateHome);
        const std::string dir = InstanceSlots::DefaultLockDir();
        EXPECT_EQ(dir, c.expected);
        ExpectOwnFolder(dir);
    }
    struct stat st;
    ASSERT_EQ(::stat(inHome.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((home.Path() + "/.local").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "new parents are private too";
    InstanceSlots slots(inHome);
    EXPECT_EQ(slots.Claim(), 1);
}

TEST_F(LockDirEnv, AHomeFolderThatCannotBeMadeFallsBackToTheTempFolder) {
    ScratchDir scratch;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_STATE_HOME");
    // A file where the home should be (no folder can be made in it, even by root), and a home
    // that is not there (it is not made, even by root).
    ScratchDir::Write(scratch.File("file"), "");
    for (const char* home : {"file", "absent"}) {
        SCOPED_TRACE(home);
        Set("HOME", scratch.File(home));
        EXPECT_THROW(InstanceSlots::StateDir(), std::runtime_error);
        // The same failure that StateDir throws must not escape from DefaultLockDir, which answers
        // with the folder in the real /tmp, outside the scratch folder.
        EXPECT_EQ(InstanceSlots::DefaultLockDir(), TmpFallback);
        ExpectOwnFolder(TmpFallback);
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.File("absent")));

    // A link in place of the state folder is not followed either.
    ScratchDir home, elsewhere;
    // The parents are real folders, so the link in the last place is the only thing left to
    // refuse.
    std::filesystem::create_directories(home.File(".local/state"));
    std::filesystem::create_symlink(elsewhere.Path(), home.File(".local/state/qyx-control"));
    Set("HOME", home.Path());
    EXPECT_THROW(InstanceSlots::StateDir(), std::runtime_error);
    EXPECT_EQ(InstanceSlots::DefaultLockDir(), TmpFallback);
}

} // namespace
