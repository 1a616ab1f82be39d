// Waits for a port that is gone or not there yet and opens it when it is back: a re-probe of
// the same name every two seconds, and at once when the device monitor reports the device. It
// watches while the connection is lost or its last open under a name failed, and stops as soon
// as a caller closes the port (a Communication setup, the window's close) or the port opens.
// A port on the network is tried the same way, every two seconds, by connecting.
#pragma once

#include "connection/DeviceMonitor.h"
#include "connection/PortConnection.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QTimer;

class TPortWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int ReprobeMs = 2000;

    // monitor may be null (no udev): the re-probe alone then finds the port.
    TPortWatch(TPortConnection& port, std::unique_ptr<TDeviceMonitor> monitor,
               QObject* parent = nullptr, TPortPlaces places = {}, int reprobeMs = ReprobeMs);
    ~TPortWatch() override;

    bool Watching() const;
    // Replaces the device monitor (tests give a fake one).
    void SetMonitor(std::unique_ptr<TDeviceMonitor> monitor);
    // Makes the device monitor only while watching and drops it once the port is back, for a
    // program that should wake for nothing but its port meanwhile (the monitor given at
    // construction is dropped).
    void MakeMonitorWhileWatching(std::function<std::unique_ptr<TDeviceMonitor>()> make);
    // One try now: a cheap look at the device first, then the start-up open (for a network
    // port the open alone; no second try begins while one waits). True when opened.
    bool TryReopen();

signals:
    // The port was opened again by the watch: the sensor may have been reset meanwhile.
    void Reopened();

private:
    void Start();
    void Stop();
    void DeviceAdded(const std::string& devNode);

    TPortConnection& FPort;
    std::unique_ptr<TDeviceMonitor> FMonitor;
    std::function<std::unique_ptr<TDeviceMonitor>()> FMakeMonitor;
    TPortPlaces FPlaces;
    QTimer* FTimer;
    bool FTrying = false; // a network port's open is waiting
};

// Whether devNode is the device the port name stands for now: the name's own path, or where
// its link (a /dev/serial/by-id name) points. devDir: where the port names' devices are.
bool NamesDevice(const std::string& portName, const std::string& devNode,
                 const std::string& devDir = "/dev");
