#pragma once

#include <exception>
#include <string>
#include <string_view>

// What a user is told when a location on a database server fails. The connection library's
// reasons are English, over several indented lines: the usual ones get a line in this program's
// words, and the library's own text follows on one line, for whoever looks after the server.
namespace core {

// The reason of `error` for a message that names the location already: for a connection that
// failed or was lost, or a right the server refused, a line in this program's words and the
// library's text after it in brackets; any other error's text as it stands.
std::string ServerFailureReason(const std::exception& error);

// The same for the library's text alone (a connection test's failure, say).
std::string ServerFailureReasonText(std::string_view libraryText);

}  // namespace core
