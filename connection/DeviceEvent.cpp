/*
 * Lets through only a tty "add" event that carries a device node.
 */
#include "connection/DeviceEvent.h"

std::optional<std::string> AppearedNode(const TDeviceEvent& event) {
    if (event.action != "add" || event.subsystem != "tty" || event.devNode.empty())
        return std::nullopt;
    return event.devNode;
}
