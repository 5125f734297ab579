// The USB serial drivers users meet, each against a device of the lab's own on dummy_hcd:
// ch341, cp210x and pl2303 through chips on FunctionFS, cdc_acm through the kernel's f_acm.
// Every case goes through the library's port or the dialog's conversation, and where the chip
// decodes the driver's requests, it checks what reached the chip.
#include "tests/drivers/guest/chip_device.h"
#include "tests/drivers/guest/hang_up_watch.h"
#include "tests/drivers/guest/kernel_function_gadget.h"
#include "tests/drivers/guest/lab_guest.h"

#include "LineSettings.h"
#include "PortLink.h"
#include "probe/ProbeConversation.h"
#include "Win32ComPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <memory>
#include <optional>

namespace lab {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The gadget's COM number in the guest's ports folder.
constexpr int k_gadget_com = 8;

// One device of the lab's: a chip on FunctionFS or the ACM gadget.
class GadgetUnderTest {
public:
    // Devices are held through std::unique_ptr<GadgetUnderTest>, so the virtual destructor lets
    // resetting the pointer run ChipDevice's or KernelFunctionGadget's own destructor.
    virtual ~GadgetUnderTest() = default;
    // Returns an empty string on success or a failure text; SetUpTestSuite stores it and every
    // case's SetUp asserts that it is empty.
    virtual std::string start() = 0;
    virtual std::string tty() const = 0;
    // Cases set probe mode in SetUp and TearDown and loopback for the echo case.
    virtual void set_mode(ChipMode mode) = 0;
    // What the chip decoded; none for f_acm, which keeps it to itself.
    virtual std::optional<ChipRecord> record() const = 0;
    // Both report success as a bool; only the unplug case calls them.
    virtual bool unplug() = 0;
    virtual bool replug() = 0;
};

// Forwards every call to its ChipDevice, including the chip's own decoded record.
class ChipUnderTest final : public GadgetUnderTest {
public:
    explicit ChipUnderTest(Chip chip) : m_chip(chip) {}
    std::string start() override { return m_chip.start(); }
    std::string tty() const override { return m_chip.tty(); }
    void set_mode(ChipMode mode) override { m_chip.set_mode(mode); }
    std::optional<ChipRecord> record() const override { return m_chip.record(); }
    bool unplug() override { return m_chip.unplug(); }
    bool replug() override { return m_chip.replug(); }

private:
    ChipDevice m_chip;
};

// Forwards to the kernel gadget except record(), which is always empty, so every check that reads
// what the chip decoded is skipped for f_acm.
class KernelFunctionUnderTest final : public GadgetUnderTest {
public:
    explicit KernelFunctionUnderTest(KernelFunction function) : m_gadget(function) {}
    std::string start() override { return m_gadget.start(); }
    std::string tty() const override { return m_gadget.tty(); }
    void set_mode(ChipMode mode) override { m_gadget.set_mode(mode); }
    std::optional<ChipRecord> record() const override { return std::nullopt; }
    bool unplug() override { return m_gadget.unplug(); }
    bool replug() override { return m_gadget.replug(); }

private:
    KernelFunctionGadget m_gadget;
};

// Rates each driver accepts while the chip would run another beyond the UART tolerance:
// ch341's prescaler and divisor run 2500000 as 2000000 and clamp 4000000 to 3000000; the
// CP2102 tops out at 1000000.
struct Ch341 {
    // These traits drive the typed cases: cts_follows_rts picks whether CTS is expected to equal
    // RTS or to stay 1, reflects_lines gates the modem-line case, has_break picks the break
    // branch, refused_rates feeds the refusal loop, and make() builds the suite's shared device.
    static constexpr bool cts_follows_rts = true;
    static constexpr bool reflects_lines = true;
    static constexpr const char* name = "ch341";
    static constexpr bool has_break = true;
    static std::vector<std::int32_t> refused_rates() { return {2500000, 4000000}; }
    static std::unique_ptr<GadgetUnderTest> make() {
        return std::make_unique<ChipUnderTest>(Chip::ch341);
    }
};
struct Cp210x {
    static constexpr bool cts_follows_rts = true;
    static constexpr bool reflects_lines = true;
    static constexpr const char* name = "cp210x";
    static constexpr bool has_break = true;
    // A CP2102 tops out at 1000000, so 2000000 must be refused.
    static std::vector<std::int32_t> refused_rates() { return {2000000}; }
    static std::unique_ptr<GadgetUnderTest> make() {
        return std::make_unique<ChipUnderTest>(Chip::cp210x);
    }
};
struct Pl2303 {
    static constexpr bool cts_follows_rts = true;
    static constexpr bool reflects_lines = true;
    static constexpr const char* name = "pl2303";
    static constexpr bool has_break = true;
    // No refused rates, so the refusal case's loop runs zero times for pl2303.
    static std::vector<std::int32_t> refused_rates() { return {}; }
    static std::unique_ptr<GadgetUnderTest> make() {
        return std::make_unique<ChipUnderTest>(Chip::pl2303);
    }
};
// An ACM device of the lab's own: it announces no break capability, so cdc_acm refuses breaks,
// and cdc_acm reports CTS always on.
struct AcmChip {
    // False here, so the modem-line case expects CTS to be 1 whatever RTS is.
    static constexpr bool cts_follows_rts = false;
    static constexpr bool reflects_lines = true;
    static constexpr const char* name = "cdc_acm";
    static constexpr bool has_break = false;
    static std::vector<std::int32_t> refused_rates() { return {}; }
    static std::unique_ptr<GadgetUnderTest> make() {
        // Built as a ChipUnderTest, so unlike Acm it has a record and its line settings are
        // checked on the chip.
        return std::make_unique<ChipUnderTest>(Chip::acm);
    }
};
// The kernel's f_acm: it announces no break capability either.
struct Acm {
    static constexpr bool cts_follows_rts = false;
    // f_acm gives the gadget's side no control lines to reflect.
    static constexpr bool reflects_lines = false;
    static constexpr const char* name = "f_acm";
    static constexpr bool has_break = false;
    static std::vector<std::int32_t> refused_rates() { return {}; }
    static std::unique_ptr<GadgetUnderTest> make() {
        // A KernelFunctionUnderTest, so record() is empty for this driver.
        return std::make_unique<KernelFunctionUnderTest>(KernelFunction::acm);
    }
};

// Points COM8 at the gadget's tty.
void map_gadget(const std::string& tty) {
    // The entry is ports_dir/com8.
    fs::path entry = fs::path(guest_devices().ports_dir) / ("com" + std::to_string(k_gadget_com));
    // The error_code overloads do not throw, so a missing old entry or a failed link does not stop
    // the suite.
    std::error_code ignored;
    // Removed first because create_symlink fails when the entry already exists.
    fs::remove(entry, ignored);
    fs::create_symlink(tty, entry, ignored);
}

// Ends the conversation's objects however the case ends, so that no port stays open for the
// cases after it.
struct ConversationEnd {
    CProbeConversation& conversation;
    // Runs on every exit from the case, including an early return from a failed ASSERT.
    ~ConversationEnd() { conversation.DeleteObjects(); }
};

// The gadget lives for one driver's cases.
template <typename Driver> class UsbSerialDriver : public ::testing::Test {
protected:
    // Runs once per Driver type, before that driver's first case; every case of the driver shares
    // the one gadget.
    static void SetUpTestSuite() {
        s_device = Driver::make();
        const auto started = std::chrono::steady_clock::now();
        // Kept rather than asserted here, so that each case's SetUp fails with the driver's name
        // and this text.
        s_failure = s_device->start();
        if (s_failure.empty()) {
            // COM8 is pointed at the tty only when the start succeeded.
            map_gadget(s_device->tty());
            std::printf(
                "lab: %s gadget on %s after %lld ms\n", Driver::name, s_device->tty().c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
        }
    }
    // Destroys the driver's device after its last case, before the next Driver type sets up its
    // own.
    static void TearDownTestSuite() { s_device.reset(); }

    // Each case starts with the chip in probe mode, and TearDown puts it back so that a loopback
    // case does not leak into the next one.
    void SetUp() override {
        ASSERT_TRUE(s_failure.empty()) << Driver::name << ": " << s_failure;
        device().set_mode(ChipMode::probe);
    }
    void TearDown() override { device().set_mode(ChipMode::probe); }

    GadgetUnderTest& device() { return *s_device; }

    // Static members of a class template: each Driver instantiation has its own device and failure
    // text.
    static inline std::unique_ptr<GadgetUnderTest> s_device;
    static inline std::string s_failure;
};

using Drivers = ::testing::Types<Ch341, Cp210x, Pl2303, AcmChip, Acm>;
class DriverNames {
public:
    // The driver's name becomes the suite's suffix, e.g. UsbSerialDriver/ch341.
    template <typename T> static std::string GetName(int) { return T::name; }
};
TYPED_TEST_SUITE(UsbSerialDriver, Drivers, DriverNames);

TYPED_TEST(UsbSerialDriver, OpenSucceedsWhateverOpenTimeIoctlsTheDriverLacks) {
    // The port constructor is given the COM number less one, 7 for COM8, while the conversation's
    // Open takes 8 itself.
    Win32ComPort port(k_gadget_com - 1, 4096, 2048, 0);
    EXPECT_EQ(port.PeekLastError(), CL_OK)
        << "the port did not open on " << this->device().tty()
        << " (low latency, error counters or modem lines made the open fail?)";
    // Which of the open-time ioctls the driver has, for the log.
    SideDescriptor side(this->device().tty());
    // Gives "yes" on success or the errno text, read right after the ioctl before anything can
    // change errno.
    auto answer = [&side](unsigned long request, void* argument) {
        return ioctl(side.fd(), request, argument) == 0 ? std::string("yes")
                                                        : std::string(std::strerror(errno));
    };
    // Zeroed so that each ioctl has a valid place to write its answer.
    serial_icounter_struct counts{};
    serial_struct serial{};
    int lines = 0;
    std::printf("lab: %s: TIOCGICOUNT %s, TIOCGSERIAL %s, TIOCMGET %s\n", TypeParam::name,
                answer(TIOCGICOUNT, &counts).c_str(), answer(TIOCGSERIAL, &serial).c_str(),
                answer(TIOCMGET, &lines).c_str());
}

TYPED_TEST(UsbSerialDriver, ConversationGetsReadyThenBinaryAndAsciiReadings) {
    ComPort* port = nullptr;
    PortLink* link = nullptr;
    LineSettings* settings = nullptr;
    CProbeConversation conversation(port, link, settings);
    // Declared right after the conversation so that DeleteObjects runs however the case ends.
    ConversationEnd end{conversation};
    ASSERT_EQ(conversation.Open(k_gadget_com), PROBE_OPEN_READY)
        << "no \"Korvex-Zelt Ready\": the chip answers only on a line it decodes as 9600 8N1";
    if (auto record = this->device().record()) {
        // A 3% tolerance: 9600 * 3 / 100 = 288, so a chip rate from 9312 to 9888 passes.
        EXPECT_NEAR(record->rate, 9600u, 9600u * 3 / 100) << "the rate the chip runs";
        EXPECT_EQ(record->data_bits, 8);
        EXPECT_EQ(record->parity, 'N');
        EXPECT_EQ(record->stop_bits, 1);
    }
    ProbeBinaryReading reading{};
    ASSERT_EQ(conversation.ReadBinary(&reading), PROBE_READ_OK) << "Read Binary got no reading";
    EXPECT_NEAR(reading.dFahrenheit, k_probe_fahrenheit, 0.05);
    // Zero-filled, so the text is terminated even if the reply fills less of the buffer.
    char text[PROBE_REPLY_BUFFER] = {};
    ASSERT_EQ(conversation.ReadAscii(text), PROBE_READ_OK) << "Read ASCII got no reading";
    EXPECT_EQ(std::string(text), k_probe_ascii);
}

struct LineCase {
    std::int32_t rate;
    char parity;
    int data_bits;
    int stop_bits;
};

TYPED_TEST(UsbSerialDriver, LineSettingsReachTheChipAndReadBack) {
    Win32ComPort port(k_gadget_com - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    // The rows cover every parity letter N, E, O, M and S, 7 and 8 data bits, 1 and 2 stop bits,
    // and rates from 4800 to 115200.
    const LineCase cases[] = {{9600, 'N', 8, 1},  {115200, 'E', 7, 2}, {19200, 'O', 8, 1},
                              {57600, 'N', 8, 2}, {38400, 'M', 8, 1},  {4800, 'S', 7, 1}};
    for (const LineCase& row : cases) {
        // Labels each row's failures, e.g. "115200 E72".
        SCOPED_TRACE(std::to_string(row.rate) + " " + row.parity + std::to_string(row.data_bits) +
                     std::to_string(row.stop_bits));
        ASSERT_EQ(port.SetLineSettings(row.rate, row.parity, row.data_bits, row.stop_bits), CL_OK)
            << "the driver refused a format the chip has";
        std::int32_t rate = 0;
        char parity = 0;
        int data_bits = 0;
        int stop_bits = 0;
        // First checks what the port reports back, then, when the chip decodes requests, what
        // reached the chip.
        port.GetLineSettings(&rate, &parity, &data_bits, &stop_bits);
        EXPECT_EQ(rate, row.rate) << "GetLineSettings";
        EXPECT_EQ(parity, row.parity) << "GetLineSettings";
        EXPECT_EQ(data_bits, row.data_bits) << "GetLineSettings";
        EXPECT_EQ(stop_bits, row.stop_bits) << "GetLineSettings";
        auto record = this->device().record();
        // For f_acm only the port's read-back is checked.
        if (!record)
            continue;
        // Integer 3%: for 115200 the bound is 115200 * 3 / 100 = 3456.
        EXPECT_NEAR(record->rate, unsigned(row.rate), unsigned(row.rate) * 3 / 100)
            << "the rate the chip runs is beyond the UART's tolerance";
        EXPECT_EQ(record->data_bits, row.data_bits) << "data bits on the chip";
        EXPECT_EQ(record->parity, row.parity) << "parity on the chip";
        EXPECT_EQ(record->stop_bits, row.stop_bits) << "stop bits on the chip";
    }
}

TYPED_TEST(UsbSerialDriver, EveryByteValueEchoesUnchanged) {
    Win32ComPort port(k_gadget_com - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    // Eight data bits with no parity, so every one of the 256 byte values fits on the line
    // unchanged.
    ASSERT_EQ(port.SetLineSettings(115200, 'N', 8, 1), CL_OK);
    this->device().set_mode(ChipMode::loopback);
    // Every byte value from 0 to 255 once, so the change or loss of any single value shows in the
    // comparison.
    std::string sent(256, '\0');
    for (int value = 0; value < 256; ++value)
        sent[static_cast<std::size_t>(value)] = static_cast<char>(value);
    ASSERT_EQ(port.Write(sent.data(), static_cast<std::uint32_t>(sent.size())), 256);
    std::string echoed;
    // Reads until all 256 bytes are back or 20 s pass; a zero or negative Read adds nothing.
    poll_until(
        [&] {
            char buffer[256];
            int got = port.Read(buffer, sizeof buffer);
            echoed.append(buffer, static_cast<std::size_t>(got > 0 ? got : 0));
            return echoed.size() >= sent.size();
        },
        20s);
    // The size is checked first, so a shortfall reports as lost bytes rather than as changed ones.
    ASSERT_EQ(echoed.size(), sent.size()) << "bytes lost in the loop";
    EXPECT_EQ(echoed, sent) << "bytes changed in the loop";
}

TYPED_TEST(UsbSerialDriver, RatesTheChipWouldRunOffToleranceAreRefusedAndTheEarlierRateStays) {
    Win32ComPort port(k_gadget_com - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    // A separate descriptor shows the kernel's speeds apart from what the port reports.
    SideDescriptor side(this->device().tty());
    ASSERT_TRUE(side.is_open());
    for (std::int32_t rate : TypeParam::refused_rates()) {
        SCOPED_TRACE(rate);
        // Sets a known running rate before each refused one, so what must stay after the refusal
        // is 19200.
        ASSERT_EQ(port.SetLineSettings(19200, 'N', 8, 1), CL_OK);
        const int result = port.SetLineSettings(rate, 'N', 8, 1);
        // Prints the chip's rate, or 0 when the device keeps no record.
        EXPECT_NE(result, CL_OK) << "the chip runs "
                                 << (this->device().record() ? this->device().record()->rate : 0)
                                 << " for " << rate << "; the port said it was set";
        EXPECT_EQ(port.PeekLastError(), result) << "the code is stored";
        // Both kernel speeds must still be 19200 after the refusal.
        EXPECT_EQ(side.speeds(), std::make_pair(19200u, 19200u)) << "the earlier rate is gone";
        if (auto record = this->device().record()) {
            EXPECT_NEAR(record->rate, 19200u, 19200u * 3 / 100) << "the chip's rate";
        }
        // The working record ran ahead to the refused rate; the caller sets a rate it runs.
        std::int32_t held = 0;
        char parity = 0;
        int data_bits = 0;
        int stop_bits = 0;
        port.GetLineSettings(&held, &parity, &data_bits, &stop_bits);
        // The refused rate is expected in the port's record, which is why a rate the chip runs is
        // set again afterwards.
        EXPECT_EQ(held, rate) << "the working record after a refusal";
        EXPECT_EQ(port.SetLineSettings(19200, 'N', 8, 1), CL_OK) << "a rate the chip runs, after";
    }
}

// The 2-bit item of `line` in a status block.
int item(const LineStatusBlock& block, int line) {
    // Finds the layout entry for `line` and takes two bits from its byte: a byte of 0x30 with a
    // shift of 4 gives (0x30 >> 4) & 3 = 3. A line missing from the layout gives -1, which no
    // expectation in the modem-line case accepts.
    for (const LineStatusItemPlace& place : g_lineStatusLayout) {
        if (place.nLine == line)
            return (block.bytes[place.nByte] >> place.nShift) & 3;
    }
    return -1;
}

TYPED_TEST(UsbSerialDriver, DtrAndRtsReachTheChipAndDsrDcdCtsComeBack) {
    Win32ComPort port(k_gadget_com - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    // All four DTR and RTS combinations, ending with both off.
    const struct { int dtr, rts; } cases[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE("DTR " + std::to_string(row.dtr) + ", RTS " + std::to_string(row.rts));
        // LineState returns the line's state after the call, expected equal to the value set.
        EXPECT_EQ(port.LineState(LINE_DTR, row.dtr), row.dtr);
        EXPECT_EQ(port.LineState(LINE_RTS, row.rts), row.rts);
        // f_acm has no control lines on the gadget's side, so only the set results are checked.
        if (!TypeParam::reflects_lines)
            continue;
        // Both DSR and CD are expected to follow DTR, and CTS follows RTS only when the driver
        // reports it; otherwise it stays 1.
        const int cts = TypeParam::cts_follows_rts ? row.rts : 1;
        EXPECT_TRUE(poll_until(
            [&] {
                auto record = this->device().record();
                // Polled for up to 10 s, since the chip's record is read apart from the call that
                // set the lines.
                return record->dtr == bool(row.dtr) && record->rts == bool(row.rts);
            },
            10s))
            << "the chip did not see DTR and RTS change";
        // The inputs reach the driver by the chip's status packet or its next status request.
        EXPECT_TRUE(poll_until(
            [&] {
                // A value of -1 is passed here only to read the line's state.
                return port.LineState(LINE_DSR, -1) == row.dtr &&
                       port.LineState(LINE_CD, -1) == row.dtr &&
                       port.LineState(LINE_CTS, -1) == cts;
            },
            10s))
            << "DSR " << port.LineState(LINE_DSR, -1) << ", CD " << port.LineState(LINE_CD, -1)
            << ", CTS " << port.LineState(LINE_CTS, -1) << " through LineState";
        // Read only after both polls, so the block shows the settled lines.
        LineStatusBlock block{};
        EXPECT_EQ(port.GetLineStatus(&block), CL_OK);
        EXPECT_EQ(item(block, LINE_DTR), row.dtr);
        EXPECT_EQ(item(block, LINE_RTS), row.rts);
        EXPECT_EQ(item(block, LINE_DSR), row.dtr) << "DSR in the line status block";
        EXPECT_EQ(item(block, LINE_CD), row.dtr) << "CD in the line status block";
        EXPECT_EQ(item(block, LINE_CTS), cts) << "CTS in the line status block";
    }
}

TYPED_TEST(UsbSerialDriver, BreakReachesTheChipOrFailsWithTheBreakCode) {
    Win32ComPort port(k_gadget_com - 1, 4096, 2048, 0);
    ASSERT_EQ(port.PeekLastError(), CL_OK);
    // A driver without break must answer SetBreak(1) with CL_ERR_BREAK and leave that code stored.
    if (!TypeParam::has_break) {
        EXPECT_EQ(port.SetBreak(1), CL_ERR_BREAK) << "a driver without break said it sent one";
        EXPECT_EQ(port.PeekLastError(), CL_ERR_BREAK) << "the code is stored";
        return;
    }
    // Without a record (the generic driver) only the calls' results can be checked: the driver
    // has no break request, and the kernel says nothing of it.
    const bool seen = this->device().record().has_value();
    // The break count before this case, so that exactly one new break can be checked.
    const unsigned breaks = seen ? this->device().record()->breaks : 0;
    // SetBreak returns the break state: 1 after turning it on, still 1 for -1, and 0 after
    // clearing it.
    EXPECT_EQ(port.SetBreak(1), 1);
    if (seen) {
        EXPECT_TRUE(poll_until([&] { return this->device().record()->break_on; }, 10s))
            << "no break on the chip";
    }
    EXPECT_EQ(port.SetBreak(-1), 1);
    EXPECT_EQ(port.SetBreak(0), 0);
    if (seen) {
        EXPECT_TRUE(poll_until([&] { return !this->device().record()->break_on; }, 10s))
            << "the break did not end on the chip";
        // Exactly one break, on then off, reached the chip.
        EXPECT_EQ(this->device().record()->breaks, breaks + 1);
    }
    EXPECT_EQ(port.PeekLastError(), CL_OK);
}

// Last of each driver's cases: the device is pulled while the conversation reads, then plugged
// back in.
TYPED_TEST(UsbSerialDriver, UnplugSaysDeviceGoneAndTheReplugOpensUnderTheOldName) {
    using Clock = std::chrono::steady_clock;
    ComPort* port = nullptr;
    PortLink* link = nullptr;
    LineSettings* settings = nullptr;
    CProbeConversation conversation(port, link, settings);
    ConversationEnd end{conversation};
    // Saved before the unplug, so the replugged device can be checked for the same name.
    const std::string name = this->device().tty();
    ASSERT_EQ(conversation.Open(k_gadget_com), PROBE_OPEN_READY);
    ProbeBinaryReading reading{};
    ASSERT_EQ(conversation.ReadBinary(&reading), PROBE_READ_OK);

    // Opened on the tty before the unplug, so that it can time the kernel's hang-up.
    HangUpWatch watch(name);
    ASSERT_TRUE(watch.opened());
    std::atomic<bool> unplugged{false};
    // The 200 ms pause lets the read loop below be under way when the gadget unbinds.
    std::thread unplugger([&] {
        std::this_thread::sleep_for(200ms);
        unplugged = this->device().unplug();
    });
    ProbeReadResult result = PROBE_READ_OK;
    Clock::time_point gone_at{};
    const auto give_up = Clock::now() + 30s;
    // Reads until the device is reported gone or 30 s pass; gone_at is stamped after every read,
    // so it holds the time the gone result came back.
    while (result != PROBE_READ_DEVICE_GONE && Clock::now() < give_up) {
        result = conversation.ReadBinary(&reading);
        gone_at = Clock::now();
    }
    // Joined before `unplugged` is read, so its value is final.
    unplugger.join();
    ASSERT_TRUE(unplugged) << "the gadget did not unbind";
    ASSERT_EQ(result, PROBE_READ_DEVICE_GONE) << "the unplug was never reported";
    std::optional<Clock::time_point> hung_up = watch.hang_up();
    ASSERT_TRUE(hung_up.has_value()) << "the kernel reported no hang-up";
    // The port must report the loss no more than 100 ms after the kernel's hang-up.
    EXPECT_LE(gone_at - *hung_up, 100ms) << "the port noticed the unplug late";
    std::printf(
        "lab: %s: device gone %lld us after the kernel's hang-up\n", TypeParam::name,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(gone_at - *hung_up).count()));
    // The port let go of the descriptor, so the kernel removes the name.
    EXPECT_TRUE(poll_until([&] { return !fs::exists(name); }, 10s))
        << name << " is still there: something holds it";

    // The tty can appear some time after the bind, so its name is polled for up to 30 s.
    ASSERT_TRUE(this->device().replug()) << "the gadget did not bind again";
    ASSERT_TRUE(poll_until([&] { return this->device().tty() == name; }, 30s))
        << "the device came back as '" << this->device().tty() << "', not " << name;
    // The same conversation opens again on COM8, which still names the same tty.
    EXPECT_EQ(conversation.Open(k_gadget_com), PROBE_OPEN_READY) << "Open Port after the replug";
    EXPECT_EQ(conversation.ReadBinary(&reading), PROBE_READ_OK);
    EXPECT_NEAR(reading.dFahrenheit, k_probe_fahrenheit, 0.05);
}

// The generic usb-serial driver, on the kernel's f_serial, has no line requests at all: it keeps
// the kernel's first 9600 8N1 whatever is asked. The port's Open, which sets 19200, says the
// device refused the settings instead of running a line that is not the one set, and holds
// nothing once the port is gone.
TEST(GenericUsbSerialDriver, KeepsItsLineSoOpenIsRefusedAndNothingStaysHeld) {
    // A gadget of its own outside the typed suite, since this driver has no line requests to test.
    KernelFunctionGadget gadget(KernelFunction::gser);
    const std::string failure = gadget.start();
    ASSERT_TRUE(failure.empty()) << failure;
    map_gadget(gadget.tty());
    {
        // An inner scope, so the first port and the side descriptor are closed before the second
        // open.
        Win32ComPort port(k_gadget_com - 1, 4096, 2048, 0);
        // Open asks for 19200 and the driver keeps 9600, so the port must report CL_ERR_FAILED.
        EXPECT_EQ(port.PeekLastError(), CL_ERR_FAILED)
            << "the generic driver keeps 9600; Open's 19200 was reported as set";
        SideDescriptor side(gadget.tty());
        // The kernel still runs 9600 on both speeds.
        EXPECT_EQ(side.speeds(), std::make_pair(9600u, 9600u));
    }
    Win32ComPort again(k_gadget_com - 1, 4096, 2048, 0);
    // A second open also ends with CL_ERR_FAILED, the refusal, which is how the case shows that
    // the first port left nothing held.
    EXPECT_EQ(again.PeekLastError(), CL_ERR_FAILED) << "the refused port left the device held";
}

} // namespace
} // namespace lab
