#pragma once
// The device bridge's own version.
namespace nimbleton::extension {

struct Version {
    static constexpr const char* VERSION = "1.0.119";
};

}  // namespace nimbleton::extension
