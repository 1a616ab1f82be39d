/*
 * Gathers what sysfs and the by-id folder tell about a tty device. DeviceFacts follows the given
 * path to its real node, looks that node's name up under class/tty for the driver and the USB
 * texts, then searches the by-id folder for a link to the same node. DeviceDescription turns those
 * facts into labelled lines. What cannot be read stays empty, and no error is reported.
 */
#include "connection/DeviceInfo.h"

#include "comm/TextTrim.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The first line of a small attribute file, blanks trimmed; empty when it cannot be read.
std::string Attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    line = std::string(Trim(line, " \t\r"));
    if (line.size() > 200)
        line.resize(200);
    return line;
}

// Follows links to the real path; an empty path stands for any failure, such as a missing file, so
// callers test for that.
fs::path Resolved(const fs::path& p) {
    std::error_code ec;
    fs::path r = fs::canonical(p, ec);
    return ec ? fs::path() : r;
}

// Compares whole path components, so /sys/devices is not under /sys/dev; a path counts as under
// itself.
bool IsUnder(const fs::path& p, const fs::path& root) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *q != *r)
            return false;
    return true;
}

} // namespace

TDeviceFacts DeviceFacts(const std::string& devicePath, const std::string& sysRoot,
                         const std::string& byIdDir) {
    TDeviceFacts facts;
    if (devicePath.empty())
        return facts;
    const fs::path device = Resolved(devicePath);
    // A by-id link must become a name like ttyUSB0 here, as class/tty is keyed by it; a path that
    // does not resolve gives its own last component.
    const std::string name = (device.empty() ? fs::path(devicePath) : device).filename().string();
    if (name.empty() || name == "." || name == "..")
        return facts;

    const fs::path root = Resolved(sysRoot);
    const fs::path ttyDevice = Resolved(fs::path(sysRoot) / "class" / "tty" / name / "device");
    // An empty root has no components and would let IsUnder accept any path, so it is ruled out
    // first.
    if (!root.empty() && !ttyDevice.empty() && IsUnder(ttyDevice, root)) {
        const fs::path driver = Resolved(ttyDevice / "driver");
        if (!driver.empty())
            facts.driver = driver.filename().string();
        // The USB device is the nearest folder above the port that names its maker.
        for (fs::path dir = ttyDevice; IsUnder(dir, root) && dir != root; dir = dir.parent_path()) {
            const std::string manufacturer = Attribute(dir / "manufacturer");
            const std::string product = Attribute(dir / "product");
            const std::string serial = Attribute(dir / "serial");
            // One text is enough to stop the climb: all three come from the same folder, so a hub
            // higher up never fills a gap.
            if (manufacturer.empty() && product.empty() && serial.empty())
                continue;
            facts.manufacturer = manufacturer;
            facts.product = product;
            facts.serial = serial;
            break;
        }
    }

    if (!device.empty()) {
        std::error_code ec;
        std::vector<std::string> links;
        for (fs::directory_iterator it(byIdDir, ec), end; !ec && it != end; it.increment(ec))
            if (Resolved(it->path()) == device)
                links.push_back(it->path().string());
        // Directory order is unspecified; sorting keeps the choice steady when several links lead
        // to the device.
        std::sort(links.begin(), links.end());
        if (!links.empty())
            facts.link = links.front();
    }
    return facts;
}

std::string DeviceDescription(const std::string& devicePath, const std::string& sysRoot,
                              const std::string& byIdDir) {
    const TDeviceFacts facts = DeviceFacts(devicePath, sysRoot, byIdDir);
    std::vector<std::string> lines;
    const std::pair<const char*, const std::string*> fields[] = {
        {"Driver: ", &facts.driver},
        {"Manufacturer: ", &facts.manufacturer},
        {"Product: ", &facts.product},
        {"Serial: ", &facts.serial},
        {"Link: ", &facts.link}};
    for (const auto& [label, value] : fields)
        if (!value->empty())
            lines.push_back(label + *value);
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}
