// The udev rule, checked without a udev daemon: every line parses as udev reads it, and an
// evaluator of the subset the rule uses decides which serial devices it opens to the seat.
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Parses the packaged rules file into lines of tokens and a list of errors, then plays the lines
// against made-up devices. Parse comes first; Evaluate takes its lines in order and gathers the
// tags and properties a device ends up with. An error does not stop Parse: the line is kept with
// the tokens read so far, and Evaluate does not look at Errors. A test of its own therefore
// requires that the packaged file parses without any.
struct TToken {
    std::string Key;
    std::string Attr; // the part in braces: ATTRS{idVendor}
    std::string Op;
    std::string Value;
};

// Number counts from 1 over all lines of the file, blank ones and comments included. CommentAbove
// holds only for a comment directly above: a blank line or another rule in between clears it.
struct TLine {
    int Number = 0;
    std::vector<TToken> Tokens;
    bool CommentAbove = false;
};

struct TRules {
    std::vector<TLine> Lines;
    std::vector<std::string> Errors;
};

// A key in neither set is reported as unknown, except ENV, which may both match and assign and so
// is held to neither list.
const std::set<std::string> MatchOnlyKeys = {"ACTION",  "SUBSYSTEM", "SUBSYSTEMS", "KERNEL",
                                             "KERNELS", "ATTRS",     "ATTR",       "DRIVERS"};
const std::set<std::string> AssignOnlyKeys = {"TAG", "GOTO", "LABEL", "MODE", "GROUP"};

std::string RulesPath() {
    return std::string(QYX_SOURCE_DIR) + "/packaging/70-qyx-control.rules";
}

// Splits a rules text the way udev does: one rule a line, comma-separated KEY op "value".
TRules Parse(const std::string& text) {
    TRules rules;
    // The groups are key, braces, operator, value and the closing comma or line end. A token
    // followed by neither does not match, which is how a missing comma is noticed.
    static const std::regex token(
        R"re(\s*([A-Z_]+)(?:\{([A-Za-z0-9_]+)\})?\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::istringstream in(text);
    std::string raw;
    bool comment = false;
    for (int number = 1; std::getline(in, raw); ++number) {
        const auto first = raw.find_first_not_of(" \t");
        if (first == std::string::npos) {
            comment = false;
            continue;
        }
        if (raw[first] == '#') {
            comment = true;
            continue;
        }
        if (raw.back() == '\\')
            rules.Errors.push_back("line " + std::to_string(number) + ": continuation line");
        TLine line;
        line.Number = number;
        line.CommentAbove = comment;
        comment = false;
        std::string rest = raw.substr(first);
        std::smatch m;
        // regex_search also finds a token further on, so the position is checked: in
        // SUBSYSTEM=="tty" TAG+="uaccess" the first match is the TAG part, not at 0, and the loop
        // stops with the whole text unread.
        while (!rest.empty() && std::regex_search(rest, m, token) && m.position(0) == 0) {
            TToken t{m[1], m[2], m[3], m[4]};
            const bool match = t.Op == "==" || t.Op == "!=";
            if (MatchOnlyKeys.count(t.Key) && !match)
                rules.Errors.push_back("line " + std::to_string(number) + ": " + t.Key +
                                       " only matches");
            else if (AssignOnlyKeys.count(t.Key) && match)
                rules.Errors.push_back("line " + std::to_string(number) + ": " + t.Key +
                                       " only assigns");
            else if (!MatchOnlyKeys.count(t.Key) && !AssignOnlyKeys.count(t.Key) && t.Key != "ENV")
                rules.Errors.push_back("line " + std::to_string(number) + ": unknown key " + t.Key);
            // Both sides are true for ATTRS without braces and both false for TAG with braces;
            // either way the key and its braces do not fit together.
            if ((t.Key == "ATTRS" || t.Key == "ATTR" || t.Key == "ENV") == t.Attr.empty())
                rules.Errors.push_back("line " + std::to_string(number) + ": " + t.Key + " braces");
            line.Tokens.push_back(t);
            rest = m.suffix();
            if (m[5] == "" && !rest.empty())
                break;
        }
        // What the loop could not take is still in rest, for example all of SUBSYSTEM==tty, whose
        // value has no quotes.
        if (!rest.empty())
            rules.Errors.push_back("line " + std::to_string(number) + ": cannot read '" + rest +
                                   "'");
        rules.Lines.push_back(line);
    }
    return rules;
}

// udev's pattern: shell globs, alternatives separated by '|'.
bool PatternMatches(const std::string& pattern, const std::string& value) {
    std::istringstream alternatives(pattern);
    std::string one;
    // The pattern "6001|6010" is tried as 6001 and then as 6010; fnmatch returns 0 for a match.
    while (std::getline(alternatives, one, '|'))
        if (fnmatch(one.c_str(), value.c_str(), 0) == 0)
            return true;
    return false;
}

// The tests fill this by position, and since all four fields are strings, a changed order would
// still compile and mix them up.
struct TDevice {
    std::string Action = "add";
    std::string Subsystem = "tty";
    std::string Vendor;
    std::string Product;
};

struct TOutcome {
    std::set<std::string> Tags;
    std::map<std::string, std::string> Env;
};

// A line takes effect only if its matches hold. A GOTO jumps forward only, and without its label
// further down all remaining lines are skipped.
TOutcome Evaluate(const TRules& rules, const TDevice& device) {
    TOutcome out;
    std::string skipTo;
    for (const TLine& line : rules.Lines) {
        // The label line ends the skipping and is itself passed over; evaluation resumes on the
        // line after it.
        if (!skipTo.empty()) {
            if (line.Tokens.size() == 1 && line.Tokens[0].Key == "LABEL" &&
                line.Tokens[0].Value == skipTo)
                skipTo.clear();
            continue;
        }
        bool matches = true;
        // Only the action, the subsystem and the two USB ids are compared. Matches on other keys,
        // such as KERNEL, count as met, so a rule that comes to depend on one needs a branch here.
        for (const TToken& t : line.Tokens) {
            std::string value;
            if (t.Key == "ACTION")
                value = device.Action;
            else if (t.Key == "SUBSYSTEM")
                value = device.Subsystem;
            else if (t.Key == "ATTRS" && t.Attr == "idVendor")
                value = device.Vendor;
            else if (t.Key == "ATTRS" && t.Attr == "idProduct")
                value = device.Product;
            else
                continue;
            // The token fails when the pattern's result and the operator disagree: for a tty
            // device SUBSYSTEM!="tty" gives true against false, so the line does not match.
            if (PatternMatches(t.Value, value) != (t.Op == "=="))
                matches = false;
        }
        if (!matches)
            continue;
        // A second pass, so that an assignment waits for every match on its line, wherever it
        // stands.
        for (const TToken& t : line.Tokens) {
            if (t.Key == "TAG" && t.Op == "+=")
                out.Tags.insert(t.Value);
            else if (t.Key == "ENV" && (t.Op == "=" || t.Op == ":="))
                out.Env[t.Attr] = t.Value;
            else if (t.Key == "GOTO")
                skipTo = t.Value;
        }
    }
    return out;
}

std::string ReadRules() {
    std::ifstream in(RulesPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(UdevRule, EveryLineParsesAndEveryGotoHasItsLabel) {
    const std::string text = ReadRules();
    // An unreadable file gives an empty text, which parses without errors and would pass the
    // checks below.
    ASSERT_FALSE(text.empty()) << RulesPath();
    const TRules rules = Parse(text);
    EXPECT_TRUE(rules.Errors.empty()) << ::testing::PrintToString(rules.Errors);
    // All labels are gathered first, because a GOTO stands before the label it names.
    std::set<std::string> labels;
    for (const TLine& line : rules.Lines)
        for (const TToken& t : line.Tokens)
            if (t.Key == "LABEL")
                labels.insert(t.Value);
    for (const TLine& line : rules.Lines) {
        for (const TToken& t : line.Tokens) {
            if (t.Key == "GOTO") {
                EXPECT_TRUE(labels.count(t.Value)) << "line " << line.Number << ": " << t.Value;
            }
        }
    }
}

TEST(UdevRule, ParserRefusesWhatUdevRefuses) {
    const struct {
        const char* Line;
        const char* Why;
    } broken[] = {
        {R"(TAG=="uaccess")", "TAG only assigns"},
        {R"(ATTRS{idVendor}="0403")", "ATTRS only matches"},
        {R"(ATTRS=="0403")", "ATTRS needs braces"},
        {R"(SUBSYSTEM=="tty" TAG+="uaccess")", "missing comma"},
        {R"(SUBSYSTEM==tty)", "unquoted value"},
        {R"(IDVENDOR=="0403")", "unknown key"},
    };
    // Any error will do: Why is printed on failure but not compared with the parser's message.
    for (const auto& c : broken) {
        EXPECT_FALSE(Parse(std::string(c.Line) + "\n").Errors.empty()) << c.Why << ": " << c.Line;
    }
}

TEST(UdevRule, EachAdapterLineCarriesItsComment) {
    for (const TLine& line : Parse(ReadRules()).Lines) {
        // An adapter line is known by its TAG; lines without one, such as GOTO and LABEL, need no
        // comment.
        bool tags = false;
        for (const TToken& t : line.Tokens)
            tags = tags || t.Key == "TAG";
        if (tags) {
            EXPECT_TRUE(line.CommentAbove) << "line " << line.Number;
        }
    }
}

TEST(UdevRule, OpensTheListedAdaptersToTheSeatAndKeepsModemManagerAway) {
    const TRules rules = Parse(ReadRules());
    const struct {
        const char* Chip;
        const char* Vendor;
        const char* Product;
    } adapters[] = {
        {"FTDI FT232R", "0403", "6001"}, {"FTDI FT2232", "0403", "6010"},
        {"FTDI FT4232", "0403", "6011"}, {"FTDI FT232H", "0403", "6014"},
        {"FTDI FT-X", "0403", "6015"},   {"CP2102/CP2104", "10c4", "ea60"},
        {"CP2105", "10c4", "ea70"},      {"CP2108", "10c4", "ea71"},
        {"CH340", "1a86", "7523"},       {"CH341", "1a86", "5523"},
        {"PL2303", "067b", "2303"},      {"PL2303GC", "067b", "23a3"},
    };
    for (const auto& a : adapters) {
        // Not const, because operator[] on the map adds an empty entry for a missing property,
        // which then fails the comparison with "1".
        TOutcome out = Evaluate(rules, {"add", "tty", a.Vendor, a.Product});
        EXPECT_TRUE(out.Tags.count("uaccess")) << a.Chip;
        EXPECT_EQ(out.Env["ID_MM_DEVICE_IGNORE"], "1") << a.Chip;
        // A change event (udevadm trigger) must keep the tag as well.
        EXPECT_TRUE(Evaluate(rules, {"change", "tty", a.Vendor, a.Product}).Tags.count("uaccess"))
            << a.Chip;
    }
}

TEST(UdevRule, LeavesOtherDevicesAlone) {
    const TRules rules = Parse(ReadRules());
    // 10c4 and 6001 are both listed, but not as a pair: rules that tested vendor and product
    // independently would let that device through.
    const struct {
        const char* What;
        TDevice Device;
    } others[] = {
        {"unknown vendor", {"add", "tty", "1234", "5678"}},
        {"FTDI product not listed", {"add", "tty", "0403", "6002"}},
        {"listed ids, product of another vendor", {"add", "tty", "10c4", "6001"}},
        {"the USB device itself, not its tty", {"add", "usb", "0403", "6001"}},
        {"removal", {"remove", "tty", "0403", "6001"}},
    };
    for (const auto& o : others) {
        const TOutcome out = Evaluate(rules, o.Device);
        EXPECT_TRUE(out.Tags.empty()) << o.What;
        EXPECT_TRUE(out.Env.empty()) << o.What;
    }
}
