// Loads the desktop front end from its module when the program shows the desktop.
#include "ui/startup/desktop_module_loader.h"
#include "ui/startup/front_end_choice.h"

#include "zelt_version.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

namespace ui {

namespace {

// Overwritten by each make_desktop_front_end call, and emptied when a front end is made.
std::string s_problem; // why the last make_desktop_front_end gave nothing

// The folder of the running executable, read from /proc. It is empty when the link cannot be read,
// and find_module then finds nothing.
std::string program_folder() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

// stat follows symlinks, so a link to a regular file counts, but a directory does not.
bool is_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first of the paths that is a file; empty when none is.
std::string find_module() {
    const std::string folder = program_folder();
    if (folder.empty())
        return {};
    for (const std::string& path : desktop_module_paths(folder)) {
        if (is_file(path))
            return path;
    }
    return {};
}

// dlerror's text describes the most recent dl call, so this must be called right after the failing
// dlopen.
std::string dl_problem(const std::string& path) {
    const char* text = ::dlerror();
    return "cannot load the desktop front end " + path + ": " +
           (text != nullptr ? text : "unknown error");
}

} // namespace

// The module beside the program is tried before the one at the program-relative path.
std::vector<std::string> desktop_module_paths(const std::string& folder) {
    const std::filesystem::path base(folder);
    return {
        (base / ZELT_DESKTOP_MODULE_NAME).lexically_normal().string(),
        (base / ZELT_DESKTOP_MODULE_FROM_PROGRAM).lexically_normal().string(),
    };
}

FrontEndModule load_front_end_module(const std::string& path) {
    // Only modules that loaded fully are remembered. A path that failed is tried again on the next
    // call.
    static std::map<std::string, FrontEndModule> s_loaded;
    if (auto found = s_loaded.find(path); found != s_loaded.end())
        return found->second;

    FrontEndModule module;
    // RTLD_NOW: a symbol the program does not provide fails here, not in the middle of a dialog.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        module.problem = dl_problem(path);
        return module;
    }
    const auto* version =
        static_cast<const char*>(::dlsym(handle, k_front_end_module_version_symbol));
    // The version must match the program's exactly; any other string refuses the module.
    if (version == nullptr) {
        module.problem = path + " is not a front-end module (no version)";
    } else if (std::strcmp(version, ZELT_VERSION_STRING) != 0) {
        module.problem = path + " is version " + version + ", the program " ZELT_VERSION_STRING;
    } else {
        module.factory = reinterpret_cast<FrontEndModuleFactory>(
            ::dlsym(handle, k_front_end_module_factory_symbol));
        if (module.factory == nullptr)
            module.problem = path + " is not a front-end module (no factory)";
    }
    // Every failure after dlopen closes the handle, so a refused module is not kept mapped.
    if (module.factory == nullptr) {
        ::dlclose(handle);
        return module;
    }
    s_loaded.emplace(path, module); // kept loaded: the front end's code lives there
    return module;
}

std::unique_ptr<FrontEnd> make_desktop_front_end() {
    const std::string path = find_module();
    if (path.empty()) {
        s_problem = "the desktop front end is not installed (" ZELT_DESKTOP_MODULE_NAME
                    " is neither beside the program nor in its library folder)";
        return nullptr;
    }
    const FrontEndModule module = load_front_end_module(path);
    if (module.factory == nullptr) {
        s_problem = module.problem;
        return nullptr;
    }
    // The factory may return null, which is the only case reported as an unreachable display.
    std::unique_ptr<FrontEnd> front_end(module.factory());
    s_problem = front_end ? "" : "cannot open the desktop: no display can be reached";
    return front_end;
}

// Reports only that a module file exists; it neither loads nor checks it.
bool desktop_front_end_built() {
    return !find_module().empty();
}

std::string desktop_front_end_problem() {
    return s_problem;
}

} // namespace ui
