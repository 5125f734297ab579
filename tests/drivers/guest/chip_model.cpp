// The three chip families' request sets, as their Linux drivers use them.
#include "tests/drivers/guest/chip_model.h"

namespace lab {
namespace {

// Inputs as the model drives them from the outputs.
struct InputLines {
    // Each flag is true when the chip would report that input line as asserted.
    bool cts, dsr, dcd;
};

// CTS mirrors RTS, and DSR and DCD both mirror DTR, so raising DTR alone turns on two inputs and
// leaves CTS as RTS left it.
InputLines inputs_of(const ChipRecord& record) {
    return {record.rts, record.dtr, record.dtr};
}

// A data stage of the requested length filled with zeros; a length of zero gives an empty reply.
std::vector<std::uint8_t> zeros(std::uint16_t length) {
    return std::vector<std::uint8_t>(length, 0);
}

// Codes 0 to 4 map to N, O, E, M and S in that order; any higher code gives '?'.
char parity_letter(unsigned code) {
    constexpr char letters[] = {'N', 'O', 'E', 'M', 'S'};
    return code < 5 ? letters[code] : '?';
}

// ch341: vendor requests on the device, a register file written two registers at a time.
namespace ch341 {
constexpr std::uint8_t read_version = 0x5f;
constexpr std::uint8_t read_register = 0x95;
constexpr std::uint8_t write_register = 0x9a;
constexpr std::uint8_t serial_init = 0xa1;
constexpr std::uint8_t modem_control = 0xa4;
constexpr std::uint8_t reg_break = 0x05;
constexpr std::uint8_t reg_status = 0x06;
constexpr std::uint8_t reg_prescaler = 0x12;
constexpr std::uint8_t reg_divisor = 0x13;
constexpr std::uint8_t reg_line_control = 0x18;
// Modem control word, sent inverted.
constexpr unsigned dtr_bit = 0x20;
constexpr unsigned rts_bit = 0x40;
// Status bits, reported inverted.
constexpr std::uint8_t cts_bit = 0x01;
constexpr std::uint8_t dsr_bit = 0x02;
constexpr std::uint8_t dcd_bit = 0x08;
constexpr unsigned clock_rate = 48000000;
} // namespace ch341

// cp210x: vendor requests on the interface.
namespace cp210x {
constexpr std::uint8_t set_line_control = 0x03;
constexpr std::uint8_t get_line_control = 0x04;
constexpr std::uint8_t set_break = 0x05;
constexpr std::uint8_t set_modem_handshake = 0x07;
constexpr std::uint8_t get_modem_status = 0x08;
constexpr std::uint8_t get_baud_rate = 0x1d;
constexpr std::uint8_t set_baud_rate = 0x1e;
constexpr std::uint8_t vendor_specific = 0xff;
constexpr std::uint16_t get_part_number = 0x370b;
constexpr std::uint8_t part_cp2102 = 0x02;
} // namespace cp210x

// pl2303: the CDC line requests plus one-byte vendor registers.
namespace pl2303 {
constexpr std::uint8_t vendor_request = 0x01;
constexpr std::uint8_t set_line = 0x20;
constexpr std::uint8_t get_line = 0x21;
constexpr std::uint8_t set_control = 0x22;
constexpr std::uint8_t send_break = 0x23;
constexpr std::size_t status_index = 8;
constexpr std::uint8_t dcd_bit = 0x01;
constexpr std::uint8_t dsr_bit = 0x02;
constexpr std::uint8_t cts_bit = 0x80;
} // namespace pl2303

// ACM: the CDC PSTN requests on the communications interface and its SERIAL_STATE notification.
namespace acm {
constexpr std::uint8_t set_line_coding = 0x20;
constexpr std::uint8_t get_line_coding = 0x21;
constexpr std::uint8_t set_control_line_state = 0x22;
constexpr std::uint8_t send_break = 0x23;
constexpr std::uint8_t serial_state = 0x20;
constexpr std::uint8_t dcd_bit = 0x01;
constexpr std::uint8_t dsr_bit = 0x02;
constexpr std::uint8_t control_interface = 1;
} // namespace acm

// Reads at most four bytes from `at` onward, low byte first, and treats bytes past the end as
// zero, so empty data gives 0 and {0x80, 0x25} gives 9600.
std::uint32_t little_endian(const std::vector<std::uint8_t>& data, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && at + i < data.size(); ++i)
        value |= std::uint32_t(data[at + i]) << (8 * i);
    return value;
}

} // namespace

// The switch covers each enumerator; "?" is reached only by a value cast from outside the
// enumeration.
std::string chip_name(Chip chip) {
    switch (chip) {
    case Chip::ch341:
        return "ch341";
    case Chip::cp210x:
        return "cp210x";
    case Chip::pl2303:
        return "pl2303";
    case Chip::acm:
        return "acm";
    }
    return "?";
}

// Register 0x18 starts as 0xc3, which decode_ch341_line reads as 8N1: low bits 3 give 8 data bits,
// with bit 0x04 and bit 0x08 clear. The break register starts at 0xff, where bit 0 set means no
// break.
ChipModel::ChipModel(Chip chip) : m_chip(chip), m_coding(7, 0) {
    m_record.rate = 9600;
    m_registers[ch341::reg_break] = 0xff;
    m_registers[ch341::reg_line_control] = 0xc3;
    m_coding = {0x80, 0x25, 0x00, 0x00, 0x00, 0x00, 0x08}; // 9600 8N1
}

// None of the four family handlers returns nullopt, so no request is stalled; nullopt comes back
// only for a Chip value outside the enumeration.
std::optional<std::vector<std::uint8_t>> ChipModel::answer(const ControlRequest& setup) {
    switch (m_chip) {
    case Chip::ch341:
        return answer_ch341(setup);
    case Chip::cp210x:
        return answer_cp210x(setup);
    case Chip::pl2303:
        return answer_pl2303(setup);
    case Chip::acm:
        return answer_acm(setup);
    }
    return std::nullopt;
}

// The data stage is passed on only to the families that decode one; ch341 carries everything in
// the setup fields.
void ChipModel::take(const ControlRequest& setup, const std::vector<std::uint8_t>& data) {
    switch (m_chip) {
    case Chip::ch341:
        take_ch341(setup);
        break;
    case Chip::cp210x:
        take_cp210x(setup, data);
        break;
    case Chip::pl2303:
        take_pl2303(setup, data);
        break;
    case Chip::acm:
        take_acm(setup, data);
        break;
    }
}

// For ch341 the byte at index 2 holds the status bits inverted, so all inputs off sends 0xff. For
// pl2303 it is a 10-byte packet with the bits at index 8.
std::vector<std::uint8_t> ChipModel::status_packet() const {
    InputLines in = inputs_of(m_record);
    if (m_chip == Chip::ch341) {
        std::uint8_t bits = (in.cts ? ch341::cts_bit : 0) | (in.dsr ? ch341::dsr_bit : 0) |
                            (in.dcd ? ch341::dcd_bit : 0);
        return {0, 0, static_cast<std::uint8_t>(~bits), 0};
    }
    if (m_chip == Chip::pl2303) {
        std::vector<std::uint8_t> packet(10, 0);
        packet[pl2303::status_index] = (in.cts ? pl2303::cts_bit : 0) |
                                       (in.dsr ? pl2303::dsr_bit : 0) |
                                       (in.dcd ? pl2303::dcd_bit : 0);
        return packet;
    }
    if (m_chip == Chip::acm) {
        // A class notification to the communications interface with two bytes of state; CTS
        // has no place in it.
        return {
            0xa1,
            acm::serial_state,
            0,
            0,
            acm::control_interface,
            0,
            2,
            0,
            static_cast<std::uint8_t>((in.dsr ? acm::dsr_bit : 0) | (in.dcd ? acm::dcd_bit : 0)),
            0};
    }
    return {};
}

// Only a change from off to on counts as a new break, so a repeated request to start a break
// leaves the count unchanged.
void ChipModel::set_break(bool on) {
    if (on && !m_record.break_on)
        ++m_record.breaks;
    m_record.break_on = on;
}

std::optional<std::vector<std::uint8_t>> ChipModel::answer_ch341(const ControlRequest& setup) {
    if (setup.request == ch341::read_version) {
        std::vector<std::uint8_t> reply = zeros(setup.length);
        if (!reply.empty())
            reply[0] = 0x31;
        return reply;
    }
    // The status register is rebuilt from the current outputs before each read, so it always
    // reflects the latest modem-control write. The low byte of value names the register returned
    // first and the high byte names the second.
    if (setup.request == ch341::read_register) {
        InputLines in = inputs_of(m_record);
        m_registers[ch341::reg_status] = static_cast<std::uint8_t>(
            ~((in.cts ? ch341::cts_bit : 0) | (in.dsr ? ch341::dsr_bit : 0) |
              (in.dcd ? ch341::dcd_bit : 0)));
        std::vector<std::uint8_t> reply = zeros(setup.length);
        if (reply.size() > 0)
            reply[0] = m_registers[setup.value & 0xff];
        if (reply.size() > 1)
            reply[1] = m_registers[setup.value >> 8];
        return reply;
    }
    return zeros(setup.length);
}

// The rate is the clock over a power-of-two divider times the divisor, rounded to nearest. With
// prescaler scale 2 and factor 0 the divider is 1<<6=64, and a divisor register of 178 gives a
// divisor of 78, so 48000000/4992 rounds to 9615. The divisor lies between 1 and 256, so the
// division never sees zero.
void ChipModel::decode_ch341_line() {
    std::uint8_t prescaler = m_registers[ch341::reg_prescaler];
    unsigned scale = prescaler & 0x03;
    unsigned factor = (prescaler >> 2) & 0x01;
    unsigned divisor = 256u - m_registers[ch341::reg_divisor];
    unsigned clock_divider = 1u << (12 - 3 * scale - factor);
    m_record.rate = (ch341::clock_rate + clock_divider * divisor / 2) / (clock_divider * divisor);

    std::uint8_t lcr = m_registers[ch341::reg_line_control];
    m_record.data_bits = 5 + (lcr & 0x03);
    m_record.stop_bits = (lcr & 0x04) ? 2 : 1;
    // Bit 0x08 enables parity; bit 0x20 then picks mark or space over odd or even, and bit 0x10
    // picks the second letter of each pair.
    if ((lcr & 0x08) == 0)
        m_record.parity = 'N';
    else if (lcr & 0x20)
        m_record.parity = (lcr & 0x10) ? 'S' : 'M';
    else
        m_record.parity = (lcr & 0x10) ? 'E' : 'O';
}

void ChipModel::take_ch341(const ControlRequest& setup) {
    switch (setup.request) {
    // value carries two register addresses and index carries their two bytes, low paired with low.
    // When both registers are line registers, the line is decoded and counted once.
    case ch341::write_register: {
        std::uint8_t first = setup.value & 0xff;
        std::uint8_t second = setup.value >> 8;
        m_registers[first] = setup.index & 0xff;
        m_registers[second] = setup.index >> 8;
        for (std::uint8_t reg : {first, second}) {
            if (reg == ch341::reg_prescaler || reg == ch341::reg_divisor ||
                reg == ch341::reg_line_control) {
                decode_ch341_line();
                ++m_record.line_changes;
                break;
            }
        }
        // The break register is active-low: bit 0 clear starts a break and bit 0 set ends it.
        if (first == ch341::reg_break || second == ch341::reg_break)
            set_break((m_registers[ch341::reg_break] & 0x01) == 0);
        break;
    }
    case ch341::modem_control: {
        // The word arrives inverted, so it is complemented first; a value of 0xff9f sets both DTR
        // and RTS.
        unsigned control = ~setup.value & 0xff;
        m_record.dtr = (control & ch341::dtr_bit) != 0;
        m_record.rts = (control & ch341::rts_bit) != 0;
        break;
    }
    case ch341::serial_init:
    default:
        break;
    }
}

std::optional<std::vector<std::uint8_t>> ChipModel::answer_cp210x(const ControlRequest& setup) {
    std::vector<std::uint8_t> reply = zeros(setup.length);
    // Writes the value low byte first into at most the first four bytes the host asked for; a
    // shorter request gets it truncated.
    auto put = [&reply](std::uint32_t value) {
        for (std::size_t i = 0; i < reply.size() && i < 4; ++i)
            reply[i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    InputLines in = inputs_of(m_record);
    switch (setup.request) {
    // Only the part-number query inside the vendor-specific request gets an answer; any other
    // vendor-specific value gets zeros.
    case cp210x::vendor_specific:
        if (setup.value == cp210x::get_part_number)
            put(cp210x::part_cp2102);
        break;
    case cp210x::get_line_control:
        put(m_line_control);
        break;
    case cp210x::get_modem_status:
        put((m_record.dtr ? 0x01u : 0u) | (m_record.rts ? 0x02u : 0u) | (in.cts ? 0x10u : 0u) |
            (in.dsr ? 0x20u : 0u) | (in.dcd ? 0x80u : 0u));
        break;
    case cp210x::get_baud_rate:
        put(m_record.rate);
        break;
    default:
        break;
    }
    return reply;
}

// A SET_BAUDRATE with fewer than four data bytes fills the missing high bytes with zero; an empty
// data stage sets the rate to 0.
void ChipModel::take_cp210x(const ControlRequest& setup, const std::vector<std::uint8_t>& data) {
    switch (setup.request) {
    case cp210x::set_baud_rate:
        m_record.rate = little_endian(data, 0);
        ++m_record.line_changes;
        break;
    // The low nibble gives the stop code (0 means 1, 1 means one and a half, anything else 2), the
    // next nibble the parity code and the high byte the data bits, so 0x0800 records 8N1.
    case cp210x::set_line_control: {
        m_line_control = setup.value;
        unsigned stop = setup.value & 0x0f;
        m_record.stop_bits = stop == 0 ? 1 : stop == 1 ? 3 : 2;
        m_record.parity = parity_letter((setup.value >> 4) & 0x0f);
        m_record.data_bits = setup.value >> 8;
        ++m_record.line_changes;
        break;
    }
    // The high byte is a mask: DTR and RTS change only when bit 0x0100 or 0x0200 is set, so a
    // write can change one line and leave the other.
    case cp210x::set_modem_handshake:
        if (setup.value & 0x0100)
            m_record.dtr = (setup.value & 0x01) != 0;
        if (setup.value & 0x0200)
            m_record.rts = (setup.value & 0x02) != 0;
        break;
    case cp210x::set_break:
        set_break(setup.value != 0);
        break;
    default:
        break;
    }
}

std::optional<std::vector<std::uint8_t>> ChipModel::answer_pl2303(const ControlRequest& setup) {
    // GET_LINE is answered only as a class request to an interface, coming in; every other
    // request, vendor register reads included, gets zeros.
    if (setup.request == pl2303::get_line && setup.type == 0xa1) {
        std::vector<std::uint8_t> reply = zeros(setup.length);
        for (std::size_t i = 0; i < reply.size() && i < m_coding.size(); ++i)
            reply[i] = m_coding[i];
        return reply;
    }
    return zeros(setup.length);
}

void ChipModel::take_pl2303(const ControlRequest& setup, const std::vector<std::uint8_t>& data) {
    // The type field 0x20 marks a class request; vendor and standard requests are ignored here.
    if ((setup.type & 0x60) != 0x20)
        return; // vendor register writes change nothing the lab checks
    switch (setup.request) {
    case pl2303::set_line:
        decode_line_coding(data);
        break;
    case pl2303::set_control:
        m_record.dtr = (setup.value & 0x01) != 0;
        m_record.rts = (setup.value & 0x02) != 0;
        break;
    case pl2303::send_break:
        set_break(setup.value != 0);
        break;
    default:
        break;
    }
}

// A data stage shorter than seven bytes is ignored whole, without counting a line change. The
// stored coding is what later GET_LINE and GET_LINE_CODING replies echo back.
void ChipModel::decode_line_coding(const std::vector<std::uint8_t>& data) {
    if (data.size() < 7)
        return;
    m_coding = data;
    std::uint32_t rate = little_endian(data, 0);
    // Bit 7 of byte 3 selects the divisor form. With bytes {0xe2, 0x44, 0x01, 0x80} the mantissa
    // is 0x4e2=1250 and the exponent 4|1=5, so 384000000/1250=307200, shifted right by 5, gives
    // 9600. A zero mantissa records rate 0.
    if (m_chip == Chip::pl2303 && (data[3] & 0x80)) {
        // pl2303's divisor form: a mantissa over 12 MHz times 32 and a power of two.
        unsigned mantissa = data[0] | (data[1] & 0x07u) << 8;
        unsigned exponent = ((data[1] >> 4) & 0x0eu) | (data[2] & 0x01u);
        rate = mantissa == 0 ? 0 : (384000000u / mantissa) >> exponent;
    }
    m_record.rate = rate;
    m_record.stop_bits = data[4] == 0 ? 1 : data[4] == 1 ? 3 : 2;
    m_record.parity = parity_letter(data[5]);
    m_record.data_bits = data[6];
    ++m_record.line_changes;
}

// Every request other than GET_LINE_CODING, SET requests included, gets a zero-filled data stage
// of the requested length.
std::optional<std::vector<std::uint8_t>> ChipModel::answer_acm(const ControlRequest& setup) {
    std::vector<std::uint8_t> reply = zeros(setup.length);
    if (setup.request == acm::get_line_coding) {
        for (std::size_t i = 0; i < reply.size() && i < m_coding.size(); ++i)
            reply[i] = m_coding[i];
    }
    return reply;
}

void ChipModel::take_acm(const ControlRequest& setup, const std::vector<std::uint8_t>& data) {
    switch (setup.request) {
    case acm::set_line_coding:
        decode_line_coding(data);
        break;
    case acm::set_control_line_state:
        m_record.dtr = (setup.value & 0x01) != 0;
        m_record.rts = (setup.value & 0x02) != 0;
        break;
    case acm::send_break:
        set_break(setup.value != 0);
        break;
    default:
        break;
    }
}

} // namespace lab
