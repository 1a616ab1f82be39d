// The broker password comes from a file its owner alone can read, first line only.
#include "mqtt/PasswordFile.h"
#include "tests/mqtt/MqttTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Refusal(const std::string& path) {
    try {
        ReadPasswordFile(path);
    } catch (const TPasswordFileError& e) {
        return e.what();
    }
    return "taken";
}

} // namespace

TEST(MqttPasswordFile, TheOwnersAloneIsRead) {
    TMqttTempDir dir;
    const std::string path = dir.File("pw");
    const struct {
        mode_t mode;
        const char* result; // the password, or a part of the refusal
    } cases[] = {{0600, "s3cret pass"}, {0400, "s3cret pass"}, {0620, "s3cret pass"},
                 {0640, "its group"},   {0604, "every user"},  {0644, "every user"},
                 {0660, "its group"},   {0666, "every user"}};
    WriteBytes(path, "s3cret pass\nsecond line\n");
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const std::string r = Refusal(path);
        if (std::string(c.result) == "s3cret pass") {
            EXPECT_EQ(r, "taken") << std::oct << c.mode;
            EXPECT_EQ(ReadPasswordFile(path), c.result);
        } else {
            EXPECT_NE(r.find(c.result), std::string::npos) << std::oct << c.mode << ": " << r;
            EXPECT_NE(r.find("chmod 600 " + path), std::string::npos) << r;
        }
    }
}

TEST(MqttPasswordFile, FirstLineWithoutItsEnd) {
    TMqttTempDir dir;
    const std::string path = dir.File("pw");
    for (const auto& [bytes, password] : std::vector<std::pair<std::string, std::string>>{
             {"abc", "abc"}, {"abc\r\n", "abc"}, {"a b c\nx", "a b c"}, {" lead", " lead"}}) {
        WriteBytes(path, bytes);
        ::chmod(path.c_str(), 0600);
        EXPECT_EQ(ReadPasswordFile(path), password);
    }
}

TEST(MqttPasswordFile, NothingToReadIsRefused) {
    TMqttTempDir dir;
    const std::string empty = dir.File("empty"), blank = dir.File("blank");
    WriteBytes(empty, "");
    WriteBytes(blank, "\nsecret on the second line\n");
    ::chmod(empty.c_str(), 0600);
    ::chmod(blank.c_str(), 0600);
    EXPECT_NE(Refusal(empty).find("holds no password"), std::string::npos);
    EXPECT_NE(Refusal(blank).find("holds no password"), std::string::npos);
    EXPECT_NE(Refusal(dir.File("missing")).find("No such file"), std::string::npos);
    ::chmod(dir.Path().c_str(), 0700);
    EXPECT_NE(Refusal(dir.Path()).find("no regular file"), std::string::npos);
}

TEST(MqttPasswordFile, ALinkIsJudgedByWhatItPointsTo) {
    TMqttTempDir dir;
    const std::string target = dir.File("pw"), link = dir.File("link");
    WriteBytes(target, "pw\n");
    ::chmod(target.c_str(), 0644);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_NE(Refusal(link).find("every user"), std::string::npos);
    ::chmod(target.c_str(), 0600);
    EXPECT_EQ(ReadPasswordFile(link), "pw");
}
