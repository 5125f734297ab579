// Slots with generations behind the HANDLE values of the comm layer.
#include "platform/comm/handle_table.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::comm {
namespace {

// A handle is the generation shifted above the low 16 slot bits; for example, slot 3 at generation
// 2 gives 0x20003.
constexpr std::uintptr_t k_slot_bits = 16;
constexpr std::uintptr_t k_slot_mask = (std::uintptr_t{1} << k_slot_bits) - 1;
// Slot 0 is never used, so that no handle is null.
constexpr std::size_t k_max_slots = k_slot_mask;
// Generations stay below 2^15 so that a handle fits 31 bits and is never -1.
constexpr std::uint32_t k_generation_mask = 0x7FFF;

// A slot with a null port is free; its generation is what the next handle issued from it will
// carry.
struct Slot {
    std::uint32_t generation = 1;
    std::shared_ptr<OpenPort> port;
};

struct Table {
    std::mutex mutex;
    // Starts with one entry, the reserved slot 0, so the first slot handed out is 1.
    std::vector<Slot> slots = std::vector<Slot>(1);
    std::vector<std::size_t> free_slots;
};

Table& table() {
    static Table instance;
    return instance;
}

HANDLE encode(std::size_t slot, std::uint32_t generation) {
    auto value = (static_cast<std::uintptr_t>(generation) << k_slot_bits) | slot;
    return reinterpret_cast<HANDLE>(value);
}

// The slot a handle names when its generation is current, else 0.
std::size_t decode(Table& t, HANDLE handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    std::size_t slot = value & k_slot_mask;
    auto generation = static_cast<std::uint32_t>(value >> k_slot_bits);
    // Null, slot 0 and slots past the end of the table name nothing.
    if (slot == 0 || slot >= t.slots.size())
        return 0;
    const Slot& entry = t.slots[slot];
    // A freed slot or a stale generation fails here, so an old handle to a reused slot decodes as
    // unknown.
    if (!entry.port || entry.generation != generation)
        return 0;
    return slot;
}

} // namespace

HANDLE add_handle(std::unique_ptr<Device> device, std::optional<OpenSubject> unsettled) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::size_t slot = 0;
    // Freed slots are reused last-in first-out; the table only grows when none is free, and it
    // stops below 65535 entries.
    if (!t.free_slots.empty()) {
        slot = t.free_slots.back();
        t.free_slots.pop_back();
    } else if (t.slots.size() < k_max_slots) {
        slot = t.slots.size();
        t.slots.emplace_back();
    } else {
        return nullptr;
    }
    Slot& entry = t.slots[slot];
    entry.port = std::make_shared<OpenPort>(std::move(device), std::move(unsettled));
    return encode(slot, entry.generation);
}

std::shared_ptr<OpenPort> find_handle(HANDLE handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::size_t slot = decode(t, handle);
    // The shared_ptr is copied while the lock is held, so the port outlives a removal that runs
    // later.
    return slot == 0 ? nullptr : t.slots[slot].port;
}

std::shared_ptr<OpenPort> remove_handle(HANDLE handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::size_t slot = decode(t, handle);
    if (slot == 0)
        return nullptr;
    Slot& entry = t.slots[slot];
    std::shared_ptr<OpenPort> port = std::move(entry.port);
    entry.port.reset();
    // Generations cycle from 1 to 0x7FFF and never reach 0: 5 becomes 6, and 0x7FFF becomes 1.
    entry.generation = (entry.generation % k_generation_mask) + 1;
    t.free_slots.push_back(slot);
    return port;
}

} // namespace platform::comm
