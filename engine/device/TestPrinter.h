#pragma once
// A printer for tests and demos: keeps the pages it is given and answers at its first poll (the
// frame after the print) with success or the failure it was told.
#include <string>
#include <vector>

#include "engine/device/Printer.h"

namespace engine {

class TestPrinter final : public Printer {
public:
    struct Job {
        Picture picture;
        std::string title;
    };
    // The next jobs fail with this message (empty: they succeed).
    void failWith(std::string message) { failure_ = std::move(message); }
    // The next jobs stay under way until release().
    void hold(bool on) { hold_ = on; }
    const std::vector<Job>& jobs() const { return jobs_; }
    int abandoned() const { return abandoned_; }

protected:
    void start(Picture picture, std::string title) override {
        jobs_.push_back({std::move(picture), std::move(title)});
    }
    bool poll(Result& result) override {
        if (hold_) return false;
        result.ok = failure_.empty();
        result.message = failure_.empty() ? "printed" : failure_;
        result.jobId = result.ok ? int(jobs_.size()) : 0;
        return true;
    }
    void abandon() override { ++abandoned_; }

private:
    std::string failure_;
    bool hold_ = false;
    std::vector<Job> jobs_;
    int abandoned_ = 0;
};

}  // namespace engine
