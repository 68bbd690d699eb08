// The script-facing network built-ins ("Networking.."): argument checks with
// their messages, results, and the registration routine. The socket table,
// the sockets and the socket layer hold all state.
#pragma once

#include "runtime/builtin_signature.h"

// Empties the socket table, then registers the network built-ins.
void Function_Networking_Init();

void F_NetworkCreateSocket(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkCreateSocketExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkConnect(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkConnectAsync(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkConnectRaw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkConnectRawAsync(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSendPacket(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSendRaw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSendUdp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSendUdpRaw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSendBroadcast(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkResolve(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSetTimeout(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NetworkSetConfig(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
