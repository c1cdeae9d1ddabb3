#pragma once
// Addresses of the promotion server: the base of every request and the address of an uploaded picture.
#include <string>
#include <string_view>

namespace nimbleton {

class Path {
public:
    // The server followed by "/index.php?r=": a request is this base, the route and its query.
    static std::string url();
    // The server followed by "/images/uploads/" and the picture's name as the server gives it.
    static std::string icon(const std::string& id);

    // A value written into an address as it is, except the bytes that would break the address
    // ("&", "=", "#", "%", "+", space, control and non-ASCII), which are percent-encoded.
    static std::string value(std::string_view text);

    // Whether the device id may travel to this server: over https, or over http to this machine only.
    static bool carriesPersonalData();
    static bool carriesPersonalData(const std::string& address);

private:
    static std::string server();
};

}  // namespace nimbleton
