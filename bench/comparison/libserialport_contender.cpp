// libserialport: its port structure, one sp_set_config for the whole line, and its blocking
// reads and writes, which wait in the kernel.
#include "bench/comparison/contender.h"
#include "bench/comparison/libserialport_on_pty.h"

#include <libserialport.h>

namespace comparison {
namespace {

class LibserialportContender final : public Contender {
public:
    // The rebound open is pointed at this pty before any open, since the library only ever sees
    // k_libserialport_port_name.
    explicit LibserialportContender(const PortNames& names) { send_libserialport_to(names.path); }
    ~LibserialportContender() override { close(); }

    const char* name() const override { return "libserialport"; }

    bool open() override {
        if (sp_get_port_by_name(k_libserialport_port_name, &m_port) != SP_OK)
            return false;
        // On a failed open the port is freed and set to null, so close() will not call sp_close on
        // it.
        if (sp_open(m_port, SP_MODE_READ_WRITE) != SP_OK) {
            sp_free_port(m_port);
            m_port = nullptr;
            return false;
        }
        sp_port_config* config = nullptr;
        // The whole line is set by one sp_set_config. The config is freed whether or not that call
        // succeeded.
        bool configured = sp_new_config(&config) == SP_OK;
        if (configured) {
            sp_set_config_baudrate(config, 9600);
            sp_set_config_bits(config, 8);
            sp_set_config_parity(config, SP_PARITY_NONE);
            sp_set_config_stopbits(config, 1);
            sp_set_config_flowcontrol(config, SP_FLOWCONTROL_NONE);
            configured = sp_set_config(m_port, config) == SP_OK;
            sp_free_config(config);
        }
        // After a false return the port is released and m_port is null.
        if (!configured)
            close();
        return configured;
    }

    // The null check lets close run twice without harm, once from open_configure_close and again
    // from the destructor.
    void close() override {
        if (m_port == nullptr)
            return;
        sp_close(m_port);
        sp_free_port(m_port);
        m_port = nullptr;
    }

    // sp_input_waiting's negative error codes pass through unchanged as the count.
    int receive_count() override { return sp_input_waiting(m_port); }

    std::size_t exchange(unsigned char command, char* reply, std::size_t count,
                         int timeout_ms) override {
        // Unless the single command byte went out, no reply is awaited and 0 is returned.
        if (sp_blocking_write(m_port, &command, 1, static_cast<unsigned>(timeout_ms)) != 1)
            return 0;
        return read_all(reply, count, timeout_ms);
    }

    bool read_one(int timeout_ms) override {
        char byte = 0;
        return read_all(&byte, 1, timeout_ms) == 1;
    }

    std::size_t read_all(char* buffer, std::size_t count, int timeout_ms) override {
        // sp_blocking_read returns once `count` bytes have arrived or the time-out passes. Its
        // negative error codes are reported as 0 bytes.
        sp_return got = sp_blocking_read(m_port, buffer, count, static_cast<unsigned>(timeout_ms));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    std::size_t write_all(const char* data, std::size_t count, int timeout_ms) override {
        sp_return put = sp_blocking_write(m_port, data, count, static_cast<unsigned>(timeout_ms));
        return put > 0 ? static_cast<std::size_t>(put) : 0;
    }

    bool open_configure_close() override {
        bool opened = open();
        close();
        return opened;
    }

    bool open_configure_close_field_by_field() override {
        if (sp_get_port_by_name(k_libserialport_port_name, &m_port) != SP_OK)
            return false;
        // The && chain stops at the first failing call. close() runs in every case and leaves
        // m_port null.
        bool configured =
            sp_open(m_port, SP_MODE_READ_WRITE) == SP_OK &&
            sp_set_baudrate(m_port, 9600) == SP_OK && sp_set_bits(m_port, 8) == SP_OK &&
            sp_set_parity(m_port, SP_PARITY_NONE) == SP_OK && sp_set_stopbits(m_port, 1) == SP_OK &&
            sp_set_flowcontrol(m_port, SP_FLOWCONTROL_NONE) == SP_OK;
        close();
        return configured;
    }

private:
    sp_port* m_port = nullptr;
};

} // namespace

std::unique_ptr<Contender> make_libserialport_contender(const PortNames& names) {
    return std::make_unique<LibserialportContender>(names);
}

} // namespace comparison
