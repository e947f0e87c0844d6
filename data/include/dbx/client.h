#pragma once
// The database client library as a whole, beyond any one connection.

namespace dbx {

// The program's last word to the client library, once its connections are
// closed: shuts down every client library loaded (its threads, an embedded
// engine) in order, so that nothing is left for an exit handler. Nothing
// happens when none was loaded.
void shutdownClient();

} // namespace dbx
