#pragma once
// A save dialog for tests and demos: answers at its first poll (the frame after the offer) as told,
// records the proposed files, and writes through the same whole-file writers as the real one.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/device/SaveDialog.h"

namespace engine {

class TestSaveDialog final : public SaveDialog {
public:
    enum class Reply { Choose, Cancel, NoDialog, Fail, Wait };
    // What the next dialogs answer; Choose answers with `path`.
    void reply(Reply r, std::filesystem::path path = {}) {
        reply_ = r;
        path_ = std::move(path);
    }
    const std::vector<std::filesystem::path>& proposed() const { return proposed_; }
    int closed() const { return closed_; }
    bool open() const { return open_; }

protected:
    void open(const std::filesystem::path& proposed) override {
        proposed_.push_back(proposed);
        open_ = true;
    }
    Answer poll(std::filesystem::path& chosen, std::string& error) override {
        switch (reply_) {
            case Reply::Wait:
                return Answer::Waiting;
            case Reply::Choose:
                chosen = path_;
                open_ = false;
                return Answer::Chosen;
            case Reply::Cancel:
                open_ = false;
                return Answer::Cancelled;
            case Reply::NoDialog:
                open_ = false;
                return Answer::NoDialog;
            case Reply::Fail:
                break;
        }
        open_ = false;
        error = "the test dialog failed";
        return Answer::Failed;
    }
    void close() override {
        if (open_) ++closed_;
        open_ = false;
    }

private:
    Reply reply_ = Reply::Cancel;
    std::filesystem::path path_;
    std::vector<std::filesystem::path> proposed_;
    int closed_ = 0;
    bool open_ = false;
};

}  // namespace engine
