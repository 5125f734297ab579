// A USB serial chip of the lab's own: a gadget on dummy_hcd whose one FunctionFS function
// answers the driver's control requests through a ChipModel and carries the data. It answers
// as the temperature probe (only on a line that runs 9600 8N1, as decoded) or echoes what it
// receives.
#pragma once

#include "tests/drivers/guest/chip_model.h"
#include "tests/drivers/guest/usb_gadget.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace lab {

enum class ChipMode { probe, loopback };

// A thread that a signal wakes from a blocking endpoint call when it is to stop.
class ServingThread {
public:
    template <typename Body> void start(Body body) {
        m_thread = std::thread([this, body] {
            body();
            m_done = true;
        });
    }
    // Signals the thread until its body returned, then joins it; `stop` must be set first.
    void stop();

private:
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};

class ChipDevice {
public:
    explicit ChipDevice(Chip chip);
    ~ChipDevice();
    ChipDevice(const ChipDevice&) = delete;
    ChipDevice& operator=(const ChipDevice&) = delete;

    // Makes the gadget, writes the descriptors and plugs it in; waits until the driver made
    // the chip's tty. An error text, empty on success.
    std::string start();
    // The chip's tty, as its driver named it ("/dev/ttyUSB1"); empty when there is none.
    std::string tty() const;
    // Plugs the gadget out of the virtual host controller, and back in.
    bool unplug();
    bool replug();

    void set_mode(ChipMode mode) { m_mode = mode; }
    ChipRecord record() const;
    Chip chip() const { return m_chip; }

private:
    void serve_control();
    void serve_data();
    void serve_status();
    void handle_setup(const ControlRequest& setup);

    Chip m_chip;
    std::unique_ptr<UsbGadget> m_gadget;
    std::string m_mount;
    int m_control = -1;
    int m_bulk_in = -1;
    int m_bulk_out = -1;
    int m_interrupt_in = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    ChipModel m_model;
    bool m_status_due = false;
    std::atomic<ChipMode> m_mode{ChipMode::probe};
    std::atomic<bool> m_stop{false};
    ServingThread m_control_thread;
    ServingThread m_data_thread;
    ServingThread m_status_thread;
};

} // namespace lab
