// A JACK client that joins the server of the default name (or the one
// JACK_DEFAULT_SERVER names) and prints every other client that joins or
// leaves it, a line each, until it is asked to end (SIGTERM or SIGINT):
//   ready <its own name>
//   joined <name>
//   left <name>
//   server gone            (the server ended while it watched)
// It never starts a server. Exit status 2 when no server runs.
#include <jack/jack.h>

#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace
{
// Written from JACK's notification thread: plain write(2), no buffering, so
// that the lines of both threads stay whole and reach a file at once.
void say (const char* what, const char* name)
{
    char line[512];
    const size_t whatLength = std::strlen (what), nameLength = name != nullptr ? std::strlen (name) : 0;
    if (whatLength + nameLength + 2 > sizeof (line))
        return;
    std::memcpy (line, what, whatLength);
    size_t length = whatLength;
    if (nameLength > 0)
    {
        line[length++] = ' ';
        std::memcpy (line + length, name, nameLength);
        length += nameLength;
    }
    line[length++] = '\n';
    [[maybe_unused]] const auto written = ::write (STDOUT_FILENO, line, length);
}

void onClient (const char* name, int joined, void*) { say (joined != 0 ? "joined" : "left", name); }

void onShutdown (void*) { say ("server gone", nullptr); }
} // namespace

int main()
{
    // The signals that end it are taken by sigwait below, on this thread.
    sigset_t endings;
    sigemptyset (&endings);
    sigaddset (&endings, SIGTERM);
    sigaddset (&endings, SIGINT);
    pthread_sigmask (SIG_BLOCK, &endings, nullptr);

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("k76-watcher", JackNoStartServer, &status);
    if (client == nullptr)
    {
        say ("no server", nullptr);
        return 2;
    }
    jack_set_client_registration_callback (client, onClient, nullptr);
    jack_on_shutdown (client, onShutdown, nullptr);
    if (jack_activate (client) != 0)
    {
        say ("could not activate", nullptr);
        jack_client_close (client);
        return 1;
    }
    say ("ready", jack_get_client_name (client));

    int signal = 0;
    sigwait (&endings, &signal);
    jack_deactivate (client);
    jack_client_close (client);
    return 0;
}
