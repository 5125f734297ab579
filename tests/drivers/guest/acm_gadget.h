// The kernel's own ACM gadget function (f_acm) on dummy_hcd: cdc_acm sees a CDC device, and the
// gadget's side of the line is the tty /dev/ttyGS0, where the lab answers as the probe or echoes.
// f_acm keeps the line coding to itself, so the probe answers at any rate here.
#pragma once

#include "chip_device.h"
#include "usb_gadget.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace lab {

class AcmGadget {
public:
    AcmGadget() = default;
    ~AcmGadget();
    AcmGadget(const AcmGadget&) = delete;
    AcmGadget& operator=(const AcmGadget&) = delete;

    // Makes and binds the gadget, waits for cdc_acm's tty and opens the gadget's side.
    std::string start();
    // cdc_acm's tty ("/dev/ttyACM0"); empty when there is none.
    std::string tty() const;
    bool unplug() { return m_gadget && m_gadget->unbind(); }
    bool replug() { return m_gadget && m_gadget->bind(); }
    void set_mode(ChipMode mode) { m_mode = mode; }

private:
    // Opens the gadget's side raw, closing an earlier descriptor.
    bool open_gadget_tty();
    void serve();

    std::unique_ptr<UsbGadget> m_gadget;
    int m_gadget_tty = -1;
    std::atomic<ChipMode> m_mode{ChipMode::probe};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace lab
