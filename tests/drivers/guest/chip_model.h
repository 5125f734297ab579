// What a USB serial chip of the lab's own answers to its driver's control requests, and what it
// decodes from them: the line's rate and format as the chip would run them, the control lines
// the driver drives and its breaks. One model for each chip family the lab presents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lab {

enum class Chip { ch341, cp210x, pl2303, acm };

std::string chip_name(Chip chip);

struct ChipRecord {
    unsigned rate = 0; // bits per second the chip's clock runs from the driver's encoding
    int data_bits = 8;
    char parity = 'N'; // N, O, E, M or S
    int stop_bits = 1; // 1 or 2; 3 for one and a half
    bool dtr = false;
    bool rts = false;
    bool break_on = false;
    unsigned breaks = 0;       // breaks started
    unsigned line_changes = 0; // rate or format writes decoded
};

// A control request's setup fields.
struct ControlRequest {
    std::uint8_t type = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;
};

class ChipModel {
public:
    explicit ChipModel(Chip chip);

    // The data stage of a request to the host; nullopt stalls it.
    std::optional<std::vector<std::uint8_t>> answer(const ControlRequest& setup);
    // A request from the host with its data stage.
    void take(const ControlRequest& setup, const std::vector<std::uint8_t>& data);
    // The packet the chip sends on its interrupt endpoint for the present input lines; empty
    // for a chip without one. Inputs follow the outputs: DSR and DCD follow DTR, CTS follows RTS.
    std::vector<std::uint8_t> status_packet() const;
    bool has_status_endpoint() const { return m_chip != Chip::cp210x; }
    const ChipRecord& record() const { return m_record; }

private:
    std::optional<std::vector<std::uint8_t>> answer_ch341(const ControlRequest& setup);
    void take_ch341(const ControlRequest& setup);
    std::optional<std::vector<std::uint8_t>> answer_cp210x(const ControlRequest& setup);
    void take_cp210x(const ControlRequest& setup, const std::vector<std::uint8_t>& data);
    std::optional<std::vector<std::uint8_t>> answer_pl2303(const ControlRequest& setup);
    void take_pl2303(const ControlRequest& setup, const std::vector<std::uint8_t>& data);
    std::optional<std::vector<std::uint8_t>> answer_acm(const ControlRequest& setup);
    void take_acm(const ControlRequest& setup, const std::vector<std::uint8_t>& data);
    // The 7-byte line coding both pl2303 and ACM devices take.
    void decode_line_coding(const std::vector<std::uint8_t>& data);
    void set_break(bool on);
    void decode_ch341_line();

    Chip m_chip;
    ChipRecord m_record;
    std::uint8_t m_registers[256] = {}; // ch341's register file
    std::uint16_t m_line_control = 0;   // cp210x's SET_LINE_CTL word
    std::vector<std::uint8_t> m_coding; // pl2303's 7-byte line coding
};

} // namespace lab
