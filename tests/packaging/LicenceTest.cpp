// The licence as the tree and the package state it: LICENSE is the Apache License 2.0 as
// Debian ships it, with one phrase of the definition of "Contribution" in the house's words, and
// the package's copyright file and AppStream data name it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(Licence, TheTreesLicenseIsTheApacheLicenseAsDebianShipsItButForOnePhrase) {
    const std::string debian = ReadFile("/usr/share/common-licenses/Apache-2.0");
    if (debian.empty())
        GTEST_SKIP() << "no /usr/share/common-licenses/Apache-2.0 here (base-files)";
    const std::string license = ReadFile(std::string(QYX_SOURCE_DIR) + "/LICENSE");
    const std::vector<std::string> theirs = Lines(debian), ours = Lines(license);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_EQ(license.size(), debian.size()); // the reworded phrase is as long as Debian's
    // Line 50, in the definition of "Contribution": the Work itself, in our words.
    const std::size_t reworded = 49;
    ASSERT_GT(ours.size(), reworded);
    EXPECT_EQ(ours[reworded],
              "      the Work as first made available and any modifications or additions");
    EXPECT_NE(ours[reworded], theirs[reworded]);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (i == reworded)
            continue;
        EXPECT_EQ(ours[i], theirs[i]) << "line " << i + 1;
    }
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
