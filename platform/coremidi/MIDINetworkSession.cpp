/*
 * Provides the process's single network session, built on first use.
 */
#include "platform/coremidi/MIDINetworkSession.hpp"

MIDINetworkSession& MIDINetworkSession::defaultSession() {
    static MIDINetworkSession session;
    return session;
}
