// Counts from /proc/self.
#include "tests/support/process_usage.h"

#include <cstdio>
#include <dirent.h>
#include <unistd.h>

namespace test_support {

// Skips "." and "..". The final decrement leaves out the descriptor opendir itself uses; an
// unreadable folder gives 0.
int open_descriptor_count() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(dir);
        --count; // the one opendir holds
    }
    return count;
}

// statm's second field counts resident pages: 2500 pages of 4096 bytes give 10.24. An unreadable
// or unparsable file gives 0.
double resident_megabytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

} // namespace test_support
