// Resource lookup: the installed module, the string-table override and the decoded icon cache.
#include "ui/res/module.h"
#include "ui/res/ico_decoder.h"

#include <map>
#include <memory>
#include <utility>

namespace ui::res {

namespace {

// Read by every lookup, and swapped by install_module.
const Module* s_module = nullptr;

StringLookup& string_lookup() {
    static StringLookup lookup;
    return lookup;
}

// Decoded icons by module and id; kept for the process so that HICONs stay valid.
std::map<std::pair<const Module*, int>, std::unique_ptr<model::Icon>>& icon_cache() {
    static std::map<std::pair<const Module*, int>, std::unique_ptr<model::Icon>> cache;
    return cache;
}

} // namespace

const Module* current_module() {
    return s_module;
}

const Module* install_module(const Module* module) {
    return std::exchange(s_module, module);
}

// An installed override answers alone: when it returns nothing, the module's table is not
// consulted.
std::optional<std::string> load_string(int id) {
    if (const auto& lookup = string_lookup())
        return lookup(id);
    if (s_module == nullptr)
        return std::nullopt;
    if (const auto text = s_module->find_string(id))
        return std::string(*text);
    return std::nullopt;
}

// An empty function tests false in load_string, so the module's table is used again.
void install_string_lookup(StringLookup lookup) {
    string_lookup() = std::move(lookup);
}

// The cache key includes the module, so a different installed module decodes its own icons. Failed
// decodes are not cached and are tried again on each call.
const model::Icon* load_icon(int id) {
    if (s_module == nullptr)
        return nullptr;
    auto& cache = icon_cache();
    const auto key = std::make_pair(s_module, id);
    if (auto it = cache.find(key); it != cache.end())
        return it->second.get();
    const IconEntry* entry = s_module->find_icon(id);
    if (entry == nullptr)
        return nullptr;
    IcoResult decoded = decode_ico(entry->ico_file.data(), entry->ico_file.size());
    if (!decoded.icon)
        return nullptr;
    decoded.icon->resource_id = id;
    // The pointer returned stays valid because cache entries are never removed.
    auto& slot = cache[key];
    slot = std::make_unique<model::Icon>(std::move(*decoded.icon));
    return slot.get();
}

} // namespace ui::res
