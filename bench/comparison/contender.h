// One way of driving a serial port: raw termios, COMLINK or libserialport. Each opens the same
// pty at 9600-N-8-1 without flow control and does the measured steps its own natural way.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace comparison {

struct PortNames {
    std::string path; // the pty's slave
    int com_number;   // the same pty in the COM map
};

class Contender {
public:
    virtual ~Contender() = default;
    virtual const char* name() const = 0;

    // Opens and configures the port; false when it could not.
    virtual bool open() = 0;
    virtual void close() = 0;

    // Bytes received and not yet read.
    virtual int receive_count() = 0;
    // Sends one command byte, then waits up to `timeout_ms` for `count` bytes of reply;
    // `reply` has room for count + 1. Returns the bytes received.
    virtual std::size_t exchange(unsigned char command, char* reply, std::size_t count,
                                 int timeout_ms) = 0;
    // Waits up to `timeout_ms` for one byte; true when one came.
    virtual bool read_one(int timeout_ms) = 0;
    // Waits up to `timeout_ms` for `count` bytes; `buffer` has room for count + 1.
    virtual std::size_t read_all(char* buffer, std::size_t count, int timeout_ms) = 0;
    // Hands `count` bytes to the port, waiting for room up to `timeout_ms`.
    virtual std::size_t write_all(const char* data, std::size_t count, int timeout_ms) = 0;

    // Open, configure and close as a program that talks to a port once would.
    virtual bool open_configure_close() = 0;
    // The same with each setting made by its own call, where the library has such calls.
    virtual bool open_configure_close_field_by_field() { return open_configure_close(); }
};

std::unique_ptr<Contender> make_raw_contender(const PortNames& names);
// The floors: the same raw code under another name, for the spread raw against raw shows, and
// raw that makes COMLINK's hang-up check after each read of nothing.
std::unique_ptr<Contender> make_raw_twin_contender(const PortNames& names);
std::unique_ptr<Contender> make_raw_hang_up_check_contender(const PortNames& names);
std::unique_ptr<Contender> make_comlink_contender(const PortNames& names);
std::unique_ptr<Contender> make_libserialport_contender(const PortNames& names);

} // namespace comparison
