// The once-per-step work of the network: every socket's pending connect and
// handshake moves on, every server serves its clients, and every connected
// socket's received bytes become data events.
#pragma once

// Called once per step from the Update phase of the frame.
void Network_Process();
// Lets every server of the table serve its clients.
void SocketTable_ServiceServers();
// Frees every row of the table (end of the game).
void SocketTable_FreeAll();
