// COMLINK: a Win32ComPort with a PortLink over it, as the dialog program builds them; the
// link's own timed reads wait, and its port's Idle paces the write loop.
#include "PortLink.h"
#include "Win32ComPort.h"
#include "bench/comparison/contender.h"

namespace comparison {
namespace {

constexpr unsigned k_rx_queue = 4096;
constexpr unsigned k_tx_queue = 2048;

class ComlinkContender final : public Contender {
public:
    explicit ComlinkContender(PortNames names) : m_names(std::move(names)) {}
    ~ComlinkContender() override { close(); }

    const char* name() const override { return "COMLINK"; }

    bool open() override {
        m_port = std::make_unique<Win32ComPort>(m_names.com_number - 1, k_rx_queue, k_tx_queue, 0);
        if (m_port->PeekLastError() != CL_OK) {
            m_port.reset();
            return false;
        }
        m_link = std::make_unique<PortLink>(m_port.get());
        LineErrorFlags flags = 0;
        if (m_link->GetErrorFlags(&flags) != CL_OK) {
            close();
            return false;
        }
        return true;
    }

    void close() override {
        m_link.reset();
        m_port.reset();
    }

    int receive_count() override { return m_link->RxCount(); }

    std::size_t exchange(unsigned char command, char* reply, std::size_t count,
                         int timeout_ms) override {
        m_link->Write(&command, 1);
        return read_all(reply, count, timeout_ms);
    }

    bool read_one(int timeout_ms) override { return m_link->ReadChar(timeout_ms) >= 0; }

    std::size_t read_all(char* buffer, std::size_t count, int timeout_ms) override {
        int got = m_link->Read(buffer, static_cast<std::uint32_t>(count), timeout_ms);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    std::size_t write_all(const char* data, std::size_t count, int timeout_ms) override {
        // The link hands over what the transmit queue takes; between two short writes the
        // caller waits with the port's own pause.
        DWORD start = GetTickCount();
        std::size_t total = 0;
        while (total < count) {
            int put = m_link->Write(data + total, static_cast<std::uint32_t>(count - total));
            if (put > 0) {
                total += static_cast<std::size_t>(put);
                continue;
            }
            if (GetTickCount() - start >= static_cast<DWORD>(timeout_ms))
                break;
            m_port->Idle();
        }
        return total;
    }

    bool open_configure_close() override {
        bool opened = open();
        close();
        return opened;
    }

private:
    PortNames m_names;
    std::unique_ptr<Win32ComPort> m_port;
    std::unique_ptr<PortLink> m_link;
};

} // namespace

std::unique_ptr<Contender> make_comlink_contender(const PortNames& names) {
    return std::make_unique<ComlinkContender>(names);
}

} // namespace comparison
