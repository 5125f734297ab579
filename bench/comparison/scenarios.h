// The measured steps, each run on one contender over a pty, and the figures they give.
#pragma once

#include "bench/comparison/contender.h"

#include <string>
#include <vector>

namespace test_support {
class MappedPty;
}

namespace comparison {

enum class Better { lower, higher };

// One number the comparison reports, e.g. the p50 of an exchange in microseconds.
struct Figure {
    std::string what;
    std::string unit;
    Better better;
};

struct Settings {
    std::size_t bulk_bytes = 8u << 20;
    int receive_count_calls = 20000;
    int exchanges_at_once = 300;
    int exchanges_at_9600 = 100;
    int time_outs = 3;
    int opens = 200;
};

// A named group of figures measured together, in the order of `figures`.
class Scenario {
public:
    virtual ~Scenario() = default;
    virtual std::vector<Figure> figures() const = 0;
    // The figures' values for one contender; empty when the contender could not run it.
    virtual std::vector<double> run(Contender& contender, test_support::MappedPty& pty,
                                    const Settings& settings) const = 0;
};

std::vector<std::unique_ptr<Scenario>> all_scenarios();

} // namespace comparison
