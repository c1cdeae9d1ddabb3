// Routes for testing the app's own HTTP client: "/diag/echo" answers what it was sent.
#include "tools/refserver/ServerState.h"

namespace refserver {
namespace {

void echo(ServerState& state, const httplib::Request& req, httplib::Response& res) {
    state.serve("diag/echo", req, res, [&](httplib::Response& r) {
        std::size_t q = req.target.find('?');
        std::string query = q == std::string::npos ? "" : req.target.substr(q + 1);
        r.set_content(req.method + "\n" + query + "\n" + req.body, "text/plain");
    });
}

}  // namespace

void addDiagnosticRoutes(httplib::Server& server, ServerState& state) {
    server.Get("/diag/echo",
               [&state](const httplib::Request& req, httplib::Response& res) { echo(state, req, res); });
    server.Post("/diag/echo",
                [&state](const httplib::Request& req, httplib::Response& res) { echo(state, req, res); });
}

}  // namespace refserver
