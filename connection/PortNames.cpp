/*
 * Maps port names to device paths, probes the devices behind them and checks names against fixed
 * ranges. Both ProbePort forms turn the name into a path through PortDevicePath first, so a
 * refused text never reaches comm::ProbeDevice. ScanPorts repeats that probe over a list and
 * shares one table of device holders among the tries. The helpers keep no state between calls, and
 * the group lookup behind PermissionHint asks the system afresh each time.
 */
#include "connection/PortNames.h"

#include "comm/DeviceOpen.h"
#include "comm/DeviceOpenHolders.h"
#include "comm/ShownName.h"
#include "net/NetPortName.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool AllDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A decimal number without leading zeros (a lone "0" included).
bool PlainNumber(const std::string& s) {
    // AllDigits refuses an empty text, so s[0] is there to read. "0" and "10" pass, "07" does not,
    // which leaves one spelling for each number.
    return AllDigits(s) && (s.size() == 1 || s[0] != '0');
}

// Decrements a positive decimal number given as text ("10" -> "9"), whatever its length.
std::string DecimalMinusOne(std::string s) {
    std::size_t i = s.size();
    while (i > 0) {
        --i;
        // Borrowing runs from the right: in "100" both zeros become 9 and the 1 becomes 0, giving
        // "099". The input must be above zero, or no digit could lend.
        if (s[i] != '0') {
            --s[i];
            break;
        }
        s[i] = '9';
    }
    // Drops the zero a borrow can leave in front, "099" to "99". A single digit stays, so "1"
    // gives "0" and not an empty text.
    if (s.size() > 1 && s[0] == '0')
        s.erase(0, 1);
    return s;
}

bool HasControlChar(const std::string& s) {
    // The bytes are read as unsigned: where char is signed, the bytes of a UTF-8 letter would be
    // negative and count as below 0x20.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Whether any "/"-separated component of s is "." or "..".
bool HasDotComponent(const std::string& s) {
    std::size_t pos = 0;
    while (pos <= s.size()) {
        std::size_t slash = s.find('/', pos);
        // The last component has no slash after it and ends at the end of the text. pos then
        // becomes size() + 1, which ends the loop.
        if (slash == std::string::npos)
            slash = s.size();
        const std::string part = s.substr(pos, slash - pos);
        if (part == "." || part == "..")
            return true;
        pos = slash + 1;
    }
    return false;
}

// prefix followed by a number without leading zeros in [lo, hi].
bool NumberedName(const std::string& name, const std::string& prefix, int lo, int hi) {
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string digits = name.substr(prefix.size());
    // The limit of three digits comes before std::stoi, which would throw on a number too large
    // for int.
    if (!PlainNumber(digits) || digits.size() > 3)
        return false;
    const int n = std::stoi(digits);
    return n >= lo && n <= hi;
}

} // namespace

std::optional<std::string> PortDevicePath(const std::string& portName, const std::string& devDir) {
    // These checks stand before the absolute path is accepted, so "/dev/../x" is refused as well.
    if (portName.empty() || HasControlChar(portName) || HasDotComponent(portName))
        return std::nullopt;
    if (portName[0] == '/')
        return portName;
    if (portName.find('/') != std::string::npos)
        return std::nullopt;
    // "COM10" gives "10" and so ttyS9 in devDir. "COM0" and "COM01" do not count as numbered ports
    // and fall through to the last line, as the bare names "COM0" and "COM01" in devDir.
    const std::string number = portName.substr(0, 3) == "COM" ? portName.substr(3) : std::string();
    if (PlainNumber(number) && number != "0")
        return devDir + "/ttyS" + DecimalMinusOne(number);
    return devDir + "/" + portName;
}

bool ProbePort(const std::string& portName, comm::TOpenError& error, const std::string& devDir,
               const comm::TDeviceCheck& check) {
    const std::optional<std::string> path = PortDevicePath(portName, devDir);
    if (!path) {
        error = {ENOENT, {}, {}};
        return false;
    }
    return comm::ProbeDevice(*path, error, check);
}

bool ProbePort(const std::string& portName, int* err, const std::string& devDir) {
    comm::TOpenError error;
    const bool ok = ProbePort(portName, error, devDir);
    // err may be null. It is written after a successful probe too, with whatever error.err then
    // holds.
    if (err)
        *err = error.err;
    return ok;
}

std::vector<std::string> DefaultScanNames() {
    std::vector<std::string> names;
    for (int n = 1; n <= 19; ++n)
        names.push_back("COM" + std::to_string(n));
    for (int n = 0; n <= 15; ++n)
        names.push_back("ttyUSB" + std::to_string(n));
    for (int n = 0; n <= 15; ++n)
        names.push_back("ttyACM" + std::to_string(n));
    return names;
}

std::vector<std::string> ScanPorts(const std::vector<std::string>& names, const std::string& devDir,
                                   const comm::TDeviceCheck& check) {
    comm::TDeviceHolders holders;
    comm::TDeviceCheck once = check;
    // A holder table given by the caller is used as it is. Otherwise one is made here, and once
    // points at this local, which must outlive the loop below.
    if (!once.holders) {
        holders = comm::TDeviceHolders::Scan(check.procRoot);
        once.holders = &holders;
    }
    std::vector<std::string> found;
    for (const std::string& name : names) {
        comm::TOpenError error;
        if (ProbePort(name, error, devDir, once))
            found.push_back(name);
    }
    return found;
}

bool IsNetworkPortName(const std::string& name) {
    return ParseNetPortName(name).has_value();
}

bool IsAcceptedPortName(const std::string& name) {
    return NumberedName(name, "COM", 1, 16) || NumberedName(name, "ttyUSB", 0, 15) ||
           NumberedName(name, "ttyACM", 0, 15);
}

std::string DeviceGroupName(const std::string& devicePath) {
    struct stat st;
    if (devicePath.empty() || ::stat(devicePath.c_str(), &st) != 0)
        return {};
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, so a starting size is chosen here.
    if (size <= 0)
        size = 1024;
    std::string buf(std::size_t(size), '\0');
    for (;;) {
        struct group grp;
        struct group* result = nullptr;
        const int rc = ::getgrgid_r(st.st_gid, &grp, &buf[0], buf.size(), &result);
        // ERANGE means the entry did not fit. The buffer doubles, from 1024 to 2048 and on, until
        // it has reached 1 MiB; after that the error ends the search with an empty name.
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        // A return of 0 with a null result means that no group has this id.
        if (rc != 0 || !result || !result->gr_name)
            return {};
        // gr_name points into buf, so it is copied into the returned string before buf goes.
        return result->gr_name;
    }
}

std::string PermissionHint(const std::string& devicePath, const std::string& name) {
    const std::string group = DeviceGroupName(devicePath);
    return "To use this port, your user must be a member of the group " +
           (group.empty() ? std::string("that owns the device") : "\"" + group + "\"") +
           " (log in again after joining it) or have an access rule for " +
           ShownPortName(devicePath.empty() ? name : devicePath) + ".";
}
