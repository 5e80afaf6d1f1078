// A JACK client that plays the narrator's speech in a loop into another
// client's inputs, as a microphone would: for measuring what the standalone
// program's interface costs while speech comes in (bench/ui-share.sh).
//
//   speech_feed [--to CLIENT] [--for SECONDS]
//
// It joins the server named by JACK_DEFAULT_SERVER (never starting one),
// waits up to 30 s for CLIENT (default K-76) to have audio inputs, connects
// its one output to every one of them and prints "feeding" once it plays.
// With --for it plays silence after that many seconds of speech and stays
// connected; it ends on SIGINT or SIGTERM, or when the server goes.
#include "NarratorSpeech.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::atomic<bool> ending { false };

void endOnSignal (int) { ending = true; }

struct Feed
{
    jack_port_t* port = nullptr;
    std::vector<float> voice;
    size_t at = 0;
    // Frames of speech still to play; below zero, no end.
    long long speechLeft = -1;
};

int process (jack_nframes_t frames, void* arg)
{
    auto& feed = *static_cast<Feed*> (arg);
    auto* out = static_cast<float*> (jack_port_get_buffer (feed.port, frames));
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        if (feed.speechLeft == 0)
        {
            out[i] = 0.0f;
            continue;
        }
        out[i] = feed.voice[feed.at];
        feed.at = (feed.at + 1) % feed.voice.size();
        if (feed.speechLeft > 0)
            --feed.speechLeft;
    }
    return 0;
}

void serverGone (void*) { ending = true; }

int fail (const std::string& message)
{
    std::fprintf (stderr, "speech_feed: %s\n", message.c_str());
    return 1;
}

// The audio input ports of the named client.
std::vector<std::string> inputsOf (jack_client_t* client, const std::string& name)
{
    std::vector<std::string> found;
    if (const char** ports = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput))
    {
        for (const char** p = ports; *p != nullptr; ++p)
            if (std::strncmp (*p, (name + ":").c_str(), name.size() + 1) == 0)
                found.emplace_back (*p);
        jack_free (ports);
    }
    return found;
}
} // namespace

int main (int argc, char** argv)
{
    std::string target = "K-76";
    double speechSeconds = -1.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--to" && i + 1 < argc)
            target = argv[++i];
        else if (a == "--for" && i + 1 < argc)
            speechSeconds = std::atof (argv[++i]);
        else
            return fail ("usage: speech_feed [--to CLIENT] [--for SECONDS]");
    }
    std::signal (SIGINT, endOnSignal);
    std::signal (SIGTERM, endOnSignal);

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("speech_feed", JackNoStartServer, &status);
    if (client == nullptr)
        return fail ("no JACK server to join");

    Feed feed;
    const double rate = jack_get_sample_rate (client);
    feed.voice = k76bench::narratorSpeech (rate);
    if (feed.voice.empty())
    {
        jack_client_close (client);
        return fail ("no speech (espeak-ng is needed)");
    }
    if (speechSeconds >= 0.0)
        feed.speechLeft = (long long) (speechSeconds * rate);
    feed.port = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_on_shutdown (client, serverGone, nullptr);
    if (feed.port == nullptr || jack_set_process_callback (client, process, &feed) != 0)
    {
        jack_client_close (client);
        return fail ("could not set up the output");
    }

    // The target registers its ports once its audio device has opened.
    std::vector<std::string> inputs;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (! ending && (inputs = inputsOf (client, target)).empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    if (inputs.empty())
    {
        jack_client_close (client);
        return ending ? 0 : fail ("no inputs of " + target);
    }

    int result = 0;
    if (jack_activate (client) != 0)
        result = fail ("could not start");
    for (const auto& input : inputs)
        if (result == 0 && jack_connect (client, jack_port_name (feed.port), input.c_str()) != 0)
            result = fail ("could not connect to " + input);
    if (result == 0)
    {
        std::printf ("feeding %zu inputs of %s\n", inputs.size(), target.c_str());
        std::fflush (stdout);
        while (! ending)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        jack_deactivate (client);
    }
    jack_client_close (client);
    return result;
}
