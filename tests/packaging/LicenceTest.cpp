// The licence as the tree and the package state it: LICENSE is the Apache License 2.0 as
// Debian ships it, and the package's copyright file and AppStream data name it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(Licence, TheTreesLicenseIsTheApacheLicenseAsDebianShipsIt) {
    const std::string debian = ReadFile("/usr/share/common-licenses/Apache-2.0");
    if (debian.empty())
        GTEST_SKIP() << "no /usr/share/common-licenses/Apache-2.0 here (base-files)";
    EXPECT_EQ(ReadFile(std::string(QYX_SOURCE_DIR) + "/LICENSE"), debian);
}

TEST(Licence, ThePackagesCopyrightAndMetadataNameIt) {
    const std::string copyright = ReadFile(std::string(QYX_BINARY_DIR) + "/packaging/copyright");
    // Machine-readable: the files' licence and its stand-alone paragraph, which points at
    // Debian's copy of the text.
    EXPECT_TRUE(
        std::regex_search(copyright, std::regex("\nFiles: \\*\n(.+\n)*License: Apache-2.0\n")))
        << copyright;
    EXPECT_TRUE(std::regex_search(copyright, std::regex("\n\nLicense: Apache-2.0\n ")))
        << copyright;
    EXPECT_NE(copyright.find("/usr/share/common-licenses/Apache-2.0"), std::string::npos);
    EXPECT_EQ(copyright.find("LicenseRef"), std::string::npos);

    const std::string metainfo =
        ReadFile(std::string(QYX_BINARY_DIR) + "/packaging/org.qyxcontrol.QyxControl.metainfo.xml");
    EXPECT_NE(metainfo.find("<project_license>Apache-2.0</project_license>"), std::string::npos)
        << metainfo;
    EXPECT_NE(metainfo.find("<metadata_license>CC0-1.0</metadata_license>"), std::string::npos);
    EXPECT_NE(metainfo.find("<id>org.qyxcontrol.QyxControl</id>"), std::string::npos);
}
