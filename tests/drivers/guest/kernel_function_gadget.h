// A gadget of one of the kernel's own serial functions on dummy_hcd: f_acm, which cdc_acm takes
// for a CDC device, or f_serial (gser), which the generic usb-serial driver takes once told its
// ID. The gadget's side of the line is the tty /dev/ttyGS0, where the lab answers as the probe
// or echoes. Neither function passes the line coding on, so the probe answers at any rate here.
#pragma once

#include "tests/drivers/guest/chip_device.h"
#include "tests/drivers/guest/usb_gadget.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace lab {

enum class KernelFunction { acm, gser };

class KernelFunctionGadget {
public:
    explicit KernelFunctionGadget(KernelFunction function) : m_function(function) {}
    ~KernelFunctionGadget();
    KernelFunctionGadget(const KernelFunctionGadget&) = delete;
    KernelFunctionGadget& operator=(const KernelFunctionGadget&) = delete;

    // Makes and binds the gadget, waits for the host driver's tty and opens the gadget's side.
    std::string start();
    // The host driver's tty ("/dev/ttyACM0", "/dev/ttyUSB1"); empty when there is none.
    std::string tty() const;
    bool unplug() { return m_gadget && m_gadget->unbind(); }
    bool replug() { return m_gadget && m_gadget->bind(); }
    void set_mode(ChipMode mode) { m_mode = mode; }

private:
    // Opens the gadget's side raw, closing an earlier descriptor.
    bool open_gadget_tty();
    void serve();

    KernelFunction m_function;
    std::unique_ptr<UsbGadget> m_gadget;
    int m_gadget_tty = -1;
    std::atomic<ChipMode> m_mode{ChipMode::probe};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace lab
