#pragma once
// The targets a benchmark holds its figures to. Each figure is checked as it is reported; at the
// end the run names every figure over its bound and ends non-zero, so that a slower path fails
// the run instead of leaving a number for someone to read.
//
//   FigureBounds bounds;
//   bounds.AtMost("log_print", ratio, 3);
//   bounds.AtLeast("movement", rate, 0.5);
//   return bounds.Finish();   // 0 when every figure held, else 1 and "over bound: ..." printed
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tarvix::bench {

class FigureBounds {
public:
    // A figure the run meant to take but could not (NaN) fails as "NA": never passed unseen.
    void AtMost(const std::string &name, double value, double bound) { Check(name, value, bound, true); }
    void AtLeast(const std::string &name, double value, double bound) { Check(name, value, bound, false); }
    // A figure the run could not take (a sibling benchmark not built): said, not failed.
    void Missing(const std::string &name) { missing_.push_back(name); }

    bool Held() const { return failures_.empty(); }
    const std::vector<std::string> &Failures() const { return failures_; }

    // Prints the verdict on stdout (and the failures on stderr) and gives the exit code.
    int Finish() const
    {
        std::string missing;
        for (const std::string &name : missing_)
            missing += (missing.empty() ? "" : " ") + name;
        if (!missing.empty())
            std::printf("not measured: %s\n", missing.c_str());
        if (failures_.empty()) {
            std::printf("bounds held\n");
            std::fflush(stdout);
            return 0;
        }
        std::string line = "over bound:";
        for (const std::string &failure : failures_)
            line += " " + failure;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", line.c_str());
        return 1;
    }

private:
    void Check(const std::string &name, double value, double bound, bool atMost)
    {
        char text[160];
        if (std::isnan(value)) {
            std::snprintf(text, sizeof text, "%s=NA (%s %.2f)", name.c_str(), atMost ? "at most" : "at least", bound);
            failures_.push_back(text);
            return;
        }
        if (atMost ? value <= bound : value >= bound)
            return;
        std::snprintf(text, sizeof text, "%s=%.2f (%s %.2f)", name.c_str(), value, atMost ? "at most" : "at least", bound);
        failures_.push_back(text);
    }

    std::vector<std::string> failures_;
    std::vector<std::string> missing_;
};

} // namespace tarvix::bench
