// The conversation with the probe: opening and identifying, Read Binary and Read ASCII, with
// their bytes, pauses, bounds and reply handling. The dialog's handlers and zelt-read both call
// it; the texts shown for each outcome belong to the callers.
#pragma once

#include "probe/ProbeReading.h"

#include <atomic>

class ComPort;
class LineSettings;
class PortLink;

// The dialog's serial objects: created and replaced only by OnOpenPort, destroyed in the order
// settings, link, port.
extern ComPort* g_pPort;
extern PortLink* g_pLink;
extern LineSettings* g_pSettings;

class CProbeConversation;

// The conversation the dialog's handlers hold over g_pPort, g_pLink and g_pSettings, kept for
// the life of the process so that its counts add up.
CProbeConversation& DialogConversation();

// Deletes the dialog's settings, link and port, in that order, and clears the pointers.
// The program calls it only from Open Port; tests call it to end a conversation.
void DeleteSerialObjects();

// Port numbers the dialog accepts; each names COM1 to COM16.
#define PROBE_FIRST_PORT 1
#define PROBE_LAST_PORT 16

// A probe answers within a second; a reading that has not arrived after this is given up.
#define PROBE_REPLY_WAIT_MS 2000

// With a stop flag set, the longest one wait on the device lasts before the flag is looked at.
#define PROBE_STOP_CHECK_MS 100

// Outcomes of CProbeConversation::Open.
enum ProbeOpenResult {
    PROBE_OPEN_NO_PORT,      // no port made, or its set-up failed: "COM%d:No Port"
    PROBE_OPEN_BAD_SETTINGS, // the port refused 9600-N-8-1
    PROBE_OPEN_READY,        // the first byte of the identify reply was 'T'
    PROBE_OPEN_NOT_FOUND     // no reply, or another first byte
};

// Outcomes of the two readings.
enum ProbeReadResult {
    PROBE_READ_OK,
    PROBE_READ_NO_PORT,     // no Open Port has brought a port up
    PROBE_READ_NO_REPLY,    // the reply did not come within the bound, or came short
    PROBE_READ_DEVICE_GONE, // the port's device went away (CL_ERR_HARDWARE): no wait, no reading
    PROBE_READ_STOPPED      // the stop flag was set while the reply was awaited (see SetStopFlag)
};

// A binary reading: the two bytes in the order received and the temperature they carry.
struct ProbeBinaryReading {
    BYTE bLow;
    BYTE bHigh;
    float fCelsius;
    double dFahrenheit;
};

// One conversation over three serial-object pointers that the caller keeps (the dialog passes
// its globals). The object owns what the pointers hold: Open replaces them and DeleteObjects
// ends them; destroying the conversation leaves them, as the dialog keeps its objects to exit.
// Each command starts from an empty receive queue: what waits is read, dropped and counted,
// so that no earlier reply is taken for the answer to a new command.
class CProbeConversation {
public:
    CProbeConversation(ComPort*& rpPort, PortLink*& rpLink, LineSettings*& rpSettings);

    // Deletes the settings, the link and the port, in that order, and clears the pointers.
    void DeleteObjects();

    // Tears down the previous objects, opens COM nPort at 9600-N-8-1 and identifies the probe.
    // A number outside PROBE_FIRST_PORT to PROBE_LAST_PORT makes no port and gives
    // PROBE_OPEN_NO_PORT.
    ProbeOpenResult Open(int nPort);

    // Sends 'B' and takes the two-byte reply; waits at most PROBE_REPLY_WAIT_MS for it.
    ProbeReadResult ReadBinary(ProbeBinaryReading* pReading);

    // Sends 'F' and takes the text reply into pszText, which holds PROBE_REPLY_BUFFER bytes and
    // is always zero-terminated; waits at most PROBE_REPLY_WAIT_MS for the first five bytes.
    ProbeReadResult ReadAscii(char* pszText);

    // A flag that, once set, ends a reply wait within PROBE_STOP_CHECK_MS with
    // PROBE_READ_STOPPED, without the grace for a late reply. The dialog sets none: its waits
    // run their bound. The flag must outlive the conversation or be reset to nullptr.
    void SetStopFlag(const std::atomic<bool>* pStop);

    // TRUE once an Open has brought the port up to the point of identifying.
    BOOL HasOpenPort() const;

    // Bytes that were no part of a reply taken and were read and dropped: found waiting when a
    // command starts, or arriving late for a reading given up on. Counts for the object's life.
    DWORD GetBytesDropped() const;

private:
    void SendCommand(BYTE bCommand);
    BOOL DeviceGone() const;
    BOOL StopRequested() const;
    BOOL WaitForReply(int nBytes);
    ProbeReadResult FailedReading() const;
    int DiscardBytes(int nCount);
    int TakeReply(char* pBuffer, int nWaiting);
    void DropWaitingBytes();
    void DropUnansweredReply();

    ComPort*& m_rpPort;
    PortLink*& m_rpLink;
    LineSettings*& m_rpSettings;
    DWORD m_dwBytesDropped;
    const std::atomic<bool>* m_pStop;
};
