// The man pages against the programs: every option a program's --help lists is on its page,
// and each page points at the other two programs.
#include "tests/support/BuiltProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs each program with --help, picks the options out of what it prints and looks each of them up
// in the source of its man page. HelpText feeds ListedOptions, whose result is checked with
// HasWord against PageText. The test of the cross references needs no built program, since it
// reads only the pages. The last test holds ListedOptions to a fixed text, because an option it
// overlooked would never be looked for on a page.
struct TProgramPage {
    const char* Name;
    const char* EnvName;
};

const TProgramPage Programs[] = {{"qyxcnt", "QYXCNT"}, {"qysim", "QYSIM"}, {"qyxrec", "QYXREC"}};

// A file that cannot be opened reads as empty, so a missing page shows up as missing options or a
// missing SEE ALSO heading.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The page as man shows it: "\-" is a plain minus.
std::string PageText(const char* program) {
    std::string page = ReadFile(std::string(QYX_SOURCE_DIR) + "/packaging/" + program + ".1");
    // Each pass shortens the page by one character, so the loop ends: "\-\-help" becomes "--help"
    // after two passes.
    for (std::size_t at; (at = page.find("\\-")) != std::string::npos;)
        page.replace(at, 2, "-");
    return page;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// What `program --help` prints on standard output; its exit status in *status.
std::string HelpText(const std::string& program, int* status) {
    // The offscreen platform lets a Qt program start without a display, and the quotes keep a path
    // with spaces in one piece.
    const std::string command = "QT_QPA_PLATFORM=offscreen '" + program + "' --help 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    // *status is not written here: the -1 the caller put in stays and fails its check for 0.
    if (!pipe)
        return {};
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        text.append(buf, n);
    const int raw = ::pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return text;
}

// The options of the help's option lines: "  -h, --help   this text" gives -h and --help, the
// words after the option ("DIR", "FILE|-") are no options.
std::vector<std::string> ListedOptions(const std::string& help) {
    // A dash must follow exactly two spaces at the line's start, so the deeper indented lines of a
    // description drop out. The lazy group ends at the next double space or the line's end: "
    // --out FILE|-        the recording" leaves "--out FILE|-".
    static const std::regex optionLine(R"(^  (-[^ ].*?)(  |$))");
    // A name needs a letter after its dashes, so the lone "-" of "FILE|-" is passed over. Group 2
    // leaves out the space or comma before the name.
    static const std::regex option(R"((^|[ ,])(--?[A-Za-z][A-Za-z0-9-]*))");
    std::vector<std::string> options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch head;
        if (!std::regex_search(line, head, optionLine))
            continue;
        const std::string part = head[1];
        for (std::sregex_iterator it(part.begin(), part.end(), option), end; it != end; ++it)
            options.push_back((*it)[2]);
    }
    return options;
}

// Whether word stands in text on its own ("--pace" is not found in "--paced").
bool HasWord(const std::string& text, const std::string& word) {
    // The dash belongs to the word: "-h" occurs in "--help" at index 1, but the dash before it
    // rules that hit out.
    const auto isWordChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-';
    };
    // A rejected hit does not end the search: in "--paced --pace" the first is refused for its "d"
    // and the second is found.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        if ((at == 0 || !isWordChar(text[at - 1])) &&
            (after == text.size() || !isWordChar(text[after])))
            return true;
    }
    return false;
}

} // namespace

TEST(ManPage, ListsEveryOptionOfTheProgramsHelp) {
    for (const TProgramPage& p : Programs) {
        SCOPED_TRACE(p.Name);
        const std::string program = BuiltProgram(p.EnvName, p.Name);
        if (!Exists(program)) {
            std::printf("%s is not built here (QYX_GUI off): its page is not compared\n", p.Name);
            continue;
        }
        int status = -1;
        const std::string help = HelpText(program, &status);
        EXPECT_EQ(status, 0);
        const std::vector<std::string> options = ListedOptions(help);
        EXPECT_TRUE(HasWord(help, "--help")) << help;
        // With no options found, the loop below would check nothing and pass.
        ASSERT_GE(options.size(), 2u) << "no option lines found in:\n" << help;
        const std::string page = PageText(p.Name);
        for (const std::string& option : options)
            EXPECT_TRUE(HasWord(page, option)) << option << " is missing from " << p.Name << ".1";
    }
}

TEST(ManPage, SeeAlsoNamesTheOtherPrograms) {
    for (const TProgramPage& p : Programs) {
        SCOPED_TRACE(p.Name);
        const std::string page = PageText(p.Name);
        const std::size_t seeAlso = page.find(".SH SEE ALSO");
        ASSERT_NE(seeAlso, std::string::npos);
        // When SEE ALSO is the last section, next is npos and substr takes everything up to the
        // end of the page.
        const std::size_t next = page.find(".SH ", seeAlso + 1);
        const std::string section = page.substr(seeAlso, next - seeAlso);
        // By reference, since a program's own entry is told by its address; a copy would never
        // equal it.
        for (const TProgramPage& other : Programs) {
            if (&other == &p)
                continue;
            EXPECT_TRUE(std::regex_search(
                section, std::regex("\\.BR " + std::string(other.Name) + " \\(1\\)")))
                << other.Name << "(1) is missing from the SEE ALSO of " << p.Name << ".1";
        }
    }
}

TEST(ManPage, FindsTheOptionsOfAHelpText) {
    // --format stands after a double space, --not-an-option-line is indented too far and -platform
    // is on a line that begins with text, so none of them may be listed. --pace has no description
    // and ends with its line.
    const std::string help = "Usage: x [options]\n"
                             "Options:\n"
                             "  --settings-dir DIR  use DIR\n"
                             "  -h, --help          this text\n"
                             "  --out FILE|-        the recording; see --format\n"
                             "                      --not-an-option-line\n"
                             "  --pace\n"
                             "Qt's own options such as -platform NAME\n";
    EXPECT_EQ(ListedOptions(help),
              (std::vector<std::string>{"--settings-dir", "-h", "--help", "--out", "--pace"}));
}
